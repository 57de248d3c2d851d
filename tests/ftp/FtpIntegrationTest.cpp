// TFtp against the real servers and proxies that scripts/peers/up starts on loopback: logins,
// listings, downloads, uploads and resumes in both modes, aborts, and the three proxy kinds.
#include "FtpTestSupport.h"
#include "ftp/ListParser.h"
#include "SiteProxy.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using corvane::test::Peer;

namespace {

// Bound in milliseconds for each wait on an operation's ending event. Sixty seconds leaves room
// for the multi-MiB transfers against real servers.
constexpr int kOperationMs = 60000;

// Returns the whole file. When the file can't be opened it returns a marker naming the path, not
// empty bytes, so a missing file never compares equal to an empty expected content, and the path
// shows in the failure message.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// True only when the file opened truncated and every byte was written; a short write counts as a
// failure, so the callers' ASSERTs stop on a partial fixture file.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Bytes 0..n-1 of a pattern that shows offset errors (prime period).
QByteArray Pattern(qsizetype n, int seed = 0)
{
    QByteArray b(n, Qt::Uninitialized);
    // Each byte is (i + seed) mod 241, so the values repeat every 241 bytes. With seed 3, byte 0
    // is 3, byte 237 is 240 and byte 238 is 0.
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i + seed) % 241);
    return b;
}

// One client session against a peer. Direct points it at the peer, Login connects, Run drives each
// later operation to its ending event, and Why gives the log's tail for failure messages.
struct TSession {
    QObject ftpOwner; // a TFtp lives under an owner
    // The TFtp gets ftpOwner as its Qt parent, so it is deleted with ftpOwner. ftpOwner is
    // declared first so that it already exists when this initializer runs.
    TFtp& ftp = *new TFtp(&ftpOwner);
    TEventLog log;

    // The log is attached in the constructor so that the events of the very first operation are
    // recorded.
    TSession() { log.Attach(ftp); }

    void Direct(const Peer& p)
    {
        ftp.SetFtpServer(p.host);
        ftp.FtpPort = p.port;
        ftp.UserName = p.user;
        ftp.UserPassword = p.password;
        ftp.TimeOutConnect = 20;
    }
    // Runs one operation to its ending event; false on a time-out.
    bool Run(const std::function<void()>& op)
    {
        // ended still holds true from the previous operation; without this reset WaitUntil would
        // return at once, before the new operation has ended.
        log.ended = false;
        op();
        // Returns false only when no ending event came within kOperationMs. The operation's
        // outcome is read afterwards from Success or from the log.
        return WaitUntil([this] { return log.ended; }, kOperationMs);
    }
    bool Login()
    {
        // With ServerDetect on, the SYST reply sets ServerType; UserAndAnonymousLogin expects
        // ftpstUNIX from every peer.
        ftp.ServerDetect = true;
        // A failed login also ends, so reaching the end is not enough: LoggedIn must be in the log
        // too.
        return Run([this] { ftp.Connect(); }) && log.Has("LoggedIn");
    }
    // Joins the last 25 log lines. qMax keeps the start at 0 for a shorter log; with 10 lines it
    // returns all 10.
    QString Why() const { return log.lines.mid(qMax(0, int(log.lines.size()) - 25)).join(QStringLiteral("\n")); }
};

class FtpServers : public ::testing::TestWithParam<const char*> {};

