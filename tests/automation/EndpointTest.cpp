// The local command endpoint: frames, the private folder, pokes and requests between a server
// and a client, and clients that misbehave (silent, garbage, 100 MB, half a message, another
// user) while the server keeps answering the well-behaved ones.
#include "client/automation/LinkEndpoint.h"
#include "client/automation/LinkProtocol.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"
#include "support/UnprivilegedScope.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace corvane::automation;

namespace {

TEST(LinkFrames, RoundTripAndRefusals)
{
    TLinkFrameReader reader;
    const TLinkMessage poke{TLinkKind::Poke, "cmd", QByteArray("STATUS\0", 7)};
    const QByteArray frame = EncodeLinkMessage(poke) + EncodeLinkMessage({TLinkKind::Request, "cmd", {}});
    // Byte by byte: nothing until a message is whole.
    int got = 0;
    for (char c : frame) {
        reader.Append(QByteArray(1, c));
        while (std::optional<TLinkMessage> m = reader.Next()) {
            ++got;
            if (got == 1) {
                EXPECT_EQ(m->Kind, TLinkKind::Poke);
                EXPECT_EQ(m->Item, QByteArray("cmd"));
                EXPECT_EQ(m->Data, QByteArray("STATUS\0", 7));
            } else {
                EXPECT_EQ(m->Kind, TLinkKind::Request);
            }
        }
    }
    EXPECT_EQ(got, 2);
    EXPECT_EQ(reader.Pending(), 0);

    const struct {
        const char* name;
        QByteArray bytes;
    } bad[] = {
        {"too long", QByteArray("\x7f\xff\xff\xff", 4)},
        {"empty", QByteArray("\0\0\0\0", 4)},
        {"unknown kind", QByteArray("\0\0\0\1Z", 5)},
        {"poke shorter than its item", QByteArray("\0\0\0\4P\0\x09x", 8)},
    };
    for (const auto& b : bad) {
        TLinkFrameReader r;
        r.Append(b.bytes);
        EXPECT_FALSE(r.Next()) << b.name;
        EXPECT_TRUE(r.Failed()) << b.name;
    }
    EXPECT_TRUE(EncodeLinkMessage({TLinkKind::Poke, QByteArray(70000, 'i'), {}}).isEmpty());
    EXPECT_EQ(LinkName(QStringLiteral("Corvane"), QStringLiteral("Link")), QStringLiteral("corvane.link"));
    EXPECT_TRUE(LinkName(QStringLiteral("../x"), QStringLiteral("link")).isEmpty());
    EXPECT_TRUE(LinkName(QString(), QStringLiteral("link")).isEmpty());
}

class EndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
        oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        server_.OnPoke = [this](const QByteArray& item, const QByteArray& data) {
            pokes_.append(QString::fromUtf8(item) + QLatin1Char('=') + QString::fromUtf8(data));
            return item == "cmd";
        };
        server_.OnRequest = [](const QByteArray& item) -> std::optional<QByteArray> {
            if (item == "cmd")
                return QByteArray("DDEOPEN");
            return std::nullopt;
        };
        server_.OnRefused = [this](const QString& text) { refusals_.append(text); };
    }
    void TearDown() override
    {
        server_.Close();
        if (oldRuntime_.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", oldRuntime_);
    }

    // A well-behaved client's poke, answered while the event loop runs the server.
    std::optional<TLinkMessage> PokeFromAnotherLoop(const QByteArray& text)
    {
        std::optional<TLinkMessage> answer;
        QLocalSocket socket;
        socket.connectToServer(server_.Path());
        if (!socket.waitForConnected(1000)) {
            ADD_FAILURE() << "connect: " << socket.errorString().toStdString();
            return std::nullopt;
        }
        socket.write(EncodeLinkMessage({TLinkKind::Poke, "cmd", text}));
        TLinkFrameReader reader;
        WaitUntil([&] {
            reader.Append(socket.readAll());
            if (!answer)
                answer = reader.Next();
            return answer.has_value();
        });
        return answer;
    }

    QTemporaryDir runtime_;
    QByteArray oldRuntime_;
    TLinkServer server_;
    QStringList pokes_;
    QStringList refusals_;
};

