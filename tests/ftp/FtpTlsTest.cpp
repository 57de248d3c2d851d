// TFtp over TLS against a real vsftpd that the test starts (explicit and implicit TLS, protected
// data connections that must resume the control connection's session), and the certificate
// decision: verified, refused for a wrong host name, trusted by fingerprint or by the user.
#include "FtpTlsSession.h"
#include "support/QtPrinters.h"
#include "support/TlsVsftpd.h"

#include <gtest/gtest.h>

namespace {

// The scripted TLS server of tls_cut_server.py on a fresh self-signed certificate, one session.
struct TCutServer {
    QTemporaryDir certs;
    QProcess process;
    quint16 port = 0;

    // Empty true: the RETR data connection carries nothing and ends with close_notify.
    bool Start(const QString& finalReply, bool empty = false)
    {
        if (!RunTool("openssl",
                     {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", "server.key", "-out", "server.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                      "-addext", "subjectAltName=IP:127.0.0.1"},
                     certs.path()))
            return false;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args{QStringLiteral(CORVANE_TLS_CUT_SERVER), certs.filePath("server.pem"),
                         certs.filePath("server.key"), finalReply};
        if (empty)
            args << QStringLiteral("empty");
        process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!process.waitForReadyRead(10000))
            return false;
        const QByteArray first = process.readLine().trimmed();
        port = first.startsWith("PORT ") ? quint16(first.mid(5).toUInt()) : 0;
        return port != 0;
    }
    QString Why() { return QString::fromLocal8Bit(process.readAllStandardError()); }
    QString Cert() const { return certs.filePath("server.pem"); }
    ~TCutServer() { process.waitForFinished(5000); }
};

} // namespace

