// The control connection and the login against a scripted server: exact command transcripts,
// the events raised, and the ways a login fails.
#include "FtpTestSupport.h"
#include "ScriptedServer.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// A script step that only sends a reply; the step's other fields keep their defaults.
TScriptStep R(const char* reply)
{
    TScriptStep s;
    s.reply = reply;
    return s;
}

// The replies of a plain login up to PWD, from a server that knows no FEAT (step 2).
QList<TScriptStep> LoginSteps(const char* syst = "215 UNIX Type: L8\r\n", const char* rest = "350 Restarting at 100\r\n")
{
    // The replies come in the order of kLoginTranscript: indexes 0 and 1 answer USER and PASS, 2
    // FEAT, 3 SYST, 4 REST 100, 5 REST 0 and 6 PWD. Tests replace or insert steps by these
    // indexes.
    return {R("331 Password required\r\n"), R("230 Logged in\r\n"), R("500 FEAT not understood\r\n"), R(syst),
            R(rest), R("350 Restarting at 0\r\n"), R("257 \"/home/ftptest\" is the current directory\r\n")};
}

// After PASS the client asks FEAT and SYST, probes resume support with REST 100, sets the offset
// back with REST 0, and asks PWD.
const QStringList kLoginTranscript{"USER ftptest", "PASS secret", "FEAT", "SYST", "REST 100", "REST 0", "PWD"};

struct TLoginFixture {
    TScriptedServer server;
    QObject ftpOwner; // a TFtp lives under an owner
    // The TFtp gets ftpOwner as its Qt parent and is deleted with the fixture.
    TFtp& ftp = *new TFtp(&ftpOwner);
    TEventLog log;

    TLoginFixture()
    {
        ftp.SetFtpServer(QStringLiteral("127.0.0.1"));
        ftp.FtpPort = server.Port();
        ftp.UserName = QStringLiteral("ftptest");
        ftp.UserPassword = QStringLiteral("secret");
        ftp.TimeOutConnect = 5;
        log.Attach(ftp);
    }
    // True once the login has ended either way, within ms milliseconds (5000 by default). Callers
    // tell success from failure through the log.
    bool LoginEnds(int ms = 5000)
    {
        ftp.Connect();
        // A failed login ends with the attempts-failed info rather than with an ending event, so
        // the wait accepts either.
        return WaitUntil([this] { return log.ended || log.Has("ftpInfoAllAttemptsFailed "); }, ms);
    }
};

} // namespace

TEST(FtpLogin, PlainLoginSendsTheFullSequenceAndEndsLoggedIn)
{
    TLoginFixture f;
    f.server.steps = LoginSteps();
    ASSERT_TRUE(f.LoginEnds());
    EXPECT_EQ(f.server.transcript, kLoginTranscript);
    EXPECT_TRUE(f.log.Has("LoggedIn"));
    EXPECT_TRUE(f.log.Has("ftpInfoCanResume ")) << "REST 100 answered 350: the server resumes";
    EXPECT_TRUE(f.log.Has("ftpInfoCommand PASS xxxxxx"));
    EXPECT_FALSE(f.log.lines.join('\n').contains("secret"));
    EXPECT_EQ(f.ftp.InitialDirectory, QStringLiteral("/home/ftptest"));
    EXPECT_FALSE(f.ftp.Busy);
    EXPECT_TRUE(f.ftp.SessionConnected);
    EXPECT_EQ(f.ftp.LocalHost, QStringLiteral("127.0.0.1"));
}

