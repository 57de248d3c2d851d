// Data connections and transfers against the scripted server: the exact commands, what reaches
// the local file, and how each operation ends.
#include "FtpTestSupport.h"
#include "ScriptedServer.h"
#include "ftp/ListParser.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {

TScriptStep R(const char* reply)
{
    TScriptStep s;
    s.reply = reply;
    return s;
}

TScriptStep SendData(QByteArray payload, const char* preliminary, const char* final, bool finalAfterData = true,
                     int dataDelayMs = 0)
{
    TScriptStep s;
    s.data = TScriptStep::Send;
    s.payload = std::move(payload);
    s.preliminary = preliminary;
    s.reply = final;
    s.replyAfterData = finalAfterData;
    s.dataDelayMs = dataDelayMs;
    return s;
}

TScriptStep ReceiveData(const char* preliminary, const char* final)
{
    TScriptStep s;
    s.data = TScriptStep::Receive;
    s.preliminary = preliminary;
    s.reply = final;
    s.replyAfterData = true;
    return s;
}

QByteArray Bytes(int n, int seed = 0)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + seed) % 251);
    return b;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A logged-in session on a scripted server; the login replies are played first.
struct TTransferFixture {
    TScriptedServer server;
    QObject ftpOwner; // a TFtp lives under an owner
    TFtp& ftp = *new TFtp(&ftpOwner);
    TEventLog log;
    QTemporaryDir dir;
    int loginCommands = 0;

    explicit TTransferFixture(bool passive = true)
    {
        ftp.SetFtpServer(QStringLiteral("127.0.0.1"));
        ftp.FtpPort = server.Port();
        ftp.UserName = QStringLiteral("u");
        ftp.UserPassword = QStringLiteral("p");
        ftp.UsePasv = passive;
        ftp.FinalReplyWaitMs = 300;
        log.Attach(ftp);
        server.steps = {R("331 pw\r\n"), R("230 ok\r\n"), R("500 FEAT not understood\r\n"), R("215 UNIX Type: L8\r\n"),
                        R("502 no REST\r\n"), R("257 \"/\"\r\n")};
        loginSteps = server.steps;
        loginCommands = int(server.steps.size());
    }
    QList<TScriptStep> loginSteps;
    bool Login()
    {
        ftp.Connect();
        return WaitUntil([this] { return log.ended; }) && log.Has("LoggedIn");
    }
    // Plays `steps` for the next operation and runs it to its ending event.
    bool Run(const QList<TScriptStep>& steps, const std::function<void()>& op, int ms = 5000)
    {
        server.steps += steps;
        log.lines.clear();
        log.ended = false;
        op();
        return WaitUntil([this] { return log.ended; }, ms);
    }
    QStringList Commands() const { return server.transcript.mid(loginCommands); }
    QString Local(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::string Why() const { return log.lines.join(QStringLiteral(" | ")).toStdString(); }
};

} // namespace

TEST(FtpReplyValues, PortArgumentAndPasvAddress)
{
    EXPECT_EQ(PortArgument(QStringLiteral("192.168.0.5"), 1025), QStringLiteral("192,168,0,5,4,1"));
    EXPECT_EQ(PortArgument(QStringLiteral("127.0.0.1"), 65535), QStringLiteral("127,0,0,1,255,255"));

    const auto t = ParsePasvReply("227 Entering Passive Mode (10,0,0,1,19,137).");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->address, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(t->port, 5001);
    ASSERT_TRUE(ParsePasvReply("227 =( 127, 0, 0, 1, 0, 21 )"));
    for (const char* bad : {"227 Entering Passive Mode", "227 (10.0.0.1.19.137)", "227 (10,0,0,1,19)",
                            "227 (10,0,0,1,19,137,1)", "227 (10,0,0,x,19,137)", "227 (10,0,0,1,19,256)",
                            "227 (10,0,0,1,19,-1)", "227 (10,0,0,1,19,137", "227 ()", "227 (,,,,,)"})
        EXPECT_FALSE(ParsePasvReply(bad)) << bad;

    EXPECT_EQ(AnnouncedSize("150 Opening BINARY mode data connection for f (1234 bytes)."), QStringLiteral("1234"));
    EXPECT_FALSE(AnnouncedSize("150 Opening data connection."));
}

TEST(FtpTransfer, PassiveDownloadSendsTypePasvRetrAndWritesTheFile)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    const QByteArray payload = Bytes(300000);
    f.ftp.LocalFile = f.Local("got.bin");
    f.ftp.RemoteFile = QStringLiteral("dir/file name.bin");
    ASSERT_TRUE(f.Run({R("200 Type I\r\n"), R("227 Entering Passive Mode %PASV%.\r\n"),
                       SendData(payload, "150 Opening BINARY mode data connection for f (300000 bytes).\r\n",
                                "226 Transfer complete\r\n")},
                      [&] { f.ftp.Download(false); }))
        << f.Why();
    EXPECT_EQ(f.Commands(), (QStringList{"TYPE I", "PASV", "RETR dir/file name.bin"}));
    EXPECT_TRUE(f.ftp.Success);
    EXPECT_EQ(f.log.Only({"ftpInfoSize", "ftpInfoTransferDone", "FileReceived"}),
              (QStringList{"ftpInfoSize 300000", "ftpInfoTransferDone Transfer done:", "FileReceived"}));
    EXPECT_EQ(FileBytes(f.ftp.LocalFile), payload);
    EXPECT_EQ(f.ftp.BytesTransferred, payload.size());
    EXPECT_FALSE(f.ftp.Busy);
}

TEST(FtpTransfer, SizeReportOnlyWithAParenthesis)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    f.ftp.LocalFile = f.Local("a");
    f.ftp.RemoteFile = QStringLiteral("a");
    ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData("abc", "150 Here it comes\r\n", "226 ok\r\n")},
                      [&] { f.ftp.Download(false); }));
    EXPECT_FALSE(f.log.HasPrefix("ftpInfoSize")) << f.Why();
}

// Whichever of "data connection closed" and "final reply" comes second completes the download.
TEST(FtpTransfer, FinalReplyBeforeOrAfterTheDataCompletesOnlyWhenBothAreIn)
{
    for (const bool replyFirst : {true, false}) {
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        const QByteArray payload = Bytes(200000, replyFirst ? 1 : 2);
        f.ftp.LocalFile = f.Local("both.bin");
        f.ftp.RemoteFile = QStringLiteral("both.bin");
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"),
                           SendData(payload, "150 go\r\n", "226 done\r\n", !replyFirst, replyFirst ? 200 : 0)},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_TRUE(f.ftp.Success) << replyFirst;
        EXPECT_EQ(FileBytes(f.ftp.LocalFile), payload) << "the completion came before all data: " << replyFirst;
        EXPECT_EQ(f.log.lines.count(QStringLiteral("FileReceived")), 1);
    }
}

