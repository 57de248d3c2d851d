// The TLS layer against a real FTP server that insists on it: vsftpd with explicit TLS (AUTH TLS),
// protected data connections (PROT P) and its default rule that a data connection must resume
// the control connection's TLS session. The test starts its own vsftpd (anonymous, read-only)
// with the certificate the fixture made, speaks the commands itself, and ends the server by its
// process.
#include "NetTestWait.h"
#include "net/StarSocket.h"
#include "net/TlsContext.h"
#include "support/QtPrinters.h"
#include "support/TlsVsftpd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {


// The control connection, spoken by hand.
struct Control {
    TStarSocket Socket;
    std::vector<QByteArray> Lines;
    int TlsDone = 0;
    bool Connected = false;

    explicit Control(quint16 Port)
    {
        Socket.OnReadLine = [this](TStarSocket*, const QByteArray& Line) { Lines.push_back(Line); };
        Socket.OnConnect = [this](TStarSocket*) { Connected = true; };
        Socket.OnTlsDone = [this](TStarSocket*) { ++TlsDone; };
        Socket.CreateSocket();
        Socket.SetAddress(QStringLiteral("127.0.0.1"));
        Socket.SetPort(Port);
        Socket.Connect();
        EXPECT_TRUE(WaitFor([this] { return Connected; }));
    }
    // The final line of the next reply (multi-line replies end with "ddd ").
    QByteArray Reply()
    {
        static const QRegularExpression Final(QStringLiteral("^\\d{3} "));
        QByteArray Last;
        const bool Got = WaitFor([&] {
            while (!Lines.empty()) {
                const QByteArray Line = Lines.front();
                Lines.erase(Lines.begin());
                if (Final.match(QString::fromLatin1(Line)).hasMatch()) {
                    Last = Line;
                    return true;
                }
            }
            return false;
        });
        return Got ? Last : QByteArray("(no reply)");
    }
    QByteArray Command(const QByteArray& Line)
    {
        EXPECT_EQ(Socket.Send(Line + "\r\n"), Line.size() + 2) << Line.toStdString();
        return Reply();
    }
};

quint16 PasvPort(const QByteArray& Reply)
{
    static const QRegularExpression Numbers(QStringLiteral("\\((\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)\\)"));
    const auto M = Numbers.match(QString::fromLatin1(Reply));
    return M.hasMatch() ? quint16(M.captured(5).toUInt() * 256 + M.captured(6).toUInt()) : 0;
}

// One protected data connection: what it received and how it ended.
struct DataResult {
    int TlsError = -1;
    bool Resumed = false;
    QByteArray Received;
    bool Closed = false;
};

// One protected data connection that only sends (an upload), then closes.
DataResult WriteData(quint16 Port, const TTlsContextPtr& Context, const QByteArray& Content)
{
    DataResult Out;
    TStarSocket Data;
    Data.ReceiveMode = 2;
    bool Connected = false;
    int Done = 0;
    Data.OnConnect = [&](TStarSocket*) { Connected = true; };
    Data.OnTlsDone = [&](TStarSocket* S) {
        ++Done;
        Out.TlsError = S->LastError;
        Out.Resumed = S->TlsInfo().Resumed;
    };
    Data.CreateSocket();
    Data.SetAddress(QStringLiteral("127.0.0.1"));
    Data.SetPort(Port);
    Data.Connect();
    EXPECT_TRUE(WaitFor([&] { return Connected; }));
    Data.StartTls(Context, QStringLiteral("localhost"), true);
    EXPECT_TRUE(WaitFor([&] { return Done > 0; }));
    if (Out.TlsError == 0) {
        EXPECT_EQ(Data.Send(Content), Content.size());
        Data.Close(); // close_notify tells the server the file is complete
    }
    return Out;
}

// Reading a protected data connection to its end.

DataResult ReadData(quint16 Port, const TTlsContextPtr& Context, bool Resume)
{
    DataResult Out;
    TStarSocket Data;
    Data.ReceiveMode = 2;
    bool Connected = false;
    int Done = 0;
    Data.OnConnect = [&](TStarSocket*) { Connected = true; };
    Data.OnTlsDone = [&](TStarSocket* S) {
        ++Done;
        Out.TlsError = S->LastError;
        Out.Resumed = S->TlsInfo().Resumed;
    };
    Data.OnDataAvailable = [&](TStarSocket* S) {
        char Buffer[4096];
        Out.Received.append(Buffer, S->Receive(Buffer, sizeof Buffer));
    };
    Data.OnClose = [&](TStarSocket*) { Out.Closed = true; };
    Data.CreateSocket();
    Data.SetAddress(QStringLiteral("127.0.0.1"));
    Data.SetPort(Port);
    Data.Connect();
    EXPECT_TRUE(WaitFor([&] { return Connected; }));
    Data.StartTls(Context, QStringLiteral("localhost"), Resume);
    EXPECT_TRUE(WaitFor([&] { return Done > 0; }));
    if (Out.TlsError == 0)
        WaitFor([&] { return Out.Closed; });
    return Out;
}