// FEAT after every login: what the server lists is kept for the session and chooses OPTS UTF8;
// a server that does not know FEAT (500, 502) logs in all the same, with no extensions.
TEST(FtpLogin, FeatAfterLoginIsKeptForTheSessionAndARefusalIsNoFault)
{
    // Each row gives the replies to FEAT (and to OPTS UTF8 ON when it is sent), the commands
    // expected from FEAT up to SYST, and the extensions the session should report.
    const struct {
        const char* name;
        QList<TScriptStep> replies; // to FEAT (and OPTS UTF8 ON when it is sent)
        QStringList commands;       // after PASS, up to SYST
        bool epsv, mlsd, utf8;
    } rows[] = {
        {"full list",
         {R("211-Features:\r\n EPSV\r\n MLST type*;size*;modify*;perm*;\r\n UTF8\r\n REST STREAM\r\n211 End\r\n"),
          R("200 Always in UTF8 mode.\r\n")},
         {"FEAT", "OPTS UTF8 ON", "SYST"}, true, true, true},
        {"UTF8 listed, OPTS refused",
         {R("211-Features:\r\n UTF8\r\n211 End\r\n"), R("502 OPTS not implemented\r\n")},
         {"FEAT", "OPTS UTF8 ON", "SYST"}, false, false, true},
        {"no UTF8", {R("211-Extensions supported:\r\n SIZE\r\n MDTM\r\n211 END\r\n")}, {"FEAT", "SYST"}, false, false, false},
        {"one-line reply", {R("211 No features\r\n")}, {"FEAT", "SYST"}, false, false, false},
        {"500", {R("500 'FEAT': command not understood.\r\n")}, {"FEAT", "SYST"}, false, false, false},
        {"502", {R("502 Command not implemented.\r\n")}, {"FEAT", "SYST"}, false, false, false},
    };
    for (const auto& row : rows) {
        TLoginFixture f;
        QList<TScriptStep> steps = LoginSteps();
        // Drops LoginSteps' "500 FEAT" reply and puts the row's replies in its place. For "full
        // list" two replies go in at indexes 2 and 3, and the SYST reply moves to 4.
        steps.removeAt(2);
        for (qsizetype i = 0; i < row.replies.size(); ++i)
            steps.insert(2 + i, row.replies[i]);
        f.server.steps = steps;
        ASSERT_TRUE(f.LoginEnds()) << row.name;
        ASSERT_TRUE(f.log.Has("LoggedIn")) << row.name << ": " << f.log.lines.join(" | ").toStdString();
        // The transcript from index 2 skips USER and PASS; after the row's commands the login must
        // go on with the REST probe and PWD.
        EXPECT_EQ(f.server.transcript.mid(2, row.commands.size()), row.commands) << row.name;
        EXPECT_EQ(f.server.transcript.mid(2 + row.commands.size()), (QStringList{"REST 100", "REST 0", "PWD"})) << row.name;
        EXPECT_EQ(f.ftp.Features.Epsv(), row.epsv) << row.name;
        EXPECT_EQ(f.ftp.Features.Mlsd(), row.mlsd) << row.name;
        EXPECT_EQ(f.ftp.Features.Utf8(), row.utf8) << row.name;

        // The next session asks again: nothing of this server's list reaches a server without one.
        f.ftp.Close();
        // The first login left InitialDirectory at /home/ftptest, and a set InitialDirectory makes
        // the login send CWD (see InitialDirectoryIsEnteredAndARefusalIsReported), for which this
        // script has no reply.
        f.ftp.InitialDirectory.clear();
        f.server.steps += LoginSteps();
        f.log.ended = false;
        ASSERT_TRUE(f.LoginEnds()) << row.name << ": " << f.log.lines.join(" | ").toStdString();
        EXPECT_TRUE(f.log.Has("LoggedIn")) << row.name;
        // None of the first server's extensions survive into the second session.
        EXPECT_TRUE(f.ftp.Features.IsEmpty()) << row.name;
    }
}

TEST(FtpLogin, ThreeLineGreetingRaisesMessageInfosThenSendsUser)
{
    TLoginFixture f;
    // A three-line greeting whose middle line has no reply code; it must be reported as a message
    // line and must not end the reply.
    f.server.greeting = "220-Welcome\r\nfree text line\r\n220 ready\r\n";
    f.server.steps = LoginSteps();
    ASSERT_TRUE(f.LoginEnds());
    const QStringList messages = f.log.Only({"ftpInfoMessageStart", "ftpInfoMessageEnd", "ftpInfoMessageLine", "ftpInfoCommand USER"});
    EXPECT_EQ(messages, (QStringList{"ftpInfoMessageStart 220-Welcome", "ftpInfoMessageLine free text line", "ftpInfoMessageEnd 220 ready",
                                     "ftpInfoCommand USER ftptest"}));
}

TEST(FtpLogin, MultiLine230ToPassSendsSystAfterItsLastLine)
{
    TLoginFixture f;
    f.server.steps = LoginSteps();
    // The reply to PASS is spread over three 230 lines. The transcript must still match exactly,
    // so no command goes out before the final "230 " line.
    f.server.steps[1] = R("230-Welcome back\r\n230-Second line\r\n230 Logged in\r\n");
    ASSERT_TRUE(f.LoginEnds());
    EXPECT_EQ(f.server.transcript, kLoginTranscript);
    EXPECT_EQ(f.log.Only({"ftpInfoMessageStart", "ftpInfoMessageLine", "ftpInfoMessageEnd"}),
              (QStringList{"ftpInfoMessageStart 230-Welcome back", "ftpInfoMessageLine 230-Second line", "ftpInfoMessageEnd 230 Logged in"}));
    EXPECT_TRUE(f.ftp.LoggedIn);
}

TEST(FtpLogin, SystReplyChoosesTheServerKindLastMatchWins)
{
    const struct {
        const char* reply;
        TFTPServerType expected;
    } rows[] = {
        {"215 UNIX Type: L8\r\n", ftpstUNIX},
        {"215 Windows_NT version 4.0\r\n", ftpstWinNT},
        {"215 Windows_NT version 3.51\r\n", ftpstWinNT},
        {"215 VMS MultiNet V4.3\r\n", ftpstVmsMultinet},
        {"215 VMS V5.5\r\n", ftpstVmsUcx},
        {"215 UNIX emulated by MACOS\r\n", ftpstMacOS},
        {"215 VM/CMS\r\n", ftpstVM},
        {"215 VM/VPS\r\n", ftpstVMVPS},
        {"215 MVS is the operating system\r\n", ftpstMVS},
        {"215 NetWare system type.\r\n", ftpstWarFTPD}, // "WAR" inside NetWare
        {"215 ULTRIX\r\n", ftpstULTRIX},                // contains no "UNIX"
        {"215 Plan 9\r\n", ftpstDefault},
        {"500 SYST not understood\r\n", ftpstDefault},
    };
    for (const auto& row : rows) {
        TLoginFixture f;
        f.ftp.ServerDetect = true;
        // ServerType is preset to ftpstUNIX, so the other rows show that SYST replaced it, and the
        // ftpstDefault rows show that it is reset even when SYST is refused.
        f.ftp.ServerType = ftpstUNIX;
        f.server.steps = LoginSteps(row.reply);
        ASSERT_TRUE(f.LoginEnds()) << row.reply;
        EXPECT_EQ(int(f.ftp.ServerType), int(row.expected)) << row.reply;
    }
}

