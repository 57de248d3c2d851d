// TStarSocket against peers on loopback that the tests create themselves: plain POSIX sockets,
// driven from the test (or from a helper thread when they must send more than fits in the
// socket buffers while the event loop runs).
#include "NetTestWait.h"
#include "net/StarSocket.h"
#include "net/WinsockErrors.h"
#include "net/ZeroCopy.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

sockaddr_in Loopback(std::uint16_t Port)
{
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(Port);
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return A;
}

// A listening POSIX socket on 127.0.0.1 with a port chosen by the system.
struct TestListener {
    int Fd = -1;
    std::uint16_t Port = 0;

    // Backlog is a parameter so that Blackhole can ask for 0 and fill the queue with few
    // connections.
    explicit TestListener(int Backlog = 4)
    {
        Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in A = Loopback(0);
        if (::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || ::listen(Fd, Backlog) != 0)
            ADD_FAILURE() << "cannot listen on loopback";
        socklen_t Len = sizeof A;
        // getsockname reads back the port the system chose at bind.
        getsockname(Fd, reinterpret_cast<sockaddr*>(&A), &Len);
        Port = ntohs(A.sin_port);
    }
    ~TestListener() { ::close(Fd); }

    // Returns -1 after Ms milliseconds without a pending connection, so a test fails at its check
    // instead of blocking in accept.
    int AcceptOne(int Ms = 5000) const
    {
        pollfd P{Fd, POLLIN, 0};
        if (::poll(&P, 1, Ms) != 1)
            return -1;
        return ::accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

// Loops because send may take only part of the data. It stops silently on an error or a zero
// return, so callers judge success by what the socket under test receives.
void SendAll(int Fd, const QByteArray& Data)
{
    qsizetype Done = 0;
    while (Done < Data.size()) {
        // MSG_NOSIGNAL turns a write to a gone peer into an error return instead of SIGPIPE.
        const ssize_t N = ::send(Fd, Data.constData() + Done, size_t(Data.size() - Done), MSG_NOSIGNAL);
        if (N <= 0)
            return; // the other side went away or the send time-out ran out
        Done += N;
    }
}

// SO_SNDTIMEO bounds each blocking send, so a helper thread writing to a socket that stopped
// reading returns and can be joined.
void SetSendTimeout(int Fd, int Seconds)
{
    timeval T{Seconds, 0};
    setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &T, sizeof T);
}

// FIONREAD gives the bytes received but not yet read, so 0 means TStarSocket has taken everything
// the kernel held.
int BytesWaiting(int Fd)
{
    int N = 0;
    ioctl(Fd, FIONREAD, &N);
    return N;
}

// A TStarSocket connected to a loopback peer, recording its events.
struct Connection {
    TestListener Listener;
    // Kept in a unique_ptr so that a handler can delete the socket during delivery, as
    // HandlerMayCloseOrDeleteTheSocket does.
    std::unique_ptr<TStarSocket> Socket = std::make_unique<TStarSocket>();
    int Peer = -1;
    std::vector<QByteArray> Lines;
    int Connects = 0;
    int Closes = 0;
    // Stays -1 until OnClose runs; then it holds LastError as it was at that notice.
    int CloseError = -1;

    // Mode goes into ReceiveMode before the connection is made; the file-mode tests pass 1 and the
    // line tests keep 0.
    explicit Connection(std::uint8_t Mode = 0)
    {
        TStarSocket& S = *Socket;
        S.ReceiveMode = Mode;
        S.OnReadLine = [this](TStarSocket*, const QByteArray& Line) { Lines.push_back(Line); };
        S.OnConnect = [this](TStarSocket*) { ++Connects; };
        S.OnClose = [this](TStarSocket* Sender) {
            ++Closes;
            CloseError = Sender->LastError;
        };
        S.CreateSocket();
        S.SetAddress(QStringLiteral("127.0.0.1"));
        S.SetPort(Listener.Port);
        S.Connect();
        // The peer is accepted before the wait, since OnConnect arrives only through the event
        // loop.
        Peer = Listener.AcceptOne();
        EXPECT_GE(Peer, 0);
        EXPECT_TRUE(WaitFor([this] { return Connects == 1; }));
        EXPECT_EQ(S.LastError, 0);
    }
    ~Connection()
    {
        // The socket is destroyed before Peer is closed, so the handlers that capture this never
        // run against a Connection being torn down.
        Socket.reset();
        if (Peer >= 0)
            ::close(Peer);
    }

    // Takes the lines as views of the received bytes (what a listing's reader does) instead of
    // one QByteArray each; the copies kept here must equal what OnReadLine would have given.
    void TakeLineBytes()
    {
        // OnReadLine is cleared, so Lines gets only what the bytes handler copies.
        Socket->OnReadLine = nullptr;
        Socket->OnReadLineBytes = [this](TStarSocket*, QByteArrayView Line) { Lines.push_back(Line.toByteArray()); };
    }

