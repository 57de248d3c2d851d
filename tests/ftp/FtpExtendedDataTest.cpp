// IPv6 and the extended data commands against the scripted server: EPSV on IPv6 and when FEAT
// lists it, PASV after a refusal, EPRT on IPv6, replies that cannot be used, the addresses of a
// look-up tried in order, and SOCKS 4, which cannot reach IPv6.
#include "FtpTestSupport.h"
#include "ScriptedServer.h"
#include "net/WinsockErrors.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TScriptStep R(const char* reply)
{
    TScriptStep s;
    s.reply = reply;
    return s;
}

TScriptStep SendData(QByteArray payload)
{
    TScriptStep s;
    s.data = TScriptStep::Send;
    s.payload = std::move(payload);
    s.preliminary = "150 go\r\n";
    s.reply = "226 done\r\n";
    s.replyAfterData = true;
    return s;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr const char* kFeatEpsv = "211-Features:\r\n EPSV\r\n SIZE\r\n211 End\r\n";
constexpr const char* kNoFeat = "500 FEAT not understood\r\n";

// A logged-in session on a scripted server on 127.0.0.1 or ::1, reached by its address.
struct TSessionFixture {
    TScriptedServer server;
    QObject ftpOwner;
    TFtp& ftp = *new TFtp(&ftpOwner);
    TEventLog log;
    QTemporaryDir dir;
    qsizetype loginCommands = 0;

    TSessionFixture(bool ipv6, const char* featReply, bool passive = true)
        : server(0, ipv6)
    {
        ftp.SetFtpServer(ipv6 ? QStringLiteral("::1") : QStringLiteral("127.0.0.1"));
        ftp.FtpPort = server.Port();
        ftp.UserName = QStringLiteral("u");
        ftp.UserPassword = QStringLiteral("p");
        ftp.UsePasv = passive;
        ftp.TimeOutConnect = 5;
        ftp.FinalReplyWaitMs = 300;
        log.Attach(ftp);
        server.steps = {R("331 pw\r\n"), R("230 ok\r\n"), R(featReply), R("215 UNIX Type: L8\r\n"),
                        R("502 no REST\r\n"), R("257 \"/\"\r\n")};
        loginCommands = server.steps.size();
    }
    bool Login()
    {
        ftp.Connect();
        return WaitUntil([this] { return log.ended; }) && log.Has("LoggedIn");
    }
    bool Run(const QList<TScriptStep>& steps, const std::function<void()>& op)
    {
        server.steps += steps;
        log.lines.clear();
        log.ended = false;
        op();
        return WaitUntil([this] { return log.ended; });
    }
    // The commands after the login (or after `from` commands of it).
    QStringList Commands(qsizetype from = -1) const { return server.transcript.mid(from < 0 ? loginCommands : from); }
    bool Download(const char* name, const QList<TScriptStep>& steps)
    {
        ftp.LocalFile = dir.filePath(QString::fromLatin1(name));
        ftp.RemoteFile = QString::fromLatin1(name);
        return Run(steps, [this] { ftp.Download(false); });
    }
    std::string Why() const { return log.lines.join(QStringLiteral(" | ")).toStdString(); }
};

} // namespace