TEST(FtpTransfer, ActiveDownloadSendsTheListenerAddressInPort)
{
    TTransferFixture f(false);
    ASSERT_TRUE(f.Login());
    const QByteArray payload = Bytes(100000, 3);
    f.ftp.LocalFile = f.Local("active.bin");
    f.ftp.RemoteFile = QStringLiteral("active.bin");
    ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("200 PORT ok\r\n"), SendData(payload, "150 go\r\n", "226 done\r\n")},
                      [&] { f.ftp.Download(false); }))
        << f.Why();
    const QStringList sent = f.Commands();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], QStringLiteral("TYPE I"));
    EXPECT_TRUE(sent[1].startsWith(QStringLiteral("PORT 127,0,0,1,"))) << sent[1].toStdString();
    EXPECT_EQ(sent[2], QStringLiteral("RETR active.bin"));
    EXPECT_TRUE(f.ftp.Success);
    EXPECT_EQ(FileBytes(f.ftp.LocalFile), payload);
}

// A data connection from any address but the server's is refused; the listener keeps waiting
// for the server's own connection.
TEST(FtpTransfer, ActiveModeRefusesAConnectionFromAnotherAddress)
{
    TTransferFixture f(false);
    ASSERT_TRUE(f.Login());
    const QByteArray payload = Bytes(50000, 4);
    QTcpSocket rogue;
    TScriptStep retr = SendData(payload, "150 go\r\n", "226 done\r\n");
    retr.dataDelayMs = 200;
    retr.action = [&] {
        const QStringList p = f.server.activeTarget.split(',');
        ASSERT_EQ(p.size(), 6);
        ASSERT_TRUE(rogue.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        rogue.connectToHost(QHostAddress::LocalHost, quint16(p[4].toInt() * 256 + p[5].toInt()));
        QObject::connect(&rogue, &QTcpSocket::connected, &rogue, [&] { rogue.write("EVIL DATA"); });
    };
    f.ftp.LocalFile = f.Local("guarded.bin");
    f.ftp.RemoteFile = QStringLiteral("guarded.bin");
    ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("200 PORT ok\r\n"), retr}, [&] { f.ftp.Download(false); })) << f.Why();
    EXPECT_EQ(FileBytes(f.ftp.LocalFile), payload);
    EXPECT_TRUE(f.log.HasPrefix("ftpInfoNote Refused a data connection from 127.0.0.2")) << f.Why();
}

TEST(FtpTransfer, PasvNamingAnotherHostConnectsToTheServerInstead)
{
    TTransferFixture f;
    f.server.pasvAddress = QStringLiteral("10,9,8,7");
    ASSERT_TRUE(f.Login());
    f.ftp.LocalFile = f.Local("redirected.bin");
    f.ftp.RemoteFile = QStringLiteral("r");
    ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 Entering Passive Mode %PASV%\r\n"),
                       SendData("payload", "150 go\r\n", "226 done\r\n")},
                      [&] { f.ftp.Download(false); }))
        << f.Why();
    EXPECT_TRUE(f.log.HasPrefix("ftpInfoNote PASV named 10.9.8.7; connecting to the server's address 127.0.0.1"))
        << f.Why();
    EXPECT_TRUE(f.ftp.Success);
    EXPECT_EQ(FileBytes(f.ftp.LocalFile), QByteArray("payload"));
}

TEST(FtpTransfer, ResumedDownloadSendsRestAndAppends)
{
    for (const bool passive : {true, false}) {
        TTransferFixture f(passive);
        ASSERT_TRUE(f.Login());
        const QByteArray whole = Bytes(10000, 5);
        f.ftp.LocalFile = f.Local("partial.bin");
        {
            QFile part(f.ftp.LocalFile);
            ASSERT_TRUE(part.open(QIODevice::WriteOnly));
            part.write(whole.left(4096));
        }
        f.ftp.RemoteFile = QStringLiteral("whole.bin");
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R(passive ? "227 %PASV%\r\n" : "200 PORT ok\r\n"),
                           R("350 Restarting at 4096\r\n"), SendData(whole.mid(4096), "150 go\r\n", "226 ok\r\n")},
                          [&] { f.ftp.Download(true); }))
            << f.Why();
        EXPECT_EQ(f.ftp.ResumePos, 4096);
        EXPECT_EQ(f.Commands().mid(2), (QStringList{"REST 4096", "RETR whole.bin"})) << passive;
        EXPECT_EQ(FileBytes(f.ftp.LocalFile), whole) << passive;
        EXPECT_TRUE(f.ftp.Success);
    }
}

TEST(FtpTransfer, RefusedRestDoesNotAppendTheWholeFile)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    f.ftp.LocalFile = f.Local("keep.bin");
    {
        QFile part(f.ftp.LocalFile);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write("0123456789");
    }
    f.ftp.RemoteFile = QStringLiteral("x");
    ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), R("502 REST not implemented\r\n")},
                      [&] { f.ftp.Download(true); }))
        << f.Why();
    EXPECT_EQ(f.log.lines.last(), QStringLiteral("FtpReady"));
    EXPECT_FALSE(f.ftp.Success);
    EXPECT_FALSE(f.server.transcript.contains(QStringLiteral("RETR x")));
    EXPECT_EQ(FileBytes(f.ftp.LocalFile), QByteArray("0123456789"));
}

TEST(FtpTransfer, UploadWithResumePosAppendsFromThatOffset)
{
    for (const qint64 resume : {qint64(0), qint64(500)}) {
        for (const bool passive : {true, false}) {
            TTransferFixture f(passive);
            ASSERT_TRUE(f.Login());
            const QByteArray source = Bytes(200000, 6);
            f.ftp.LocalFile = f.Local("source.bin");
            {
                QFile file(f.ftp.LocalFile);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(source);
            }
            f.ftp.RemoteFile = QStringLiteral("target.bin");
            f.ftp.ResumePos = resume;
            ASSERT_TRUE(f.Run({R("200 ok\r\n"), R(passive ? "227 %PASV%\r\n" : "200 PORT ok\r\n"),
                               ReceiveData("150 send it\r\n", "226 stored\r\n")},
                              [&] { f.ftp.Upload(); }))
                << f.Why();
            EXPECT_EQ(f.Commands().last(), resume ? QStringLiteral("APPE target.bin") : QStringLiteral("STOR target.bin"));
            EXPECT_EQ(f.server.received, source.mid(resume)) << "resume " << resume << " passive " << passive;
            EXPECT_TRUE(f.ftp.Success);
            EXPECT_EQ(f.log.Only({"ftpInfoTransferDone", "FileStored"}), (QStringList{"ftpInfoTransferDone Transfer done:", "FileStored"}));
        }
    }
}

TEST(FtpTransfer, ListingCollectsRawLinesAndFallsBackFromListAl)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    f.ftp.ShowHiddenFiles = true;
    const QByteArray lines = "-rw-r--r-- 1 u g 10 Jan 01 2020 a.txt\r\ndrwxr-xr-x 2 u g 4096 Jan 01 2020 sub\r\n";
    ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), R("500 LIST -al: unknown option\r\n"),
                       SendData(lines, "150 here\r\n", "226 done\r\n")},
                      [&] { f.ftp.List(); }))
        << f.Why();
    EXPECT_EQ(f.Commands(), (QStringList{"TYPE A", "PASV", "LIST -al", "LIST"}));
    EXPECT_FALSE(f.ftp.ShowHiddenFiles);
    EXPECT_EQ(f.ftp.Listing.ToStringList(), (QStringList{"-rw-r--r-- 1 u g 10 Jan 01 2020 a.txt", "drwxr-xr-x 2 u g 4096 Jan 01 2020 sub"}));
    EXPECT_EQ(f.log.Only({"ftpInfoListingReady", "ftpInfoTransferDone", "ListingDone"}),
              (QStringList{"ftpInfoListingReady Listing ready", "ftpInfoTransferDone Transfer done:", "ListingDone"}));
}

