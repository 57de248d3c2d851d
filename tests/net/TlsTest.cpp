// TStarSocket's TLS layer against `openssl s_server` on loopback, with certificates the fixture
// makes with the `openssl` tool: one signed by a test authority for localhost and 127.0.0.1, and a
// self-signed one. Every server is started here, bounded in the connections it accepts, and ended
// by its process.
#include "NetTestWait.h"
#include "net/StarSocket.h"
#include "net/TlsContext.h"
#include "net/WinsockErrors.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Runs the openssl tool to the end (bounded); false with its output on failure.
bool Openssl(const QStringList& Args, const QString& Dir, QByteArray* Output = nullptr)
{
    // The tool's error output is merged into the same channel as its normal output, so one readAll
    // gives both the text printed on failure and the text Fingerprint parses.
    QProcess P;
    P.setWorkingDirectory(Dir);
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(QStringLiteral("openssl"), Args);
    // After 30 s the tool is killed and briefly waited for, so the QProcess is not destroyed with
    // a running child. ADD_FAILURE records the failure without ending the test, so callers still
    // receive false and decide for themselves whether to stop.
    if (!P.waitForFinished(30000)) {
        P.kill();
        P.waitForFinished(2000);
        ADD_FAILURE() << "openssl did not finish: " << Args.join(u' ').toStdString();
        return false;
    }
    // Output is filled before the exit check, so a caller gets the tool's text even when the call
    // then returns false.
    const QByteArray Out = P.readAll();
    if (Output)
        *Output = Out;
    // A crash and a nonzero exit code both count as failure.
    if (P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << Args.join(u' ').toStdString() << " failed:\n" << Out.toStdString();
        return false;
    }
    return true;
}

// Certificates made once for all cases.
struct Certificates {
    // Every generated file lives in this folder. It is removed with the object, which Certs()
    // keeps until the program ends.
    QTemporaryDir Dir;
    QString CaPem, SignedPem, SignedKey, SelfPem, SelfKey;
    // Raw 32-byte digests, as FingerprintFromText returns them, so they compare directly with
    // TTlsInfo::Peer.Sha256.
    QByteArray SignedSha256, SelfSha256; // as the openssl tool computes them

    // Takes the text after the first '=' of the tool's output. If the tool fails, the result is an
    // empty QByteArray, and every later comparison with a peer's fingerprint then fails instead of
    // matching.
    static QByteArray Fingerprint(const QString& Pem, const QString& Dir)
    {
        QByteArray Out;
        if (!Openssl({"x509", "-in", Pem, "-noout", "-fingerprint", "-sha256"}, Dir, &Out))
            return QByteArray();
        // "sha256 Fingerprint=AB:CD:..." (the case of the label varies between versions)
        return FingerprintFromText(QString::fromLatin1(Out.mid(Out.indexOf('=') + 1)).trimmed());
    }

    // The steps run in order: the authority, then the server key and request, then the extension
    // file, then the authority's signature, and last the self-signed pair. Each failed step only
    // adds a test failure, so the path fields are set even when their files are missing.
    Certificates()
    {
        const QString D = Dir.path();
        // Every key is a P-256 EC key written without a passphrase (-nodes), so s_server can load
        // it with no prompt.
        const QStringList Ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        CaPem = D + "/ca.pem";
        SignedPem = D + "/server.pem";
        SignedKey = D + "/server.key";
        SelfPem = D + "/self.pem";
        SelfKey = D + "/self.key";
        // ca.key and server.csr are relative names resolved against the working directory D. Only
        // the files the tests open are kept as absolute paths.
        Openssl(QStringList{"req", "-x509"} + Ec
                    + QStringList{"-keyout", "ca.key", "-out", CaPem, "-days", "2", "-subj", "/CN=Corvane Test CA"},
                D);
        // The organisation in this subject is what the first test looks for in Peer.Subject, next
        // to CN=localhost.
        Openssl(QStringList{"req", "-new"} + Ec
                    + QStringList{"-keyout", SignedKey, "-out", "server.csr", "-subj", "/O=Corvane Tests/CN=localhost"},
                D);
        QFile Ext(D + "/server.ext");
        Ext.open(QIODevice::WriteOnly);
        Ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n");
        Ext.close();
        // The two-day validity is what lets the first test bound NotAfter by now plus three days.
        Openssl({"x509", "-req", "-in", "server.csr", "-CA", CaPem, "-CAkey", "ca.key", "-CAcreateserial", "-out",
                 SignedPem, "-days", "2", "-extfile", "server.ext"},
                D);
        Openssl(QStringList{"req", "-x509"} + Ec
                    + QStringList{"-keyout", SelfKey, "-out", SelfPem, "-days", "2", "-subj", "/CN=localhost",
                                  "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"},
                D);
        // Fingerprints are read back from the finished files, so they are exactly what a server
        // presenting these files sends.
        SignedSha256 = Fingerprint(SignedPem, D);
        SelfSha256 = Fingerprint(SelfPem, D);
    }
};