// Passive downloads, two in a row in one session: the first shows the command chosen, the second
// that a refusal is remembered for the session.
TEST(FtpExtendedData, PassiveCommandFollowsTheFamilyTheFeatureListAndARefusal)
{
    const struct {
        const char* name;
        bool ipv6;
        const char* feat;
        QList<TScriptStep> first, second; // the replies from TYPE I (the first only) to RETR
        QStringList commands;             // both downloads
    } rows[] = {
        {"IPv4, EPSV listed", false, kFeatEpsv,
         {R("200 ok\r\n"), R("229 Entering Extended Passive Mode %EPSV%\r\n"), SendData("one")},
         {R("229 Entering Extended Passive Mode %EPSV%\r\n"), SendData("two")},
         {"TYPE I", "EPSV", "RETR one", "EPSV", "RETR two"}},
        {"IPv4, EPSV listed but refused", false, kFeatEpsv,
         {R("200 ok\r\n"), R("500 EPSV not understood\r\n"), R("227 Entering Passive Mode %PASV%\r\n"), SendData("one")},
         {R("227 Entering Passive Mode %PASV%\r\n"), SendData("two")},
         {"TYPE I", "EPSV", "PASV", "RETR one", "PASV", "RETR two"}},
        {"IPv4, no FEAT", false, kNoFeat,
         {R("200 ok\r\n"), R("227 Entering Passive Mode %PASV%\r\n"), SendData("one")},
         {R("227 Entering Passive Mode %PASV%\r\n"), SendData("two")},
         {"TYPE I", "PASV", "RETR one", "PASV", "RETR two"}},
        {"IPv6, no FEAT", true, kNoFeat,
         {R("200 ok\r\n"), R("229 Entering Extended Passive Mode %EPSV%\r\n"), SendData("one")},
         {R("229 Entering Extended Passive Mode %EPSV%\r\n"), SendData("two")},
         {"TYPE I", "EPSV", "RETR one", "EPSV", "RETR two"}},
    };
    for (const auto& row : rows) {
        TSessionFixture f(row.ipv6, row.feat);
        ASSERT_TRUE(f.Login()) << row.name << ": " << f.Why();
        ASSERT_TRUE(f.Download("one", row.first)) << row.name << ": " << f.Why();
        EXPECT_TRUE(f.ftp.Success) << row.name << ": " << f.Why();
        ASSERT_TRUE(f.Download("two", row.second)) << row.name << ": " << f.Why();
        EXPECT_TRUE(f.ftp.Success) << row.name << ": " << f.Why();
        EXPECT_EQ(f.Commands(), row.commands) << row.name;
        EXPECT_EQ(FileBytes(f.dir.filePath("one")), QByteArray("one")) << row.name;
        EXPECT_EQ(FileBytes(f.dir.filePath("two")), QByteArray("two")) << row.name;
    }
}

