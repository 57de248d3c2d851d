// The real servers and proxies that scripts/peers/up starts: each answers as the tests expect.
// A plain QTcpSocket and blocking waits (each bounded) keep this independent of Corvane's own
// socket and FTP code, so a failure here points at the peers, not at the client.
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtEndian>

namespace {

using corvane::test::Peer;

constexpr int kWaitMs = 10000;

// A control connection to an FTP server (directly or through a proxy).
class Control {
public:
    bool Connect(const Peer& peer)
    {
        socket_.connectToHost(QHostAddress(peer.host), peer.port);
        return socket_.waitForConnected(kWaitMs);
    }

    // One complete reply, multi-line ones included ("123-" ... "123 "); empty on time-out.
    QString Reply()
    {
        QString last;
        for (int lines = 0; lines < 100; ++lines) {
            while (!socket_.canReadLine()) {
                if (!socket_.waitForReadyRead(kWaitMs))
                    return QString();
            }
            last = QString::fromLatin1(socket_.readLine()).trimmed();
            static const QRegularExpression final(QStringLiteral("^\\d{3}( |$)"));
            if (final.match(last).hasMatch())
                return last;
        }
        return QString();
    }

    QString Command(const QString& line)
    {
        socket_.write((line + QStringLiteral("\r\n")).toLatin1());
        if (!socket_.waitForBytesWritten(kWaitMs))
            return QString();
        return Reply();
    }

    QTcpSocket& socket() { return socket_; }

private:
    QTcpSocket socket_;
};

// The reply code as a std::string, so that a failed comparison prints both texts.
std::string Code(const QString& reply) { return reply.left(3).toStdString(); }

class ServerPeer : public ::testing::TestWithParam<QString> {};

TEST_P(ServerPeer, GreetsAndLogsInTheTestUser)
{
    CORVANE_REQUIRE_PEER(peer, GetParam());
    Control ftp;
    ASSERT_TRUE(ftp.Connect(peer)) << ftp.socket().errorString().toStdString();
    EXPECT_EQ(Code(ftp.Reply()), "220");
    const QString user = ftp.Command("USER " + peer.user);
    EXPECT_EQ(Code(user), "331") << user.toStdString();
    const QString pass = ftp.Command("PASS " + peer.password);
    EXPECT_EQ(Code(pass), "230") << pass.toStdString();
    // SIZE needs binary mode on some servers; the size proves the fixed test data is there.
    EXPECT_EQ(Code(ftp.Command("TYPE I")), "200");
    EXPECT_EQ(ftp.Command("SIZE big.bin"), QStringLiteral("213 3146962"));
    EXPECT_EQ(Code(ftp.Command("QUIT")), "221");
}

TEST_P(ServerPeer, LogsInAnonymously)
{
    CORVANE_REQUIRE_PEER(peer, GetParam());
    Control ftp;
    ASSERT_TRUE(ftp.Connect(peer));
    EXPECT_EQ(Code(ftp.Reply()), "220");
    const QString user = ftp.Command("USER anonymous");
    // vsftpd with no_anon_password logs in at USER and says "230 Already logged in." to PASS.
    EXPECT_TRUE(Code(user) == "331" || Code(user) == "230") << user.toStdString();
    const QString pass = ftp.Command("PASS guest@example.org");
    EXPECT_EQ(Code(pass), "230") << pass.toStdString();
    EXPECT_EQ(Code(ftp.Command("CWD tree")), "250");
    // The anonymous tree is read-only.
    const QString mkd = ftp.Command("MKD should-not-exist");
    EXPECT_EQ(Code(mkd).substr(0, 1), "5") << mkd.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerPeer, ::testing::ValuesIn(corvane::test::ServerPeerNames()),
                         [](const auto& info) { return info.param.toStdString(); });

TEST(ProxyPeer, DanteConnectsSocks4ToAServer)
{
    CORVANE_REQUIRE_PEER(dante, "dante");
    CORVANE_REQUIRE_PEER(server, "pyftpdlib");
    Control ftp;
    ASSERT_TRUE(ftp.Connect(dante));
    // SOCKS 4 CONNECT: version 4, command 1, port and IPv4 address in network order, empty
    // user id ending in NUL. The answer is 8 bytes; the second is 90 when granted.
    QByteArray request("\x04\x01", 2);
    quint16 port = qToBigEndian(server.port);
    request.append(reinterpret_cast<const char*>(&port), 2);
    request.append("\x7f\x00\x00\x01", 4);
    request.append('\0');
    ftp.socket().write(request);
    QByteArray answer;
    while (answer.size() < 8 && ftp.socket().waitForReadyRead(kWaitMs))
        answer += ftp.socket().read(8 - answer.size());
    ASSERT_EQ(answer.size(), 8);
    EXPECT_EQ(static_cast<unsigned char>(answer[1]), 90);
    EXPECT_EQ(Code(ftp.Reply()), "220");
    EXPECT_EQ(Code(ftp.Command("USER " + server.user)), "331");
    EXPECT_EQ(Code(ftp.Command("PASS " + server.password)), "230");
}

TEST(ProxyPeer, FtpProxyLogsInThroughUserAtHost)
{
    CORVANE_REQUIRE_PEER(proxy, "ftpproxy");
    CORVANE_REQUIRE_PEER(server, "proftpd");
    Control ftp;
    ASSERT_TRUE(ftp.Connect(proxy));
    EXPECT_EQ(Code(ftp.Reply()), "220");
    const QString user =
        ftp.Command(QStringLiteral("USER %1@127.0.0.1:%2").arg(server.user).arg(server.port));
    EXPECT_EQ(Code(user), "331") << user.toStdString();
    const QString pass = ftp.Command("PASS " + server.password);
    EXPECT_EQ(Code(pass), "230") << pass.toStdString();
    EXPECT_EQ(Code(ftp.Command("TYPE I")), "200");
    EXPECT_EQ(ftp.Command("SIZE big.bin"), QStringLiteral("213 3146962"));
}

} // namespace