    // Sends Data from the peer and lets the socket read all of it.
    void PeerSends(const QByteArray& Data)
    {
        SendAll(Peer, Data);
        // The socket is waited on until the kernel holds no unread bytes. Then the loop runs 10 ms
        // more, so the lines from the last read are handed out as well.
        EXPECT_TRUE(WaitFor([this] { return BytesWaiting(Socket->Handle) == 0; }));
        RunFor(10);
    }
    void PeerCloses()
    {
        ::close(Peer);
        // The -1 keeps the destructor from closing the descriptor a second time.
        Peer = -1;
    }
};

// ---------------------------------------------------------------------------------------------

struct LineCase {
    const char* Name;
    // Each chunk goes through PeerSends, which waits for it to be read, so chunk boundaries become
    // read boundaries.
    std::vector<QByteArray> Chunks; // each arrives in a read of its own
    std::vector<QByteArray> Lines;
    // What must remain in PendingText once every chunk has been read, for example "part" after
    // "1\r\n2\r\npart".
    QByteArray Pending;
};

TEST(StarSocketLines, SplitsReceivedTextIntoLines)
{
    const std::vector<LineCase> Cases = {
        {"line split over two reads", {"220 Service re", "ady\r\n"}, {"220 Service ready"}, ""},
        {"three lines in one read", {"150 a\r\n226-b\r\n226 c\r\n"}, {"150 a", "226-b", "226 c"}, ""},
        {"CR LF split between reads", {"200 ok\r", "\n"}, {"200 ok"}, ""},
        {"text after the last LF waits", {"1\r\n2\r\npart"}, {"1", "2"}, "part"},
        {"LF alone ends a line, nothing lost", {"drwxr-xr-x 2 a b 0 Jan 1 x\n"}, {"drwxr-xr-x 2 a b 0 Jan 1 x"}, ""},
        {"empty lines", {"\r\n\n"}, {"", ""}, ""},
        {"8-bit text kept", {"257 \"/d\xe9j\xe0\"\r\n"}, {"257 \"/d\xe9j\xe0\""}, ""},
    };
    // Every case runs twice, once through OnReadLine and once through OnReadLineBytes, and both
    // must give the same lines.
    for (const bool Bytes : {false, true})
    for (const LineCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Name << (Bytes ? ", as bytes" : ", as QByteArray"));
        Connection Conn;
        if (Bytes)
            Conn.TakeLineBytes();
        for (const QByteArray& Chunk : C.Chunks)
            Conn.PeerSends(Chunk);
        EXPECT_EQ(Conn.Lines, C.Lines);
        EXPECT_EQ(Conn.Socket->PendingText, C.Pending);
        EXPECT_EQ(Conn.Closes, 0);
    }
}

TEST(StarSocketLines, PeerCloseDrainsCompleteLinesAndDropsPartialOne)
{
    Connection Conn;
    // "abc" has no line end, so the close must drop it while still delivering "221 Goodbye".
    SendAll(Conn.Peer, "221 Goodbye\r\nabc");
    Conn.PeerCloses();
    ASSERT_TRUE(WaitFor([&] { return Conn.Closes > 0; }));
    EXPECT_EQ(Conn.Lines, std::vector<QByteArray>{"221 Goodbye"});
    EXPECT_EQ(Conn.CloseError, 0);
    // The partial "abc" is dropped when the close is announced, not handed out as a line.
    EXPECT_TRUE(Conn.Socket->PendingText.isEmpty());
    RunFor(100);
    EXPECT_EQ(Conn.Closes, 1) << "the close is announced exactly once";
    EXPECT_NE(Conn.Socket->Handle, -1) << "the owner closes the socket, not the peer";
    Conn.Socket->Close();
    EXPECT_EQ(Conn.Socket->Handle, -1);
}

TEST(StarSocketLines, ResetByPeerEndsInCloseWithError)
{
    Connection Conn;
    // A linger of zero seconds makes close send a reset instead of an orderly end.
    linger Hard{1, 0}; // closing with linger 0 sends a reset
    setsockopt(Conn.Peer, SOL_SOCKET, SO_LINGER, &Hard, sizeof Hard);
    Conn.PeerCloses();
    ASSERT_TRUE(WaitFor([&] { return Conn.Closes > 0; }));
    EXPECT_EQ(Conn.CloseError, Winsock::WSAECONNRESET);
    EXPECT_EQ(WinsockErrorName(Conn.CloseError), QStringLiteral("WSAECONNRESET"));
    RunFor(50);
    EXPECT_EQ(Conn.Closes, 1);
}

// 10 MiB with no line end: the test expects that line cut to kMaxLineLength bytes and the rest
// discarded up to its CR LF, with PendingText never growing past kMaxLineLength plus
// kLineBlockSize.
TEST(StarSocketLines, OverlongLineIsCutAndMemoryStaysBounded)
{
    Connection Conn;
    const int Peer = Conn.Peer;
    Conn.Peer = -1; // the sender thread owns it now
    SetSendTimeout(Peer, 20); // the thread ends even if the socket stopped reading
    // A thread sends because 10 MiB is more than the socket buffers hold, and the main thread must
    // keep running the event loop for the socket to read.
    std::thread Sender([Peer] {
        SendAll(Peer, QByteArray(10 * 1024 * 1024, 'x'));
        SendAll(Peer, "\r\n200 next\r\n");
        ::close(Peer);
    });
    qsizetype MaxPending = 0;
    const bool Closed = WaitFor(
        [&] {
            // Sampled once per turn of WaitFor, which is about every 2 ms, so this is the largest
            // size seen, not an exact maximum.
            MaxPending = qMax(MaxPending, Conn.Socket->PendingText.size());
            return Conn.Closes > 0;
        },
        30000);
    // The thread is joined before the ASSERT, since an ASSERT that returns early would destroy a
    // joinable std::thread and end the program.
    Sender.join();
    ASSERT_TRUE(Closed);
    ASSERT_EQ(Conn.Lines.size(), 2u);
    EXPECT_EQ(Conn.Lines[0], QByteArray(kMaxLineLength, 'x'));
    EXPECT_EQ(Conn.Lines[1], QByteArray("200 next"));
    EXPECT_LE(MaxPending, kMaxLineLength + kLineBlockSize);
}