// Active mode on IPv6: EPRT with the listener's own IPv6 address; the server connects to it.
TEST(FtpExtendedData, ActiveListingOnIPv6SendsEprtWithTheListenerAddress)
{
    TSessionFixture f(true, kNoFeat, false);
    ASSERT_TRUE(f.Login()) << f.Why();
    const QByteArray lines = "-rw-r--r-- 1 u g 3 Jan 01 2020 a.txt\r\ndrwxr-xr-x 2 u g 4096 Jan 01 2020 sub\r\n";
    ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("200 EPRT ok\r\n"), SendData(lines)}, [&] { f.ftp.List(); })) << f.Why();
    const QStringList sent = f.Commands();
    ASSERT_EQ(sent.size(), 3) << sent.join(" | ").toStdString();
    EXPECT_EQ(sent[0], QStringLiteral("TYPE A"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^EPRT \\|2\\|::1\\|[0-9]+\\|$")).match(sent[1]).hasMatch())
        << sent[1].toStdString();
    EXPECT_EQ(sent[2], QStringLiteral("LIST"));
    EXPECT_TRUE(f.ftp.Success) << f.Why();
    EXPECT_EQ(f.ftp.Listing, (QStringList{"-rw-r--r-- 1 u g 3 Jan 01 2020 a.txt", "drwxr-xr-x 2 u g 4096 Jan 01 2020 sub"}));
}

// An EPSV reply the engine cannot use ends that listing with a protocol error, never a hang or
// a connection elsewhere; the session goes on. On IPv6 a refusal cannot fall back to PASV.
TEST(FtpExtendedData, UnusableEpsvReplyEndsTheOperationAndTheSessionGoesOn)
{
    const struct {
        bool ipv6;
        const char* reply;
        const char* error;
    } rows[] = {
        {false, "229 Entering Extended Passive Mode (|||0|)\r\n", "Unusable EPSV reply"},
        {false, "229 Entering Extended Passive Mode (|||70000|)\r\n", "Unusable EPSV reply"},
        {false, "229 Entering Extended Passive Mode\r\n", "Unusable EPSV reply"},
        {false, "229 Entering Extended Passive Mode (|1|127.0.0.1|2121|)\r\n", "Unusable EPSV reply"},
        {false, "229 (|||21\r\n", "Unusable EPSV reply"},
        {false, "425 Cannot open a passive port\r\n", "Unusable EPSV reply"},
        {true, "500 EPSV not understood\r\n", "The server refused EPSV, which IPv6 needs"},
    };
    for (const auto& row : rows) {
        TSessionFixture f(row.ipv6, kFeatEpsv);
        ASSERT_TRUE(f.Login()) << row.reply << f.Why();
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R(row.reply)}, [&] { f.ftp.List(); })) << row.reply << f.Why();
        EXPECT_EQ(f.Commands(), (QStringList{"TYPE A", "EPSV"})) << row.reply;
        EXPECT_FALSE(f.ftp.Success) << row.reply;
        EXPECT_TRUE(f.log.Has(FtpErrorName(ftpErrProtocol) + QLatin1Char(' ') + QString::fromLatin1(row.error)))
            << row.reply << ": " << f.Why();
        EXPECT_TRUE(f.log.Has("ListingDone")) << row.reply << ": " << f.Why();
        EXPECT_TRUE(f.ftp.SessionConnected) << row.reply;
        // The next command is answered as its own.
        ASSERT_TRUE(f.Run({R("250 ok\r\n"), R("257 \"/pub\"\r\n")}, [&] { f.ftp.ChangeDir(QStringLiteral("/pub")); }))
            << row.reply << ": " << f.Why();
        EXPECT_TRUE(f.log.Has("DirectoryChanged")) << row.reply;
        EXPECT_EQ(f.ftp.InitialDirectory, QStringLiteral("/pub")) << row.reply;
    }
}