// The function-local static is built on the first call, once and thread-safely under C++11. Every
// test shares it, so the tool runs only once per test program.
const Certificates& Certs()
{
    static Certificates C;
    return C;
}

// `openssl s_server` on a port of its choosing, ended with its process when the object goes.
class SServer {
public:
    // Mode: "-rev" (answers each line reversed) or "-WWW" (serves files of Dir over HTTP/1.0).
    SServer(const QString& Cert, const QString& Key, const QStringList& Extra, int Accepts = 4,
            const QString& Listen = QStringLiteral("127.0.0.1:0"))
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // Calling Certs() here also ensures the certificates exist before the server starts. The
        // working directory is the folder that -WWW serves files from.
        process_.setWorkingDirectory(Certs().Dir.path());
        // -naccept makes s_server exit after that many connections. Port 0 in Listen lets the
        // system pick a free port, which is then read from the output.
        process_.start(QStringLiteral("openssl"),
                       QStringList{"s_server", "-accept", Listen, "-cert", Cert, "-key", Key, "-naccept",
                                   QString::number(Accepts)}
                           + Extra);
        // Ready when it names the port it listens on.
        static const QRegularExpression AcceptLine(QStringLiteral("ACCEPT .*:(\\d+)"));
        QElapsedTimer Clock;
        Clock.start();
        while (Port == 0 && Clock.elapsed() < 10000 && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(200);
            output_ += process_.readAll();
            const auto M = AcceptLine.match(QString::fromLatin1(output_));
            if (M.hasMatch())
                Port = quint16(M.captured(1).toUInt());
        }
        // On timeout Port stays 0. Every caller asserts it is nonzero, so the test stops there.
        if (Port == 0)
            ADD_FAILURE() << "s_server did not start:\n" << output_.toStdString();
    }
    ~SServer()
    {
        // terminate comes first so s_server can exit on its own. kill is used only if it has not
        // ended within 3 s.
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(3000);
            }
        }
    }
    quint16 Port = 0;

private:
    QProcess process_;
    QByteArray output_;
};

// A TStarSocket connected to Port and through its TLS handshake, recording what happens.
struct TlsClient {
    // All callbacks below capture this, so a TlsClient must stay where it was built for as long as
    // its socket can call them.
    std::unique_ptr<TStarSocket> Socket = std::make_unique<TStarSocket>();
    std::vector<QByteArray> Lines;
    // Others counts OnDataAvailable. In line mode all data should arrive through OnReadLine, so
    // the tests expect 0.
    int TlsDone = 0, Closes = 0, Connects = 0, Others = 0;
    // TlsError stays -1 until OnTlsDone fires, which separates "no outcome" from success (0).
    int TlsError = -1;

    TlsClient(quint16 Port, TTlsContextPtr Context, const QString& HostName, bool Resume = false,
              const QString& Address = QStringLiteral("127.0.0.1"))
    {
        TStarSocket& S = *Socket;
        S.OnReadLine = [this](TStarSocket*, const QByteArray& Line) { Lines.push_back(Line); };
        S.OnConnect = [this](TStarSocket*) { ++Connects; };
        S.OnClose = [this](TStarSocket*) { ++Closes; };
        S.OnDataAvailable = [this](TStarSocket*) { ++Others; };
        S.OnTlsDone = [this](TStarSocket* Sender) {
            ++TlsDone;
            TlsError = Sender->LastError;
        };
        S.TimeOutConnect = 10;
        S.CreateSocket();
        S.SetAddress(Address);
        S.SetPort(Port);
        S.Connect();
        // If the connection fails, the constructor returns before StartTls. TlsDone then stays 0
        // and TlsError -1, which the callers' assertions report.
        if (!WaitFor([this] { return Connects == 1; }) || S.LastError != 0) {
            ADD_FAILURE() << "no TCP connection to port " << Port;
            return;
        }
        // Resume asks the socket to reuse a session that the shared context kept from an earlier
        // connection.
        S.StartTls(std::move(Context), HostName, Resume);
        EXPECT_EQ(TlsDone, 0) << "the outcome never comes from inside StartTls";
        EXPECT_TRUE(WaitFor([this] { return TlsDone > 0; }));
    }

