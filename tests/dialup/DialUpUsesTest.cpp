// Where the window uses the dial-up component: the checks behind "&Hangup ISP", HANGUP and the
// reconnect timer, and the dial of a running script (DIAL, then the script goes on with a
// transfer from a real FTP server on loopback).
#include "DialTestSupport.h"
#include "client/session/DialUpLink.h"
#include "client/session/Main.h"
#include "client/session/StatusLogView.h"
#include "dialup/NetworkManagerBackend.h"
#include "dialup/ScriptDial.h"
#include "ftp/Ftp.h"
#include "platform/ScriptedPrompts.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QQueue>
#include <QTemporaryDir>
#include <iostream>

using corvane::dialup::MakeDialBackend;
using corvane::dialup::TScriptDial;
using corvane::dialup::TTapi;
using namespace corvane::test;

namespace {

// Each test starts on a private bus with the phonebook profiles added and the wired profile
// already active. wiredActive is therefore the one active connection the hang-up checks expect to
// be left.
class DialUpUses : public TPrivateBusTest {
protected:
    void SetUp() override
    {
        StartBus(true);
        // If the bus did not come up, the test is already skipped or failed, and the phonebook
        // calls below would reach no mock, so setup ends here.
        if (IsSkipped() || HasFatalFailure())
            return;
        book = AddPhonebook(mock);
        wiredActive = mock.ActivateNow(book.wiredProfile, book.wired);
    }
    TDialUpFactory Factory()
    {
        // Every call of the returned factory builds a fresh backend over the test's own bus
        // connection, so the component sees the mock and not the system's NetworkManager.
        return DialUpFactoryOver([this] { return MakeDialBackend(mock.Bus()); });
    }
    // A script's dial component: no pause between attempts, so a failing dial ends quickly.
    TScriptDial::TTapiFactory Tapis(int redialAttempts = 1)
    {
        // Each call yields a new TTapi, with redialAttempts captured by value. Redials come after
        // the first dial, so 1 allows two dials and 0 a single one; the zero pause lets a failing
        // dial end quickly.
        return [this, redialAttempts] {
            auto tapi = std::make_unique<TTapi>(MakeDialBackend(mock.Bus()));
            tapi->RedialAttempts = redialAttempts;
            tapi->SetRedialPause(0);
            return tapi;
        };
    }

    TPhonebook book;
    QString wiredActive;
};

TEST_F(DialUpUses, HangupIspEndsTheDialUpLinkAndLeavesTheLanUp)
{
    const TDialUpFactory factory = Factory();
    // Only the wired link is up: no dial-up connection, nothing to hang up.
    EXPECT_FALSE(DialUpActive(factory));
    // Hanging up with no dial-up link must leave the wired link alone. Settle gives any
    // deactivation the call might have sent 200 ms to reach the mock before the list is read.
    HangUpDialUp(factory);
    Settle(200);
    EXPECT_EQ(mock.ActiveConnections(), QStringList({wiredActive}));

    mock.ActivateNow(book.ispProfile, book.modem);
    EXPECT_TRUE(DialUpActive(factory));
    HangUpDialUp(factory);  // the component is gone when this returns; the release goes on
    // The release runs on after HangUpDialUp returns, so the test polls until one active
    // connection is left rather than checking at once.
    ASSERT_TRUE(WaitFor([this] { return mock.ActiveConnections().size() == 1; }));
    EXPECT_EQ(mock.ActiveConnections(), QStringList({wiredActive}));
    EXPECT_FALSE(DialUpActive(factory));
}

TEST_F(DialUpUses, WindowHangsUpAtTheEndOfABatchWhenAskedTo)
{
    mock.ActivateNow(book.ispProfile, book.modem);
    TfrmMain window(std::make_unique<TScriptedPrompts>());
    window.DialUpFactory = Factory();
    EXPECT_TRUE(window.DialUpActive());  // what the reconnect timer asks

    // Choosing caHangup and then applying the completion choice is the end-of-batch path; the ISP
    // connection must go while the wired one stays.
    window.CompletionChoice().Choose(caHangup);
    window.ApplyTransferCompleteChoice();
    ASSERT_TRUE(WaitFor([this] { return mock.ActiveConnections().size() == 1; }));
    EXPECT_EQ(mock.ActiveConnections(), QStringList({wiredActive}));
    EXPECT_FALSE(window.DialUpActive());
}

TEST_F(DialUpUses, ScriptDialsThenTransfers)
{
    CORVANE_REQUIRE_PEER(peer, QStringLiteral("pyftpdlib"));
    // From here on every ActivateConnection on the mock plays the SuccessfulDial steps, so DIAL
    // sees the stages before the link comes up.
    mock.ScriptActivation(SuccessfulDial());
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());