namespace {

// The resolver's answer replaced by a fixed list of addresses: a name with both families that
// the machine's own resolver may not have.
class TFixedAddressFtp : public TFtp {
public:
    using TFtp::TFtp;
    QList<QHostAddress> Addresses;

protected:
    void HostResolved() override
    {
        ResolvedAddresses = Addresses;
        LastError = 0;
        TFtp::HostResolved();
    }
};

// The loopback address of a family with a port, as the socket calls take it.
struct TLoopbackAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    TLoopbackAddress(bool ipv6, quint16 port)
    {
        if (ipv6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(port);
            a->sin6_addr = in6addr_loopback;
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            a->sin_port = htons(port);
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *a;
        }
    }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// A port held on one loopback address, bound but not listening: a connection there is refused
// at once, and no other process on the machine (a peer listening on 127.0.0.1 only, another
// test's server) can take the port and answer in the scripted server's place.
class TRefusedPort {
public:
    TRefusedPort(bool ipv6, quint16 port)
    {
        Fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (Fd_ < 0)
            return;
        const TLoopbackAddress address(ipv6, port);
        Held_ = ::bind(Fd_, address.Get(), address.length) == 0;
    }
    ~TRefusedPort()
    {
        if (Fd_ >= 0)
            ::close(Fd_);
    }
    TRefusedPort(const TRefusedPort&) = delete;
    TRefusedPort& operator=(const TRefusedPort&) = delete;
    bool Held() const { return Held_; }

private:
    int Fd_ = -1;
    bool Held_ = false;
};

// An address whose connects never complete: a listener with a backlog of none, filled by one
// connection that is never accepted. The kernel then drops every further SYN, so a connect there
// neither succeeds nor is refused, as to a host that drops packets. All of it ends with the
// object: nothing outlives the test.
class TStalledAddress {
public:
    TStalledAddress(bool ipv6, quint16 port)
    {
        const int family = ipv6 ? AF_INET6 : AF_INET;
        const TLoopbackAddress address(ipv6, port);
        Listener_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (Listener_ < 0 || ::setsockopt(Listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
            || ::bind(Listener_, address.Get(), address.length) != 0 || ::listen(Listener_, 0) != 0)
            return;
        // The one connection the queue holds; it completes at once on loopback.
        Filler_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Held_ = Filler_ >= 0 && ::connect(Filler_, address.Get(), address.length) == 0;
    }
    ~TStalledAddress()
    {
        for (const int fd : {Filler_, Listener_})
            if (fd >= 0)
                ::close(fd);
    }
    TStalledAddress(const TStalledAddress&) = delete;
    TStalledAddress& operator=(const TStalledAddress&) = delete;
    bool Held() const { return Held_; }

private:
    int Listener_ = -1;
    int Filler_ = -1;
    bool Held_ = false;
};

} // namespace

// A name's addresses are tried in the resolver's order: a refused address moves on to the next
// at once, and the session talks to the first that answers.
TEST(FtpAddressAttempts, RefusedAddressMovesOnToTheNextInOrder)
{
    const struct {
        bool serverIpv6;
        QList<QHostAddress> addresses;
        QString connected;
        bool movedOn;
    } rows[] = {
        {false, {QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("127.0.0.1"))}, "127.0.0.1", true},
        {true, {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("::1"))}, "::1", true},
        {true, {QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("127.0.0.1"))}, "::1", false},
    };
    for (const auto& row : rows) {
        // The server's port on the other family is held refused; a port someone else has there
        // is given back and another drawn.
        std::unique_ptr<TScriptedServer> held;
        std::unique_ptr<TRefusedPort> refused;
        for (int tries = 0; tries < 20 && !(refused && refused->Held()); ++tries) {
            held = std::make_unique<TScriptedServer>(0, row.serverIpv6);
            refused = std::make_unique<TRefusedPort>(!row.serverIpv6, held->Port());
        }
        ASSERT_TRUE(refused->Held()) << "no port free on both loopback addresses";
        TScriptedServer& server = *held;
        server.steps = {R("331 pw\r\n"), R("230 ok\r\n"), R(kNoFeat), R("215 UNIX Type: L8\r\n"), R("502 no REST\r\n"),
                        R("257 \"/\"\r\n")};
        QObject owner;
        auto& ftp = *new TFixedAddressFtp(&owner);
        ftp.Addresses = row.addresses;
        TEventLog log;
        log.Attach(ftp);
        ftp.SetFtpServer(QStringLiteral("localhost"));
        ftp.FtpPort = server.Port();
        ftp.UserName = QStringLiteral("u");
        ftp.UserPassword = QStringLiteral("p");
        ftp.TimeOutConnect = 5;
        ftp.Connect();
        ASSERT_TRUE(WaitUntil([&] { return log.ended || log.Has("ftpInfoAllAttemptsFailed "); }))
            << row.connected.toStdString();
        EXPECT_TRUE(log.Has("LoggedIn")) << log.lines.join(" | ").toStdString();
        EXPECT_TRUE(log.Has("ftpInfoConnected " + row.connected)) << log.lines.join(" | ").toStdString();
        EXPECT_EQ(log.HasPrefix("ftpInfoNote No connection to " + row.addresses[0].toString()), row.movedOn)
            << log.lines.join(" | ").toStdString();
        EXPECT_EQ(server.connections, 1);
        EXPECT_EQ(server.transcript.value(0), QStringLiteral("USER u"));
    }
}