TEST(FtpLogin, ServerDetectOffKeepsTheCallersKindUnlessSystIsRefused)
{
    const struct {
        const char* reply;
        TFTPServerType expected;
    } rows[] = {
        {"215 UNIX Type: L8\r\n", ftpstVM},
        {"502 no SYST here\r\n", ftpstDefault},
    };
    for (const auto& row : rows) {
        TLoginFixture f;
        // With ServerDetect not set, a 215 reply keeps the caller's ftpstVM, while a refused SYST
        // still resets it to ftpstDefault.
        f.ftp.ServerType = ftpstVM;
        f.server.steps = LoginSteps(row.reply);
        ASSERT_TRUE(f.LoginEnds()) << row.reply;
        EXPECT_EQ(int(f.ftp.ServerType), int(row.expected)) << row.reply;
    }
}

TEST(FtpLogin, RestProbeDecidesResumeSupport)
{
    const struct {
        const char* reply;
        bool canResume;
    } rows[] = {{"502 Command not implemented\r\n", false},
                {"504 Not for that argument\r\n", true},
                {"350 Restarting at 100\r\n", true},
                {"500 Unknown command\r\n", false}};
    for (const auto& row : rows) {
        TLoginFixture f;
        f.server.steps = LoginSteps("215 UNIX Type: L8\r\n", row.reply);
        // Without resume support the client skips REST 0, so its scripted reply is removed and
        // PWD's reply moves up to index 5.
        if (!row.canResume)
            f.server.steps.removeAt(5); // no REST 0 follows
        ASSERT_TRUE(f.LoginEnds()) << row.reply;
        EXPECT_EQ(f.log.Has("ftpInfoCanResume "), row.canResume) << row.reply;
        EXPECT_EQ(f.server.transcript.contains("REST 0"), row.canResume) << row.reply;
        EXPECT_TRUE(f.log.Has("LoggedIn")) << row.reply;
    }
}

TEST(FtpLogin, PwdReplyGivesTheQuotedDirectory)
{
    const struct {
        const char* reply;
        const char* dir;
    } rows[] = {{"257 \"/pub/files\" is current directory.\r\n", "/pub/files"},
                {"257 \"/\"\r\n", "/"},
                {"257 \"C:/with space\" ok\r\n", "C:/with space"},
                {"257 no quotes here\r\n", ""},
                {"257 \"unterminated\r\n", ""}};
    for (const auto& row : rows) {
        TLoginFixture f;
        f.server.steps = LoginSteps();
        // Replaces the PWD reply. Text between the first pair of quotes becomes InitialDirectory;
        // with no quotes, or no closing quote, it stays empty.
        f.server.steps[6] = R(row.reply);
        ASSERT_TRUE(f.LoginEnds()) << row.reply;
        EXPECT_EQ(f.ftp.InitialDirectory, QString::fromLatin1(row.dir)) << row.reply;
    }
}

TEST(FtpLogin, InitialDirectoryIsEnteredAndARefusalIsReported)
{
    TLoginFixture f;
    f.ftp.InitialDirectory = QStringLiteral("/pub");
    f.server.steps = LoginSteps();
    // The 550 answers the CWD /pub that the client sends before PWD because InitialDirectory is
    // set.
    f.server.steps.insert(6, R("550 No such directory\r\n"));
    ASSERT_TRUE(f.LoginEnds());
    EXPECT_EQ(f.server.transcript,
              (QStringList{"USER ftptest", "PASS secret", "FEAT", "SYST", "REST 100", "REST 0", "CWD /pub", "PWD"}));
    EXPECT_TRUE(f.log.Has("ftpInfoNoInitialDir "));
    EXPECT_EQ(f.log.lines.count("ftpInfoLoggedIn Logged in"), 2);
}

TEST(FtpLogin, AccountIsSentWhenThePasswordAsksForIt)
{
    TLoginFixture f;
    f.ftp.UserAccount = QStringLiteral("acct-secret");
    f.server.steps = LoginSteps();
    // 332 asks for an account, so the client sends ACCT; the inserted 230 answers it and moves the
    // later replies down by one.
    f.server.steps[1] = R("332 Need account\r\n");
    f.server.steps.insert(2, R("230 ok\r\n"));
    ASSERT_TRUE(f.LoginEnds());
    EXPECT_EQ(f.server.transcript.mid(0, 5),
              (QStringList{"USER ftptest", "PASS secret", "ACCT acct-secret", "FEAT", "SYST"}));
    EXPECT_TRUE(f.log.Has("ftpInfoCommand ACCT xxxxxx"));
    EXPECT_FALSE(f.log.lines.join('\n').contains("acct-secret"));
}

