// TFtp over TLS against the TLS peers that scripts/peers/up starts (pure-ftpd, proftpd's TLS
// module explicit and implicit, pyftpdlib's TLS handler; vsftpd has its own test, started by
// the test itself). Each
// server, one row of a table: log in, list, download, resume and upload in passive and active
// mode over protected data connections; a host name the certificate does not carry is refused
// and then accepted by its trusted fingerprint; and a login that requires TLS, sent to the same
// kind of server without TLS, stops before USER.
#include "FtpTlsSession.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

struct TTlsPeerRow {
    const char* Peer;       // the TLS peer
    const char* PlainTwin;  // the same server kind without TLS
};

// pure-ftpd and pyftpdlib have no implicit TLS: their rows are explicit only. pyftpdlib connects
// to an active-mode listener as soon as it reads PORT and drops a data connection whose TLS
// handshake arrives before the transfer command; its active rows hold the engine to waiting for it.
const TTlsPeerRow kTlsPeers[] = {
    {"pureftpd-tls", "pureftpd"},
    {"proftpd-tls", "proftpd"},
    {"proftpd-ftps", "proftpd"},
    {"pyftpdlib-tls", "pyftpdlib"},
};

class FtpTlsPeers : public ::testing::TestWithParam<TTlsPeerRow> {
protected:
    static TTlsMode ModeOf(const corvane::test::Peer& peer)
    {
        return peer.tls == QLatin1String("implicit") ? TTlsMode::tmImplicit : TTlsMode::tmExplicitRequired;
    }
    static std::unique_ptr<TTlsSession> Session(const corvane::test::Peer& peer, const QString& host)
    {
        return std::make_unique<TTlsSession>(host, peer.port, peer.caFile, ModeOf(peer), peer.user, peer.password);
    }
    // The commands a login sends before the user name: AUTH TLS, or nothing at all (implicit).
    static QStringList BeforeUser(const corvane::test::Peer& peer)
    {
        return ModeOf(peer) == TTlsMode::tmImplicit ? QStringList{} : QStringList{QStringLiteral("AUTH TLS")};
    }
};