// Handlers may close or delete the socket while a batch of lines is being handed out.
TEST(StarSocketLines, HandlerMayCloseOrDeleteTheSocket)
{
    for (const bool Delete : {false, true}) {
        SCOPED_TRACE(Delete ? "delete" : "close");
        Connection Conn;
        // Replaces the Connection's handler and records the line before closing or deleting from
        // inside the delivery.
        Conn.Socket->OnReadLine = [&](TStarSocket* Sender, const QByteArray& Line) {
            Conn.Lines.push_back(Line);
            if (Delete)
                Conn.Socket.reset();
            else
                Sender->Close();
        };
        const int Peer = Conn.Peer;
        SendAll(Peer, "421 first\r\n421 second\r\n");
        ASSERT_TRUE(WaitFor([&] { return !Conn.Lines.empty(); }));
        RunFor(50);
        // Only the first line may come out: after the handler closes or deletes the socket, the
        // rest of the batch is not handed out. A close made by the owner raises no OnClose, so
        // Closes stays 0.
        EXPECT_EQ(Conn.Lines, std::vector<QByteArray>{"421 first"});
        EXPECT_EQ(Conn.Closes, 0);
        // After a delete Conn.Socket is null, so Handle is checked only in the close case.
        if (!Delete) {
            EXPECT_EQ(Conn.Socket->Handle, -1);
        }
    }
}

// The line reader holds one copy of the bytes handler per block: a handler that replaces itself
// (and still uses what it captured afterwards), or clears the event, must take effect from the
// very next line of the same block.
TEST(StarSocketLines, HandlerReplacedOrClearedMidBlockTakesEffectAtTheNextLine)
{
    Connection Conn;
    std::vector<QByteArray> First, Second;
    const QByteArray Tag("first:");
    // The handler replaces itself at "b" and still reads its copied Tag afterwards. This works
    // only because the reader holds its own copy of the handler for the whole block.
    Conn.Socket->OnReadLineBytes = [&, Tag](TStarSocket* Sender, QByteArrayView Line) {
        if (Line == "b")
            Sender->OnReadLineBytes = [&](TStarSocket* S, QByteArrayView L) {
                Second.push_back(L.toByteArray());
                if (L == "c")
                    S->OnReadLineBytes = nullptr;
            };
        First.push_back(Tag + Line.toByteArray());
    };
    // All five lines are sent in one piece. Expected: "a" and "b" reach the first handler, "c" the
    // second, which clears itself, and "d" and "e" then go to OnReadLine.
    Conn.PeerSends("a\nb\nc\nd\ne\n");
    EXPECT_EQ(First, (std::vector<QByteArray>{"first:a", "first:b"}));
    EXPECT_EQ(Second, std::vector<QByteArray>{"c"});
    EXPECT_EQ(Conn.Lines, (std::vector<QByteArray>{"d", "e"})) << "OnReadLine takes over once the bytes handler is cleared";
}

namespace {
// Counts the read notices a notifier delivers.
class NoticeCounter : public QObject {
public:
    int Notices = 0;
    // Counts socket-activity events and returns false, so the notifier still gets every event it
    // would have had.
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::SockAct)
            ++Notices;
        return false;
    }
};
} // namespace

// A handler that runs a loop of its own (a modal box) while more data waits: the socket is not
// read underneath it, its read notices do not come again and again for the whole loop (the data
// stays readable), and every line arrives in order once the handler returns.
TEST(StarSocketLines, NestedLoopInAHandlerNeitherReadsNorSpinsOnWaitingData)
{
    Connection Conn;
    NoticeCounter Counter;
    // The counter is hooked onto the read notifiers that the socket owns as child objects.
    for (QSocketNotifier* Notifier : Conn.Socket->findChildren<QSocketNotifier*>())
        if (Notifier->type() == QSocketNotifier::Read)
            Notifier->installEventFilter(&Counter);
    int NoticesInLoop = -1;
    std::vector<QByteArray> SeenInLoop;
    Conn.Socket->OnReadLine = [&](TStarSocket*, const QByteArray& Line) {
        Conn.Lines.push_back(Line);
        if (Line != "wait")
            return;
        SendAll(Conn.Peer, "later\n");
        // The loop waits until "later" sits in the kernel buffer, so the data is readable for the
        // whole of the nested loop.
        ASSERT_TRUE(WaitFor([&] { return BytesWaiting(Conn.Socket->Handle) > 0; }));
        const int Before = Counter.Notices;
        QEventLoop Modal;
        // This 100 ms loop stands for a modal box running inside the handler.
        QTimer::singleShot(100, &Modal, &QEventLoop::quit);
        Modal.exec();
        NoticesInLoop = Counter.Notices - Before;
        SeenInLoop = Conn.Lines;
    };
    Conn.PeerSends("wait\nmore\n");
    ASSERT_TRUE(WaitFor([&] { return Conn.Lines.size() == 3; }));
    EXPECT_EQ(SeenInLoop, std::vector<QByteArray>{"wait"});
    // A read notifier left enabled over readable data would fire on nearly every turn of the 100
    // ms loop, so more than 2 counts as spinning.
    EXPECT_LE(NoticesInLoop, 2) << "read notices kept coming while the handler's loop ran";
    EXPECT_EQ(Conn.Lines, (std::vector<QByteArray>{"wait", "more", "later"}));
}