// TYPE goes out only when the session's type changes; a new connection and a raw command the
// user typed (it may be a TYPE) forget the type, so the next transfer sets it again.
TEST(FtpTransfer, TypeIsSentOnlyWhenTheSessionsTypeChanges)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    const QStringList login = f.server.transcript;
    f.ftp.LocalFile = f.Local("a");
    f.ftp.RemoteFile = QStringLiteral("a");
    const TScriptStep typeOk = R("200 ok\r\n");
    const TScriptStep pasv = R("227 %PASV%\r\n");
    const TScriptStep retr = SendData("abc", "150 go\r\n", "226 ok\r\n");
    const TScriptStep list = SendData("-rw-r--r-- 1 u g 3 Jan 01 2020 a\r\n", "150 go\r\n", "226 ok\r\n");
    const TScriptStep stor = ReceiveData("150 go\r\n", "226 ok\r\n");
    auto download = [&](TTransferType type) {
        return [&f, type] {
            f.ftp.TransferMode = type;
            f.ftp.Download(false);
        };
    };
    struct TStep {
        const char* what;
        std::function<void()> op;
        QList<TScriptStep> steps;
        QStringList commands;
    };
    const std::vector<TStep> steps{
        {"first download", download(BinaryTransfer), {typeOk, pasv, retr}, {"TYPE I", "PASV", "RETR a"}},
        {"second download", download(BinaryTransfer), {pasv, retr}, {"PASV", "RETR a"}},
        {"listing", [&] { f.ftp.List(); }, {typeOk, pasv, list}, {"TYPE A", "PASV", "LIST"}},
        {"second listing", [&] { f.ftp.List(); }, {pasv, list}, {"PASV", "LIST"}},
        {"ASCII download after a listing", download(AsciiTransfer), {pasv, retr}, {"PASV", "RETR a"}},
        {"binary upload", [&] { f.ftp.TransferMode = BinaryTransfer; f.ftp.Upload(); }, {typeOk, pasv, stor},
         {"TYPE I", "PASV", "STOR a"}},
        {"raw TYPE A", [&] { f.ftp.Quote(QStringLiteral("TYPE A")); }, {typeOk}, {"TYPE A"}},
        {"download after the raw TYPE", download(BinaryTransfer), {typeOk, pasv, retr}, {"TYPE I", "PASV", "RETR a"}},
        {"raw NOOP", [&] { f.ftp.Quote(QStringLiteral("NOOP")); }, {typeOk}, {"NOOP"}},
        {"download after a raw command", download(BinaryTransfer), {typeOk, pasv, retr}, {"TYPE I", "PASV", "RETR a"}},
        // The same login as the first one (no directory to enter again).
        {"reconnect", [&] { f.ftp.InitialDirectory.clear(); f.ftp.Connect(); }, f.loginSteps, login},
        {"download after the reconnect", download(BinaryTransfer), {typeOk, pasv, retr}, {"TYPE I", "PASV", "RETR a"}},
        {"download after that", download(BinaryTransfer), {pasv, retr}, {"PASV", "RETR a"}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        const qsizetype before = f.server.transcript.size();
        ASSERT_TRUE(f.Run(step.steps, step.op)) << f.Why();
        EXPECT_TRUE(f.ftp.Success) << f.Why();
        EXPECT_EQ(f.server.transcript.mid(before), step.commands);
    }
    EXPECT_EQ(f.server.connections, 2);
}

TEST(FtpTransfer, RefusedRetrStillEndsWithFileReceivedAndSuccessFalse)
{
    for (const bool passive : {true, false}) {
        TTransferFixture f(passive);
        ASSERT_TRUE(f.Login());
        f.ftp.LocalFile = f.Local("missing.bin");
        f.ftp.RemoteFile = QStringLiteral("missing.bin");
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R(passive ? "227 %PASV%\r\n" : "200 PORT ok\r\n"),
                           R("550 No such file\r\n")},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_EQ(f.log.lines.last(), QStringLiteral("FileReceived"));
        EXPECT_FALSE(f.ftp.Success);
        EXPECT_FALSE(f.ftp.Busy);
    }
}

TEST(FtpTransfer, UnusablePasvAndAMissingReplyAfter426EndWithError13)
{
    {
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.LocalFile = f.Local("x");
        f.ftp.RemoteFile = QStringLiteral("x");
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 Entering Passive Mode (10,0,0,1)\r\n")},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_EQ(f.log.Only({"ftpErr", "FileReceived"}), (QStringList{"ftpErrProtocol Unusable PASV reply", "FileReceived"}));
        EXPECT_FALSE(f.ftp.Success);
    }
    {
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.LocalFile = f.Local("y");
        f.ftp.RemoteFile = QStringLiteral("y");
        TScriptStep cut = SendData("partial", "150 go\r\n", "426 Connection closed; transfer aborted\r\n", true);
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), cut}, [&] { f.ftp.Download(false); })) << f.Why();
        EXPECT_TRUE(f.log.HasPrefix("ftpErrProtocol ")) << f.Why();
        EXPECT_EQ(f.log.lines.last(), QStringLiteral("FileReceived"));
        EXPECT_FALSE(f.ftp.Success);
        EXPECT_TRUE(f.ftp.SessionConnected) << "the session stays usable";
    }
}

// The server's side after the client gives up on the data: a 426, or nothing at all (it had put
// the whole file into the connection before the cut and waits for a command). Either way the
// download ends as failed, the second within the bounded wait instead of the session time-out.
TEST(FtpTransfer, LocalWriteFailureIsError21NeverSuccess)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this system";
    for (const char* finalReply : {"426 Connection reset\r\n", ""}) {
        SCOPED_TRACE(finalReply);
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.LocalFile = QStringLiteral("/dev/full"); // every write fails with "no space left"
        f.ftp.RemoteFile = QStringLiteral("big");
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData(Bytes(500000), "150 go\r\n", finalReply)},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_TRUE(f.log.Has("ftpErrLocalWrite /dev/full")) << f.Why();
        EXPECT_EQ(f.log.lines.last(), QStringLiteral("FileReceived"));
        EXPECT_FALSE(f.ftp.Success);
        if (*finalReply) {
            EXPECT_FALSE(f.log.HasPrefix("ftpErrProtocol")) << "our own failure, not the server's";
        }
    }
}