// The connect time-out bounds all of a name's addresses together. It covers reaching an address
// (the greeting then has a countdown of its own): an address that never answers gets a share of
// what is left, so a dead first address (a network that drops IPv6) cannot keep the session from
// the next, and the next gets only what is left, never a fresh countdown. With every address
// dead the attempt ends as a time-out; the next connect walks them again and takes the one that
// has come to life.
TEST(FtpAddressAttempts, ConnectTimeOutBoundsAllAddressesTogether)
{
    quint16 port = 0;
    std::unique_ptr<TStalledAddress> dead6, dead4;
    for (int tries = 0; tries < 20 && !(dead4 && dead4->Held()); ++tries) {
        port = TScriptedServer().Port(); // a free port, let go again
        dead6 = std::make_unique<TStalledAddress>(true, port);
        dead4 = dead6->Held() ? std::make_unique<TStalledAddress>(false, port) : nullptr;
    }
    ASSERT_TRUE(dead4 && dead4->Held()) << "no port free on both loopback addresses";
    QObject owner;
    auto& ftp = *new TFixedAddressFtp(&owner);
    ftp.Addresses = {QHostAddress(QStringLiteral("::1")), QHostAddress(QStringLiteral("127.0.0.1"))};
    TEventLog log;
    log.Attach(ftp);
    ftp.SetFtpServer(QStringLiteral("localhost"));
    ftp.FtpPort = port;
    ftp.UserName = QStringLiteral("u");
    ftp.UserPassword = QStringLiteral("p");
    ftp.TimeOutConnect = 8;
    ftp.TimeOutTickMs = 200;
    // The countdown the second address starts with, read as soon as its connect has begun.
    int secondCountdown = -1;
    QObject::connect(&ftp, &TFtp::OnFtpInfo, &log.context, [&](TFtp*, int info, const QString& text) {
        if (info == ftpInfoResolved && text == QLatin1String("127.0.0.1"))
            QTimer::singleShot(0, &log.context, [&] { secondCountdown = ftp.TimeOutLeft; });
    });

    ftp.Connect();
    ASSERT_TRUE(WaitUntil([&] { return log.Has("ftpInfoAllAttemptsFailed ") || log.ended; }, 20000));
    EXPECT_FALSE(log.Has("LoggedIn"));
    EXPECT_TRUE(log.Has("ftpInfoNote No connection to ::1 (WSAETIMEDOUT); trying the next address"))
        << log.lines.join(" | ").toStdString();
    EXPECT_TRUE(log.Has("ftpInfoResolved 127.0.0.1")) << log.lines.join(" | ").toStdString();
    EXPECT_GT(secondCountdown, 0);
    EXPECT_LT(secondCountdown, ftp.TimeOutConnect);
    EXPECT_EQ(ftp.LastError, Winsock::WSAETIMEDOUT) << WinsockErrorName(ftp.LastError).toStdString();
    EXPECT_EQ(log.Only({"ftpInfoAttempt"}), (QStringList{"ftpInfoAttempt 1", "ftpInfoAttempt 1"}));

    // IPv4 comes to life; IPv6 still drops everything. Connecting again reaches the server.
    dead4.reset();
    TScriptedServer server(port, false);
    ASSERT_EQ(server.Port(), port);
    server.steps = {R("331 pw\r\n"), R("230 ok\r\n"), R(kNoFeat), R("215 UNIX Type: L8\r\n"), R("502 no REST\r\n"),
                    R("257 \"/\"\r\n")};
    log.lines.clear();
    log.ended = false;
    ftp.Connect();
    ASSERT_TRUE(WaitUntil([&] { return log.Has("ftpInfoAllAttemptsFailed ") || log.ended; }, 20000));
    EXPECT_TRUE(log.Has("LoggedIn")) << log.lines.join(" | ").toStdString();
    EXPECT_TRUE(log.Has("ftpInfoConnected 127.0.0.1")) << log.lines.join(" | ").toStdString();
    EXPECT_EQ(server.transcript.value(0), QStringLiteral("USER u"));
}