// ---------------------------------------------------------------------------------------------

// A handler that throws must not leave the socket deaf, and costs its own line only: the lines
// after it in the same block are handed out with the next arrival, in order.
TEST(StarSocketLines, HandlerExceptionLeavesTheSocketReadable)
{
    for (const bool Bytes : {false, true}) {
        SCOPED_TRACE(Bytes ? "as bytes" : "as QByteArray");
        Connection Conn;
        bool Thrown = false;
        const auto Take = [&](QByteArrayView Line) {
            if (!Thrown) {
                Thrown = true;
                throw std::runtime_error("handler failed");
            }
            Conn.Lines.push_back(Line.toByteArray());
        };
        if (Bytes) {
            Conn.Socket->OnReadLine = nullptr;
            Conn.Socket->OnReadLineBytes = [&](TStarSocket*, QByteArrayView Line) { Take(Line); };
        } else {
            Conn.Socket->OnReadLine = [&](TStarSocket*, const QByteArray& Line) { Take(Line); };
        }
        SendAll(Conn.Peer, "first\r\nsecond\r\nthi");
        // ReadLines is called directly, without the event loop, so the exception reaches
        // EXPECT_THROW.
        pollfd Readable{Conn.Socket->Handle, POLLIN, 0}; // not the event loop: the handler would throw there
        ASSERT_EQ(::poll(&Readable, 1, 5000), 1);
        // The throw consumes "first"; "second" and the partial "thi" must stay pending, as the
        // next check shows.
        EXPECT_THROW(Conn.Socket->ReadLines(), std::runtime_error);
        EXPECT_EQ(Conn.Socket->PendingText, QByteArray("second\r\nthi"));
        // "rd\r\n" completes "third", and "second", left from the failed block, must come out
        // before it.
        Conn.PeerSends("rd\r\n");
        EXPECT_EQ(Conn.Lines, (std::vector<QByteArray>{"second", "third"}));
    }
}

TEST(StarSocketFileMode, WritesExactlyTheBytesReceived)
{
    // Copying and zero copy, into a new file and into one opened to append (which splice
    // refuses: its bytes are copied).
    struct TCase {
        bool ZeroCopy;
        bool Append;
    };
    // Each case is one combination of copying or zero copy, and a new file or one opened to
    // append.
    for (const TCase Case : {TCase{false, false}, TCase{true, false}, TCase{false, true}, TCase{true, true}}) {
        SCOPED_TRACE(testing::Message() << "zero copy " << Case.ZeroCopy << ", append " << Case.Append);
        QTemporaryDir Dir;
        ASSERT_TRUE(Dir.isValid());
        const QString Path = Dir.filePath(QStringLiteral("download.bin"));
        // In the append cases the file already holds Before, and it must still lead the file once
        // the download is done.
        const QByteArray Before = Case.Append ? QByteArray("kept before the download\n") : QByteArray();
        if (Case.Append) {
            QFile Existing(Path);
            ASSERT_TRUE(Existing.open(QIODevice::WriteOnly));
            Existing.write(Before);
        }
        Connection Conn(1);
        Conn.Socket->ZeroCopy = Case.ZeroCopy;
        // The test owns the QFile, and it clears ReceiveStream before deleting it.
        auto* File = new QFile(Path);
        // Unbuffered keeps QFile from holding bytes of its own, so pos() and the file on disk both
        // reflect what ReceiveToStream wrote.
        ASSERT_TRUE(File->open((Case.Append ? QIODevice::Append : QIODevice::WriteOnly) | QIODevice::Unbuffered));
        Conn.Socket->ReceiveStream = File;
        qint64 Counted = 0;
        Conn.Socket->OnDataAvailable = [&](TStarSocket* S) {
            // Only positive returns are counted; the check at the end allows the remainder to
            // arrive in the drain at close.
            const int N = S->ReceiveToStream();
            if (N > 0)
                Counted += N;
        };
        // 3 MiB plus 17 is not a multiple of any block size. The pattern varies with position, so
        // a lost, repeated or reordered block changes the content. For example, I=1 gives 131 and
        // I=2 gives 262 & 0xff = 6.
        QByteArray Data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (qsizetype I = 0; I < Data.size(); ++I)
            Data[I] = char((I * 131 + I / 4099) & 0xff);
        const int Peer = Conn.Peer;
        Conn.Peer = -1;
        SetSendTimeout(Peer, 20);
        // Data is captured by reference; the thread is joined before Data goes out of scope.
        std::thread Sender([Peer, &Data] {
            SendAll(Peer, Data);
            ::close(Peer);
        });
        const bool Closed = WaitFor([&] { return Conn.Closes > 0; }, 30000);
        Sender.join();
        ASSERT_TRUE(Closed);
        EXPECT_EQ(Conn.CloseError, 0);
        EXPECT_TRUE(Conn.Lines.empty());
        ASSERT_EQ(Conn.Socket->ReceiveStream, File);
        // Cleared before the delete so the socket no longer refers to the file.
        Conn.Socket->ReceiveStream = nullptr;
        EXPECT_EQ(File->pos(), Before.size() + Counted) << "the file's position follows the bytes written";
        File->close();
        delete File;
        QFile Written(Path);
        ASSERT_TRUE(Written.open(QIODevice::ReadOnly));
        const QByteArray Got = Written.readAll();
        EXPECT_EQ(Got.size(), Before.size() + Data.size());
        EXPECT_TRUE(Got == Before + Data) << "file content differs from the bytes sent";
        EXPECT_LE(Counted, Data.size()); // the rest, if any, came in the drain
    }
}