TEST_P(FtpTlsPeers, LoginListDownloadResumeAndUploadInBothModes)
{
    CORVANE_REQUIRE_PEER(peer, GetParam().Peer);
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        auto session = Session(peer, peer.host);
        TTlsSession& s = *session;
        s.ftp.UsePasv = passive;
        ASSERT_TRUE(s.Run([&] { s.ftp.Connect(); })) << s.Why().toStdString();
        ASSERT_TRUE(s.log.Has("LoggedIn")) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Encrypted());
        EXPECT_TRUE(s.ftp.DataEncrypted());
        const QStringList login = BeforeUser(peer) + QStringList{QStringLiteral("USER ") + peer.user,
                                                                 QStringLiteral("PASS xxxxxx")};
        EXPECT_EQ(s.Commands().mid(0, login.size()), login) << s.Why().toStdString();

        ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Listing.ToStringList().join('\n').contains(QStringLiteral("hello.txt"))) << s.Why().toStdString();

        const QByteArray hello = FileBytes(peer.userRoot + QStringLiteral("/hello.txt"));
        ASSERT_FALSE(hello.isEmpty());
        s.ftp.RemoteFile = QStringLiteral("hello.txt");
        s.ftp.LocalFile = s.local.filePath(QStringLiteral("hello.txt"));
        ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_EQ(FileBytes(s.ftp.LocalFile), hello);

        // Resume: the first bytes are there already; REST asks for the rest.
        {
            QFile part(s.ftp.LocalFile);
            ASSERT_TRUE(part.open(QIODevice::WriteOnly | QIODevice::Truncate));
            part.write(hello.left(5));
        }
        ASSERT_TRUE(s.Run([&] { s.ftp.Download(true); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_EQ(FileBytes(s.ftp.LocalFile), hello);
        EXPECT_TRUE(s.Commands().contains(QStringLiteral("REST 5"))) << s.Why().toStdString();

        // Upload, read back from the server's own folder.
        const QByteArray payload = QByteArray(300 * 1024, 'u') + "end";
        const QString upName = QStringLiteral("tls-up-%1.bin").arg(passive ? "passive" : "active");
        {
            QFile up(s.local.filePath(upName));
            ASSERT_TRUE(up.open(QIODevice::WriteOnly));
            up.write(payload);
        }
        s.ftp.LocalFile = s.local.filePath(upName);
        s.ftp.RemoteFile = upName;
        s.ftp.ResumePos = 0;
        ASSERT_TRUE(s.Run([&] { s.ftp.Upload(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_EQ(FileBytes(peer.userRoot + QLatin1Char('/') + upName), payload);
        EXPECT_FALSE(s.log.HasPrefix("ftpErr")) << s.Why().toStdString();
        s.ftp.Close();
    }
}

TEST_P(FtpTlsPeers, WrongHostNameIsRefusedBeforeTheLoginAndItsTrustedFingerprintAccepted)
{
    CORVANE_REQUIRE_PEER(peer, GetParam().Peer);
    // The certificate names 127.0.0.1 only: "localhost" is not its name.
    QByteArray fingerprint;
    {
        auto session = Session(peer, QStringLiteral("localhost"));
        TTlsSession& s = *session;
        QObject::connect(&s.ftp, &TFtp::OnTlsCertificate, &s.log.context,
                         [&](TFtp*, const TTlsInfo& info, bool*) { fingerprint = info.Peer.Sha256; });
        ASSERT_TRUE(s.RunUntilQuit()) << s.Why().toStdString();
        EXPECT_TRUE(s.log.HasPrefix("ftpErrCertificate The server's certificate is not trusted: it does not name localhost"))
            << s.Why().toStdString();
        EXPECT_EQ(s.Commands(), BeforeUser(peer)) << "nothing of the login: " << s.Why().toStdString();
        EXPECT_EQ(fingerprint.size(), 32);
    }
    {
        auto session = Session(peer, QStringLiteral("localhost"));
        TTlsSession& s = *session;
        s.ftp.TlsSettings.TrustedFingerprints = {fingerprint};
        int asked = 0;
        QObject::connect(&s.ftp, &TFtp::OnTlsCertificate, &s.log.context, [&](TFtp*, const TTlsInfo&, bool*) { ++asked; });
        ASSERT_TRUE(s.Run([&] { s.ftp.Connect(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.log.Has("LoggedIn")) << s.Why().toStdString();
        ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_EQ(asked, 0);
    }
}

// The same kind of server without TLS: explicit TLS required gets AUTH TLS refused and quits;
// implicit TLS meets a plain greeting instead of a handshake. Either way no USER, no PASS.
TEST_P(FtpTlsPeers, RequiredTlsToTheServerWithoutTlsSendsNoUser)
{
    CORVANE_REQUIRE_PEER(tlsPeer, GetParam().Peer);
    CORVANE_REQUIRE_PEER(plain, GetParam().PlainTwin);
    TTlsSession s(plain.host, plain.port, QString(), ModeOf(tlsPeer), plain.user, plain.password);
    ASSERT_TRUE(s.RunUntilQuit()) << s.Why().toStdString();
    EXPECT_FALSE(s.log.Has("LoggedIn"));
    if (ModeOf(tlsPeer) == TTlsMode::tmImplicit) {
        EXPECT_EQ(s.Commands(), QStringList{}) << s.Why().toStdString();
        EXPECT_TRUE(s.log.HasPrefix("ftpErrTls ")) << s.Why().toStdString();
    } else {
        EXPECT_EQ(s.Commands(), (QStringList{"AUTH TLS", "QUIT"})) << s.Why().toStdString();
        EXPECT_TRUE(s.log.HasPrefix("ftpErrTlsRequired ")) << s.Why().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, FtpTlsPeers, ::testing::ValuesIn(kTlsPeers),
                         [](const ::testing::TestParamInfo<TTlsPeerRow>& info) {
                             QString name = QString::fromLatin1(info.param.Peer);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

} // namespace