TEST_F(EndpointTest, FolderIsPrivateAndTheNameIsServiceDotTopic)
{
    EXPECT_EQ(LinkFolder(), runtime_.path());
    EXPECT_EQ(LinkPath(QStringLiteral("corvane"), QStringLiteral("link")), runtime_.path() + QStringLiteral("/corvane.link"));
    // A runtime folder others may enter is not used: a private folder of our own is made instead.
    ::chmod(QFile::encodeName(runtime_.path()).constData(), 0755);
    const QString fallback = LinkFolder();
    EXPECT_NE(fallback, runtime_.path());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(EndpointTest, PokeAndRequestThroughTheClient)
{
    ASSERT_TRUE(server_.Listen(QStringLiteral("corvane"), QStringLiteral("link")));
    // A second server for the same name while the first answers is refused.
    TLinkServer second;
    EXPECT_FALSE(second.Listen(QStringLiteral("corvane"), QStringLiteral("link")));

    std::optional<TLinkMessage> poked;
    std::optional<TLinkMessage> requested;
    std::optional<TLinkMessage> unknown;
    // The client blocks: it runs where the server's loop is not needed (a second thread would be
    // the same); here the answers come from a socket read in the server's own turns.
    QLocalSocket socket;
    socket.connectToServer(server_.Path());
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(EncodeLinkMessage({TLinkKind::Poke, "cmd", "STATUS"}) + EncodeLinkMessage({TLinkKind::Request, "cmd", {}})
                 + EncodeLinkMessage({TLinkKind::Request, "other", {}}));
    TLinkFrameReader reader;
    ASSERT_TRUE(WaitUntil([&] {
        reader.Append(socket.readAll());
        while (std::optional<TLinkMessage> m = reader.Next())
            (!poked ? poked : !requested ? requested : unknown) = m;
        return unknown.has_value();
    }));
    EXPECT_EQ(poked->Kind, TLinkKind::Accepted);
    EXPECT_EQ(requested->Kind, TLinkKind::Data);
    EXPECT_EQ(requested->Data, QByteArray("DDEOPEN"));
    EXPECT_EQ(unknown->Kind, TLinkKind::Refused);
    EXPECT_EQ(pokes_, QStringList{QStringLiteral("cmd=STATUS")});

    // A server that went away leaves its socket file; the next one takes the name over.
    server_.Close();
    TLinkConnection client;
    EXPECT_FALSE(client.Open(QStringLiteral("corvane"), QStringLiteral("link"), 500));
    EXPECT_FALSE(client.Error().isEmpty());
    EXPECT_TRUE(second.Listen(QStringLiteral("corvane"), QStringLiteral("link")));
}

TEST_F(EndpointTest, MisbehavingClientsNeverBlockTheOthers)
{
    server_.IdleTimeoutMs = 300;
    ASSERT_TRUE(server_.Listen(QStringLiteral("corvane"), QStringLiteral("link")));

    QLocalSocket silent;
    silent.connectToServer(server_.Path());
    QLocalSocket garbage;
    garbage.connectToServer(server_.Path());
    QLocalSocket half;
    half.connectToServer(server_.Path());
    QLocalSocket flood;
    flood.connectToServer(server_.Path());
    for (QLocalSocket* s : {&silent, &garbage, &half, &flood})
        ASSERT_TRUE(s->waitForConnected(1000));

    garbage.write(QByteArray(4096, '\x5a'));
    const QByteArray frame = EncodeLinkMessage({TLinkKind::Poke, "cmd", "DIR-R"});
    half.write(frame.left(frame.size() - 2));
    // 100 MB announced and sent in pieces: the server refuses it from its length alone.
    QByteArray header(4, '\0');
    header[0] = char(0x06);
    header[1] = char(0x40);
    flood.write(header);
    const QByteArray block(1024 * 1024, 'x');
    int sent = 0;
    while (sent < 100 && flood.state() == QLocalSocket::ConnectedState) {
        flood.write(block);
        ++sent;
        QCoreApplication::processEvents();
    }

    // Meanwhile a well-behaved client is answered.
    const std::optional<TLinkMessage> answer = PokeFromAnotherLoop("STATUS");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Kind, TLinkKind::Accepted);

    // Every misbehaving connection ends: garbage and the flood at once, silence and half a
    // message after the idle limit.
    EXPECT_TRUE(WaitUntil([&] {
        return garbage.state() == QLocalSocket::UnconnectedState && flood.state() == QLocalSocket::UnconnectedState
            && silent.state() == QLocalSocket::UnconnectedState && half.state() == QLocalSocket::UnconnectedState;
    }, 5000)) << garbage.state() << flood.state() << silent.state() << half.state();
    EXPECT_EQ(pokes_, QStringList{QStringLiteral("cmd=STATUS")});
}

TEST_F(EndpointTest, AnotherUsersConnectionIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    // A folder another user can reach, so the connection itself is possible: the user id check
    // alone must refuse it.
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0755);
    const QString path = open.path() + QStringLiteral("/corvane.link");
    ASSERT_TRUE(server_.ListenAt(path));
    ::chmod(QFile::encodeName(path).constData(), 0777);

    int fd = -1;
    {
        UnprivilegedScope nobody;
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    const QByteArray frame = EncodeLinkMessage({TLinkKind::Poke, "cmd", "EXIT"});
    ASSERT_EQ(::write(fd, frame.constData(), size_t(frame.size())), frame.size());
    ASSERT_TRUE(WaitUntil([&] { return !refusals_.isEmpty(); }));
    Settle(100);
    char buffer[64];
    EXPECT_LE(::read(fd, buffer, sizeof buffer), 0);  // closed without an answer
    ::close(fd);
    EXPECT_TRUE(pokes_.isEmpty());
}

} // namespace
