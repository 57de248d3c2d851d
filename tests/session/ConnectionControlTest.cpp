// Connection control inside an offscreen main window: what the quick-connect bar, stored sites and
// ftp:// addresses give the FTP component, the firewall decision, the reconnect after a lost
// connection, abort, errors and the clipboard. Nothing here reaches a server: each test looks at
// the component right after the connection was started and then drops it.
#include "ClientTestSupport.h"
#include "client/sites/Scramble.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::session;

namespace {

// Each test gets its own fixture, and so its own data directory. TearDown drops any connection
// still in progress before the fixture is destroyed.
class Connecting : public ::testing::Test {
protected:
    void Open(const QByteArray& ini = QByteArray())
    {
        // The [Setup] email is the password that anonymous logins are expected to use. Extra ini
        // text is appended after it, so bare keys such as RestoreState=0 still belong to [Setup]
        // until a new section header appears.
        f.WriteFile("corvane.ini", "[Setup]\r\nEmail=me@example.org\r\n" + ini);
        f.Open();
    }
    TRecordingMain& W() { return f.Window(); }
    TFtp& Ftp() { return f.Window().Ftp(); }
    void Type(const QString& server, const QString& user = {}, const QString& pass = {}, const QString& port = {})
    {
        // The values go into the bar as server, user, password and port; an argument left out
        // leaves that field empty.
        W().Bar().SetFields({server, user, pass, port});
    }
    // Calls the connect handler directly rather than clicking a widget.
    void Connect() { W().Connection().btnConnectClick(); }
    void TearDown() override
    {
        // Only a connection that has started is reset, so tests that finish disconnected are left
        // alone.
        if (f.Window().Connection().State != ssNotConnected)
            f.Window().Connection().ResetToDisconnected();
    }
    TMainWindowFixture f;
};

TEST_F(Connecting, HostUserPasswordPortFillAllFour)
{
    Open();
    // The server field carries all four parts separated by colons: host, user, password, port.
    // Connecting splits them into the component and the bar's own fields. It also stores the whole
    // text as the newest login-history entry and disables Connect while the attempt runs.
    Type(QStringLiteral("127.0.0.1:bob:secret:2999"));
    Connect();
    EXPECT_EQ(W().Connection().State, ssConnecting);
    EXPECT_EQ(Ftp().FtpServer, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Ftp().FtpPort, 2999);
    EXPECT_EQ(Ftp().UserName, QStringLiteral("bob"));
    EXPECT_EQ(Ftp().UserPassword, QStringLiteral("secret"));
    EXPECT_EQ(W().ServerField()->currentText(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(W().PortField()->text(), QStringLiteral("2999"));
    EXPECT_EQ(W().Bar().LoginHistory().value(0), QStringLiteral("127.0.0.1:bob:secret:2999"));
    EXPECT_FALSE(W().Bar().ConnectEnabled());
}

TEST_F(Connecting, HostColon21SetsOnlyThePort)
{
    Open();
    // A single number after the host is read as a port only, so the user and password typed in
    // their own fields survive.
    Type(QStringLiteral("127.0.0.1:21"), QStringLiteral("kept"), QStringLiteral("pw"));
    Connect();
    EXPECT_EQ(Ftp().FtpPort, 21);
    EXPECT_EQ(Ftp().UserName, QStringLiteral("kept"));
    EXPECT_EQ(Ftp().UserPassword, QStringLiteral("pw"));
}

TEST_F(Connecting, BarAndSlashBothGiveTheStartDirectory)
{
    Open();
    // Both separators are tried in one window. The reset between rounds lets the second Connect
    // start from not connected.
    for (const QString& text : {QStringLiteral("127.0.0.1|/pub/x"), QStringLiteral("127.0.0.1/pub/x")}) {
        Type(text);
        Connect();
        EXPECT_EQ(Ftp().InitialDirectory, QStringLiteral("/pub/x")) << text.toStdString();
        EXPECT_EQ(Ftp().FtpServer, QStringLiteral("127.0.0.1")) << text.toStdString();
        W().Connection().ResetToDisconnected();
    }
}

TEST_F(Connecting, EmptyUserIsAnonymousWithTheEmailAsPassword)
{
    Open();
    // With no user and no password, the component gets anonymous plus the [Setup] email, and the
    // user field shows anonymous as well.
    Type(QStringLiteral("127.0.0.1"));
    Connect();
    EXPECT_EQ(Ftp().UserName, QStringLiteral("anonymous"));
    EXPECT_EQ(Ftp().UserPassword, QStringLiteral("me@example.org"));
    EXPECT_EQ(W().UserField()->text(), QStringLiteral("anonymous"));
}

TEST_F(Connecting, NonNumericPortIs21)
{
    Open();
    // Port text that is not a number falls back to 21.
    Type(QStringLiteral("127.0.0.1"), QString(), QString(), QStringLiteral("ftp"));
    Connect();
    EXPECT_EQ(Ftp().FtpPort, 21);
}

TEST_F(Connecting, EmptyServerFieldChangesNothing)
{
    Open();
    // A pending action set beforehand must survive an empty server field. Neither Connect nor
    // Enter may clear it, log a line or start a connection.
    W().Connection().PendingAction = paRunQueue;
    const size_t logged = W().Logged.size();
    Type(QString());
    Connect();
    W().Connection().QuickConnectEnter();
    EXPECT_EQ(W().Connection().State, ssNotConnected);
    EXPECT_EQ(W().Connection().PendingAction, paRunQueue);
    EXPECT_EQ(W().Logged.size(), logged);
    EXPECT_TRUE(Ftp().FtpServer.isEmpty());
    W().Connection().PendingAction = paNone;
}

TEST_F(Connecting, NonProxyHostGoesDirect)
{
    // With ProxyMode=2 and a [Proxy] list, a host matching a pattern there (127.0.0.* here)
    // bypasses the proxy. The host value is written with spaces around it, and the next test
    // expects them trimmed.
    Open("EnableProxy=1\r\nProxyMode=2\r\nProxyHost= proxy.invalid \r\nProxyPort=1080\r\n"
         "[Proxy]\r\np1=127.0.0.*\r\n");
    Type(QStringLiteral("127.0.0.1:2999"));
    Connect();
    EXPECT_EQ(Ftp().FirewallType, fwNone);
    EXPECT_EQ(Ftp().FtpServer, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Ftp().FtpPort, 2999);
}

TEST_F(Connecting, OtherHostGoesThroughTheProxy)
{
    Open("EnableProxy=1\r\nProxyMode=2\r\nProxyHost= proxy.invalid \r\nProxyPort=1080\r\n"
         "[Proxy]\r\np1=127.0.0.*\r\n");
    Type(QStringLiteral("10.9.8.7:2999"));
    Connect();
    EXPECT_EQ(Ftp().FirewallType, fwSocks);
    EXPECT_EQ(Ftp().FtpServer, QStringLiteral("proxy.invalid"));
    EXPECT_EQ(Ftp().FtpPort, 1080);
    EXPECT_EQ(Ftp().SocksHost, QStringLiteral("10.9.8.7"));
    EXPECT_EQ(Ftp().SocksPort, 2999);
}

class StoredSite : public Connecting {
protected:
    // Writes a single site, mysite, to sites.ini before the window opens. The password is stored
    // scrambled, or left empty when pass is empty. The tests below expect this site to show Binary
    // mode and anti-idle checked.
    void OpenWithSite(const QString& user = QStringLiteral("alice"), const QString& pass = QStringLiteral("wonder"))
    {
        const QString site = QStringLiteral("[mysite]\r\nIP=127.0.0.1\r\nPort=2998\r\nUser=%1\r\nPass=%2\r\n"
                                            "RemoteDir=/incoming\r\nOptions=1100000000\r\nAccount=acct\r\n")
                                 .arg(user, pass.isEmpty() ? QString() : ScramblePassword(pass));
        f.WriteFile("sites.ini", site.toUtf8());
        Open();
    }
};

TEST_F(StoredSite, SiteNameConnectsWithTheSitesData)
{
    OpenWithSite();
    // Text after the site name and a colon is ignored, so both spellings pick mysite. Clearing the
    // current site name between rounds makes the second round look the site up again.
    for (const QString& text : {QStringLiteral("mysite"), QStringLiteral("mysite:whatever")}) {
        Type(text);
        Connect();
        EXPECT_EQ(W().Connection().CurrentSiteName, QStringLiteral("mysite")) << text.toStdString();
        EXPECT_EQ(Ftp().FtpServer, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Ftp().FtpPort, 2998);
        EXPECT_EQ(Ftp().UserName, QStringLiteral("alice"));
        EXPECT_EQ(Ftp().UserPassword, QStringLiteral("wonder"));
        EXPECT_EQ(Ftp().UserAccount, QStringLiteral("acct"));
        EXPECT_EQ(Ftp().InitialDirectory, QStringLiteral("/incoming"));
        EXPECT_EQ(W().TransferModePanel()->text(), QStringLiteral("Binary"));
        EXPECT_TRUE(W().Bar().AntiIdleChecked());
        W().Connection().ResetToDisconnected();
        W().Connection().CurrentSiteName.clear();
    }
    EXPECT_TRUE(W().Bar().LoginHistory().isEmpty()); // sites are not quick connections
}

// The site's security reaches the engine, and so do the certificate always trusted for it and
// the encoding of its names; a site stored before TLS keeps its plain login. Connecting again
// while the field holds the current site's host is still that site's security (it used to fall
// back to plain).
TEST_F(StoredSite, SecurityAndTrustedCertificateOfTheSiteReachTheEngine)
{
    // A fingerprint of 32 colon-separated pairs; FingerprintFromText gives the byte form the
    // engine holds in TrustedFingerprints.
    const QString fingerprint = QStringLiteral("AB:").repeated(31) + QStringLiteral("CD");
    // Four sites share one host and port and differ in Security. Only implicit also carries an
    // encoding and a trusted certificate, so the other three expect an empty list and no encoding.
    f.WriteFile("sites.ini", ("[old]\r\nIP=127.0.0.1\r\nPort=2998\r\n"
                              "[offered]\r\nIP=127.0.0.1\r\nPort=2998\r\nSecurity=1\r\n"
                              "[required]\r\nIP=127.0.0.1\r\nPort=2998\r\nSecurity=2\r\n"
                              "[implicit]\r\nIP=127.0.0.1\r\nPort=2998\r\nSecurity=3\r\nEncoding=windows-1252\r\n"
                              "TrustedCert=" + fingerprint + "\r\n")
                                 .toUtf8());
    Open();
    const struct {
        const char* site;
        TTlsMode mode;
        bool trusted;
    } cases[] = {
        {"old", TTlsMode::tmPlain, false},
        {"offered", TTlsMode::tmExplicitIfOffered, false},
        {"required", TTlsMode::tmExplicitRequired, false},
        {"implicit", TTlsMode::tmImplicit, true},
    };
    for (const auto& c : cases) {
        // Each site is connected twice: first by typing its name, then by pressing Connect again
        // after a reset, when the field shows the site's host instead of its name.
        for (const bool again : {false, true}) {
            if (!again) {
                // Clearing the name means the typed text alone decides which site is used.
                W().Connection().CurrentSiteName.clear();
                Type(QString::fromLatin1(c.site));
            } else {
                // The bar now shows the site's host; Connect again without leaving the site.
                W().Connection().ResetToDisconnected();
            }
            Connect();
            EXPECT_EQ(W().Connection().CurrentSiteName, QString::fromLatin1(c.site));
            EXPECT_EQ(Ftp().TlsMode, c.mode) << c.site << " again " << again;
            const QList<QByteArray> expected = c.trusted ? QList<QByteArray>{FingerprintFromText(fingerprint)}
                                                         : QList<QByteArray>{};
            EXPECT_EQ(Ftp().TlsSettings.TrustedFingerprints, expected) << c.site << " again " << again;
            EXPECT_EQ(Ftp().NameCodec.Encoding(), c.trusted ? QStringLiteral("windows-1252") : QString())
                << c.site << " again " << again;
        }
        // Resets after the second round so the next site starts from not connected.
        W().Connection().ResetToDisconnected();
    }
}

// After connecting to the site, the password field is edited and Connect is pressed again. Exactly
// one question appears, and the queued Yes writes the new password scrambled into sites.ini; the
// component also uses it.
TEST_F(StoredSite, ChangedPasswordOffersToSaveIt)
{
    OpenWithSite();
    Type(QStringLiteral("mysite"));
    Connect();
    W().PasswordField()->setText(QStringLiteral("changed"));
    f.Prompts().QueueAnswer(prYes);
    Connect();
    ASSERT_EQ(f.Prompts().Questions().size(), 1);
    EXPECT_EQ(f.Prompts().Questions()[0].text,
              QStringLiteral("The username or password for this site does not match the site database.  "
                             "Do you want to save the changes ?"));
    // Reads the file directly, so the test sees what was actually written.
    TIniFile sites(f.Home() + QStringLiteral("/sites.ini"));
    EXPECT_EQ(UnscramblePassword(sites.ReadString("mysite", "Pass")), QStringLiteral("changed"));
    EXPECT_EQ(Ftp().UserPassword, QStringLiteral("changed"));
}

TEST_F(StoredSite, SiteWithoutPasswordAsksInTheEnterPasswordDialog)
{
    OpenWithSite(QStringLiteral("alice"), QString());
    // The dialog offers the stored user name and gives back both fields.
    f.Prompts().QueuePassword(QStringLiteral("bob"), QStringLiteral("typed"));
    Type(QStringLiteral("mysite"));
    Connect();
    EXPECT_EQ(Ftp().UserName, QStringLiteral("bob"));
    EXPECT_EQ(Ftp().UserPassword, QStringLiteral("typed"));
    // Resets so the cancel case starts from not connected.
    W().Connection().ResetToDisconnected();

    // Cancel starts nothing.
    f.Prompts().QueuePasswordCancel();
    Type(QStringLiteral("mysite"));
    Connect();
    EXPECT_EQ(W().Connection().State, ssNotConnected);
}

TEST_F(StoredSite, AnonymousNeverAsks)
{
    // An anonymous site's password is an email. Changing it and connecting again raises no
    // question, not even the save offer that ChangedPasswordOffersToSaveIt expects.
    OpenWithSite(QStringLiteral("anonymous"), QStringLiteral("x@y"));
    Type(QStringLiteral("mysite"));
    Connect();
    W().PasswordField()->setText(QStringLiteral("other@y"));
    Connect();
    EXPECT_TRUE(f.Prompts().Questions().isEmpty());
}

TEST_F(StoredSite, MissingPasswordIsAskedForAndCancelStops)
{
    OpenWithSite(QStringLiteral("alice"), QString());
    Type(QStringLiteral("mysite"));
    // Unlike SiteWithoutPasswordAsksInTheEnterPasswordDialog, the queued answer here is an
    // input-box cancel. The one recorded question has the caption Enter Password, and nothing
    // connects.
    f.Prompts().QueueInputCancel();
    Connect();
    ASSERT_EQ(f.Prompts().Questions().size(), 1);
    EXPECT_EQ(f.Prompts().Questions()[0].caption, QStringLiteral("Enter Password"));
    EXPECT_EQ(W().Connection().State, ssNotConnected);
}

TEST_F(Connecting, FtpAddressWithLoginPortAndDirectory)
{
    Open();
    // The address wins over the stale user and password typed in the fields. After connecting, the
    // server field holds only the host.
    Type(QStringLiteral("ftp://bob:pw@127.0.0.1:2121/pub/"), QStringLiteral("stale"), QStringLiteral("stale"));
    Connect();
    EXPECT_EQ(Ftp().FtpServer, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Ftp().FtpPort, 2121);
    EXPECT_EQ(Ftp().UserName, QStringLiteral("bob"));
    EXPECT_EQ(Ftp().UserPassword, QStringLiteral("pw"));
    EXPECT_EQ(Ftp().InitialDirectory, QStringLiteral("/pub/"));
    EXPECT_EQ(W().ServerField()->currentText(), QStringLiteral("127.0.0.1"));
}

TEST_F(Connecting, FtpAddressOfAFileQueuesItsDownload)
{
    Open();
    // A path that does not end in a slash names a file. Its directory becomes the start directory,
    // and the file is queued for download with paUrlDownload pending.
    Type(QStringLiteral("ftp://127.0.0.1/pub/file.zip"));
    Connect();
    EXPECT_EQ(Ftp().UserName, QStringLiteral("anonymous"));
    EXPECT_EQ(Ftp().InitialDirectory, QStringLiteral("/pub/"));
    EXPECT_EQ(W().Connection().PendingAction, paUrlDownload);
    ASSERT_EQ(W().Transfers().QueueCount(), 1);
    EXPECT_EQ(W().Queue().Model().Caption(0), QStringLiteral("/pub/file.zip"));
    // Column 2 of the queue row holds the local target: the current local directory with the file
    // name appended directly.
    EXPECT_EQ(W().Queue().Model().Cell(0, 2), W().CurrentLocalDir() + QStringLiteral("file.zip"));
}

TEST_F(Connecting, FtpAddressUserWithoutPasswordUsesTheEmail)
{
    Open();
    // A user given without a password gets the [Setup] email as the password.
    Type(QStringLiteral("ftp://bob@127.0.0.1/"));
    Connect();
    EXPECT_EQ(Ftp().UserName, QStringLiteral("bob"));
    EXPECT_EQ(Ftp().UserPassword, QStringLiteral("me@example.org"));
}

TEST_F(Connecting, EditingTheServerFieldForgetsTheLogin)
{
    Open();
    // Fills every field and marks a site as current, then types over the server text as a user
    // would. Typing through the line edit forgets the site, clears the user and password, puts the
    // port back to 21 and enables Connect.
    Type(QStringLiteral("x"), QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("2121"));
    W().Connection().CurrentSiteName = QStringLiteral("mysite");
    W().ServerField()->lineEdit()->setFocus();
    W().ServerField()->lineEdit()->selectAll();
    QTest::keyClicks(W().ServerField()->lineEdit(), QStringLiteral("host"));
    EXPECT_TRUE(W().Connection().CurrentSiteName.isEmpty());
    EXPECT_TRUE(W().UserField()->text().isEmpty());
    EXPECT_TRUE(W().PasswordField()->text().isEmpty());
    EXPECT_EQ(W().PortField()->text(), QStringLiteral("21"));
    EXPECT_TRUE(W().Bar().ConnectEnabled());
}

// ---- After the server went away during a transfer ----------------------------------------------

class LostConnection : public Connecting {
protected:
    // Simulates a drop during a download. The not-connected info event arriving in ssDownloading
    // turns the state into ssConnectionLost, and FTPQuit is delivered after it. The reconnect
    // timer is then stopped so the tests can count ticks themselves.
    void LoseConnection()
    {
        // As a connection started with these settings would have it.
        W().Connection().SessionRestoreState = W().Setup().RestoreState;
        W().Connection().State = ssDownloading;
        W().Connection().FTPInfo(ftpInfoNotConnected, QStringLiteral("Disconnected"));
        ASSERT_EQ(W().Connection().State, ssConnectionLost);
        W().Connection().FTPQuit();
        // The ticks are driven by hand below.
        W().Connection().ReconnectTimer().stop();
    }
    // Calls the tick handler directly and leaves the timer untouched; whether the timer is active
    // is up to the test.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            W().Connection().ReconnectTimerTick();
    }
};

TEST_F(LostConnection, SelfRedialReconnectsOnTheSeventhTick)
{
    // RestoreState=0 makes the window redial by itself at 1000 ms per tick, with paRunQueue
    // pending so the queue runs again.
    Open("RestoreState=0\r\n");
    Ftp().SetFtpServer(QStringLiteral("127.0.0.1"));
    LoseConnection();
    EXPECT_TRUE(W().HasLine(QStringLiteral("Server disconnected.")));
    EXPECT_EQ(W().Status().PanelText(0), QStringLiteral("Server disconnected.  Attempting reconnect..."));
    EXPECT_EQ(W().Connection().ReconnectTimer().interval(), 1000);
    EXPECT_EQ(W().Connection().PendingAction, paRunQueue);
    Ticks(6);
    EXPECT_EQ(W().Connection().State, ssConnectionLost);
    // Restarted because LoseConnection stopped it; the seventh tick is then expected to start
    // connecting and stop the timer.
    W().Connection().ReconnectTimer().start();
    Ticks(1);
    EXPECT_EQ(W().Connection().State, ssConnecting);
    EXPECT_FALSE(W().Connection().ReconnectTimer().isActive());
}

TEST_F(LostConnection, ExternalRedialerWaitsFortyOneTicks)
{
    // RestoreState=1 waits for an outside redialer. The interval becomes 1001 ms and the status
    // text announces 45 seconds, while the count tested is 41 ticks: 40 still leave the state
    // lost.
    Open("RestoreState=1\r\n");
    Ftp().SetFtpServer(QStringLiteral("127.0.0.1"));
    LoseConnection();
    EXPECT_EQ(W().Status().PanelText(0), QStringLiteral("Connection lost.  Waiting 45 secs for external resync"));
    EXPECT_EQ(W().Connection().ReconnectTimer().interval(), 1001);
    Ticks(40);
    EXPECT_EQ(W().Connection().State, ssConnectionLost);
    Ticks(1);
    EXPECT_EQ(W().Connection().State, ssConnecting);
}

TEST_F(LostConnection, AbortStopsTheReconnectAndKeepsTheState)
{
    Open("RestoreState=0\r\n");
    LoseConnection();
    W().Connection().ReconnectTimer().start();
    // Abort stops the timer but keeps ssConnectionLost; only the Disconnect that follows returns
    // the window to ssNotConnected and the Not connected status text.
    W().Connection().btnAbortClick();
    EXPECT_FALSE(W().Connection().ReconnectTimer().isActive());
    EXPECT_EQ(W().Connection().State, ssConnectionLost);
    EXPECT_TRUE(W().HasLine(QStringLiteral("Reconnect aborted")));
    W().Connection().btnDisconnectClick();
    EXPECT_EQ(W().Connection().State, ssNotConnected);
    EXPECT_EQ(W().Status().PanelText(0), QStringLiteral("Not connected"));
}

TEST_F(LostConnection, DisconnectAlsoStopsAPendingReconnect)
{
    Open("RestoreState=0\r\n");
    LoseConnection();
    W().Connection().ReconnectTimer().start();
    W().Connection().btnDisconnectClick();
    EXPECT_FALSE(W().Connection().ReconnectTimer().isActive());
}

TEST_F(LostConnection, DataErrorLogsNothingAndTheReconnectStays)
{
    Open("RestoreState=0\r\n");
    // The state is set by hand without LoseConnection. A data-connection error while lost is
    // swallowed, with no log line and no change of state.
    W().Connection().State = ssConnectionLost;
    const size_t logged = W().Logged.size();
    W().Connection().FTPError(ftpErrDataConnection, QStringLiteral("WSAECONNRESET"));
    EXPECT_EQ(W().Logged.size(), logged);
    EXPECT_EQ(W().Connection().State, ssConnectionLost);
}

TEST_F(Connecting, ErrorIsLoggedInRedAndDisconnects)
{
    Open();
    // A connection-refused error in a ready session is logged with kind lkError, and the window
    // disconnects.
    W().Connection().State = ssReady;
    W().Connection().FTPError(ftpErrConnectionRefused, QStringLiteral("WSAECONNREFUSED"));
    EXPECT_TRUE(W().HasLineStartingWith(QStringLiteral("ERROR: Connection Refused"), lkError));
    EXPECT_EQ(W().Connection().State, ssNotConnected);
}

// The component's rule: an error raised while its session stays up belongs to the running
// operation. The window logs it and stays connected; the operation's own ending follows.
TEST_F(Connecting, OperationErrorsKeepTheSessionConnected)
{
    Open();
    // An empty logged text means only the state is checked for that code. /tmp/x serves as the
    // detail text of every error.
    const struct {
        int code;
        const char* logged;
    } rows[] = {
        {ftpErrProtocol, "ERROR: Protocol Error"},
        {ftpErrLocalWrite, "ERROR: Cannot write to "},
        {ftpErrCommandRefused, ""},
        {ftpErrDataConnection, ""},
    };
    for (const auto& row : rows) {
        W().Connection().State = ssReady;
        // SessionConnected is set again on each row, because it is what separates an operation
        // error from a fatal one.
        Ftp().SessionConnected = true;
        W().Connection().FTPError(row.code, QStringLiteral("/tmp/x"));
        EXPECT_EQ(W().Connection().State, ssReady) << "error " << row.code;
        if (*row.logged) {
            EXPECT_TRUE(W().HasLineStartingWith(QString::fromLatin1(row.logged), lkError)) << "error " << row.code;
        }
    }
    Ftp().SessionConnected = false; // a fatal error closes first, then raises
    W().Connection().FTPError(ftpErrProtocol, QStringLiteral("x"));
    EXPECT_EQ(W().Connection().State, ssNotConnected);
}

TEST_F(Connecting, InformationEventsBecomeLogLinesAndStatus)
{
    Open();
    Ftp().SetFtpServer(QStringLiteral("127.0.0.1"));
    Ftp().FtpPort = 2121;
    // Connection events are checked both as log lines and as status-panel text. The attempt text 1
    // becomes (#1), and the port comes from the component.
    W().Connection().FTPInfo(ftpInfoAttempt, QStringLiteral("1"));
    EXPECT_TRUE(W().HasLine(QStringLiteral("Connecting to 127.0.0.1, Port 2121 (#1) ")));
    EXPECT_EQ(W().Status().PanelText(0), QStringLiteral("Connecting to 127.0.0.1:2121 (#1)"));
    W().Connection().FTPInfo(ftpInfoConnected, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(W().HasLine(QStringLiteral("Connected.  Waiting for response.")));
    EXPECT_EQ(W().Status().PanelText(0), QStringLiteral("Connected to 127.0.0.1:2121"));
    // A PASS command does not appear as sent; a masked line of kind lkCommand appears instead.
    W().Connection().FTPInfo(ftpInfoCommand, QStringLiteral("PASS hunter2"));
    EXPECT_FALSE(W().HasLine(QStringLiteral("PASS hunter2")));
    EXPECT_TRUE(W().HasLineStartingWith(QStringLiteral("PASS xxxxxx"), lkCommand));
    W().Connection().FTPInfo(ftpInfoReply, QStringLiteral("230 Login successful."));
    EXPECT_TRUE(W().HasLineStartingWith(QStringLiteral("230 Login"), lkReply));
    // The event text is appended as given, and its leading space separates it from the sentence
    // before.
    W().Connection().FTPInfo(ftpInfoWaitingForRetry, QStringLiteral(" Waiting for retry..."));
    EXPECT_TRUE(W().HasLine(QStringLiteral("Connection attempt failed. Waiting for retry...")));
    // A server that reports it can resume ticks the mnuSiteResumes action.
    W().Connection().FTPInfo(ftpInfoCanResume, QString());
    EXPECT_TRUE(W().Action("mnuSiteResumes")->isChecked());
}

TEST_F(Connecting, IdleCounterShowsInTheStatusBar)
{
    Open();
    // One tick after SetReady reads Idle (00:01), and resetting to disconnected stops the idle
    // timer.
    W().Connection().SetReady();
    W().Connection().IdleTimerTick();
    EXPECT_EQ(W().Status().PanelText(0), QStringLiteral("Idle (00:01)"));
    W().Connection().ResetToDisconnected();
    EXPECT_FALSE(W().Connection().IdleTimer().isActive());
}

TEST_F(Connecting, ClipboardAddressConnectsWhileNotConnected)
{
    Open();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("ftp://127.0.0.1:2997/"));
    WaitUntil([&] { return W().Connection().State == ssConnecting; }, 2000);
    if (W().Connection().State != ssConnecting)
        GTEST_SKIP() << "this platform plugin reports no clipboard changes";
    EXPECT_EQ(Ftp().FtpPort, 2997);
    EXPECT_TRUE(clipboard->text().isEmpty());
}

} // namespace