    // Sends Line and waits for the reversed answer of `s_server -rev`.
    QByteArray Exchange(const QByteArray& Line)
    {
        // The line count is taken before sending, so only an answer that arrives after this call
        // counts. For example, "PBSZ 0" goes out as "PBSZ 0\n", and s_server -rev answers "0
        // ZSBP".
        const size_t Before = Lines.size();
        const QByteArray Data = Line + "\n";
        EXPECT_EQ(Socket->Send(Data), Data.size());
        if (!WaitFor([&] { return Lines.size() > Before; }))
            return "(no answer)";
        return Lines.back();
    }
};

// An empty CaFile adds no file, so verification can use only the system store. Pinned holds raw
// 32-byte digests, like Certificates' fingerprints.
TTlsContextPtr ContextTrusting(const QString& CaFile, QList<QByteArray> Pinned = {})
{
    TTlsSettings Settings;
    Settings.CaFile = CaFile;
    Settings.TrustedFingerprints = std::move(Pinned);
    return std::make_shared<TTlsContext>(Settings);
}

// ---------------------------------------------------------------------------------------------

TEST(TlsHandshake, VerifiedCertificateCarriesDataBothWays)
{
    // The default of four accepts leaves room, although this test uses a single connection.
    SServer Server(Certs().SignedPem, Certs().SignedKey, {"-rev"});
    ASSERT_NE(Server.Port, 0);
    TlsClient C(Server.Port, ContextTrusting(Certs().CaPem), QStringLiteral("localhost"));
    ASSERT_EQ(C.TlsDone, 1);
    ASSERT_EQ(C.TlsError, 0) << C.Socket->TlsErrorText.toStdString();
    ASSERT_TRUE(C.Socket->TlsEstablished());

    const TTlsInfo& Info = C.Socket->TlsInfo();
    EXPECT_EQ(Info.Trust, TTlsTrust::ttVerified);
    EXPECT_TRUE(Info.ChainVerified);
    EXPECT_TRUE(Info.HostMatches);
    EXPECT_TRUE(Info.ChainProblem.isEmpty());
    // This expects s_server and the client to settle on TLS 1.3 when neither side restricts
    // versions.
    EXPECT_EQ(Info.Version, QStringLiteral("TLSv1.3"));
    EXPECT_FALSE(Info.Cipher.isEmpty());
    EXPECT_FALSE(Info.Resumed);
    // What the user is shown, compared with what the openssl tool says about the same file.
    EXPECT_EQ(Info.Peer.Sha256, Certs().SignedSha256);
    EXPECT_EQ(Info.Peer.Sha256.size(), 32);
    EXPECT_TRUE(Info.Peer.Subject.contains(QStringLiteral("CN=localhost"))) << Info.Peer.Subject.toStdString();
    EXPECT_TRUE(Info.Peer.Subject.contains(QStringLiteral("O=Corvane Tests"))) << Info.Peer.Subject.toStdString();
    EXPECT_EQ(Info.Peer.Issuer, QStringLiteral("CN=Corvane Test CA"));
    // The certificate was made two days valid, so NotBefore is not later than now and NotAfter
    // lies within three days.
    const QDateTime Now = QDateTime::currentDateTimeUtc();
    EXPECT_LE(Info.Peer.NotBefore, Now);
    EXPECT_GT(Info.Peer.NotAfter, Now);
    EXPECT_LE(Info.Peer.NotAfter, Now.addDays(3));

    EXPECT_EQ(C.Exchange("220 encrypted hello"), QByteArray("olleh detpyrcne 022"));
    EXPECT_EQ(C.Exchange("PBSZ 0"), QByteArray("0 ZSBP"));
    EXPECT_EQ(C.Closes, 0);
    // No Closes and no raw-data notices means both answers came only as lines over a live
    // connection.
    EXPECT_EQ(C.Others, 0);
}