// A regular file that stops taking data in the middle of a download (here the process's file
// size limit; on a user's machine a full disk or a quota) fails the download on both paths: error
// 21, never success, the file holds only the bytes that were received before, and the session
// goes on with the next command.
TEST(FtpTransfer, AFileThatStopsTakingDataFailsTheDownloadOnBothPaths)
{
    constexpr rlim_t kLimit = 1024 * 1024 + 100;
    const QByteArray payload = Bytes(3 * 1024 * 1024, 13);
    for (const bool zeroCopy : {false, true}) {
        SCOPED_TRACE(zeroCopy ? "zero copy" : "copying");
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.ZeroCopy = zeroCopy;
        f.ftp.LocalFile = f.Local("limited.bin");
        f.ftp.RemoteFile = QStringLiteral("limited.bin");
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limited = before;
        limited.rlim_cur = kLimit;
        struct sigaction ignore{}, previous{};
        ignore.sa_handler = SIG_IGN; // the write fails with EFBIG instead of ending the program
        ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool ended = f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData(payload, "150 go\r\n", "426 Connection reset\r\n")},
                                 [&] { f.ftp.Download(false); });
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::sigaction(SIGXFSZ, &previous, nullptr);
        ASSERT_TRUE(ended) << f.Why();
        EXPECT_TRUE(f.log.Has(QStringLiteral("ftpErrLocalWrite ") + f.ftp.LocalFile)) << f.Why();
        EXPECT_EQ(f.log.lines.last(), QStringLiteral("FileReceived"));
        EXPECT_FALSE(f.ftp.Success);
        const QByteArray written = FileBytes(f.ftp.LocalFile);
        EXPECT_LE(written.size(), qsizetype(kLimit));
        EXPECT_TRUE(written == payload.left(written.size())) << "the file holds what arrived, in order";
        ASSERT_TRUE(f.Run({R("250 CWD ok\r\n"), R("257 \"/next\"\r\n")}, [&] { f.ftp.ChangeDir(QStringLiteral("/next")); }))
            << f.Why();
        EXPECT_TRUE(f.log.Has("DirectoryChanged")) << f.Why();
    }
}

TEST(FtpTransfer, BusyAndNotConnectedRefusals)
{
    {
        QObject ftpOwner; // a TFtp lives under an owner
        TFtp& ftp = *new TFtp(&ftpOwner);
        TEventLog log;
        log.Attach(ftp);
        ftp.Download(false);
        Settle(50);
        EXPECT_EQ(log.lines, (QStringList{"ftpInfoNotConnected "}));
        log.lines.clear();
        ftp.Upload();
        ASSERT_TRUE(WaitUntil([&] { return log.ended; }));
        EXPECT_EQ(log.lines, (QStringList{"ftpInfoNotConnected ", "ftpInfoTransferDone Transfer done:", "FileStored"}));
        log.lines.clear();
        for (auto op : {+[](TFtp& f) { f.List(); }, +[](TFtp& f) { f.ChangeDir("x"); }, +[](TFtp& f) { f.Quote("NOOP"); }})
            op(ftp);
        Settle(50);
        EXPECT_EQ(log.lines, (QStringList{"ftpInfoNotConnected ", "ftpInfoNotConnected ", "ftpInfoNotConnected "}));
    }
    {
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.server.steps += {R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData("line\r\n", "150 here\r\n", "226 ok\r\n", true, 300)};
        f.log.ended = false;
        f.ftp.List();
        ASSERT_TRUE(WaitUntil([&] { return f.server.transcript.contains("LIST"); }));
        f.log.lines.clear();
        f.ftp.ChangeDir(QStringLiteral("elsewhere"));
        f.ftp.MakeDir(QStringLiteral("new"));
        EXPECT_EQ(f.log.lines, (QStringList{"ftpInfoBusy ", "ftpInfoBusy "}));
        ASSERT_TRUE(WaitUntil([&] { return f.log.ended; }));
        EXPECT_FALSE(f.server.transcript.contains("CWD elsewhere"));
        EXPECT_FALSE(f.server.transcript.contains("MKD new"));
    }
}

TEST(FtpTransfer, CloseDuringATransferRaisesNoEvent)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    f.ftp.LocalFile = f.Local("closed.bin");
    f.ftp.RemoteFile = QStringLiteral("slow");
    f.server.steps += {R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData(Bytes(1000), "150 go\r\n", "226 ok\r\n", false, 500)};
    f.log.lines.clear();
    f.log.ended = false;
    f.ftp.Download(false);
    ASSERT_TRUE(WaitUntil([&] { return f.log.Has("ftpInfoReply 150 go"); }));
    f.ftp.Close();
    const QStringList before = f.log.lines;
    Settle(800);
    EXPECT_EQ(f.log.lines, before);
    EXPECT_FALSE(f.log.ended);
}

TEST(FtpTransfer, LineBreakInAnArgumentSendsNothing)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    const struct {
        const char* name;
        std::function<void(TFtp&)> op;
        const char* ending;
    } rows[] = {
        {"ChangeDir", [](TFtp& t) { t.ChangeDir(QStringLiteral("a\r\nDELE b")); }, "DirectoryChanged"},
        {"MakeDir", [](TFtp& t) { t.MakeDir(QStringLiteral("a\nb")); }, "FtpReady"},
        {"DeleteFile", [](TFtp& t) { t.DeleteFile(QString::fromLatin1("a\0b", 3)); }, "FileDeleted"},
        {"RenameFile", [](TFtp& t) { t.RenameFile(QStringLiteral("a"), QStringLiteral("b\r\nDELE c")); }, "FileRenamed"},
        {"Quote", [](TFtp& t) { t.Quote(QStringLiteral("NOOP\r\nDELE x")); }, "RawCommand"},
        {"Download", [](TFtp& t) { t.RemoteFile = QStringLiteral("f\r\nDELE x"); t.Download(false); }, "FileReceived"},
    };
    for (const auto& row : rows) {
        const qsizetype sent = f.server.transcript.size();
        f.log.lines.clear();
        f.log.ended = false;
        f.ftp.LocalFile = f.Local("unused");
        row.op(f.ftp);
        ASSERT_TRUE(WaitUntil([&] { return f.log.ended; })) << row.name;
        EXPECT_TRUE(f.log.HasPrefix("ftpErrCommandRefused ")) << row.name << ": " << f.Why();
        EXPECT_EQ(f.log.lines.last(), QString::fromLatin1(row.ending)) << row.name;
        EXPECT_FALSE(f.ftp.Success) << row.name;
        EXPECT_FALSE(f.ftp.Busy) << row.name;
        Settle(20);
        EXPECT_EQ(f.server.transcript.size(), sent) << row.name << ": something was sent";
    }
}

TEST(FtpOperations, IsNoProxyHostMatchesExactDomainAndPrefixEntries)
{
    const struct {
        QStringList list;
        const char* host;
        bool direct;
    } rows[] = {
        {{}, "ftp.example.org", false},
        {{"ftp.example.org"}, "ftp.example.org", true},
        {{"FTP.example.org"}, "ftp.example.org", false}, // letter case counts
        {{"*.example.org"}, "ftp.example.org", true},
        {{"*.example.org"}, "ftp.example.com", false},
        {{"192.168.*"}, "192.168.1.20", true},
        {{"192.168.*"}, "192.169.1.20", false},
        {{"10.*", "*.lan"}, "nas.lan", true},
    };
    for (const auto& row : rows) {
        QObject ftpOwner; // a TFtp lives under an owner
        TFtp& ftp = *new TFtp(&ftpOwner);
        ftp.FirewallType = fwSocks;
        ftp.NoProxyHost = row.list;
        EXPECT_EQ(ftp.IsNoProxyHost(QString::fromLatin1(row.host)), row.direct) << row.host;
        EXPECT_EQ(int(ftp.FirewallType), int(row.direct ? fwNone : fwSocks)) << row.host;
    }
}