TEST(FtpLogin, RepliesDrippedByteByByteGiveTheSameLogin)
{
    TLoginFixture f;
    // Every reply reaches the client a byte at a time, with 1 ms gaps, hence the longer 20000 ms
    // wait.
    f.server.dripMs = 1;
    f.server.greeting = "220-Hello\r\n220 ready\r\n";
    f.server.steps = LoginSteps();
    ASSERT_TRUE(f.LoginEnds(20000));
    EXPECT_EQ(f.server.transcript, kLoginTranscript);
    EXPECT_TRUE(f.log.Has("LoggedIn"));
}

TEST(FtpLogin, RepliesSplitAtEveryPositionGiveTheSameLogin)
{
    // 17 bytes of first line plus 11 of last line make 28 bytes, so cuts 1 to 27 cover every
    // split, including the one between \r and \n.
    const QByteArray greeting = "220-Hello there\r\n220 ready\r\n";
    for (int cut = 1; cut < greeting.size(); ++cut) {
        TLoginFixture f;
        f.server.splitAt = cut;
        f.server.greeting = greeting;
        f.server.steps = LoginSteps();
        ASSERT_TRUE(f.LoginEnds()) << "cut " << cut;
        EXPECT_EQ(f.server.transcript, kLoginTranscript) << "cut " << cut;
        EXPECT_EQ(f.log.Only({"ftpInfoMessageStart", "ftpInfoMessageEnd"}), (QStringList{"ftpInfoMessageStart 220-Hello there", "ftpInfoMessageEnd 220 ready"}))
            << "cut " << cut;
    }
}

// Every way a login can go wrong ends in an error event or the end of the attempts, never in
// a hang: the test's bounded wait would fail.
TEST(FtpLogin, BadServersEndTheAttemptClearly)
{
    // One greeting line of 3 MiB of 'x'; the row expects the attempt to fail rather than be
    // accepted.
    const QByteArray huge = "220 " + QByteArray(3 * 1024 * 1024, 'x') + "\r\n";
    const struct {
        const char* name;
        QByteArray greeting;
        QList<TScriptStep> steps;
    } rows[] = {
        {"5xx greeting", "530 Go away\r\n", {R("221 bye\r\n")}},
        {"421 greeting", "421 Too many users\r\n", {}},
        {"unknown code to USER", "220 ok\r\n", {R("999 what is this\r\n")}},
        {"refused password", "220 ok\r\n", {R("331 pw\r\n"), R("530-Login\r\n530 incorrect\r\n")}},
        {"megabyte greeting line", huge, {}},
        {"greeting never finished", "220 waiting for ever", {}},
        {"421 mid-login", "220 ok\r\n", {R("421 Timeout\r\n")}},
    };
    for (const auto& row : rows) {
        TLoginFixture f;
        // One time-out unit and 200 ms ticks keep each bad row well inside the 8000 ms wait.
        f.ftp.TimeOutConnect = 1;
        f.ftp.TimeOutTickMs = 200;
        f.server.greeting = row.greeting;
        f.server.steps = row.steps;
        ASSERT_TRUE(f.LoginEnds(8000)) << row.name;
        EXPECT_TRUE(f.log.Has("ftpInfoAllAttemptsFailed ")) << row.name << ": " << f.log.lines.join(" | ").left(400).toStdString();
        EXPECT_FALSE(f.log.Has("LoggedIn")) << row.name;
        EXPECT_FALSE(f.ftp.SessionConnected) << row.name;
    }
}

TEST(FtpLogin, ServerClosingMidLoginEndsTheAttempt)
{
    TLoginFixture f;
    f.ftp.TimeOutConnect = 0; // no time-out would rescue it
    TScriptStep close = R("331 pw\r\n");
    // The server closes the control connection right after sending this reply.
    close.closeControl = true;
    f.server.steps = {close};
    ASSERT_TRUE(f.LoginEnds());
    EXPECT_TRUE(f.log.Has("ftpInfoAllAttemptsFailed "));
}

TEST(FtpLogin, RefusedConnectionEndsAtOnceWithoutTimeOut)
{
    QObject ftpOwner; // a TFtp lives under an owner
    TFtp& ftp = *new TFtp(&ftpOwner);
    TEventLog log;
    log.Attach(ftp);
    {
        TScriptedServer gone; // take a free port, then let it go
        ftp.FtpPort = gone.Port();
    }
    ftp.SetFtpServer(QStringLiteral("127.0.0.1"));
    // With no time-out, only the refused connection itself can end the attempt before WaitUntil's
    // bound.
    ftp.TimeOutConnect = 0;
    ftp.Connect();
    ASSERT_TRUE(WaitUntil([&] { return log.Has("ftpInfoAllAttemptsFailed "); }));
}