// Each TEST_P of FtpServers runs once per listed peer, and the name generator turns each parameter
// into the instance name, such as Peers/FtpServers.TransfersInBothModes/vsftpd.
INSTANTIATE_TEST_SUITE_P(Peers, FtpServers, ::testing::Values("pyftpdlib", "vsftpd", "proftpd", "pureftpd"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

TEST_P(FtpServers, UserAndAnonymousLogin)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    {
        TSession s;
        s.Direct(p);
        ASSERT_TRUE(s.Login()) << s.Why().toStdString();
        EXPECT_EQ(int(s.ftp.ServerType), int(ftpstUNIX)) << s.ftp.SystemText.toStdString();
        EXPECT_FALSE(s.ftp.InitialDirectory.isEmpty());
        // The PASS command is logged with the password masked; the next check shows that the real
        // password appears nowhere in the log.
        EXPECT_TRUE(s.log.Has("ftpInfoCommand PASS xxxxxx"));
        EXPECT_FALSE(s.log.lines.join('\n').contains("PASS " + p.password));
        ASSERT_TRUE(s.Run([&] { s.ftp.Quit(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.log.Has("FtpQuit"));
    }
    {
        TSession s;
        s.Direct(p);
        // The anonymous login uses the conventional user name and an e-mail address as its
        // password.
        s.ftp.UserName = QStringLiteral("anonymous");
        s.ftp.UserPassword = QStringLiteral("guest@example.org");
        ASSERT_TRUE(s.Login()) << s.Why().toStdString();
    }
    {
        TSession s;
        s.Direct(p);
        s.ftp.UserPassword = QStringLiteral("wrong password");
        // A single attempt, so the wrong password ends with the attempts-failed info and no retry
        // delay.
        s.ftp.Retry = 1;
        // Connect is called directly, not through Login: this waits for the attempts-failed info,
        // not for the ending event that Run waits on.
        s.ftp.Connect();
        ASSERT_TRUE(WaitUntil([&] { return s.log.Has("ftpInfoAllAttemptsFailed "); }, kOperationMs)) << s.Why().toStdString();
        EXPECT_FALSE(s.log.Has("LoggedIn"));
    }
}

// List, download, upload and resume in both directions, in passive and in active mode; every
// file compared byte for byte with the server's copy.
TEST_P(FtpServers, TransfersInBothModes)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    QTemporaryDir local;
    // Removes the remote upload and append files of every mode, so that each run starts without
    // them on the server.
    for (const char* leftover : {"pasv", "port", "pasv-zc", "port-zc"}) { // from an earlier run against the same peers
        QFile::remove(p.userRoot + "/upload-" + leftover + ".bin");
        QFile::remove(p.userRoot + "/append-" + leftover + ".bin");
    }
    // Four sessions in all: passive or active, each with zero copy and with copying. Each has its
    // own mode suffix for file names; active with zero copy gives "port-zc".
    for (const bool passive : {true, false}) {
        // Binary transfers copy through the program or move inside the kernel: both on every server.
        for (const bool zeroCopy : {true, false}) {
            SCOPED_TRACE(passive ? "passive" : "active");
            SCOPED_TRACE(zeroCopy ? "zero copy" : "copying");
            TSession s;
            s.Direct(p);
            s.ftp.UsePasv = passive;
            s.ftp.ZeroCopy = zeroCopy;
            ASSERT_TRUE(s.Login()) << s.Why().toStdString();
            const QString mode = QString(passive ? "pasv" : "port") + (zeroCopy ? "-zc" : "");

            // Listing (with the hidden-files option: every server here takes it or refuses it cleanly)
            s.ftp.ShowHiddenFiles = true;
            ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
            ASSERT_TRUE(s.log.Has("ListingDone")) << s.Why().toStdString();
            EXPECT_TRUE(s.ftp.Success);
            EXPECT_TRUE(s.ftp.Listing.join('\n').contains("big.bin")) << s.ftp.Listing.join('\n').toStdString();
            EXPECT_TRUE(s.ftp.Listing.join('\n').contains("name with spaces.txt"));

            // Download of the multi-MiB file
            const QString got = local.filePath("big-" + mode);
            s.ftp.LocalFile = got;
            s.ftp.RemoteFile = QStringLiteral("big.bin");
            // Download(false) fetches the whole file. Download(true) below resumes from what the
            // local file already holds.
            ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
            EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
            const QByteArray big = FileBytes(p.userRoot + "/big.bin");
            // For a download that is not resumed, the byte count equals the server file's size.
            EXPECT_EQ(s.ftp.BytesTransferred, big.size());
            EXPECT_TRUE(FileBytes(got) == big) << "downloaded big.bin differs";

            // Resumed download: a partial local copy is completed with REST
            const QString part = local.filePath("part-" + mode);
            // An odd length of 1000003 bytes, so a resume offset that is off by one or rounded to
            // a block shows up in the byte comparison. ResumePos must come out equal to it.
            ASSERT_TRUE(WriteFile(part, big.left(1000003)));
            s.ftp.LocalFile = part;
            ASSERT_TRUE(s.Run([&] { s.ftp.Download(true); })) << s.Why().toStdString();
            EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
            EXPECT_EQ(s.ftp.ResumePos, 1000003);
            EXPECT_TRUE(FileBytes(part) == big) << "resumed download differs";

            // Upload, then an appending upload from an offset
            const QByteArray payload = Pattern(2 * 1024 * 1024 + 77, passive ? 3 : 5);
            const QString source = local.filePath("up-" + mode);
            ASSERT_TRUE(WriteFile(source, payload));
            const QString remote = "upload-" + mode + ".bin";
            s.ftp.LocalFile = source;
            s.ftp.RemoteFile = remote;
            // The resumed download left ResumePos at 1000003, and Upload takes ResumePos as its
            // starting offset (as the append below shows), so it is reset to 0 for a whole upload.
            s.ftp.ResumePos = 0;
            ASSERT_TRUE(s.Run([&] { s.ftp.Upload(); })) << s.Why().toStdString();
            EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
            EXPECT_TRUE(s.log.Has("FileStored"));
            EXPECT_TRUE(FileBytes(p.userRoot + "/" + remote) == payload) << "uploaded file differs";

            const QString appended = "append-" + mode + ".bin";
            // The partial remote copy is made by the server itself, so that it owns it.
            const QString head = local.filePath("head-" + mode);
            // The first 700001 bytes go up as an ordinary upload. Then the full source is sent
            // with ResumePos 700001, which appends the remaining 2097229 - 700001 = 1397228 bytes.
            ASSERT_TRUE(WriteFile(head, payload.left(700001)));
            s.ftp.LocalFile = head;
            s.ftp.RemoteFile = appended;
            ASSERT_TRUE(s.Run([&] { s.ftp.Upload(); })) << s.Why().toStdString();
            ASSERT_EQ(QFile(p.userRoot + "/" + appended).size(), 700001);
            s.ftp.LocalFile = source;
            s.ftp.ResumePos = 700001;
            ASSERT_TRUE(s.Run([&] { s.ftp.Upload(); })) << s.Why().toStdString();
            if (p.name == "proftpd") {
                // proftpd refuses APPE unless AllowStoreRestart is on (451): a refusal, reported.
                EXPECT_FALSE(s.ftp.Success) << s.Why().toStdString();
                // The remote size stays at 700001: the refused append added nothing.
                EXPECT_EQ(QFile(p.userRoot + "/" + appended).size(), 700001);
            } else {
                EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
                EXPECT_TRUE(FileBytes(p.userRoot + "/" + appended) == payload) << "resumed upload differs";
            }

            // A file that is not there: OnFileReceived with Success false, the session goes on
            s.ftp.LocalFile = local.filePath("missing-" + mode);
            s.ftp.RemoteFile = QStringLiteral("no-such-file.bin");
            ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
            EXPECT_TRUE(s.log.Has("FileReceived"));
            EXPECT_FALSE(s.ftp.Success);

            // After CWD the client's InitialDirectory follows the new folder. Only the suffix is
            // checked because each server's root path differs.
            ASSERT_TRUE(s.Run([&] { s.ftp.ChangeDir(QStringLiteral("tree")); })) << s.Why().toStdString();
            EXPECT_TRUE(s.ftp.InitialDirectory.endsWith(QStringLiteral("/tree"))) << s.ftp.InitialDirectory.toStdString();
            ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
            EXPECT_TRUE(s.ftp.Listing.join('\n').contains("a.txt"));
        }
    }
}

// Each operation runs through Run, and its outcome is checked in the log or in Success, and also
// on the server's disk under p.userRoot.
TEST_P(FtpServers, FileOperations)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    TSession s;
    s.Direct(p);
    s.ftp.UsePasv = true;
    ASSERT_TRUE(s.Login()) << s.Why().toStdString();
    ASSERT_TRUE(s.Run([&] { s.ftp.MakeDir(QStringLiteral("made")); })) << s.Why().toStdString();
    EXPECT_TRUE(s.log.Has("DirectoryCreated"));
    EXPECT_TRUE(QDir(p.userRoot + "/made").exists());
    ASSERT_TRUE(s.Run([&] { s.ftp.MakeDir(QStringLiteral("made")); })) << s.Why().toStdString();
    // A refused MKD ends with FtpReady, not DirectoryCreated, so the last log line shows which
    // ending event came.
    EXPECT_EQ(s.log.lines.last(), QStringLiteral("FtpReady")) << "a second MKD is refused";
    ASSERT_TRUE(s.Run([&] { s.ftp.RemoveDir(QStringLiteral("made")); })) << s.Why().toStdString();
    EXPECT_TRUE(s.log.Has("DirectoryDeleted"));
    EXPECT_FALSE(QDir(p.userRoot + "/made").exists());

    // The file is written straight into the server's root, so that the rename has something to act
    // on.
    ASSERT_TRUE(WriteFile(p.userRoot + "/victim.txt", "x"));
    ASSERT_TRUE(s.Run([&] { s.ftp.RenameFile(QStringLiteral("victim.txt"), QStringLiteral("renamed.txt")); }));
    EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
    EXPECT_TRUE(QFile::exists(p.userRoot + "/renamed.txt"));
    ASSERT_TRUE(s.Run([&] { s.ftp.RenameFile(QStringLiteral("not-there.txt"), QStringLiteral("x.txt")); }));
    EXPECT_FALSE(s.ftp.Success);
    ASSERT_TRUE(s.Run([&] { s.ftp.DeleteFile(QStringLiteral("renamed.txt")); }));
    EXPECT_TRUE(s.ftp.Success);
    EXPECT_FALSE(QFile::exists(p.userRoot + "/renamed.txt"));
    ASSERT_TRUE(s.Run([&] { s.ftp.DeleteFile(QStringLiteral("renamed.txt")); }));
    EXPECT_FALSE(s.ftp.Success) << "DELE of a missing file is refused";
    ASSERT_TRUE(s.Run([&] { s.ftp.ChangeDirUp(); }));
    EXPECT_TRUE(s.log.Has("DirectoryChanged"));
    // A raw command sent with Quote ends with the RawCommand event.
    ASSERT_TRUE(s.Run([&] { s.ftp.Quote(QStringLiteral("NOOP")); }));
    EXPECT_EQ(s.log.lines.last(), QStringLiteral("RawCommand"));
}

// Abort in the middle of a large download; the same session then lists.
TEST_P(FtpServers, AbortInTheMiddleLeavesTheSessionUsable)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString hugeName = QStringLiteral("huge.bin");
    {
        QFile huge(p.userRoot + "/" + hugeName);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly)); // sparse: no disk, the server still sends 1 GiB
        // 1 << 30 bytes = 1 GiB, far more than the 4 MiB after which the transfer is aborted.
        ASSERT_TRUE(huge.resize(qint64(1) << 30));
    }
    QTemporaryDir local;
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        TSession s;
        s.Direct(p);
        s.ftp.UsePasv = passive;
        ASSERT_TRUE(s.Login()) << s.Why().toStdString();
        bool aborted = false;
        // Progress infos keep coming after Abort, so `aborted` makes sure Abort is called once,
        // the first time more than 4 MiB (4194304 bytes) have arrived.
        QObject::connect(&s.ftp, &TFtp::OnFtpInfo, [&](TFtp* ftp, int info, const QString&) {
            if (info != ftpInfoProgress)
                return;
            if (!aborted && ftp->BytesTransferred > 4 * 1024 * 1024) {
                aborted = true;
                ftp->Abort();
            }
        });
        s.ftp.LocalFile = local.filePath(passive ? "huge-pasv" : "huge-port");
        s.ftp.RemoteFile = hugeName;
        ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
        EXPECT_TRUE(aborted);
        EXPECT_TRUE(s.log.Has("FileReceived"));
        // A local file under 1 GiB shows that the transfer stopped early and was not left to
        // finish.
        EXPECT_LT(QFile(s.ftp.LocalFile).size(), qint64(1) << 30);
        // The same session has to list afterwards, which shows that the abort left the control
        // connection in step.
        ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
        ASSERT_TRUE(s.log.Has("ListingDone")) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Listing.join('\n').contains("big.bin")) << s.Why().toStdString();
    }
    // The 1 GiB file is removed after both modes, so it does not stay in the peer's root.
    QFile::remove(p.userRoot + "/" + hugeName);
}