// ---------------------------------------------------------------------------------------------
// Misbehaving servers and unlucky sequences

namespace {

TScriptStep Held(TScriptStep step)
{
    step.holdData = true;
    return step;
}

} // namespace

// The server goes away in the middle of a download or a listing: the operation ends with its
// usual event and Success false, and a download keeps every byte that had arrived.
TEST(FtpMisbehaviour, ControlLostMidTransferIsAFailureAndKeepsTheBytes)
{
    const QByteArray payload = Bytes(60000, 5);
    const QByteArray lines = "-rw-r--r-- 1 a b 1 Jan 1 2020 one\r\n-rw-r--r-- 1 a b 1 Jan 1 2020 two\r\n";
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing" : "download");
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        TScriptStep data = Held(SendData(listing ? lines : payload, "150 go\r\n", "", false));
        data.closeControl = true;
        f.ftp.LocalFile = f.Local("lost.bin");
        f.ftp.RemoteFile = QStringLiteral("lost.bin");
        f.server.steps += {R("200 ok\r\n"), R("227 %PASV%\r\n"), data};
        f.log.lines.clear();
        if (listing)
            f.ftp.List();
        else
            f.ftp.Download(false);
        ASSERT_TRUE(WaitUntil([&] { return f.log.Has("FtpQuit"); })) << f.Why();
        EXPECT_TRUE(f.log.Has(listing ? "ListingDone" : "FileReceived")) << f.Why();
        EXPECT_FALSE(f.ftp.Success) << f.Why();
        if (!listing) {
            EXPECT_EQ(FileBytes(f.ftp.LocalFile), payload);
        }
    }
}

// A data connection that ends with a reset lost data on the way, whatever the server says next.
TEST(FtpMisbehaviour, DataConnectionResetIsAFailureEvenAfter226)
{
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing" : "download");
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        TScriptStep data = SendData(listing ? QByteArray("-rw-r--r-- 1 a b 1 Jan 1 2020 one\r\n") : Bytes(20000),
                                    "150 go\r\n", "226 Transfer complete\r\n");
        data.resetData = true;
        f.ftp.LocalFile = f.Local("reset.bin");
        f.ftp.RemoteFile = QStringLiteral("reset.bin");
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), data},
                          [&] { listing ? f.ftp.List() : f.ftp.Download(false); }))
            << f.Why();
        EXPECT_FALSE(f.ftp.Success) << f.Why();
        EXPECT_TRUE(f.log.HasPrefix(FtpErrorName(ftpErrDataConnection) + QLatin1Char(' '))) << f.Why();
        EXPECT_TRUE(f.ftp.SessionConnected) << "the operation failed, not the session";
    }
}

// A data connection that neither sends nor closes ends with the session's time-out (error 8).
TEST(FtpMisbehaviour, StalledDataConnectionEndsWithTimeOut)
{
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "listing" : "download");
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.TimeOutConnect = 1;
        f.ftp.TimeOutTickMs = 100;
        f.ftp.LocalFile = f.Local("stalled.bin");
        f.ftp.RemoteFile = QStringLiteral("stalled.bin");
        f.server.steps += {R("200 ok\r\n"), R("227 %PASV%\r\n"), Held(SendData("some", "150 go\r\n", "", false))};
        f.log.lines.clear();
        listing ? f.ftp.List() : f.ftp.Download(false);
        ASSERT_TRUE(WaitUntil([&] { return f.log.Has("FtpQuit"); })) << f.Why();
        EXPECT_TRUE(f.log.HasPrefix(FtpErrorName(ftpErrTimeOut) + QLatin1Char(' '))) << f.Why();
        EXPECT_FALSE(f.ftp.Success);
    }
}

// Active mode: once the server's data connection is in, the listener is closed; a newcomer can
// neither connect nor disturb the transfer.
TEST(FtpMisbehaviour, ActiveModeAcceptsExactlyOneDataConnection)
{
    TTransferFixture f(false);
    ASSERT_TRUE(f.Login());
    const QByteArray payload = Bytes(50000, 6);
    TScriptStep retr = SendData(payload, "150 go\r\n", "226 done\r\n");
    retr.dataDelayMs = 300;
    QString target;
    retr.action = [&] { target = f.server.activeTarget; };
    f.ftp.LocalFile = f.Local("one.bin");
    f.ftp.RemoteFile = QStringLiteral("one.bin");
    f.server.steps += {R("200 ok\r\n"), R("200 PORT ok\r\n"), retr};
    f.log.lines.clear();
    f.log.ended = false;
    f.ftp.Download(false);
    ASSERT_TRUE(WaitUntil([&] { return f.ftp.DataSocket->Connected; })) << f.Why();
    const QStringList p = target.split(',');
    ASSERT_EQ(p.size(), 6);
    QTcpSocket newcomer;
    ASSERT_TRUE(newcomer.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    newcomer.connectToHost(QHostAddress::LocalHost, quint16(p[4].toInt() * 256 + p[5].toInt()));
    ASSERT_TRUE(WaitUntil([&] { return f.log.ended; })) << f.Why();
    EXPECT_NE(newcomer.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(f.ftp.Success) << f.Why();
    EXPECT_TRUE(FileBytes(f.ftp.LocalFile) == payload) << f.Why();
}

// An exception from a handler of a listing line costs that line, not the listing.
TEST(FtpMisbehaviour, ListingLineHandlerErrorIsSwallowed)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    QObject::connect(&f.ftp, &TFtp::OnFtpInfo, &f.log.context, [](TFtp*, int info, const QString& text) {
        if (info == ftpInfoListingLine && text.endsWith(QStringLiteral("bad")))
            throw std::runtime_error("handler failed");
    });
    const QByteArray lines = "-rw-r--r-- 1 a b 1 Jan 1 2020 good\r\n-rw-r--r-- 1 a b 1 Jan 1 2020 bad\r\n"
                             "-rw-r--r-- 1 a b 1 Jan 1 2020 after\r\n";
    ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData(lines, "150 go\r\n", "226 ok\r\n")},
                      [&] { f.ftp.List(); }))
        << f.Why();
    EXPECT_TRUE(f.log.Has("ListingDone"));
    EXPECT_TRUE(f.ftp.Success);
    EXPECT_TRUE(f.ftp.Listing.join('\n').contains("after"));
}

// A call refused while another operation runs leaves that operation's ending event and outcome
// alone.
TEST(FtpMisbehaviour, BusyRefusalKeepsTheRunningOperationsEnding)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    f.server.steps += {R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData("x\r\n", "150 here\r\n", "226 ok\r\n", true, 300)};
    f.log.lines.clear();
    f.log.ended = false;
    f.ftp.List();
    ASSERT_TRUE(WaitUntil([&] { return f.server.transcript.contains("LIST"); }));
    f.ftp.ChangeDir(QStringLiteral("elsewhere"));
    f.ftp.DeleteFile(QStringLiteral("f"));
    f.ftp.Download(false);
    ASSERT_TRUE(WaitUntil([&] { return f.log.ended; })) << f.Why();
    EXPECT_EQ(f.log.Only({"ftpInfoBusy", "ListingDone", "DirectoryChanged", "FileDeleted", "FileReceived"}),
              (QStringList{"ftpInfoBusy ", "ftpInfoBusy ", "ftpInfoBusy ", "ListingDone"}));
    EXPECT_TRUE(f.ftp.Success);
}