TEST(StarSocketFileMode, StreamWriteFailureFreesTheStreamAndKeepsTheSocket)
{
    Connection Conn(1);
    // /dev/full fails every write, which drives ReceiveToStream into its failure path.
    auto* File = new QFile(QStringLiteral("/dev/full"));
    ASSERT_TRUE(File->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    Conn.Socket->ReceiveStream = File;
    int Result = 0;
    Conn.Socket->OnDataAvailable = [&](TStarSocket* S) { Result = S->ReceiveToStream(); };
    SendAll(Conn.Peer, "some data");
    ASSERT_TRUE(WaitFor([&] { return Result != 0; }));
    EXPECT_EQ(Result, -1);
    // On a write failure the socket lets go of the stream: ReceiveStream becomes null while the
    // connection stays open.
    EXPECT_EQ(Conn.Socket->ReceiveStream, nullptr);
    EXPECT_NE(Conn.Socket->Handle, -1);
}

// ---------------------------------------------------------------------------------------------

TEST(StarSocketConnect, ImmediateRefusalArrivesAsQueuedConnectNotice)
{
    std::uint16_t ClosedPort = 0;
    {
        // Once Gone is destroyed nothing listens on the port, so the connect is refused at once.
        TestListener Gone; // bound and closed again: nobody listens there now
        ClosedPort = Gone.Port;
    }
    TStarSocket S;
    int Connects = 0, Others = 0, ErrorAtConnect = -1;
    S.OnConnect = [&](TStarSocket* Sender) {
        ++Connects;
        ErrorAtConnect = Sender->LastError;
    };
    // One counter covers every other event, so a failed connect that raised anything besides
    // OnConnect would show up here.
    S.OnClose = S.OnDataAvailable = S.OnWrite = [&](TStarSocket*) { ++Others; };
    S.OnReadLine = [&](TStarSocket*, const QByteArray&) { ++Others; };
    S.CreateSocket();
    S.SetAddress(QStringLiteral("127.0.0.1"));
    S.SetPort(ClosedPort);
    S.Connect();
    EXPECT_EQ(Connects, 0) << "never inside the call that started it";
    // LastError is still 0 after Connect returns; the refusal is reported only through the later
    // notice.
    EXPECT_EQ(S.LastError, 0);
    ASSERT_TRUE(WaitFor([&] { return Connects > 0; }));
    EXPECT_EQ(ErrorAtConnect, Winsock::WSAECONNREFUSED);
    EXPECT_EQ(WinsockErrorName(ErrorAtConnect), QStringLiteral("WSAECONNREFUSED"));
    RunFor(100);
    EXPECT_EQ(Connects, 1);
    EXPECT_EQ(Others, 0) << "a failed connection raises nothing more";
    S.Close();
    EXPECT_EQ(S.Handle, -1);
}

// A listener whose accept queue is full drops further SYNs: a connect to it stays pending.
struct Blackhole {
    // A backlog of 0 lets a few connections fill the accept queue, and the listener never accepts
    // any of them.
    TestListener Listener{0};
    std::vector<int> Fillers;
    Blackhole()
    {
        for (int I = 0; I < 3; ++I) {
            // The fillers use non-blocking connects so the constructor never waits on a handshake
            // that the full queue may drop.
            const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in A = Loopback(Listener.Port);
            ::connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A);
            Fillers.push_back(Fd);
        }
        // RunFor gives the filler handshakes 20 ms to complete before any test connects.
        RunFor(20);
    }
    ~Blackhole()
    {
        for (int Fd : Fillers)
            ::close(Fd);
    }
};

// TimeOutConnect counts ticks of TimeOutTickMs, so 3 ticks of 40 ms time out after about 120 ms,
// with 5 ms of slack allowed. With 0 no timer starts (TimerId stays 0) and no time-out comes.
TEST(StarSocketTimeOut, CountdownClosesAfterItsTicksUnlessANoticeComesFirst)
{
    Blackhole Hole;
    struct Case {
        int Seconds;
        bool ExpectTimeOut;
    };
    for (const Case C : {Case{0, false}, Case{1, true}, Case{3, true}}) {
        SCOPED_TRACE(C.Seconds);
        TStarSocket S;
        S.TimeOutTickMs = 40;
        S.TimeOutConnect = C.Seconds;
        int TimeOuts = 0, Connects = 0, HandleAtTimeOut = 0;
        S.OnTimeOut = [&](TStarSocket* Sender) {
            ++TimeOuts;
            HandleAtTimeOut = Sender->Handle;
        };
        S.OnConnect = [&](TStarSocket*) { ++Connects; };
        S.CreateSocket();
        S.SetAddress(QStringLiteral("127.0.0.1"));
        S.SetPort(Hole.Listener.Port);
        QElapsedTimer Clock;
        Clock.start();
        S.Connect();
        // A running countdown shows as TimerId 1 and no countdown as 0.
        EXPECT_EQ(S.TimerId, C.Seconds > 0 ? 1 : 0);
        if (C.ExpectTimeOut) {
            ASSERT_TRUE(WaitFor([&] { return TimeOuts > 0; }));
            EXPECT_GE(Clock.elapsed(), qint64(C.Seconds) * S.TimeOutTickMs - 5);
            EXPECT_EQ(HandleAtTimeOut, -1) << "closed before OnTimeOut";
            EXPECT_EQ(S.TimeOutLeft, 0);
        }
        RunFor(200);
        EXPECT_EQ(Connects, 0) << "the target must not answer for this test to mean anything";
        EXPECT_EQ(TimeOuts, C.ExpectTimeOut ? 1 : 0);
        // Whether it expired or never started, the countdown ends with TimerId back at 0.
        EXPECT_EQ(S.TimerId, 0);
        // Only the time-out closes the socket. With no countdown the pending connect keeps its
        // handle open.
        EXPECT_EQ(S.Handle == -1, C.ExpectTimeOut);
    }
}