// The same folder listed with MLSD (on the servers whose FEAT lists MLST) and with LIST gives the
// same entries through the listing parser: names, folders, links and the sizes of files.
TEST_P(FtpServers, MlsdAndListShowTheSameEntries)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    TSession s;
    s.Direct(p);
    s.ftp.UsePasv = true;
    ASSERT_TRUE(s.Login()) << s.Why().toStdString();
    // Features holds what FEAT listed at login; Mlsd() decides whether List uses MLSD.
    const bool mlsd = s.ftp.Features.Mlsd();
    EXPECT_EQ(mlsd, p.name != "vsftpd") << "vsftpd lists no MLST; the others do";
    // Parses every listing line with the parser for the detected server type and skips lines that
    // don't parse as well as "." and "..". Each entry becomes "name dir", "name link" or "name
    // file size", for example "big.bin file 3146962", and the list is sorted, so that the servers'
    // line order does not matter.
    auto entries = [&] {
        TListingParser parser(s.ftp.ServerType);
        QStringList out;
        for (qsizetype i = 0; i < s.ftp.Listing.size(); ++i) {
            ListEntry e;
            if (!parser.ParseListLine(s.ftp.Listing.Bytes(i), e) || e.Name == "." || e.Name == "..")
                continue;
            // A directory is reported as "dir" even when it is also a link; sizes are kept for
            // files only.
            out << e.Name + (e.IsDirectory ? " dir" : e.IsLink ? " link" : " file " + e.Size);
        }
        out.sort();
        return out;
    };
    ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
    // The first listing used MLSD exactly when FEAT listed MLST.
    EXPECT_EQ(s.log.Has("ftpInfoCommand MLSD"), mlsd) << s.Why().toStdString();
    const QStringList first = entries();
    s.ftp.Features.Clear(); // this session forgets MLST: LIST
    ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
    EXPECT_TRUE(s.log.Has("ftpInfoCommand LIST")) << s.Why().toStdString();
    QStringList second = entries();
    if (p.name == "pyftpdlib") {
        // Its MLSD follows links: the link is listed as the file it points to (its LIST does not).
        const qsizetype link = second.indexOf("link-to-hello.txt link");
        ASSERT_GE(link, 0) << second.join(" | ").toStdString();
        // 60 is the size of the file that the link points to, which is what this server's MLSD
        // reports for it.
        second[link] = QStringLiteral("link-to-hello.txt file 60");
    }
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.contains("big.bin file 3146962")) << first.join(" | ").toStdString();
    EXPECT_TRUE(first.contains("tree dir")) << first.join(" | ").toStdString();
    EXPECT_TRUE(first.contains("name with spaces.txt file 31")) << first.join(" | ").toStdString();
}