// A server that answers an abort with only one reply (or none for ABOR itself): the next
// command's reply still goes to the next command.
TEST(FtpMisbehaviour, AbortWithASingleReplyLeavesTheNextCommandItsReply)
{
    TTransferFixture f;
    ASSERT_TRUE(f.Login());
    bool aborted = false;
    QObject::connect(&f.ftp, &TFtp::OnFtpInfo, &f.log.context, [&](TFtp* ftp, int info, const QString&) {
        if (info == ftpInfoProgress && !aborted) {
            aborted = true;
            ftp->Abort();
        }
    });
    f.ftp.LocalFile = f.Local("aborted.bin");
    f.ftp.RemoteFile = QStringLiteral("aborted.bin");
    ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), Held(SendData(Bytes(1000), "150 go\r\n", "", false)),
                       R("426 Transfer aborted\r\n"), R("200 NOOP ok\r\n")},
                      [&] { f.ftp.Download(false); }))
        << f.Why();
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(f.log.Has("FileReceived"));
    EXPECT_FALSE(f.ftp.Success);
    ASSERT_TRUE(f.Run({R("250 CWD ok\r\n"), R("257 \"/next\"\r\n")}, [&] { f.ftp.ChangeDir(QStringLiteral("/next")); }))
        << f.Why();
    EXPECT_TRUE(f.log.Has("DirectoryChanged")) << f.Why();
    EXPECT_EQ(f.ftp.InitialDirectory, QStringLiteral("/next"));
}

// A refused download must not leave its stream marked as set: the data side of a later upload
// would take the missing stream for a local write failure (error 21 on the wrong file).
TEST(FtpMisbehaviour, RefusedDownloadLeavesNoStaleStream)
{
    for (const char* refusal : {"550 No such file\r\n", "451 Local error\r\n"}) {
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.LocalFile = f.Local("refused.bin");
        f.ftp.RemoteFile = QStringLiteral("missing");
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), R(refusal)}, [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_FALSE(f.ftp.Success);
        EXPECT_FALSE(TFtpTestAccess::DownloadStreamSet(f.ftp)) << refusal;
    }
}

// A handler may drop the component with deleteLater at any event: the engine finishes the step it
// is in and the component goes when the loop runs.
TEST(FtpMisbehaviour, HandlerDeletingWithDeleteLaterIsSafe)
{
    TTransferFixture f;
    f.server.pasvAddress = QStringLiteral("10,9,8,7");
    ASSERT_TRUE(f.Login());
    QPointer<TFtp> alive(&f.ftp);
    QObject::connect(&f.ftp, &TFtp::OnFtpInfo, &f.log.context, [](TFtp* ftp, int info, const QString&) {
        if (info == ftpInfoNote)
            ftp->deleteLater();
    });
    f.server.steps += {R("200 ok\r\n"), R("227 Entering Passive Mode %PASV%\r\n"), SendData("x", "150 go\r\n", "226 ok\r\n")};
    f.ftp.LocalFile = f.Local("gone.bin");
    f.ftp.RemoteFile = QStringLiteral("gone.bin");
    f.ftp.Download(false);
    ASSERT_TRUE(WaitUntil([&] { return alive.isNull(); })) << f.Why();
    EXPECT_TRUE(f.log.HasPrefix("ftpInfoNote PASV named 10.9.8.7"));
}