TEST(TlsVsftpd, ExplicitTlsLoginAndProtectedDataThatResumeTheSession)
{
    if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
        if (qEnvironmentVariable("CI") == QStringLiteral("true"))
            FAIL() << "vsftpd (as root) is required under CI";
        GTEST_SKIP() << "needs the vsftpd package and root (vsftpd runs as root)";
    }
    TlsVsftpd Server;
    ASSERT_NE(Server.Port, 0);
    TTlsSettings Settings;
    Settings.CaFile = Server.CaFile;
    const TTlsContextPtr Context = std::make_shared<TTlsContext>(Settings);

    {
        // vsftpd refuses a login in the clear with this configuration (and hangs up).
        Control Plain(Server.Port);
        EXPECT_TRUE(Plain.Reply().startsWith("220"));
        EXPECT_TRUE(Plain.Command("USER anonymous").startsWith("530"));
    }
    Control C(Server.Port);
    EXPECT_TRUE(C.Reply().startsWith("220"));
    EXPECT_TRUE(C.Command("AUTH TLS").startsWith("234"));
    C.Socket.StartTls(Context, QStringLiteral("localhost"));
    ASSERT_TRUE(WaitFor([&] { return C.TlsDone > 0; }));
    ASSERT_EQ(C.Socket.LastError, 0) << C.Socket.TlsErrorText.toStdString();
    EXPECT_EQ(C.Socket.TlsInfo().Trust, TTlsTrust::ttVerified);
    EXPECT_FALSE(C.Socket.TlsInfo().Version.isEmpty());
    EXPECT_TRUE(C.Command("USER anonymous").startsWith("230"));
    EXPECT_TRUE(C.Command("PBSZ 0").startsWith("200"));
    EXPECT_TRUE(C.Command("PROT P").startsWith("200"));
    EXPECT_TRUE(C.Command("TYPE I").startsWith("200"));

    // A data connection resuming the control connection's session: the file arrives.
    // Servers accept each TLS 1.3 ticket once: every transfer needs a fresh one.
    for (int Round = 0; Round < 4; ++Round) {
        SCOPED_TRACE(Round);
        const quint16 Port = PasvPort(C.Command("PASV"));
        ASSERT_NE(Port, 0);
        EXPECT_EQ(C.Socket.Send(QByteArray("RETR hello.txt\r\n")), 16);
        const DataResult R = ReadData(Port, Context, true);
        EXPECT_EQ(R.TlsError, 0);
        EXPECT_TRUE(R.Resumed);
        EXPECT_EQ(R.Received, QByteArray("Hello over TLS\r\n"));
        EXPECT_TRUE(R.Closed);
        const QByteArray Preliminary = C.Reply();
        EXPECT_TRUE(Preliminary.startsWith("150")) << Preliminary.toStdString();
        const QByteArray Final = C.Reply();
        EXPECT_TRUE(Final.startsWith("226")) << Final.toStdString();
    }

    // Uploads read nothing from their data connections, yet each leaves a ticket for the next
    // transfer (the tickets a server sends after the handshake are taken in at close).
    for (int Round = 0; Round < 4; ++Round) {
        SCOPED_TRACE(Round);
        const quint16 Port = PasvPort(C.Command("PASV"));
        ASSERT_NE(Port, 0);
        EXPECT_EQ(C.Socket.Send(QByteArray("STOR incoming/up.txt\r\n")), 22);
        const DataResult Up = WriteData(Port, Context, "uploaded over TLS\n");
        EXPECT_EQ(Up.TlsError, 0);
        EXPECT_TRUE(Up.Resumed);
        const QByteArray Preliminary = C.Reply();
        EXPECT_TRUE(Preliminary.startsWith("150")) << Preliminary.toStdString();
        const QByteArray Final = C.Reply();
        EXPECT_TRUE(Final.startsWith("226")) << Final.toStdString();
    }
    {
        const quint16 Port = PasvPort(C.Command("PASV"));
        ASSERT_NE(Port, 0);
        EXPECT_EQ(C.Socket.Send(QByteArray("RETR incoming/up.txt\r\n")), 22);
        const DataResult R = ReadData(Port, Context, true);
        EXPECT_TRUE(R.Resumed);
        EXPECT_EQ(R.Received, QByteArray("uploaded over TLS\n"));
        EXPECT_TRUE(C.Reply().startsWith("150"));
        const QByteArray Final = C.Reply();
        EXPECT_TRUE(Final.startsWith("226")) << Final.toStdString();
    }

    // Without the session (a fresh context) the server refuses the data connection.
    const quint16 Port = PasvPort(C.Command("PASV"));
    ASSERT_NE(Port, 0);
    EXPECT_EQ(C.Socket.Send(QByteArray("RETR hello.txt\r\n")), 16);
    TTlsSettings Fresh;
    Fresh.CaFile = Server.CaFile;
    const DataResult R = ReadData(Port, std::make_shared<TTlsContext>(Fresh), true);
    EXPECT_FALSE(R.Resumed);
    EXPECT_TRUE(R.Received.isEmpty());
    QByteArray Reply = C.Reply();
    if (Reply.startsWith("150"))
        Reply = C.Reply();
    EXPECT_TRUE(Reply.startsWith("522")) << Reply.toStdString();
    // vsftpd ends the whole session after that.
}

} // namespace