    // A script of two commands, run the way the script runner goes on: the next command starts
    // when the one before is done (DIAL: when the link is up).
    QStringList sessionLog;
    QQueue<QString> script({QStringLiteral("DIAL:") + kIspEntry, QStringLiteral("GET:big.bin")});
    TScriptDial dial(Tapis());
    QObject ftpOwner;
    // The FTP object has ftpOwner as its parent, so it is deleted with ftpOwner when the test
    // ends, and the handlers connected with ftpOwner as context go with it.
    TFtp& ftp = *new TFtp(&ftpOwner);
    bool connected = false;
    bool finished = false, failed = false;
    // Runs one command per call. DIAL returns at once and the script resumes only from OnLinkUp.
    // Any other command is taken as a download, and an empty queue marks the script finished.
    std::function<void()> continueScript = [&] {
        if (script.isEmpty()) {
            finished = true;
            return;
        }
        const QString command = script.dequeue();
        sessionLog << QStringLiteral("> ") + command;
        // section with start 1 keeps everything after the first colon, so "GET:big.bin" gives
        // "big.bin" and a DIAL argument keeps any further colons of the entry name.
        const QString argument = command.section(QLatin1Char(':'), 1);
        if (command.startsWith(QStringLiteral("DIAL:"))) {
            dial.Dial(argument);
            return;
        }
        ftp.SetFtpServer(peer.host);
        ftp.FtpPort = peer.port;
        ftp.UserName = peer.user;
        ftp.UserPassword = peer.password;
        ftp.RemoteFile = argument;
        ftp.LocalFile = local.filePath(argument);
        // The handlers are wired only on the first download, so a later one does not stack a
        // second set that would start its download twice.
        if (!connected) {
            connected = true;
            QObject::connect(&ftp, &TFtp::OnLoggedIn, &ftpOwner, [&] { ftp.Download(false); });
            QObject::connect(&ftp, &TFtp::OnFileReceived, &ftpOwner, [&, argument] {
                sessionLog << QStringLiteral("received ") + argument;
                continueScript();
            });
            QObject::connect(&ftp, &TFtp::OnFtpError, &ftpOwner, [&](TFtp*, int code, const QString& text) {
                sessionLog << QStringLiteral("ftp error %1 %2").arg(code).arg(text);
                failed = true;
            });
        }
        ftp.Connect();
    };
    dial.OnLog = [&](const QString& text, bool) { sessionLog << text; };
    dial.OnLinkUp = [&] { continueScript(); };
    dial.OnDialFailed = [&](const QString&) { failed = true; };

    continueScript();
    ASSERT_TRUE(WaitFor([&] { return finished || failed; }, 60000)) << sessionLog.join('\n').toStdString();
    ASSERT_TRUE(finished) << sessionLog.join('\n').toStdString();
    EXPECT_TRUE(dial.LinkUp());
    QFile got(local.filePath(QStringLiteral("big.bin")));
    QFile sent(peer.userRoot + QStringLiteral("/big.bin"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly) && sent.open(QIODevice::ReadOnly));
    EXPECT_TRUE(got.readAll() == sent.readAll());
    // The transfer started only after the link was up.
    EXPECT_LT(sessionLog.indexOf(QStringLiteral("Connected")), sessionLog.indexOf(QStringLiteral("> GET:big.bin")));
    for (const QString& line : sessionLog)
        std::cout << "[script] " << line.toStdString() << '\n';
}