// An overwriting download replaces the local file only once the server has accepted it: a
// refusal or a connection lost before that leaves the user's copy as it was.
TEST(FtpMisbehaviour, OverwritingDownloadKeepsTheLocalFileUntilTheServerAccepts)
{
    const QByteArray original = "the user's own copy";
    enum TRefusal { trReply, trLost, trDataClosedFirst };
    for (const TRefusal refusal : {trReply, trLost, trDataClosedFirst}) {
        const bool lost = refusal == trLost;
        SCOPED_TRACE(lost ? "connection lost" : refusal == trReply ? "550" : "data connection closed empty, then 550");
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.LocalFile = f.Local("mine.txt");
        {
            QFile file(f.ftp.LocalFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        f.ftp.RemoteFile = QStringLiteral("mine.txt");
        TScriptStep retr = R(lost ? "" : "550 Permission denied\r\n");
        retr.closeControl = lost;
        if (refusal == trDataClosedFirst) // the server ends the data connection, refusing later
            retr = SendData("", "", "");
        f.server.steps += {R("200 ok\r\n"), R("227 %PASV%\r\n"), retr};
        f.log.lines.clear();
        f.log.ended = false;
        f.ftp.Download(false);
        if (refusal == trDataClosedFirst) {
            // The client has seen the empty data connection end before the refusal comes.
            ASSERT_TRUE(WaitUntil([&] { return f.server.dataClosed; })) << f.Why();
            Settle(200);
            f.server.Write("550 No such file\r\n");
        }
        ASSERT_TRUE(WaitUntil([&] { return f.log.Has("FileReceived"); })) << f.Why();
        EXPECT_FALSE(f.ftp.Success);
        EXPECT_EQ(FileBytes(f.ftp.LocalFile), original);
    }
}

// A local target that cannot seek (a device, a pipe) has no file position to keep in step with
// splice: such a download copies, and succeeds like it does with ZeroCopy off.
TEST(FtpTransfer, ADownloadToADeviceThatCannotSeekSucceedsOnEitherPath)
{
    for (const bool zeroCopy : {false, true}) {
        SCOPED_TRACE(zeroCopy ? "zero copy" : "copying");
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.ZeroCopy = zeroCopy;
        f.ftp.LocalFile = QStringLiteral("/dev/null");
        f.ftp.RemoteFile = QStringLiteral("big");
        const QByteArray payload = Bytes(300000, 3);
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData(payload, "150 go\r\n", "226 ok\r\n")},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_TRUE(f.ftp.Success) << f.Why();
        EXPECT_EQ(f.ftp.BytesTransferred, payload.size());
    }
}

// Binary transfers move their data inside the kernel (splice, sendfile) unless ZeroCopy is off;
// both paths must give the same events, bytes and counts: a download with its progress, a
// resumed download, an appending upload block by block, a local write failure and an abort
// followed by the next command.
TEST(FtpTransfer, CopyingAndZeroCopyPathsGiveTheSameEvents)
{
    struct TOutcome {
        QStringList events;             // every event but progress
        std::vector<qint64> uploadProgress;
    };
    std::vector<TOutcome> outcomes;
    for (const bool zeroCopy : {false, true}) {
        SCOPED_TRACE(zeroCopy ? "zero copy" : "copying");
        TOutcome outcome;
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.ZeroCopy = zeroCopy;
        std::vector<qint64> progress;
        QObject::connect(&f.ftp, &TFtp::OnFtpInfo, &f.log.context, [&](TFtp* ftp, int info, const QString&) {
            if (info == ftpInfoProgress)
                progress.push_back(ftp->BytesTransferred);
        });

        // Download: every block counted once, the meter rising to the file's size.
        const QByteArray payload = Bytes(300000, 7);
        f.ftp.LocalFile = f.Local("got.bin");
        f.ftp.RemoteFile = QStringLiteral("got.bin");
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData(payload, "150 go\r\n", "226 ok\r\n")},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_TRUE(f.ftp.Success) << f.Why();
        EXPECT_EQ(FileBytes(f.ftp.LocalFile), payload);
        EXPECT_EQ(f.ftp.BytesTransferred, payload.size());
        ASSERT_FALSE(progress.empty());
        for (std::size_t i = 0; i < progress.size(); ++i) {
            const qint64 before = i == 0 ? 0 : progress[i - 1];
            EXPECT_GT(progress[i], before);
            EXPECT_LE(progress[i] - before, kFileBlockSize);
        }
        EXPECT_LE(progress.back(), payload.size());
        outcome.events += f.log.lines;

        // Resumed download: appended at the local file's end. The session is in TYPE I since the
        // first download: this and the later transfers start with PASV.
        const QByteArray whole = Bytes(150000, 8);
        f.ftp.LocalFile = f.Local("partial.bin");
        {
            QFile part(f.ftp.LocalFile);
            ASSERT_TRUE(part.open(QIODevice::WriteOnly));
            part.write(whole.left(70001));
        }
        f.ftp.RemoteFile = QStringLiteral("whole.bin");
        ASSERT_TRUE(f.Run({R("227 %PASV%\r\n"), R("350 Restarting at 70001\r\n"),
                           SendData(whole.mid(70001), "150 go\r\n", "226 ok\r\n")},
                          [&] { f.ftp.Download(true); }))
            << f.Why();
        EXPECT_EQ(FileBytes(f.ftp.LocalFile), whole);
        EXPECT_EQ(f.ftp.BytesTransferred, whole.size() - 70001);
        outcome.events += f.log.lines;

        // Appending upload: one progress event per block of the file, at the same counts.
        const QByteArray source = Bytes(200000, 9);
        f.ftp.LocalFile = f.Local("source.bin");
        {
            QFile file(f.ftp.LocalFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(source);
        }
        f.ftp.RemoteFile = QStringLiteral("target.bin");
        f.ftp.ResumePos = 500;
        progress.clear();
        ASSERT_TRUE(f.Run({R("227 %PASV%\r\n"), ReceiveData("150 send it\r\n", "226 stored\r\n")},
                          [&] { f.ftp.Upload(); }))
            << f.Why();
        EXPECT_EQ(f.server.received, source.mid(500));
        EXPECT_EQ(f.ftp.BytesTransferred, source.size() - 500);
        outcome.uploadProgress = progress;
        outcome.events += f.log.lines;

        // A local file that cannot take the data: error 21, never success.
        if (QFile::exists(QStringLiteral("/dev/full"))) {
            f.ftp.LocalFile = QStringLiteral("/dev/full");
            f.ftp.RemoteFile = QStringLiteral("big");
            ASSERT_TRUE(f.Run({R("227 %PASV%\r\n"),
                               SendData(Bytes(500000), "150 go\r\n", "426 Connection reset\r\n")},
                              [&] { f.ftp.Download(false); }))
                << f.Why();
            EXPECT_TRUE(f.log.Has("ftpErrLocalWrite /dev/full")) << f.Why();
            EXPECT_FALSE(f.ftp.Success);
            outcome.events += f.log.lines;
        }

        // Abort at the first progress, then the next command gets its own reply.
        bool aborted = false;
        QMetaObject::Connection abort = QObject::connect(&f.ftp, &TFtp::OnFtpInfo, &f.log.context, [&](TFtp* ftp, int info, const QString&) {
            if (info == ftpInfoProgress && !aborted) {
                aborted = true;
                ftp->Abort();
            }
        });
        f.ftp.LocalFile = f.Local("aborted.bin");
        f.ftp.RemoteFile = QStringLiteral("aborted.bin");
        ASSERT_TRUE(f.Run({R("227 %PASV%\r\n"), Held(SendData(Bytes(1000), "150 go\r\n", "", false)),
                           R("426 Transfer aborted\r\n"), R("200 NOOP ok\r\n")},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        QObject::disconnect(abort);
        EXPECT_TRUE(aborted);
        EXPECT_FALSE(f.ftp.Success);
        outcome.events += f.log.lines;
        ASSERT_TRUE(f.Run({R("250 CWD ok\r\n"), R("257 \"/next\"\r\n")}, [&] { f.ftp.ChangeDir(QStringLiteral("/next")); }))
            << f.Why();
        EXPECT_TRUE(f.log.Has("DirectoryChanged")) << f.Why();
        outcome.events += f.log.lines;
        outcomes.push_back(outcome);
    }
    ASSERT_EQ(outcomes.size(), 2u);
    for (TOutcome& outcome : outcomes) // the data ports differ from run to run
        outcome.events.replaceInStrings(QRegularExpression(QStringLiteral("^ftpInfoReply 227 .*")), QStringLiteral("227"));
    EXPECT_EQ(outcomes[0].events, outcomes[1].events);
    EXPECT_EQ(outcomes[0].uploadProgress, outcomes[1].uploadProgress);
    EXPECT_EQ(outcomes[1].uploadProgress, (std::vector<qint64>{65536, 131072, 196608, 199500}));
}

// Transfers of many blocks on both paths: a spliced download takes everything that waits in one
// move and a sendfile upload offers many blocks per call, yet the meter still steps by blocks of
// at most kFileBlockSize, the counts are exact, and once the user aborts no progress follows.
TEST(FtpTransfer, ManyBlocksStepTheMeterByBlocksOnBothPaths)
{
    const qint64 size = 3 * 1024 * 1024 + 17;
    for (const bool zeroCopy : {false, true}) {
        SCOPED_TRACE(zeroCopy ? "zero copy" : "copying");
        TTransferFixture f;
        ASSERT_TRUE(f.Login());
        f.ftp.ZeroCopy = zeroCopy;
        std::vector<qint64> progress;
        bool abortAtFirst = false;
        int progressAfterAbort = 0;
        bool narrowSendBuffer = false;
        QObject::connect(&f.ftp, &TFtp::OnFtpInfo, &f.log.context, [&](TFtp* ftp, int info, const QString&) {
            if (info != ftpInfoProgress)
                return;
            if (abortAtFirst && !progress.empty())
                ++progressAfterAbort;
            progress.push_back(ftp->BytesTransferred);
            if (abortAtFirst && progress.size() == 1)
                ftp->Abort();
            if (narrowSendBuffer && progress.size() == 1) {
                // A slow link: the socket takes a few KiB at a time from here on, so sends stop
                // in the middle of blocks and the next one begins where the last one stopped.
                const int bytes = 4096;
                ::setsockopt(ftp->PassiveSocket->Handle, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
            }
        });

        const QByteArray payload = Bytes(int(size), 11);
        f.ftp.LocalFile = f.Local("many.bin");
        f.ftp.RemoteFile = QStringLiteral("many.bin");
        ASSERT_TRUE(f.Run({R("200 ok\r\n"), R("227 %PASV%\r\n"), SendData(payload, "150 go\r\n", "226 ok\r\n")},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_TRUE(f.ftp.Success) << f.Why();
        EXPECT_TRUE(FileBytes(f.ftp.LocalFile) == payload);
        EXPECT_EQ(f.ftp.BytesTransferred, size);
        ASSERT_FALSE(progress.empty());
        for (std::size_t i = 0; i < progress.size(); ++i) {
            const qint64 step = progress[i] - (i == 0 ? 0 : progress[i - 1]);
            EXPECT_GT(step, 0) << "event " << i;
            EXPECT_LE(step, kFileBlockSize) << "event " << i;
        }
        EXPECT_LE(progress.back(), size); // the last blocks may come in the close's drain

        // Upload, as fast as the socket takes it and through a narrow send buffer: an event at
        // the end of every block counted from the start, then at the end.
        std::vector<qint64> blockEnds;
        for (qint64 end = kFileBlockSize; end < size; end += kFileBlockSize)
            blockEnds.push_back(end);
        blockEnds.push_back(size);
        for (const bool narrow : {false, true}) {
            SCOPED_TRACE(narrow ? "narrow send buffer" : "wide send buffer");
            narrowSendBuffer = narrow;
            f.ftp.LocalFile = f.Local("many.bin");
            f.ftp.RemoteFile = QStringLiteral("up.bin");
            f.ftp.ResumePos = 0;
            progress.clear();
            f.server.received.clear();
            ASSERT_TRUE(f.Run({R("227 %PASV%\r\n"), ReceiveData("150 send it\r\n", "226 stored\r\n")}, [&] { f.ftp.Upload(); },
                              30000))
                << f.Why();
            EXPECT_TRUE(f.ftp.Success) << f.Why();
            EXPECT_TRUE(f.server.received == payload);
            EXPECT_EQ(f.ftp.BytesTransferred, size);
            EXPECT_EQ(progress, blockEnds);
        }
        narrowSendBuffer = false;

        // Abort at the first event of a download that keeps coming: nothing more is reported,
        // and the next command gets its own reply.
        abortAtFirst = true;
        progress.clear();
        f.ftp.LocalFile = f.Local("aborted.bin");
        f.ftp.RemoteFile = QStringLiteral("aborted.bin");
        ASSERT_TRUE(f.Run({R("227 %PASV%\r\n"), Held(SendData(payload, "150 go\r\n", "", false)),
                           R("426 Transfer aborted\r\n"), R("200 NOOP ok\r\n")},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_FALSE(f.ftp.Success);
        EXPECT_EQ(progressAfterAbort, 0);
        abortAtFirst = false;
        ASSERT_TRUE(f.Run({R("250 CWD ok\r\n"), R("257 \"/next\"\r\n")}, [&] { f.ftp.ChangeDir(QStringLiteral("/next")); }))
            << f.Why();
        EXPECT_TRUE(f.log.Has("DirectoryChanged")) << f.Why();
    }
}

// Names in the server's bytes: a Latin-1 name (not UTF-8) is shown as Latin-1 and goes back to
// the server byte-exact in RETR, CWD and DELE; a UTF-8 name goes back as UTF-8; with the site's
// encoding set to Windows-1252 its bytes are read and written in it. The listing is parsed as the
// remote pane parses it, with the session's codec.
TEST(FtpNames, ListedNamesAreShownDecodedAndSentBackByteExact)
{
    const struct {
        const char* encoding;  // the site's; empty: UTF-8 with the Latin-1 fallback
        QByteArray listed;     // the name's bytes in the listing
        QString shown;
    } cases[] = {
        {"", "caf\xe9.txt", QStringLiteral("caf\u00e9.txt")},
        {"", "na\xc3\xafve.txt", QStringLiteral("na\u00efve.txt")},
        {"windows-1252", "\x80uro \xe9t\xe9", QStringLiteral("\u20acuro \u00e9t\u00e9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        TTransferFixture f;
        f.ftp.NameCodec = TNameCodec(QString::fromLatin1(c.encoding));
        ASSERT_TRUE(f.Login()) << f.Why();
        const QByteArray line = "-rw-r--r--   1 ftp ftp  5 Jan 01  2020 " + c.listed + "\r\n";
        ASSERT_TRUE(f.Run({R("200 Type A\r\n"), R("227 Entering Passive Mode %PASV%.\r\n"),
                           SendData(line, "150 Here comes the listing\r\n", "226 Done\r\n")},
                          [&] { f.ftp.List(); }))
            << f.Why();
        ASSERT_EQ(f.ftp.Listing.size(), 1);
        TListingParser parser(ftpstUNIX);
        parser.SetNameCodec(&f.ftp.NameCodec);
        ListEntry entry;
        ASSERT_TRUE(parser.ParseListLine(f.ftp.Listing.Bytes(0), entry));
        EXPECT_EQ(entry.Name, c.shown);

        const int before = int(f.server.transcript.size());
        f.ftp.RemoteFile = entry.Name;
        f.ftp.LocalFile = f.Local("got.txt");
        ASSERT_TRUE(f.Run({R("200 Type I\r\n"), R("227 Entering Passive Mode %PASV%.\r\n"),
                           SendData("hello", "150 Opening\r\n", "226 Done\r\n")},
                          [&] { f.ftp.Download(false); }))
            << f.Why();
        EXPECT_TRUE(f.ftp.Success) << f.Why();
        ASSERT_TRUE(f.Run({R("250 Okay\r\n"), R("257 \"/x\"\r\n")}, [&] { f.ftp.ChangeDir(entry.Name); })) << f.Why();
        ASSERT_TRUE(f.Run({R("250 Deleted\r\n")}, [&] { f.ftp.DeleteFile(entry.Name); })) << f.Why();
        // The transcript holds each received byte as the character of the same number.
        const QString raw = QString::fromLatin1(c.listed);
        EXPECT_EQ(f.server.transcript.mid(before),
                  (QStringList{"TYPE I", "PASV", "RETR " + raw, "CWD " + raw, "PWD", "DELE " + raw}));
    }
}

// A name the site's encoding cannot carry is not sent with "?" in its place: the command is
// refused, the operation fails and the session stays.
TEST(FtpNames, TextTheSiteEncodingCannotCarryIsNotSent)
{
    TTransferFixture f;
    f.ftp.NameCodec = TNameCodec(QStringLiteral("ISO-8859-1"));
    ASSERT_TRUE(f.Login()) << f.Why();
    const int before = int(f.server.transcript.size());
    ASSERT_TRUE(f.Run({}, [&] { f.ftp.DeleteFile(QStringLiteral("\u20ac-report.txt")); })) << f.Why();
    EXPECT_FALSE(f.ftp.Success);
    EXPECT_TRUE(f.log.HasPrefix("ftpErrCommandRefused Command not sent: the site's encoding (ISO-8859-1)")) << f.Why();
    EXPECT_EQ(f.server.transcript.size(), before);
    EXPECT_TRUE(f.ftp.SessionConnected);
}