TEST(TlsHandshake, TrustFollowsChainHostNameAndPinnedFingerprint)
{
    struct Case {
        const char* Name;
        bool SelfSigned;
        bool TrustCa;
        QString Host;
        QList<QByteArray> Pinned;
        bool ChainVerified;
        bool HostMatches;
        TTlsTrust Trust;
    };
    // This 32-byte value matches no certificate. In the pinned case it is listed before the real
    // fingerprint, so that case passes only if entries after the first are checked.
    const QByteArray Other(32, '\x5a');
    const std::vector<Case> Cases = {
        {"signed, host by name", false, true, "localhost", {}, true, true, TTlsTrust::ttVerified},
        {"signed, host by address", false, true, "127.0.0.1", {}, true, true, TTlsTrust::ttVerified},
        {"signed, wrong host name", false, true, "ftp.wrong.example", {}, true, false, TTlsTrust::ttUntrusted},
        {"signed, wrong address", false, true, "127.0.0.2", {}, true, false, TTlsTrust::ttUntrusted},
        {"signed, authority unknown (system store only)", false, false, "localhost", {}, false, true,
         TTlsTrust::ttUntrusted},
        {"self-signed", true, false, "localhost", {}, false, true, TTlsTrust::ttUntrusted},
        {"self-signed, its fingerprint pinned", true, false, "localhost", {Other, Certs().SelfSha256}, false, true,
         TTlsTrust::ttPinned},
        {"self-signed, another fingerprint pinned", true, false, "localhost", {Other}, false, true,
         TTlsTrust::ttUntrusted},
        {"self-signed, pinned, reached by another name", true, false, "ftp.wrong.example", {Certs().SelfSha256},
         false, false, TTlsTrust::ttPinned},
    };
    for (const Case& T : Cases) {
        SCOPED_TRACE(T.Name);
        // Each case gets its own server limited to one connection, which ends after that case's
        // exchange.
        SServer Server(T.SelfSigned ? Certs().SelfPem : Certs().SignedPem,
                       T.SelfSigned ? Certs().SelfKey : Certs().SignedKey, {"-rev"}, 1);
        ASSERT_NE(Server.Port, 0);
        // Without the authority file only the system store is consulted, and it does not hold the
        // test authority.
        TlsClient C(Server.Port, ContextTrusting(T.TrustCa ? Certs().CaPem : QString(), T.Pinned), T.Host);
        ASSERT_EQ(C.TlsDone, 1);
        // Even an untrusted peer completes the handshake with no error. Trust is reported in
        // TlsInfo, not through TlsError.
        ASSERT_EQ(C.TlsError, 0) << C.Socket->TlsErrorText.toStdString();
        const TTlsInfo& Info = C.Socket->TlsInfo();
        EXPECT_EQ(Info.ChainVerified, T.ChainVerified) << Info.ChainProblem.toStdString();
        // ChainProblem is empty exactly when the chain verified.
        EXPECT_EQ(Info.ChainProblem.isEmpty(), T.ChainVerified);
        EXPECT_EQ(Info.HostMatches, T.HostMatches);
        EXPECT_EQ(int(Info.Trust), int(T.Trust));
        EXPECT_EQ(Info.Peer.Sha256, T.SelfSigned ? Certs().SelfSha256 : Certs().SignedSha256);
        // The caller decides; the connection itself works either way.
        EXPECT_EQ(C.Exchange("x y"), QByteArray("y x"));
    }
}