// IPv6 on ::1 against the servers that listen there as well: login, listing, download and
// upload, in passive mode (EPSV) and active mode (EPRT).
class FtpServersIPv6 : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Peers, FtpServersIPv6, ::testing::Values("pyftpdlib", "proftpd"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(FtpServersIPv6, LoopbackListDownloadUploadInBothModes)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    ASSERT_EQ(p.host6, QStringLiteral("::1")) << p.name.toStdString() << " should listen on ::1 as well";
    QTemporaryDir local;
    const QByteArray big = FileBytes(p.userRoot + "/big.bin");
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        TSession s;
        s.Direct(p);
        // Direct set the IPv4 host. This replaces it with the IPv6 one and keeps the port and
        // credentials.
        s.ftp.SetFtpServer(p.host6);
        s.ftp.UsePasv = passive;
        ASSERT_TRUE(s.Login()) << s.Why().toStdString();
        EXPECT_TRUE(s.log.Has("ftpInfoConnected ::1")) << s.Why().toStdString();
        // LocalHost must be ::1, the address that active mode announces in EPRT.
        EXPECT_EQ(s.ftp.LocalHost, QStringLiteral("::1"));

        ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Listing.join('\n').contains("big.bin")) << s.Why().toStdString();
        // Passive mode uses EPSV and active mode EPRT. In EPRT the family field 2 means IPv6,
        // followed by the address ::1.
        if (passive)
            EXPECT_TRUE(s.log.Has("ftpInfoCommand EPSV")) << s.Why().toStdString();
        else
            EXPECT_TRUE(s.log.HasPrefix("ftpInfoCommand EPRT |2|::1|")) << s.Why().toStdString();

        const QString mode = passive ? "pasv" : "port";
        s.ftp.LocalFile = local.filePath("big6-" + mode);
        s.ftp.RemoteFile = QStringLiteral("big.bin");
        ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_TRUE(FileBytes(s.ftp.LocalFile) == big) << "downloaded big.bin differs";

        // 1 MiB + 13 = 1048589 bytes, with a different seed per mode (7 passive, 11 active).
        const QByteArray payload = Pattern(1024 * 1024 + 13, passive ? 7 : 11);
        const QString source = local.filePath("up6-" + mode);
        ASSERT_TRUE(WriteFile(source, payload));
        const QString remote = "upload6-" + mode + ".bin";
        // Removes any copy from an earlier run, so the comparison below sees only this upload.
        QFile::remove(p.userRoot + "/" + remote);
        s.ftp.LocalFile = source;
        s.ftp.RemoteFile = remote;
        s.ftp.ResumePos = 0;
        ASSERT_TRUE(s.Run([&] { s.ftp.Upload(); })) << s.Why().toStdString();
        EXPECT_TRUE(s.ftp.Success) << s.Why().toStdString();
        EXPECT_TRUE(FileBytes(p.userRoot + "/" + remote) == payload) << "uploaded file differs";
    }
}