// SOCKS 4 carries IPv4 addresses only: a server given as an IPv6 address cannot be reached
// through it, and the user is told so before anything is sent.
TEST(FtpAddressAttempts, Socks4ToAnIPv6ServerIsAClearError)
{
    TScriptedServer proxy;
    proxy.socks4 = true;
    QObject owner;
    TFtp& ftp = *new TFtp(&owner);
    TEventLog log;
    log.Attach(ftp);
    ftp.SetFtpServer(QStringLiteral("127.0.0.1"));
    ftp.FtpPort = proxy.Port();
    ftp.FirewallType = fwSocks;
    ftp.SocksHost = QStringLiteral("::1");
    ftp.SocksPort = 21;
    ftp.TimeOutConnect = 5;
    ftp.Connect();
    ASSERT_TRUE(WaitUntil([&] { return log.Has("FtpQuit") || log.Has("ftpInfoAllAttemptsFailed "); }));
    EXPECT_TRUE(log.HasPrefix(FtpErrorName(ftpErrInvalidAddress) + " SOCKS 4 cannot reach the IPv6 address ::1"))
        << log.lines.join(" | ").toStdString();
    EXPECT_TRUE(proxy.socksRequest.isEmpty());
    EXPECT_FALSE(log.Has("LoggedIn"));
}

// MLSD when FEAT lists MLST; the listing holds the lines as the server sent them. A server that
// lists MLST and then refuses MLSD gets LIST over a new data connection, and LIST from then on.
TEST(FtpExtendedData, MlsdWhenListedAndListAfterARefusal)
{
    const QByteArray mlsd = "type=cdir;modify=20261215184532; .\r\n"
                            "type=file;size=31;modify=20261215184532; name with spaces.txt\r\n";
    const QByteArray list = "-rw-r--r-- 1 u g 31 Dec 15 18:45 name with spaces.txt\r\n";
    const char* featMlst = "211-Features:\r\n MLST type*;size*;modify*;\r\n211 End\r\n";
    const struct {
        const char* name;
        const char* feat;
        QList<TScriptStep> first, second;
        QStringList commands;
        QStringList listing; // of the second listing
    } rows[] = {
        {"MLST listed", featMlst,
         {R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData(mlsd)},
         {R("227 %PASV%\r\n"), SendData(mlsd)},
         {"TYPE A", "PASV", "MLSD", "PASV", "MLSD"},
         {"type=cdir;modify=20261215184532; .", "type=file;size=31;modify=20261215184532; name with spaces.txt"}},
        {"MLSD refused", featMlst,
         {R("200 ok\r\n"), R("227 %PASV%\r\n"), R("550 MLSD not allowed here\r\n"), R("227 %PASV%\r\n"), SendData(list)},
         {R("227 %PASV%\r\n"), SendData(list)},
         {"TYPE A", "PASV", "MLSD", "PASV", "LIST", "PASV", "LIST"},
         {"-rw-r--r-- 1 u g 31 Dec 15 18:45 name with spaces.txt"}},
        {"no MLST", kNoFeat,
         {R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData(list)},
         {R("227 %PASV%\r\n"), SendData(list)},
         {"TYPE A", "PASV", "LIST", "PASV", "LIST"},
         {"-rw-r--r-- 1 u g 31 Dec 15 18:45 name with spaces.txt"}},
    };
    for (const auto& row : rows) {
        TSessionFixture f(false, row.feat);
        ASSERT_TRUE(f.Login()) << row.name << ": " << f.Why();
        ASSERT_TRUE(f.Run(row.first, [&] { f.ftp.List(); })) << row.name << ": " << f.Why();
        EXPECT_TRUE(f.ftp.Success) << row.name << ": " << f.Why();
        ASSERT_TRUE(f.Run(row.second, [&] { f.ftp.List(); })) << row.name << ": " << f.Why();
        EXPECT_TRUE(f.ftp.Success) << row.name << ": " << f.Why();
        EXPECT_EQ(f.Commands(), row.commands) << row.name;
        EXPECT_EQ(f.ftp.Listing, row.listing) << row.name;
    }
}