// The system's store, in both forms a system may have it: a folder of certificates under their
// hash names (read as a chain needs them) and a bundle file. The test authority stands in for the
// system's authorities through the variables that point the store elsewhere.
TEST(TlsHandshake, SystemStoreAsHashedFolderOrBundleFile)
{
    QTemporaryDir Hashed, Empty;
    QByteArray Hash;
    // -hash prints the subject hash that a hashed certificate folder is looked up by. The copy is
    // named hash.0, the first-slot name in such a folder.
    ASSERT_TRUE(Openssl({"x509", "-in", Certs().CaPem, "-noout", "-hash"}, Hashed.path(), &Hash));
    ASSERT_TRUE(QFile::copy(Certs().CaPem, Hashed.filePath(QString::fromLatin1(Hash.trimmed()) + ".0")));
    // Whether each variable was set is recorded apart from its value, so that an unset variable is
    // unset again rather than set to empty.
    const QByteArray OldDir = qgetenv("SSL_CERT_DIR"), OldFile = qgetenv("SSL_CERT_FILE");
    const bool HadDir = qEnvironmentVariableIsSet("SSL_CERT_DIR"), HadFile = qEnvironmentVariableIsSet("SSL_CERT_FILE");
    struct Case {
        const char* Name;
        QString Dir, File; // empty File: the variable unset
        bool Verified;
    };
    const std::vector<Case> Cases = {
        {"hashed folder", Hashed.path(), QString(), true},
        {"bundle file, folder without hashed names", Empty.path(), Certs().CaPem, true},
        {"neither holds the authority", Empty.path(), Certs().SelfPem, false},
    };
    for (const Case& T : Cases) {
        SCOPED_TRACE(T.Name);
        // The variables are set before the context is built in each case. The context has no
        // CaFile, so its only trust comes from the default store that these variables redirect.
        qputenv("SSL_CERT_DIR", T.Dir.toLocal8Bit());
        if (T.File.isEmpty())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", T.File.toLocal8Bit());
        SServer Server(Certs().SignedPem, Certs().SignedKey, {"-rev"}, 1);
        ASSERT_NE(Server.Port, 0);
        // In the third case the bundle holds only the self-signed certificate, which did not issue
        // the signed one, so the chain cannot verify.
        TlsClient C(Server.Port, ContextTrusting(QString()), QStringLiteral("localhost"));
        ASSERT_EQ(C.TlsDone, 1);
        ASSERT_EQ(C.TlsError, 0) << C.Socket->TlsErrorText.toStdString();
        const TTlsInfo& Info = C.Socket->TlsInfo();
        EXPECT_EQ(Info.ChainVerified, T.Verified) << Info.ChainProblem.toStdString();
        EXPECT_EQ(int(Info.Trust), int(T.Verified ? TTlsTrust::ttVerified : TTlsTrust::ttUntrusted));
    }
    HadDir ? qputenv("SSL_CERT_DIR", OldDir) : qunsetenv("SSL_CERT_DIR");
    HadFile ? qputenv("SSL_CERT_FILE", OldFile) : qunsetenv("SSL_CERT_FILE");
}

TEST(TlsHandshake, OverIPv6TheAddressIsChecked)
{
    // Two accepts, one for each form of the host name in the loop.
    SServer Server(Certs().SignedPem, Certs().SignedKey, {"-rev", "-6"}, 2, QStringLiteral("[::1]:0"));
    ASSERT_NE(Server.Port, 0);
    // Both the bare and the bracketed address must match the certificate's IP entry for ::1.
    for (const QString& Host : {QStringLiteral("::1"), QStringLiteral("[::1]")}) {
        SCOPED_TRACE(Host.toStdString());
        TlsClient C(Server.Port, ContextTrusting(Certs().CaPem), Host, false, QStringLiteral("::1"));
        ASSERT_EQ(C.TlsError, 0) << C.Socket->TlsErrorText.toStdString();
        EXPECT_EQ(C.Socket->TlsInfo().Trust, TTlsTrust::ttVerified);
        EXPECT_TRUE(C.Socket->TlsInfo().HostMatches);
        EXPECT_EQ(C.Exchange("FEAT"), QByteArray("TAEF"));
        // The connection is closed so that s_server, which serves one at a time, accepts the next
        // client.
        C.Socket->Close();
    }
}

TEST(TlsHandshake, FingerprintTextRoundTrip)
{
    const QByteArray Sha = Certs().SignedSha256;
    ASSERT_EQ(Sha.size(), 32);
    // 32 bytes become 64 hex digits joined by 31 colons, which gives 95 = 32 * 3 - 1 characters.
    const QString Text = FingerprintText(Sha);
    EXPECT_EQ(Text.size(), 32 * 3 - 1);
    EXPECT_EQ(FingerprintFromText(Text), Sha);
    // Lowercase digits and spaces as separators parse to the same bytes. Text that is cut short,
    // or that holds a non-hex character, gives an empty result.
    EXPECT_EQ(FingerprintFromText(Text.toLower().replace(u':', u' ')), Sha);
    EXPECT_TRUE(FingerprintFromText(Text.left(20)).isEmpty());
    EXPECT_TRUE(FingerprintFromText(Text.left(Text.size() - 1) + u'G').isEmpty());
}