// ---- Proxies ----

TEST(FtpProxies, SocksThroughDante)
{
    // Two peers: the SOCKS proxy and the FTP server behind it.
    CORVANE_REQUIRE_PEER(dante, "dante");
    CORVANE_REQUIRE_PEER(p, "vsftpd");
    TSession s;
    s.Direct(p);
    // The control connection goes to the proxy's port, while SocksHost and SocksPort carry the
    // real server's address for the proxy request.
    s.ftp.FtpPort = dante.port;
    s.ftp.FirewallType = fwSocks;
    s.ftp.SocksHost = QStringLiteral("127.0.0.1");
    s.ftp.SocksPort = p.port;
    ASSERT_TRUE(s.Login()) << s.Why().toStdString();
    // The SOCKS firewall kind forces passive mode, even though UsePasv was never set.
    EXPECT_TRUE(s.ftp.UsePasv);
    ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
    EXPECT_TRUE(s.ftp.Listing.join('\n').contains("big.bin"));
    QTemporaryDir local;
    s.ftp.LocalFile = local.filePath("big");
    s.ftp.RemoteFile = QStringLiteral("big.bin");
    ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
    EXPECT_TRUE(s.ftp.Success);
    EXPECT_TRUE(FileBytes(s.ftp.LocalFile) == FileBytes(p.userRoot + "/big.bin"));
    const QByteArray payload = Pattern(300000, 11);
    ASSERT_TRUE(WriteFile(local.filePath("up"), payload));
    s.ftp.LocalFile = local.filePath("up");
    s.ftp.RemoteFile = QStringLiteral("via-socks.bin");
    ASSERT_TRUE(s.Run([&] { s.ftp.Upload(); })) << s.Why().toStdString();
    EXPECT_TRUE(s.ftp.Success);
    EXPECT_TRUE(FileBytes(p.userRoot + "/via-socks.bin") == payload);
}