TEST(StarSocketTimeOut, ConnectNoticeStopsTheCountdown)
{
    TestListener Peer;
    TStarSocket S;
    S.TimeOutTickMs = 20;
    S.TimeOutConnect = 2;
    int TimeOuts = 0, Connects = 0;
    S.OnTimeOut = [&](TStarSocket*) { ++TimeOuts; };
    S.OnConnect = [&](TStarSocket*) { ++Connects; };
    S.CreateSocket();
    S.SetAddress(QStringLiteral("127.0.0.1"));
    S.SetPort(Peer.Port);
    S.Connect();
    ASSERT_TRUE(WaitFor([&] { return Connects > 0; }));
    EXPECT_TRUE(S.Connected);
    // The connect notice stops the countdown before it can expire; RunFor(150) then waits well
    // past 2 ticks of 20 ms.
    EXPECT_EQ(S.TimerId, 0);
    RunFor(150);
    EXPECT_EQ(TimeOuts, 0);
    EXPECT_NE(S.Handle, -1);
}

// ---------------------------------------------------------------------------------------------

TEST(StarSocketListen, AcceptsAPeerAndReadsFromIt)
{
    TStarSocket Listener, Data;
    Listener.SetAddress(QStringLiteral("127.0.0.1"));
    Listener.SetPort(0);
    // Here SetAddress and SetPort come before CreateSocket, the reverse of the order used for
    // connecting.
    Listener.CreateSocket();
    Listener.Listen();
    ASSERT_EQ(Listener.LastError, 0);
    ASSERT_NE(Listener.LocalPort(), 0);
    EXPECT_EQ(Listener.LocalAddressText(), QStringLiteral("127.0.0.1"));
    std::vector<QByteArray> Lines;
    int Accepts = 0;
    // The data socket takes the connection inside OnAccept, while the pending connection is being
    // announced.
    Listener.OnAccept = [&](TStarSocket* L) {
        ++Accepts;
        Data.Accept(L);
    };
    Data.OnReadLine = [&](TStarSocket*, const QByteArray& Line) { Lines.push_back(Line); };

    const int Client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A = Loopback(Listener.LocalPort());
    ASSERT_EQ(::connect(Client, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    ASSERT_TRUE(WaitFor([&] { return Data.Connected; }));
    EXPECT_EQ(Data.LastError, 0);
    EXPECT_EQ(Data.AddressTextOf(), QStringLiteral("127.0.0.1"));
    SendAll(Client, "drwxr-xr-x 1 u g 0 Jan 1 00:00 dir\r\n");
    ASSERT_TRUE(WaitFor([&] { return !Lines.empty(); }));
    EXPECT_EQ(Lines.front(), QByteArray("drwxr-xr-x 1 u g 0 Jan 1 00:00 dir"));
    EXPECT_EQ(Accepts, 1);
    ::close(Client);
}

TEST(StarSocketSend, UrgentByteArrivesOutOfBand)
{
    Connection Conn;
    // Two normal bytes, then one urgent byte. The peer must find the urgent byte with MSG_OOB and
    // the normal two in order on the ordinary stream.
    EXPECT_EQ(Conn.Socket->Send(QByteArray("\xff\xf4")), 2);
    EXPECT_EQ(Conn.Socket->SendUrgent(QByteArray("\xf2")), 1);
    EXPECT_EQ(Conn.Socket->LastError, 0);
    pollfd P{Conn.Peer, POLLPRI, 0};
    // POLLPRI reports that urgent data is waiting.
    ASSERT_EQ(::poll(&P, 1, 5000), 1);
    char Urgent = 0;
    ASSERT_EQ(::recv(Conn.Peer, &Urgent, 1, MSG_OOB), 1);
    EXPECT_EQ(static_cast<unsigned char>(Urgent), 0xf2);
    char Normal[2] = {};
    ASSERT_EQ(::recv(Conn.Peer, Normal, 2, 0), 2);
    EXPECT_EQ(QByteArray(Normal, 2), QByteArray("\xff\xf4"));
}

TEST(StarSocketSend, WouldBlockIsNoErrorAndOnWriteFollowsWhenDrained)
{
    Connection Conn;
    int Writes = 0;
    Conn.Socket->OnWrite = [&](TStarSocket*) { ++Writes; };
    // Blocks are sent until Send returns 0, the would-block result, with LastError still 0.
    const QByteArray Block(kFileBlockSize, 'u');
    bool Blocked = false;
    for (int I = 0; I < 2048 && !Blocked; ++I) // at most 128 MiB
        Blocked = Conn.Socket->Send(Block) == 0;
    ASSERT_TRUE(Blocked);
    EXPECT_EQ(Conn.Socket->LastError, 0);
    RunFor(20);
    EXPECT_EQ(Writes, 0);
    const int Peer = Conn.Peer;
    // The reader drains until a second passes with no data or recv ends, so the socket's buffer
    // empties and a write notice can follow.
    std::thread Reader([Peer] {
        char Buf[65536];
        pollfd P{Peer, POLLIN, 0};
        while (::poll(&P, 1, 1000) == 1 && ::recv(Peer, Buf, sizeof Buf, 0) > 0) {
        }
    });
    const bool Written = WaitFor([&] { return Writes > 0; });
    // Close comes before join, so the reader sees the stream end instead of waiting out its last
    // poll.
    Conn.Socket->Close();
    Reader.join();
    EXPECT_TRUE(Written);
    EXPECT_EQ(Writes, 1) << "one notice per would-block, unless writes are watched";
}

TEST(StarSocketSend, WatchWriteGivesWriteNoticesUntilTurnedOff)
{
    Connection Conn;
    int Writes = 0;
    // With writes watched a notice comes on every writable turn; the handler turns watching off
    // from inside its third notice.
    Conn.Socket->OnWrite = [&](TStarSocket* S) {
        if (++Writes == 3)
            S->WatchWrite(false);
    };
    // With no would-block and no watching, no write notice comes.
    RunFor(20);
    EXPECT_EQ(Writes, 0);
    Conn.Socket->WatchWrite(true);
    ASSERT_TRUE(WaitFor([&] { return Writes >= 3; }));
    RunFor(50);
    EXPECT_EQ(Writes, 3);
}

// ---------------------------------------------------------------------------------------------

TEST(StarSocketLookup, ResultsArriveLaterThroughHostResolved)
{
    struct Case {
        QString Name;
        bool Ok;
    };
    // An empty name and an overlong label must both fail, reporting the failure through
    // OnHostResolved as well.
    const std::vector<Case> Cases = {
        {QStringLiteral("127.0.0.1"), true},
        {QString(), false},
        // A label longer than a name server accepts: refused, never truncated into another name.
        {QString(100, u'a') + QStringLiteral(".example"), false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name.toStdString());
        TStarSocket S;
        int Resolved = 0;
        S.OnHostResolved = [&](TStarSocket*) { ++Resolved; };
        S.ResolveHost(C.Name);
        // The result never arrives inside ResolveHost. LookupHandle is non-zero while the lookup
        // runs and back to 0 once it has reported.
        EXPECT_EQ(Resolved, 0);
        EXPECT_NE(S.LookupHandle, 0);
        EXPECT_EQ(S.ResolveName, C.Name);
        ASSERT_TRUE(WaitFor([&] { return Resolved > 0; }, 15000));
        EXPECT_EQ(S.LookupHandle, 0);
        if (C.Ok) {
            EXPECT_EQ(S.LastError, 0);
            // The comparison with htonl(INADDR_LOOPBACK) shows that ResolvedAddress is held in
            // network byte order.
            EXPECT_EQ(S.ResolvedAddress, htonl(INADDR_LOOPBACK));
            S.UseResolvedAddress();
            EXPECT_EQ(S.AddressTextOf(), QStringLiteral("127.0.0.1"));
        } else {
            // Any resolver error from WSAHOST_NOT_FOUND to WSANO_DATA is accepted, since systems
            // differ in how they refuse such names.
            EXPECT_GE(S.LastError, Winsock::WSAHOST_NOT_FOUND);
            EXPECT_LE(S.LastError, Winsock::WSANO_DATA);
        }
    }
}

TEST(StarSocketLookup, CloseCancelsAPendingLookup)
{
    TStarSocket S;
    int Resolved = 0;
    S.OnHostResolved = [&](TStarSocket*) { ++Resolved; };
    S.ResolveHost(QStringLiteral("127.0.0.1"));
    // Close also cancels the pending lookup, so OnHostResolved never runs even after 200 ms.
    S.Close();
    EXPECT_EQ(S.LookupHandle, 0);
    RunFor(200);
    EXPECT_EQ(Resolved, 0);
}

// ---------------------------------------------------------------------------------------------

TEST(StarSocketState, CloseWithoutSocketLeavesLastErrorAlone)
{
    TStarSocket S;
    S.LastError = Winsock::WSAECONNREFUSED;
    S.Close();
    EXPECT_EQ(S.LastError, Winsock::WSAECONNREFUSED);
    EXPECT_EQ(S.Handle, -1);
    EXPECT_FALSE(S.Connected);
    EXPECT_EQ(S.LocalPort(), 0);
    EXPECT_TRUE(S.LocalAddressText().isEmpty());
}

TEST(StarSocketState, OperationsWithoutSocketFailCleanly)
{
    // A socket that was never created. Every operation must return 0 and set WSAENOTSOCK without
    // reaching the system.
    TStarSocket S;
    char Buf[4];
    const std::vector<std::pair<const char*, std::function<int()>>> Ops = {
        {"Send", [&] { return S.Send(Buf, 4); }},
        {"SendUrgent", [&] { return S.SendUrgent(Buf, 1); }},
        {"Receive", [&] { return S.Receive(Buf, 4); }},
        {"ReceiveToStream", [&] { return S.ReceiveToStream(); }},
        {"Connect", [&] { S.Connect(); return 0; }},
        {"Listen", [&] { S.Listen(); return 0; }},
        {"Accept", [&] { S.Accept(static_cast<TStarSocket*>(nullptr)); return 0; }},
    };
    for (const auto& [Name, Op] : Ops) {
        SCOPED_TRACE(Name);
        // LastError is reset for each operation, so each one must set WSAENOTSOCK itself.
        S.LastError = 0;
        EXPECT_EQ(Op(), 0);
        EXPECT_EQ(S.LastError, Winsock::WSAENOTSOCK);
    }
    // The loop runs so that anything an operation queued would still be delivered before S is
    // destroyed.
    RunFor(20);
}

TEST(StarSocketState, SetFtpServerTellsAddressesFromNames)
{
    struct Case {
        QString Text;
        QString Address, Host;
    };
    const std::vector<Case> Cases = {
        {QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.20"), QString()},
        {QStringLiteral("ftp.example.org"), QString(), QStringLiteral("ftp.example.org")},
        // A leading digit means "address" even for a name; the FTP layer looks at the whole text.
        {QStringLiteral("3ftp.example.org"), QStringLiteral("3ftp.example.org"), QString()},
    };
    for (const Case& C : Cases) {
        TStarSocket S;
        S.AddressText = QStringLiteral("old address");
        S.HostName = QStringLiteral("old name");
        S.SetFtpServer(C.Text);
        EXPECT_EQ(S.FtpServer, C.Text);
        EXPECT_EQ(S.AddressText, C.Address) << C.Text.toStdString();
        EXPECT_EQ(S.HostName, C.Host) << C.Text.toStdString();
    }
    TStarSocket S;
    S.SetFtpServer(QStringLiteral("ftp.example.org"));
    // An empty text clears only FtpServer, keeping the HostName from the previous call.
    S.SetFtpServer(QString());
    EXPECT_TRUE(S.FtpServer.isEmpty());
    EXPECT_EQ(S.HostName, QStringLiteral("ftp.example.org")) << "an empty text changes only FtpServer";
}

TEST(StarSocketState, PostedMessageArrivesOnALaterTurn)
{
    TStarSocket S;
    std::vector<int> Got;
    S.OnMessage = [&](TStarSocket*, int Message) { Got.push_back(Message); };
    // Posted messages go out on a later turn of the event loop, in the order they were posted.
    S.PostMessage(1026);
    S.PostMessage(1028);
    EXPECT_TRUE(Got.empty());
    ASSERT_TRUE(WaitFor([&] { return Got.size() == 2; }));
    EXPECT_EQ(Got, (std::vector<int>{1026, 1028}));
}

TEST(StarSocketState, AddressTextRoundTripAndBadAddress)
{
    TStarSocket S;
    S.SetAddress(QStringLiteral("10.1.2.3"));
    S.SetPort(2121);
    EXPECT_EQ(S.AddressTextOf(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(S.Address.Port(), 2121);
    EXPECT_EQ(S.Address.Family(), AF_INET);
    S.LastError = 0;
    // A text that is not an address sets WSAEINVAL.
    S.SetAddress(QStringLiteral("not an address"));
    EXPECT_EQ(S.LastError, Winsock::WSAEINVAL);
}

TEST(WinsockErrors, NamesExactlyTheDefinedNumbers)
{
    // Numbers inside the Winsock ranges that have no name, such as 10010, 10072, 10090 and 11005,
    // get an empty name, as do 0 and -1.
    const std::vector<std::pair<int, const char*>> Cases = {
        {10004, "WSAEINTR"},       {10009, "WSAEBADF"},          {10010, ""},
        {10014, "WSAEFAULT"},      {10035, "WSAEWOULDBLOCK"},    {10061, "WSAECONNREFUSED"},
        {10071, "WSAEREMOTE"},     {10072, ""},                  {10090, ""},
        {10093, "WSANOTINITIALISED"}, {11001, "WSAHOST_NOT_FOUND"}, {11004, "WSANO_DATA"},
        {11005, ""},               {0, ""},                      {-1, ""},
    };
    for (const auto& [Code, Name] : Cases)
        EXPECT_EQ(TStarSocket::WinsockErrorName(Code), QString::fromLatin1(Name)) << Code;
}

TEST(WinsockErrors, PlatformErrorsMapToWinsockNumbers)
{
    // errno values and getaddrinfo EAI_ codes both map onto Winsock numbers; 0 stays 0.
    EXPECT_EQ(WinsockErrorFromErrno(0), 0);
    EXPECT_EQ(WinsockErrorFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(WinsockErrorFromErrno(ECONNRESET), 10054);
    EXPECT_EQ(WinsockErrorFromErrno(ETIMEDOUT), 10060);
    EXPECT_EQ(WinsockErrorFromErrno(EADDRINUSE), 10048);
    EXPECT_EQ(WinsockErrorFromErrno(EAGAIN), 10035);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_NONAME), 11001);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_AGAIN), 11002);
    EXPECT_EQ(WinsockErrorFromResolver(EAI_FAIL), 11003);
}

} // namespace

// An upload without a copy (sendfile) to a peer that has closed its end: sendfile cannot be told
// MSG_NOSIGNAL, so SIGPIPE would end the program; the block must come back as EPIPE, with no
// SIGPIPE left pending, like every other send.
TEST(ZeroCopySend, APeerThatHasGoneIsEpipeNotSigpipe)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("data.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(256 * 1024, 'x'));
    file.flush();
    int pair[2];
    // Closing one end of the pair makes writes to the other fail as to a gone peer.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ::close(pair[1]);
    off_t offset = 0;
    const long sent = SendFileBlock(pair[0], file.handle(), &offset, 64 * 1024);
    // errno is saved before close, which may change it.
    const int sendErrno = errno;
    ::close(pair[0]);
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(sendErrno, EPIPE);
    sigset_t pending;
    // The signal would be pending only if blocked; unblocked, its default action would already
    // have ended the process, so reaching this check and finding none pending means none was
    // raised.
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}