TEST(FtpLogin, GreetingThatNeverComesRetriesAfterTheDelay)
{
    TLoginFixture f;
    // The server accepts the connection but never sends a greeting, so only the time-out ends each
    // attempt.
    f.server.greeting.clear();
    f.ftp.Retry = 2;
    f.ftp.RetryDelay = 1;
    f.ftp.TimeOutConnect = 1;
    f.ftp.TimeOutTickMs = 100;
    ASSERT_TRUE(f.LoginEnds(8000));
    EXPECT_EQ(f.log.Only({"ftpInfoAttempt", "ftpInfoWaitingForRetry", "ftpInfoAllAttemptsFailed"}),
              (QStringList{"ftpInfoAttempt 1", "ftpInfoWaitingForRetry  Waiting for retry...", "ftpInfoAttempt 2", "ftpInfoAllAttemptsFailed "}));
    // One connection per attempt: Retry 2 means two attempts in all.
    EXPECT_EQ(f.server.connections, 2);
}

TEST(FtpLogin, LineBreakInALoginFieldSendsNothing)
{
    TLoginFixture f;
    // A CR LF inside the user name would smuggle a second command onto the control connection; the
    // client refuses the command and quits instead.
    f.ftp.UserName = QStringLiteral("anonymous\r\nDELE important");
    f.server.steps = LoginSteps();
    f.ftp.Connect();
    ASSERT_TRUE(WaitUntil([&] { return f.log.Has("FtpQuit"); }));
    EXPECT_TRUE(f.log.HasPrefix("ftpErrCommandRefused "));
    // Gives any late bytes time to reach the server before the check that it received nothing.
    Settle(50);
    EXPECT_TRUE(f.server.transcript.isEmpty()) << f.server.transcript.join(" | ").toStdString();
}

TEST(FtpLogin, FirewallKindsSendTheirOwnLoginSequence)
{
    // USER user@host, with the port only when it is not 21.
    const struct {
        const char* host;
        int port;
        const char* user;
    } userHostRows[] = {
        {"ftp.example.org", 21, "USER ftptest@ftp.example.org"},
        {"10.1.2.3", 2121, "USER ftptest@10.1.2.3:2121"},
    };
    for (const auto& row : userHostRows) {
        TLoginFixture f;
        f.ftp.FirewallType = fwUserHost;
        f.ftp.SocksHost = QString::fromLatin1(row.host);
        f.ftp.SocksPort = row.port;
        f.server.steps = LoginSteps();
        ASSERT_TRUE(f.LoginEnds()) << row.user;
        EXPECT_EQ(f.server.transcript.value(0), QString::fromLatin1(row.user));
    }
    // SITE-style proxy: proxy login, SITE realhost, then the server's login.
    {
        TLoginFixture f;
        f.ftp.FirewallType = fwSite;
        f.ftp.ProxyUser = QStringLiteral("puser");
        f.ftp.ProxyPass = QStringLiteral("proxy-secret");
        f.ftp.SocksHost = QStringLiteral("real.example.org");
        f.server.greeting = "220-Proxy\r\n220 proxy ready\r\n";
        f.server.steps = LoginSteps();
        // The proxy's own replies come first: 331 to the proxy USER, 230 to its PASS, and the real
        // server's 220 to SITE. The plain login's replies follow.
        f.server.steps.insert(0, R("331 proxy password\r\n"));
        f.server.steps.insert(1, R("230 proxy ok\r\n"));
        f.server.steps.insert(2, R("220 real.example.org ready\r\n"));
        ASSERT_TRUE(f.LoginEnds());
        EXPECT_EQ(f.server.transcript.mid(0, 5),
                  (QStringList{"USER puser", "PASS proxy-secret", "SITE real.example.org", "USER ftptest", "PASS secret"}));
        EXPECT_TRUE(f.log.Has("LoggedIn"));
        EXPECT_FALSE(f.log.lines.join('\n').contains("proxy-secret"));
    }
    // SOCKS 4: the 9-byte request for the real server, then the login; passive forced.
    {
        TLoginFixture f;
        f.ftp.FirewallType = fwSocks;
        f.ftp.SocksHost = QStringLiteral("10.0.0.7");
        f.ftp.SocksPort = 2121;
        // The scripted server expects a SOCKS 4 request before any FTP traffic and records the raw
        // bytes.
        f.server.socks4 = true;
        f.server.steps = LoginSteps();
        ASSERT_TRUE(f.LoginEnds());
        EXPECT_EQ(f.server.socksRequest, QByteArray::fromHex("040108490a00000700"));
        EXPECT_EQ(f.server.transcript, kLoginTranscript);
        EXPECT_TRUE(f.ftp.UsePasv);
    }
    {
        TLoginFixture f;
        f.ftp.FirewallType = fwSocks;
        f.ftp.SocksHost = QStringLiteral("10.0.0.7");
        f.ftp.SocksPort = 21;
        f.server.socks4 = true;
        // With the grant refused, the attempt fails before any FTP command is sent.
        f.server.socksGrant = false;
        ASSERT_TRUE(f.LoginEnds());
        EXPECT_TRUE(f.log.HasPrefix("ftpErrConnectionRefused SOCKS proxy refused"));
        EXPECT_TRUE(f.log.Has("ftpInfoAllAttemptsFailed "));
        EXPECT_TRUE(f.server.transcript.isEmpty());
    }
}