TEST(FtpProxies, UserAtHostThroughFtpProxy)
{
    CORVANE_REQUIRE_PEER(proxy, "ftpproxy");
    CORVANE_REQUIRE_PEER(p, "proftpd");
    TSession s;
    s.Direct(p);
    s.ftp.FtpPort = proxy.port;
    s.ftp.FirewallType = fwUserHost;
    s.ftp.SocksHost = QStringLiteral("127.0.0.1");
    s.ftp.SocksPort = p.port;
    s.ftp.UsePasv = true;
    ASSERT_TRUE(s.Login()) << s.Why().toStdString();
    // The real server's address goes inside USER as user@host:port; the port is added because it
    // isn't 21.
    EXPECT_TRUE(s.log.Has(QStringLiteral("ftpInfoCommand USER %1@127.0.0.1:%2").arg(p.user).arg(p.port)));
    ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
    EXPECT_TRUE(s.ftp.Listing.join('\n').contains("big.bin")) << s.Why().toStdString();
    QTemporaryDir local;
    s.ftp.LocalFile = local.filePath("big");
    s.ftp.RemoteFile = QStringLiteral("big.bin");
    ASSERT_TRUE(s.Run([&] { s.ftp.Download(false); })) << s.Why().toStdString();
    EXPECT_TRUE(s.ftp.Success);
    EXPECT_TRUE(FileBytes(s.ftp.LocalFile) == FileBytes(p.userRoot + "/big.bin"));
}