TEST(TlsSession, SecondConnectionResumesTheFirstOnesSession)
{
    // Data connections resume the control connection's session; each protocol version hands
    // sessions over differently (TLS 1.3 in tickets after the handshake).
    for (const char* Version : {"-tls1_3", "-tls1_2"}) {
        SCOPED_TRACE(Version);
        // Three accepts: the control connection, the resuming data connection and the fresh one.
        SServer Server(Certs().SignedPem, Certs().SignedKey, {"-rev", Version}, 3);
        ASSERT_NE(Server.Port, 0);
        // A single context is shared by the control and data connections. Its kept session is what
        // Data resumes.
        const TTlsContextPtr Context = ContextTrusting(Certs().CaPem);
        {
            TlsClient Control(Server.Port, Context, QStringLiteral("localhost"));
            ASSERT_EQ(Control.TlsError, 0) << Control.Socket->TlsErrorText.toStdString();
            EXPECT_FALSE(Control.Socket->TlsInfo().Resumed);
            // The round trip comes before HasSession is checked, which gives the client a chance
            // to read session data that arrives after the handshake.
            EXPECT_EQ(Control.Exchange("PBSZ 0"), QByteArray("0 ZSBP"));
            EXPECT_TRUE(Context->HasSession());
            Control.Socket->Close(); // s_server serves one connection at a time
        }
        // Data is built only after Control has been destroyed, so its socket is gone before the
        // server takes this connection.
        TlsClient Data(Server.Port, Context, QStringLiteral("localhost"), true);
        ASSERT_EQ(Data.TlsError, 0) << Data.Socket->TlsErrorText.toStdString();
        EXPECT_TRUE(Data.Socket->TlsInfo().Resumed);
        EXPECT_EQ(Data.Socket->TlsInfo().Trust, TTlsTrust::ttVerified);
        EXPECT_EQ(Data.Exchange("LIST"), QByteArray("TSIL"));
        Data.Socket->Close();

        // A context that kept nothing starts a full handshake.
        TlsClient Fresh(Server.Port, ContextTrusting(Certs().CaPem), QStringLiteral("localhost"), true);
        // A new context holds no session, so asking to resume still leads to a full handshake.
        ASSERT_EQ(Fresh.TlsError, 0);
        EXPECT_FALSE(Fresh.Socket->TlsInfo().Resumed);
    }
}

TEST(TlsStream, BulkDataInSmallReadsLosesNothing)
{
    // Decrypted bytes can wait inside the TLS layer while the socket is no longer readable: a
    // reader taking a few bytes per notice must still get all of them.
    const QString Path = Certs().Dir.path() + "/bulk.bin";
    // One MiB of bytes cycling 0 to 250, so any lost, repeated or moved chunk makes the final
    // comparison fail.
    QByteArray Content(1 << 20, '\0');
    for (int I = 0; I < Content.size(); ++I)
        Content[I] = char(I % 251);
    {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Content);
    }
    // -WWW serves paths relative to its working directory, which SServer sets to the certificates'
    // folder where bulk.bin was written.
    SServer Server(Certs().SignedPem, Certs().SignedKey, {"-WWW"}, 1);
    ASSERT_NE(Server.Port, 0);
    TlsClient C(Server.Port, ContextTrusting(Certs().CaPem), QStringLiteral("localhost"));
    ASSERT_EQ(C.TlsError, 0);
    TStarSocket& S = *C.Socket;
    S.ReceiveMode = 2; // raw: the handler reads
    QByteArray Got;
    // Each notice takes at most 1000 bytes, leaving the rest inside the TLS layer. The test
    // finishes only if the socket keeps notifying until all of it is read.
    S.OnDataAvailable = [&](TStarSocket* Sender) {
        char Buffer[1000];
        const int N = Sender->Receive(Buffer, sizeof Buffer);
        Got.append(Buffer, N);
    };
    S.Send(QByteArray("GET /bulk.bin HTTP/1.0\r\n\r\n"));
    // The server closes after the HTTP/1.0 response, so OnClose marks the end of the data. The
    // wait is capped at 30 s.
    ASSERT_TRUE(WaitFor([&] { return C.Closes > 0; }, 30000)) << Got.size() << " bytes so far";
    const qsizetype Body = Got.indexOf("\r\n\r\n");
    ASSERT_GT(Body, 0);
    EXPECT_TRUE(Got.startsWith("HTTP/1.0 200")) << Got.left(40).toStdString();
    // The body starts after the four-byte header terminator, so its length is the total size minus
    // Body minus 4.
    EXPECT_EQ(Got.size() - Body - 4, Content.size());
    EXPECT_TRUE(Got.mid(Body + 4) == Content);
    // The server's orderly end of the TLS stream must not count as an unclean close.
    EXPECT_FALSE(S.TlsUncleanClose());
}