// The window's own script runner: DIAL, then a login and a download, then HANGUP.
TEST_F(DialUpUses, ScriptRunnerDialsConnectsDownloadsAndHangsUp)
{
    CORVANE_REQUIRE_PEER(peer, QStringLiteral("pyftpdlib"));
    mock.ScriptActivation(SuccessfulDial());
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    TfrmMain window(std::make_unique<TScriptedPrompts>());
    window.show();
    // The runner builds its DIAL component from this factory, so the script's dial goes through
    // the mock with no redial pause.
    window.Automation().Runner().SetDialFactory([this] { return std::make_unique<TScriptDial>(Tapis()); });
    QStringList log;
    QObject::connect(&window.StatusLog(), &TStatusLogView::lineLogged, [&](const QString& text, int) { log << text; });
    const QString script = local.filePath(QStringLiteral("dial.txt"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("DIAL:%1\nCONNECT:127.0.0.1:%2:%3:%4\nCD-L:%5\nGET:big.bin\nHANGUP\n")
                       .arg(kIspEntry, peer.user, peer.password)
                       .arg(peer.port)
                       .arg(local.path())
                       .toUtf8());
    }
    ASSERT_TRUE(window.Automation().Runner().RunScript(script));
    ASSERT_TRUE(WaitFor([&] { return !window.Automation().Runner().ScriptRunning(); }, 60000)) << log.join('\n').toStdString();
    EXPECT_EQ(window.Automation().ExitStatus(), 0) << log.join('\n').toStdString();
    QFile got(local.filePath(QStringLiteral("big.bin")));
    QFile want(peer.userRoot + QStringLiteral("/big.bin"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly) && want.open(QIODevice::ReadOnly));
    EXPECT_TRUE(got.readAll() == want.readAll());
    // The login starts only once the link is up.
    const qsizetype connected = log.indexOf(QStringLiteral("Connected"));
    ASSERT_GE(connected, 0);
    // Every line before Connected is checked, so a login begun while the link was still dialling
    // would show up as a Connecting to line in that range.
    for (qsizetype i = 0; i < connected; ++i)
        EXPECT_FALSE(log[i].startsWith(QStringLiteral("Connecting to"))) << log[i].toStdString();
    ASSERT_TRUE(WaitFor([this] { return mock.ActiveConnections().size() == 1; }));
    EXPECT_EQ(mock.ActiveConnections(), QStringList({wiredActive}));
}