TEST(FtpTls, ExplicitTlsLoginListDownloadUploadAndResumeInBothModes)
{
    TlsVsftpd server;
    ASSERT_NE(server.Port, 0);
    for (const bool passive : {true, false}) {
        TTlsSession s(QStringLiteral("127.0.0.1"), server.Port, server.CaFile, TTlsMode::tmExplicitRequired);
        s.ftp.UsePasv = passive;
        ASSERT_TRUE(s.Run([&] { s.ftp.Connect(); })) << s.Why().toStdString();
        ASSERT_TRUE(s.log.Has("LoggedIn")) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Encrypted());
        EXPECT_TRUE(s.ftp.DataEncrypted());
        EXPECT_TRUE(s.log.HasPrefix("ftpInfoTls TLSv1.")) << s.Why().toStdString();
        // Nothing of the login before AUTH TLS (this vsftpd lets anonymous in on USER alone).
        EXPECT_EQ(s.Commands().mid(0, 6), (QStringList{"AUTH TLS", "USER anonymous", "PBSZ 0", "PROT P", "FEAT",
                                                       "SYST"}))
            << s.Why().toStdString();

        ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Listing.ToStringList().join('\n').contains(QStringLiteral("hello.txt"))) << s.Why().toStdString();

        s.ftp.RemoteFile = QStringLiteral("hello.txt");
        s.ftp.LocalFile = s.local.filePath(QStringLiteral("hello.txt"));
        ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_EQ(FileBytes(s.ftp.LocalFile), QByteArray("Hello over TLS\r\n"));

        // Resume: the first bytes are there already; REST asks for the rest.
        {
            QFile part(s.ftp.LocalFile);
            ASSERT_TRUE(part.open(QIODevice::WriteOnly | QIODevice::Truncate));
            part.write("Hello");
        }
        ASSERT_TRUE(s.Run([&] { s.ftp.Download(true); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_EQ(FileBytes(s.ftp.LocalFile), QByteArray("Hello over TLS\r\n"));
        EXPECT_TRUE(s.Commands().contains(QStringLiteral("REST 5")));

        const QByteArray payload = QByteArray(300 * 1024, 'u') + "end";
        const QString upName = passive ? QStringLiteral("up-passive.bin") : QStringLiteral("up-active.bin");
        {
            QFile up(s.local.filePath(upName));
            ASSERT_TRUE(up.open(QIODevice::WriteOnly));
            up.write(payload);
        }
        s.ftp.LocalFile = s.local.filePath(upName);
        s.ftp.RemoteFile = QStringLiteral("incoming/") + upName;
        s.ftp.ResumePos = 0;
        ASSERT_TRUE(s.Run([&] { s.ftp.Upload(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        s.ftp.LocalFile = s.local.filePath(QStringLiteral("back.bin"));
        ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_EQ(FileBytes(s.ftp.LocalFile), payload) << "passive " << passive;
        EXPECT_FALSE(s.log.HasPrefix("ftpErr")) << s.Why().toStdString();
        s.ftp.Close();
    }
}

TEST(FtpTls, ImplicitTlsLogsInAndLists)
{
    TlsVsftpd server(QStringLiteral("DNS:localhost,IP:127.0.0.1"), true);
    ASSERT_NE(server.Port, 0);
    TTlsSession s(QStringLiteral("127.0.0.1"), server.Port, server.CaFile, TTlsMode::tmImplicit);
    s.ftp.UsePasv = true;
    ASSERT_TRUE(s.Run([&] { s.ftp.Connect(); })) << s.Why().toStdString();
    ASSERT_TRUE(s.log.Has("LoggedIn")) << s.Why().toStdString();
    EXPECT_EQ(s.Commands().value(0), QStringLiteral("USER anonymous")) << "no AUTH TLS: TLS from the first byte";
    ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
    EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
    EXPECT_TRUE(s.ftp.Listing.ToStringList().join('\n').contains(QStringLiteral("hello.txt"))) << s.Why().toStdString();
}

// A certificate that names another host: refused before USER where nobody answers (a script, a
// headless run); accepted when its fingerprint was trusted for the site, or when the user trusts it.
TEST(FtpTls, WrongHostNameIsRefusedUnlessItsFingerprintIsTrusted)
{
    TlsVsftpd server(QStringLiteral("DNS:ftp.example.test"));
    ASSERT_NE(server.Port, 0);
    QByteArray fingerprint;
    {
        TTlsSession s(QStringLiteral("127.0.0.1"), server.Port, server.CaFile, TTlsMode::tmExplicitRequired);
        QObject::connect(&s.ftp, &TFtp::OnTlsCertificate, &s.log.context,
                         [&](TFtp*, const TTlsInfo& info, bool*) { fingerprint = info.Peer.Sha256; });
        s.ftp.Connect();
        ASSERT_TRUE(WaitUntil([&] { return s.log.Has("FtpQuit"); }, kTlsOperationMs)) << s.Why().toStdString();
        EXPECT_TRUE(s.log.HasPrefix("ftpErrCertificate The server's certificate is not trusted: it does not name 127.0.0.1"))
            << s.Why().toStdString();
        EXPECT_EQ(s.Commands(), QStringList{"AUTH TLS"}) << "nothing after AUTH TLS";
        EXPECT_FALSE(s.log.Has("LoggedIn"));
        EXPECT_EQ(fingerprint.size(), 32);
    }
    {
        TTlsSession s(QStringLiteral("127.0.0.1"), server.Port, server.CaFile, TTlsMode::tmExplicitRequired);
        s.ftp.TlsSettings.TrustedFingerprints = {fingerprint};
        ASSERT_TRUE(s.Run([&] { s.ftp.Connect(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.log.Has("LoggedIn")) << s.Why().toStdString();
        ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
    }
    {
        TTlsSession s(QStringLiteral("127.0.0.1"), server.Port, server.CaFile, TTlsMode::tmExplicitRequired);
        int asked = 0;
        QObject::connect(&s.ftp, &TFtp::OnTlsCertificate, &s.log.context, [&](TFtp*, const TTlsInfo& info, bool* trust) {
            ++asked;
            *trust = info.Peer.Sha256 == fingerprint; // "trust once"
        });
        ASSERT_TRUE(s.Run([&] { s.ftp.Connect(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.log.Has("LoggedIn")) << s.Why().toStdString();
        ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_EQ(asked, 1) << "asked once, for the control connection";
    }
}

// A download whose TLS data connection ends without close_notify was cut short (by a relay, a
// broken server, an attacker), unless the server's 226 vouches for it: without one the download
// fails in bounded time, the partial file is never reported complete, and the session goes on.
TEST(FtpTls, DownloadCutShortWithoutCloseNotifyFailsUnlessTheServerSays226)
{
    const struct {
        const char* final;  // the server's reply to RETR after the cut
        bool complete;
    } cases[] = {
        {"none", false},
        {"426 Connection closed; transfer aborted", false},
        {"226 Transfer complete", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.final);
        TCutServer server;
        ASSERT_TRUE(server.Start(QString::fromLatin1(c.final))) << server.Why().toStdString();
        TTlsSession s(QStringLiteral("127.0.0.1"), server.port, server.Cert(), TTlsMode::tmExplicitRequired);
        s.ftp.UsePasv = true;
        s.ftp.FinalReplyWaitMs = 2000;
        ASSERT_TRUE(s.Run([&] { s.ftp.Connect(); })) << s.Why().toStdString();
        ASSERT_TRUE(s.log.Has("LoggedIn")) << s.Why().toStdString();
        s.ftp.RemoteFile = QStringLiteral("file");
        s.ftp.LocalFile = s.local.filePath(QStringLiteral("file"));
        ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
        EXPECT_TRUE(s.log.Has("FileReceived")) << s.Why().toStdString();
        EXPECT_EQ(s.ftp.Success, c.complete) << s.Why().toStdString();
        EXPECT_EQ(FileBytes(s.ftp.LocalFile).size(), 32 * 1024);
        if (!c.complete) {
            EXPECT_TRUE(s.log.HasPrefix("ftpErrDataConnection The data connection ended without TLS close_notify"))
                << s.Why().toStdString();
        }
        // The session is still there for the next command.
        EXPECT_TRUE(s.ftp.SessionConnected) << s.Why().toStdString();
        ASSERT_TRUE(s.Run([&] { s.ftp.Quote(QStringLiteral("PWD")); })) << s.Why().toStdString();
        EXPECT_TRUE(s.log.Has("RawCommand")) << s.Why().toStdString();
        s.ftp.Close();
    }
}

// A server that refuses the file may end the TLS data connection with close_notify before its
// refusal arrives: those bytes carry no data, so an overwriting download leaves the user's copy
// as it was and reports the failure.
TEST(FtpTls, RefusedOverwriteKeepsTheLocalFileWhenTheDataConnectionEndsWithCloseNotify)
{
    TCutServer server;
    ASSERT_TRUE(server.Start(QStringLiteral("550 No such file"), true)) << server.Why().toStdString();
    TTlsSession s(QStringLiteral("127.0.0.1"), server.port, server.Cert(), TTlsMode::tmExplicitRequired);
    s.ftp.UsePasv = true;
    s.ftp.FinalReplyWaitMs = 3000;
    ASSERT_TRUE(s.Run([&] { s.ftp.Connect(); })) << s.Why().toStdString();
    ASSERT_TRUE(s.log.Has("LoggedIn")) << s.Why().toStdString();
    const QByteArray original = "the user's own copy";
    s.ftp.RemoteFile = QStringLiteral("file");
    s.ftp.LocalFile = s.local.filePath(QStringLiteral("file"));
    {
        QFile file(s.ftp.LocalFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
    EXPECT_TRUE(s.log.Has("FileReceived")) << s.Why().toStdString();
    EXPECT_FALSE(s.ftp.Success) << s.Why().toStdString();
    EXPECT_EQ(FileBytes(s.ftp.LocalFile), original) << s.Why().toStdString();
    s.ftp.Close();
}