TEST(TlsStream, PartialEncryptedWritesWhileAnswersStreamBack)
{
    // Many lines out through partial encrypted writes (the socket buffers fill), the reversed
    // answers read back in line mode while sending.
    SServer Server(Certs().SignedPem, Certs().SignedKey, {"-rev"}, 1);
    ASSERT_NE(Server.Port, 0);
    TlsClient C(Server.Port, ContextTrusting(Certs().CaPem), QStringLiteral("localhost"));
    ASSERT_EQ(C.TlsError, 0);
    TStarSocket& S = *C.Socket;
    QByteArray Out;
    // Each line is 88 to 92 bytes, so the total is about 1.8 MB, well past the socket buffers.
    const int Count = 20000;
    for (int I = 0; I < Count; ++I)
        Out += "line " + QByteArray::number(I) + ' ' + QByteArray(80, 'a' + I % 26) + '\n';
    qsizetype Sent = 0;
    // Pump writes chunks of at most 16 KiB and advances Sent by what Send accepted, so a partial
    // write resumes at the right offset. The same lambda serves as OnWrite and is called once
    // directly to start.
    auto Pump = [&](TStarSocket* Sender) {
        while (Sent < Out.size()) {
            const int N = Sender->Send(Out.constData() + Sent, int(qMin<qsizetype>(Out.size() - Sent, 16384)));
            if (N <= 0)
                break; // OnWrite follows once the socket takes data again
            Sent += N;
        }
    };
    S.OnWrite = Pump;
    Pump(&S);
    // All 20000 answers must come back within 60 s while sending continues through OnWrite.
    ASSERT_TRUE(WaitFor([&] { return int(C.Lines.size()) == Count; }, 60000))
        << C.Lines.size() << " answers, " << Sent << " of " << Out.size() << " bytes sent";
    EXPECT_EQ(S.LastError, 0);
    // The first, second, middle and last answers are each compared with their line reversed,
    // without the newline.
    for (int I : {0, 1, Count / 2, Count - 1}) {
        QByteArray Expected = "line " + QByteArray::number(I) + ' ' + QByteArray(80, 'a' + I % 26);
        std::reverse(Expected.begin(), Expected.end());
        EXPECT_EQ(C.Lines[size_t(I)], Expected);
    }
}

// A plain TCP peer that says something that is not TLS, or nothing, and then closes.
TEST(TlsHandshake, FailuresReportOnceAndRaiseNothingElse)
{
    struct Case {
        const char* Name;
        QByteArray Says;
    };
    const std::vector<Case> Cases = {
        {"a plain FTP greeting instead of TLS", "220 plain FTP server ready\r\n"},
        {"closes at once", ""},
    };
    for (const Case& T : Cases) {
        SCOPED_TRACE(T.Name);
        // A raw loopback listener on port 0. getsockname then fills A with the port the system
        // chose.
        const int Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Length = sizeof A;
        ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
        ASSERT_EQ(::listen(Listener, 1), 0);
        getsockname(Listener, reinterpret_cast<sockaddr*>(&A), &Length);

        TStarSocket S;
        int Done = 0, Closes = 0, Lines = 0;
        S.OnTlsDone = [&](TStarSocket*) { ++Done; };
        S.OnClose = [&](TStarSocket*) { ++Closes; };
        S.OnReadLine = [&](TStarSocket*, const QByteArray&) { ++Lines; };
        bool Connected = false;
        S.OnConnect = [&](TStarSocket*) { Connected = true; };
        S.CreateSocket();
        S.SetAddress(QStringLiteral("127.0.0.1"));
        S.SetPort(ntohs(A.sin_port));
        S.Connect();
        pollfd P{Listener, POLLIN, 0};
        // poll waits up to 5 s for the client's connection before accept, so accept does not
        // block.
        ASSERT_EQ(::poll(&P, 1, 5000), 1);
        const int Peer = ::accept(Listener, nullptr, nullptr);
        ASSERT_TRUE(WaitFor([&] { return Connected; }));
        S.StartTls(std::make_shared<TTlsContext>(), QStringLiteral("localhost"));
        if (!T.Says.isEmpty())
            ::send(Peer, T.Says.constData(), size_t(T.Says.size()), MSG_NOSIGNAL);
        ::shutdown(Peer, SHUT_WR);
        EXPECT_TRUE(WaitFor([&] { return Done > 0; }));
        // The event loop keeps running briefly, so that a second OnTlsDone would be counted before
        // Done is checked.
        RunFor(100);
        EXPECT_EQ(Done, 1);
        // The failed handshake is reported as WSAECONNABORTED, not through OnClose.
        EXPECT_EQ(S.LastError, Winsock::WSAECONNABORTED);
        EXPECT_FALSE(S.TlsErrorText.isEmpty());
        EXPECT_FALSE(S.TlsEstablished());
        EXPECT_EQ(Closes, 0);
        EXPECT_EQ(Lines, 0) << "nothing read in the clear once TLS started";
        // Nothing goes out on a failed TLS connection, in the clear least of all.
        EXPECT_EQ(S.Send(QByteArray("PASS secret\r\n")), 0);
        EXPECT_NE(S.LastError, 0);
        S.Close();
        ::close(Peer);
        ::close(Listener);
    }
}