TEST(FtpProxies, SiteStyleProxy)
{
    CORVANE_REQUIRE_PEER(p, "pyftpdlib");
    // A proxy run by the test that accepts only the user "gateway" with "gate-secret" and forwards
    // to the server's port. Its transcript records the commands it received.
    TSiteProxy proxy("gateway", "gate-secret", p.port);
    TSession s;
    s.Direct(p);
    s.ftp.FtpPort = proxy.Port();
    s.ftp.FirewallType = fwSite;
    s.ftp.ProxyUser = QStringLiteral("gateway");
    s.ftp.ProxyPass = QStringLiteral("gate-secret");
    s.ftp.SocksHost = QStringLiteral("127.0.0.1");
    s.ftp.UsePasv = true;
    ASSERT_TRUE(s.Login()) << s.Why().toStdString();
    // The proxy sees its own login and then SITE with the host. The server's login passes through
    // it afterwards.
    EXPECT_EQ(proxy.transcript, (QStringList{"USER gateway", "PASS gate-secret", "SITE 127.0.0.1"}));
    // The proxy password is masked in the client's log, just like the server password.
    EXPECT_FALSE(s.log.lines.join('\n').contains("gate-secret"));
    ASSERT_TRUE(s.Run([&] { s.ftp.List(); })) << s.Why().toStdString();
    EXPECT_TRUE(s.ftp.Listing.join('\n').contains("big.bin"));

    // A refused proxy login is a failed attempt, not a hang.
    TSiteProxy strict("gateway", "other", p.port);
    TSession t;
    t.Direct(p);
    t.ftp.FtpPort = strict.Port();
    t.ftp.FirewallType = fwSite;
    t.ftp.ProxyUser = QStringLiteral("gateway");
    t.ftp.ProxyPass = QStringLiteral("gate-secret");
    t.ftp.SocksHost = QStringLiteral("127.0.0.1");
    // Connect is called directly, and the test waits for the attempts-failed info, because a
    // refused login raises no ending event for Run.
    t.ftp.Connect();
    ASSERT_TRUE(WaitUntil([&] { return t.log.Has("ftpInfoAllAttemptsFailed "); }, kOperationMs)) << t.Why().toStdString();
}