TEST(FtpLogin, SessionLogHoldsCommandsRepliesAndNoPassword)
{
    QTemporaryDir dir;
    TLoginFixture f;
    f.ftp.LogSession = true;
    f.ftp.LogFile = dir.filePath("session.log");
    f.server.steps = LoginSteps();
    ASSERT_TRUE(f.LoginEnds());
    // A lowercase pass sent with Quote must be masked too, in the session log as well as in the
    // events.
    f.ftp.Quote(QStringLiteral("pass another-secret"));
    // 8 = the 7 login commands plus the quoted one.
    ASSERT_TRUE(WaitUntil([&] { return f.server.transcript.size() == 8; }));
    // The session log is closed before it is read; the check for its closing line depends on this.
    f.ftp.Close();
    QFile file(f.ftp.LogFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("\r\n*** Log Opened: ")) << text.left(60).toStdString();
    EXPECT_TRUE(text.contains("\r\nUSER ftptest\r\n"));
    EXPECT_TRUE(text.contains("\r\n220 Scripted server ready\r\n"));
    // Two masked PASS lines: the login's and the quoted one.
    EXPECT_EQ(text.count("PASS xxxxxx\r\n"), 2);
    EXPECT_FALSE(text.contains("secret"));
    EXPECT_TRUE(text.contains("\r\n*** Log Closed: "));
    EXPECT_TRUE(f.log.Has("ftpInfoCommand PASS xxxxxx"));
}

TEST(FtpLogin, QuitEndsWithDisconnectedAndFtpQuit)
{
    TLoginFixture f;
    f.server.steps = LoginSteps();
    TScriptStep bye = R("221 Goodbye\r\n");
    bye.closeControl = true;
    f.server.steps << bye;
    ASSERT_TRUE(f.LoginEnds());
    // The lines are cleared so that Only sees just the events of the quit.
    f.log.lines.clear();
    f.ftp.Quit();
    ASSERT_TRUE(WaitUntil([&] { return f.log.Has("FtpQuit"); }));
    EXPECT_EQ(f.log.Only({"ftpInfoNotConnected", "FtpQuit"}), (QStringList{"ftpInfoNotConnected Disconnected", "FtpQuit"}));
    EXPECT_FALSE(f.ftp.SessionConnected);
    EXPECT_FALSE(f.ftp.Busy);
}

TEST(FtpLogin, QuoteEndsWithRawCommandAfterTheFirstLineOutsideAMessage)
{
    TLoginFixture f;
    f.server.steps = LoginSteps();
    // Replies for the two Quote calls below: a multi-line FEAT reply, then NOOP.
    f.server.steps << R("211-Features:\r\n MDTM\r\n211 End\r\n") << R("200 NOOP ok\r\n");
    ASSERT_TRUE(f.LoginEnds());
    f.log.lines.clear();
    f.log.ended = false;
    f.ftp.Quote(QStringLiteral("FEAT"));
    ASSERT_TRUE(WaitUntil([&] { return f.log.ended; }));
    // RawCommand comes only after the whole multi-line reply, whose last line "211 End" is logged
    // as the reply.
    EXPECT_EQ(f.log.lines.last(), QStringLiteral("RawCommand"));
    EXPECT_TRUE(f.log.Has("ftpInfoReply 211 End"));
    f.log.ended = false;
    f.ftp.Quote(QStringLiteral("NOOP"));
    ASSERT_TRUE(WaitUntil([&] { return f.log.ended; }));
    // mid(7) skips the seven login commands.
    EXPECT_EQ(f.server.transcript.mid(7), (QStringList{"FEAT", "NOOP"}));
}

// ---------------------------------------------------------------------------------------------
// Attempts that follow failures, and replies that never end

namespace {

// Binds a free port and releases it when the scripted server is destroyed. A connect soon after is
// expected to be refused.
quint16 ClosedPort()
{
    TScriptedServer gone; // take a free port, then let it go
    return gone.Port();
}

} // namespace

// The user's sequence: a wrong port, then the right one. The failure of the first attempt must
// not be read again by the second.
TEST(FtpAttempts, RefusedConnectThenAGoodOneLogsIn)
{
    TLoginFixture f;
    // The fixture's listening port is kept for the second login.
    const quint16 goodPort = f.ftp.FtpPort;
    f.ftp.FtpPort = ClosedPort();
    ASSERT_TRUE(f.LoginEnds());
    ASSERT_TRUE(f.log.Has("ftpInfoAllAttemptsFailed ")) << f.log.lines.join(" | ").toStdString();

    f.log.lines.clear();
    f.log.ended = false;
    f.ftp.FtpPort = goodPort;
    f.server.steps = LoginSteps();
    ASSERT_TRUE(f.LoginEnds());
    EXPECT_TRUE(f.log.Has("LoggedIn")) << f.log.lines.join(" | ").toStdString();
    // No ftpErr line from the first, refused attempt shows up again in the second one.
    EXPECT_FALSE(f.log.HasPrefix("ftpErr")) << f.log.lines.join(" | ").toStdString();
    EXPECT_EQ(f.server.transcript, kLoginTranscript);
}