TEST_F(DialUpUses, ScriptRunnerStopsAtAFailedDial)
{
    mock.ScriptActivation(BusyLine());
    TfrmMain window(std::make_unique<TScriptedPrompts>());
    // Tapis(0) allows one dial only, so the BusyLine activation fails once and the script stops
    // with no retry pause.
    window.Automation().Runner().SetDialFactory([this] { return std::make_unique<TScriptDial>(Tapis(0)); });
    QStringList log;
    QObject::connect(&window.StatusLog(), &TStatusLogView::lineLogged, [&](const QString& text, int) { log << text; });
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("dial.txt"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A CONNECT command follows the DIAL; the absence of any Connecting to line below shows
        // the runner never reached it.
        file.write(QStringLiteral("DIAL:%1\nCONNECT:127.0.0.1:1\n").arg(kIspEntry).toUtf8());
    }
    ASSERT_TRUE(window.Automation().Runner().RunScript(script));
    ASSERT_TRUE(WaitFor([&] { return !window.Automation().Runner().ScriptRunning(); }));
    EXPECT_EQ(window.Automation().ExitStatus(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Script command failed: DIAL:%1 (ERROR: The line is busy)").arg(kIspEntry)))
        << log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains(QStringLiteral("Connecting to")));
}

TEST_F(DialUpUses, FailedDialStopsTheScriptInsteadOfWaitingForever)
{
    mock.ScriptActivation(BusyLine());
    TScriptDial dial(Tapis(0));
    QStringList lines, outcome;
    dial.OnLog = [&](const QString& text, bool error) { lines << (error ? QStringLiteral("! ") : QString()) + text; };
    dial.OnLinkUp = [&] { outcome << QStringLiteral("up"); };
    dial.OnDialFailed = [&](const QString& text) { outcome << QStringLiteral("failed ") + text; };
    dial.Dial(kIspEntry);
    ASSERT_TRUE(WaitFor([&] { return !outcome.isEmpty(); })) << lines.join('\n').toStdString();
    EXPECT_EQ(outcome, QStringList({QStringLiteral("failed ERROR: The line is busy")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("! ERROR: The line is busy")));
    EXPECT_FALSE(dial.LinkUp());
}

TEST_F(DialUpUses, DialOfALinkAlreadyUpGoesOnAtOnce)
{
    mock.ActivateNow(book.ispProfile, book.modem);
    TScriptDial dial(Tapis());
    int up = 0;
    dial.OnLinkUp = [&] { ++up; };
    // The lower-case name still matches the active ISP link, so the dial reports it up without
    // asking the mock to activate anything, and both connections stay.
    dial.Dial(QStringLiteral("dial-up isp"));
    ASSERT_TRUE(WaitFor([&] { return up == 1; }));
    EXPECT_FALSE(mock.ManagerCalls().contains(QStringLiteral("ActivateConnection")));
    EXPECT_EQ(mock.ActiveConnections().size(), 2);
}

TEST_F(DialUpUses, HangupCommandEndsTheScriptsLinkOrElseTheFirstDialUpLink)
{
    mock.ScriptActivation(SuccessfulDial());
    TScriptDial dial(Tapis());
    QStringList down;
    dial.OnLinkDown = [&](const QString& text) { down << text; };
    dial.Dial(kIspEntry);
    ASSERT_TRUE(WaitFor([&] { return dial.LinkUp(); }));
    // HangUp of the link this component dialled reports Disconnected. through OnLinkDown, and the
    // mock drops back to the wired link alone.
    dial.HangUp();
    ASSERT_TRUE(WaitFor([&] { return !down.isEmpty(); }));
    EXPECT_EQ(down, QStringList({QStringLiteral("Disconnected.")}));
    ASSERT_TRUE(WaitFor([this] { return mock.ActiveConnections().size() == 1; }));

    // A link the script did not dial: the first dial-up connection goes, the LAN stays.
    mock.ActivateNow(book.ispProfile, book.modem);
    // A fresh component has dialled nothing, so its HangUp takes the first dial-up connection
    // there is and leaves the wired one.
    TScriptDial other(Tapis());
    other.HangUp();
    ASSERT_TRUE(WaitFor([this] { return mock.ActiveConnections().size() == 1; }));
    EXPECT_EQ(mock.ActiveConnections(), QStringList({wiredActive}));
}

class DialUpUsesWithoutNetworkManager : public TPrivateBusTest {
protected:
    void SetUp() override { StartBus(false); }
};

TEST_F(DialUpUsesWithoutNetworkManager, NoComponentAndTheScriptIsTold)
{
    const TDialUpFactory factory = DialUpFactoryOver([this] { return MakeDialBackend(mock.Bus()); });
    // With no NetworkManager on the bus the factory gives no component at all, and DialUpActive
    // treats that as no link.
    EXPECT_EQ(factory(), nullptr);
    EXPECT_FALSE(DialUpActive(factory));

    TScriptDial dial([this] { return std::make_unique<TTapi>(MakeDialBackend(mock.Bus())); });
    QStringList outcome;
    dial.OnLinkUp = [&] { outcome << QStringLiteral("up"); };
    dial.OnDialFailed = [&](const QString& text) { outcome << text; };
    dial.Dial(kIspEntry);
    ASSERT_TRUE(WaitFor([&] { return !outcome.isEmpty(); }));
    EXPECT_EQ(outcome, QStringList({QStringLiteral("Dial-up networking is not available.")}));
}

TEST(DialUpWindow, TheWindowAsksTheSystemsDialUpService)
{
    // No private bus is started here; the window's default factory is only checked to be set and
    // is never called.
    TfrmMain window(std::make_unique<TScriptedPrompts>());
    EXPECT_TRUE(static_cast<bool>(window.DialUpFactory));
}

} // namespace