TEST(TlsHandshake, RefusedWithoutAnOpenConnectionAndUrgentDataRefusedInside)
{
    TStarSocket Unopened;
    int Done = 0;
    Unopened.OnTlsDone = [&](TStarSocket*) { ++Done; };
    // A socket that was never created gives WSAENOTSOCK. One that was created but not connected
    // gives WSAEINVAL. Neither raises OnTlsDone, even after the event loop runs.
    Unopened.StartTls(std::make_shared<TTlsContext>(), QStringLiteral("localhost"));
    EXPECT_EQ(Unopened.LastError, Winsock::WSAENOTSOCK);
    Unopened.CreateSocket();
    Unopened.StartTls(std::make_shared<TTlsContext>(), QStringLiteral("localhost"));
    EXPECT_EQ(Unopened.LastError, Winsock::WSAEINVAL);
    RunFor(50);
    EXPECT_EQ(Done, 0);
    EXPECT_FALSE(Unopened.TlsActive());

    SServer Server(Certs().SignedPem, Certs().SignedKey, {"-rev"}, 1);
    ASSERT_NE(Server.Port, 0);
    TlsClient C(Server.Port, ContextTrusting(Certs().CaPem), QStringLiteral("localhost"));
    ASSERT_EQ(C.TlsError, 0);
    // The abort sequence's urgent bytes would travel in the clear beside the TLS stream.
    EXPECT_EQ(C.Socket->SendUrgent(QByteArray("\xff\xf4\xff", 3)), 0);
    EXPECT_EQ(C.Socket->LastError, Winsock::WSAEOPNOTSUPP);
    // A second StartTls on an established TLS connection is refused with WSAEINVAL. The exchange
    // that follows shows the connection is still usable.
    C.Socket->StartTls(std::make_shared<TTlsContext>(), QStringLiteral("localhost"));
    EXPECT_EQ(C.Socket->LastError, Winsock::WSAEINVAL);
    EXPECT_EQ(C.Exchange("ABOR"), QByteArray("ROBA"));
}

TEST(TlsHandshake, ContextWithUnreadableCaFileFailsEveryHandshake)
{
    SServer Server(Certs().SignedPem, Certs().SignedKey, {"-rev"}, 1);
    ASSERT_NE(Server.Port, 0);
    // The context reports the unreadable file through ErrorText at once, but it can still be
    // handed to a socket. Each handshake then fails with WSAECONNABORTED, and the error text names
    // the file.
    const TTlsContextPtr Context = ContextTrusting(Certs().Dir.path() + "/missing.pem");
    EXPECT_FALSE(Context->ErrorText().isEmpty());
    TlsClient C(Server.Port, Context, QStringLiteral("localhost"));
    EXPECT_EQ(C.TlsDone, 1);
    EXPECT_EQ(C.TlsError, Winsock::WSAECONNABORTED);
    EXPECT_TRUE(C.Socket->TlsErrorText.contains(QStringLiteral("missing.pem")))
        << C.Socket->TlsErrorText.toStdString();
}

} // namespace