// Retries happen after a refused connection too: the second attempt reaches a server that has
// come up on the same port meanwhile.
TEST(FtpAttempts, RetryAfterARefusedConnectionReachesTheServer)
{
    const quint16 port = ClosedPort();
    QObject ftpOwner;
    TFtp& ftp = *new TFtp(&ftpOwner);
    TEventLog log;
    log.Attach(ftp);
    std::unique_ptr<TScriptedServer> server;
    // log.context is the connection's context object. The server is created at the first
    // WaitingForRetry, on the port that refused the first attempt, and the !server check keeps it
    // to a single server.
    QObject::connect(&ftp, &TFtp::OnFtpInfo, &log.context, [&](TFtp*, int info, const QString&) {
        if (info == ftpInfoWaitingForRetry && !server) {
            server = std::make_unique<TScriptedServer>(port);
            server->steps = LoginSteps();
        }
    });
    ftp.SetFtpServer(QStringLiteral("127.0.0.1"));
    ftp.FtpPort = port;
    ftp.UserName = QStringLiteral("ftptest");
    ftp.UserPassword = QStringLiteral("secret");
    ftp.Retry = 2;
    ftp.Connect();
    ASSERT_TRUE(WaitUntil([&] { return log.ended || log.Has("ftpInfoAllAttemptsFailed "); }));
    EXPECT_TRUE(log.Has("LoggedIn")) << log.lines.join(" | ").toStdString();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->Port(), port);
}

// A look-up that fails is one failed attempt: with attempts left, the engine tries again.
TEST(FtpAttempts, FailedLookUpIsRetried)
{
    QObject ftpOwner;
    TFtp& ftp = *new TFtp(&ftpOwner);
    TEventLog log;
    log.Attach(ftp);
    ftp.SetFtpServer(QStringLiteral("no-such-host.invalid"));
    ftp.Retry = 2;
    ftp.Connect();
    ASSERT_TRUE(WaitUntil([&] { return log.ended || log.Has("ftpInfoAllAttemptsFailed "); }, 30000));
    // One resolving info per attempt: two with Retry 2.
    EXPECT_EQ(log.lines.count("ftpInfoResolving no-such-host.invalid"), 2) << log.lines.join(" | ").toStdString();
    EXPECT_TRUE(log.HasPrefix("ftpInfoWaitingForRetry")) << log.lines.join(" | ").toStdString();
    EXPECT_TRUE(log.HasPrefix("ftpErrResolve ")) << "the last attempt reports the look-up error";
}

// A login that got as far as SYST and then timed out is a failed attempt, never a login.
TEST(FtpAttempts, TimeOutAfterSystEndsWithoutLoggedIn)
{
    for (const int retry : {1, 2}) {
        TLoginFixture f;
        f.ftp.TimeOutConnect = 1;
        f.ftp.TimeOutTickMs = 100;
        f.ftp.Retry = retry;
        // Replies to USER, PASS, FEAT and SYST only. R("") answers REST 100 with nothing, so the
        // attempt times out there.
        QList<TScriptStep> steps = LoginSteps().mid(0, 4); // USER, PASS, FEAT, SYST
        steps << R("");                                     // REST 100: no answer
        // The script is given twice, so that with Retry 2 the second attempt meets the same stall.
        f.server.steps = steps + steps;
        ASSERT_TRUE(f.LoginEnds(8000)) << "retry " << retry;
        Settle(50);
        EXPECT_TRUE(f.log.Has("ftpInfoAllAttemptsFailed ")) << "retry " << retry << ": " << f.log.lines.join(" | ").toStdString();
        EXPECT_FALSE(f.log.Has("LoggedIn")) << "retry " << retry << ": " << f.log.lines.join(" | ").toStdString();
        // One connection per attempt, as many as Retry.
        EXPECT_EQ(f.server.connections, retry);
    }
}

// A reply whose continuation lines never end is cut by size or by time from its first line,
// with a protocol error; the session ends. (During the login the login's own wait ends such an
// attempt first.)
TEST(FtpReplyBounds, EndlessMultiLineReplyEndsWithProtocolError)
{
    // A first line plus 1500 continuation lines of 14 bytes each, more lines than any reply should
    // hold.
    QByteArray manyLines = "214-Commands:\r\n";
    for (int i = 0; i < 1500; ++i)
        manyLines += "214-and more\r\n";
    const struct {
        const char* name;
        QByteArray reply;
        int dripMs;
    } rows[] = {
        {"more lines than any reply", manyLines, -1},
        {"lines dripping in for longer than the time-out", manyLines.left(40 * 14), 2},
    };
    for (const auto& row : rows) {
        TLoginFixture f;
        f.ftp.TimeOutConnect = 1;
        f.ftp.TimeOutTickMs = 150;
        f.server.steps = LoginSteps();
        f.server.steps << R(row.reply.constData());
        ASSERT_TRUE(f.LoginEnds()) << row.name;
        ASSERT_TRUE(f.log.Has("LoggedIn")) << row.name;
        // The drip is set only after the login, so that it affects just the HELP reply.
        f.server.dripMs = row.dripMs;
        f.log.ended = false;
        f.ftp.Quote(QStringLiteral("HELP"));
        ASSERT_TRUE(WaitUntil([&] { return f.log.ended; }, 20000)) << row.name;
        EXPECT_TRUE(f.log.HasPrefix(FtpErrorName(ftpErrProtocol) + QLatin1Char(' ')))
            << row.name << ": " << f.log.lines.mid(f.log.lines.size() - 4).join(" | ").toStdString();
        EXPECT_TRUE(f.log.Has("FtpQuit")) << row.name;
        // No RawCommand: the reply never completed, so the command never ended normally.
        EXPECT_FALSE(f.log.Has("RawCommand")) << row.name;
        EXPECT_FALSE(f.ftp.SessionConnected) << row.name;
    }
}

TEST(FtpMasking, PasswordIsMaskedWhateverTheBlanksAndCase)
{
    for (const char* command : {"PASS secret", "pass secret", " PASS secret", "\tPaSs secret", "ACCT secret",
                                "  acct secret"}) {
        // PASS and ACCT are masked whatever their case and whatever blanks or tabs lead them;
        // other commands come back unchanged, as the PASV check shows.
        const QString shown = MaskedCommand(QString::fromLatin1(command));
        EXPECT_FALSE(shown.contains(QStringLiteral("secret"))) << command;
    }
    EXPECT_EQ(MaskedCommand(QStringLiteral("PASV")), QStringLiteral("PASV"));
}

// Site values that would overflow a timer's interval are clamped: a retry delay of years waits,
// it does not fire at once.
TEST(FtpAttempts, HugeRetryDelayWaitsInsteadOfFiringAtOnce)
{
    TLoginFixture f;
    f.ftp.FtpPort = ClosedPort();
    f.ftp.Retry = 2;
    // 3,000,000 s is 3,000,000,000 ms, more than an int's 2,147,483,647.
    f.ftp.RetryDelay = 3'000'000; // seconds; in milliseconds beyond an int
    f.ftp.Connect();
    ASSERT_TRUE(WaitUntil([&] { return f.log.HasPrefix("ftpInfoWaitingForRetry"); }));
    // A pending retry shows that the clamped interval started and waits, instead of firing at
    // once.
    EXPECT_TRUE(TFtpTestAccess::RetryPending(f.ftp)) << "the retry waits (an overflowed interval never starts)";
    Settle(300);
    EXPECT_FALSE(f.log.Has("ftpInfoAttempt 2")) << f.log.lines.join(" | ").toStdString();
    // Close ends the session while the retry is still waiting.
    f.ftp.Close();
}

// ---------------------------------------------------------------------------------------------
// AUTH TLS refused: what each security setting does with a server that offers no TLS

TEST(FtpTlsLogin, RefusedAuthTlsStopsARequiredLoginBeforeUserAndGoesOnInTheClearOtherwise)
{
    // Each row gives a security setting, the exact commands the server should receive and whether
    // the login completes.
    const struct {
        TTlsMode mode;
        QStringList transcript;
        bool loggedIn;
    } rows[] = {
        // Required: neither the user name nor the password leaves the machine.
        {TTlsMode::tmExplicitRequired, {"AUTH TLS", "QUIT"}, false},
        // If offered: the login goes on without TLS, and the server's extensions are asked for.
        {TTlsMode::tmExplicitIfOffered,
         {"AUTH TLS", "USER ftptest", "PASS secret", "FEAT", "SYST", "REST 100", "REST 0", "PWD"},
         true},
    };
    for (const auto& row : rows) {
        TLoginFixture f;
        f.ftp.TlsMode = row.mode;
        // 530 is the reply to AUTH TLS: the server offers no TLS.
        f.server.steps = {R("530 Please login with USER and PASS\r\n")}; // what vsftpd says without TLS
        if (row.loggedIn)
            f.server.steps += QList<TScriptStep>{R("331 pw\r\n"), R("230 ok\r\n"),
                                                  R("211-Features:\r\n EPSV\r\n MDTM\r\n211 End\r\n"),
                                                  R("215 UNIX Type: L8\r\n"), R("350 Restarting at 100\r\n"),
                                                  R("350 Restarting at 0\r\n"), R("257 \"/\"\r\n")};
        f.ftp.Connect();
        // Either ending counts: a required login quits, and one that is only asked for goes on to
        // log in.
        ASSERT_TRUE(WaitUntil([&] { return f.log.Has("FtpQuit") || f.log.Has("LoggedIn"); })) << int(row.mode);
        Settle(50);
        EXPECT_EQ(f.server.transcript, row.transcript) << f.log.lines.join(" | ").toStdString();
        EXPECT_EQ(f.log.Has("LoggedIn"), row.loggedIn);
        EXPECT_EQ(f.log.HasPrefix("ftpErrTlsRequired "), !row.loggedIn) << f.log.lines.join(" | ").toStdString();
        // Neither row ends with an encrypted connection.
        EXPECT_FALSE(f.ftp.Encrypted());
        if (row.loggedIn) {
            EXPECT_TRUE(f.ftp.Features.Epsv());
            // The FEAT reply listed EPSV and MDTM but no MLST, so EPSV is on and MLSD is off.
            EXPECT_FALSE(f.ftp.Features.Mlsd());
        }
    }
}
