// The main window offscreen, for what only the composed window shows: closing while hidden in the
// tray, splitter sizes across restarts, the Server menu's shortcuts, the window title, the
// transfer-complete choice, the local start folder and the login history's list.
#include "ClientTestSupport.h"
#include "client/panes/Panes.h"
#include "client/session/SessionHandover.h"
#include "client/session/TrayIcon.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::session;

namespace {

QByteArray Ini(const char* setup)
{
    return QByteArray("[Setup]\r\n") + setup;
}

// ---- Quitting while hidden in the tray ---------------------------------------------------------

TEST(HiddenInTray, ExitFromTheTrayEndsTheSessionAndSavesTheSettings)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    // The tray is reported as available, so hiding takes the window into the tray; without one,
    // hiding only minimizes and the window would still be visible.
    w.Tray().TrayAvailable = [] { return true; };
    // The spy is attached before hiding, so its count holds only what this exit emits.
    QSignalSpy ended(&w, &TfrmMain::sessionEnded);
    // The window must be hidden before the exit, or this would be the ordinary close of a visible
    // window.
    w.Actions().mnuHide->trigger();
    ASSERT_FALSE(w.isVisible());
    w.Tray().ExitAction()->trigger();
    EXPECT_TRUE(w.Closed());
    // Qt ends a program after its last *visible* window closed; a hidden one has to say so.
    EXPECT_EQ(ended.count(), 1);
    // The settings are read back from the file in the fixture's home, which shows that the close
    // sequence wrote them although the window was hidden.
    TIniFile ini(f.Home() + QStringLiteral("/corvane.ini"));
    EXPECT_EQ(ini.ReadString("Setup", "Version"), QStringLiteral("2.50"));
    // The default of -1 keeps a missing key apart from any stored state.
    EXPECT_EQ(ini.ReadInteger("Setup", "WindowState", -1), 2);
}

// ---- Splitters ---------------------------------------------------------------------------------

struct SplitterCase {
    // The name is printed for a failing case and, with its spaces replaced, names the test.
    const char* name;
    int width, height;
    // The three sizes are written as RemoteSize, QueueSize and ServerSize, and each save must give
    // them back unchanged.
    int remote, queue, server;
    bool queueVisible;
    // Every case but "maximized" keeps 1; that case writes 2 as WindowState.
    int windowState = 1;
};

// This lets gtest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const SplitterCase& c, std::ostream* os)
{
    *os << c.name;
}

class Splitters : public ::testing::TestWithParam<SplitterCase> {};

TEST_P(Splitters, SaveRestoreSaveIsAFixedPoint)
{
    const SplitterCase c = GetParam();
    TMainWindowFixture f;
    // Each arg fills the lowest placeholder left, so width fills %1 and windowState fills %7,
    // although %7 comes first in the text; "designed" gives WindowState=1, Width=1000, Height=680,
    // RemoteSize=500, QueueSize=500, ServerSize=80, QueueVisible=1.
    f.WriteFile("corvane.ini",
                Ini("Top=10\r\nLeft=10\r\n")
                    + QStringLiteral("WindowState=%7\r\nWidth=%1\r\nHeight=%2\r\nRemoteSize=%3\r\nQueueSize=%4\r\nServerSize=%5\r\n"
                                     "QueueVisible=%6\r\n")
                          .arg(c.width)
                          .arg(c.height)
                          .arg(c.remote)
                          .arg(c.queue)
                          .arg(c.server)
                          .arg(c.queueVisible ? 1 : 0)
                          .arg(c.windowState)
                          .toUtf8());
    // The first round shows that the written sizes survive one restore and save. The next two show
    // that the saved values hold across restarts, where a drift of one pixel per round would show.
    for (int run = 0; run < 3; ++run) {
        f.Open();
        f.Close();
        TIniFile ini(f.Home() + QStringLiteral("/corvane.ini"));
        EXPECT_EQ(ini.ReadInteger("Setup", "RemoteSize", -1), c.remote) << c.name << " run " << run;
        EXPECT_EQ(ini.ReadInteger("Setup", "QueueSize", -1), c.queue) << c.name << " run " << run;
        EXPECT_EQ(ini.ReadInteger("Setup", "ServerSize", -1), c.server) << c.name << " run " << run;
        // Keep the window state as it was: a closed offscreen window is not the active one.
        ini.WriteInteger("Setup", "WindowState", c.windowState);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, Splitters,
                         ::testing::Values(SplitterCase{"designed", 1000, 680, 500, 500, 80, true},
                                           SplitterCase{"small", 700, 500, 250, 300, 120, true},
                                           SplitterCase{"large", 1400, 900, 900, 400, 300, true},
                                           SplitterCase{"queue hidden", 900, 640, 400, 350, 150, false},
                                           SplitterCase{"maximized", 900, 640, 300, 280, 140, true, 2}),
                         [](const auto& info) {
                             // Test names allow only letters, digits and underscores, so "queue
                             // hidden" becomes "queue_hidden".
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

// ---- The Server menu's entries work before the menu was opened ---------------------------------

TEST(ServerMenu, CtrlDDisconnectsWithoutTheMenuEverOpened)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    // Only the host and the last field are given; the two fields between stay empty.
    w.Bar().SetFields({QStringLiteral("127.0.0.1"), {}, {}, QStringLiteral("2998")});
    // The state is checked right after the click, while the connection is still being made.
    w.Connection().btnConnectClick();
    ASSERT_EQ(w.Connection().State, ssConnecting);
    // Both entries are enabled although the Server menu was never shown, so the shortcut can act
    // without the menu's opening handler.
    EXPECT_TRUE(w.Actions().mnuDisconnect->isEnabled());
    EXPECT_TRUE(w.Actions().mnuReconnect->isEnabled());
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The key goes to the focus widget if there is one, else to the window itself; either way the
    // window's shortcut must catch it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_D, Qt::ControlModifier);
    // Ctrl+D leaves the connecting state at once, with no waiting.
    EXPECT_EQ(w.Connection().State, ssNotConnected);
    EXPECT_TRUE(w.HasLine(QStringLiteral("Disconnected from server.")));
    EXPECT_FALSE(w.Actions().mnuDisconnect->isEnabled());
}

// ---- The window title carries the session title and the meter ----------------------------------

TEST(WindowTitle, CarriesTheSessionTitleAndTheMeterText)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Corvane 2.50"));
    // The site name and server are set before FTPLoggedIn, which takes the site name as
    // ApplicationTitle.
    w.Connection().CurrentSiteName = QStringLiteral("Work site");
    w.Ftp().SetFtpServer(QStringLiteral("127.0.0.1"));
    w.Connection().FTPLoggedIn();
    EXPECT_EQ(w.ApplicationTitle, QStringLiteral("Work site"));
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Work site"))) << w.windowTitle().toStdString();
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("Corvane 2.50 - 127.0.0.1")));
    // Meter text from the status panel's signal replaces the start of the title.
    emit w.Status().Panels().TitleChanged(QStringLiteral("FTP : 0-3 : 00:01:05"));
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("FTP : 0-3 : 00:01:05"))) << w.windowTitle().toStdString();
    // Resetting drops both the site and the meter, leaving the plain program title.
    w.Connection().ResetToDisconnected();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Corvane 2.50"));
}

// ---- "T&ransfer Complete" ----------------------------------------------------------------------

TEST(TransferComplete, ClickingTheChosenEntryKeepsItChosen)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    QAction* disconnect = w.Actions().mnuCompleteDisconnect;
    disconnect->trigger();
    EXPECT_TRUE(disconnect->isChecked());
    // A second click on the checked entry must not uncheck it, so the choice cannot be cleared
    // this way.
    disconnect->trigger();
    EXPECT_TRUE(disconnect->isChecked());
    EXPECT_EQ(w.CompletionChoice().Choice(), std::optional<TCompletionAction>(caDisconnect));
    // Choosing another entry unchecks the first and replaces the stored choice.
    w.Actions().mnuCompleteQuit->trigger();
    EXPECT_FALSE(disconnect->isChecked());
    EXPECT_EQ(w.CompletionChoice().Choice(), std::optional<TCompletionAction>(caQuit));
}

// ---- The local pane's start folder ---------------------------------------------------------------

TEST(LocalStart, EmptyPathStartsInTheHomeFolder)
{
    QTemporaryDir home;
    // HOME is saved and restored because later tests in the same process read it.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    {
        TMainWindowFixture f;
        TRecordingMain& w = f.Open();
        // canonicalPath resolves any link in the temporary path, and the trailing slash matches
        // the form CurrentLocalDir returns.
        EXPECT_EQ(w.CurrentLocalDir(), QDir(home.path()).canonicalPath() + QLatin1Char('/'));
        // The window closes inside the block, before HOME is restored.
        f.Close();
    }
    qputenv("HOME", oldHome);
}

TEST(LocalStart, MissingPathFallsBackToTheRootAndStaysThere)
{
    QTemporaryDir gone;
    // The temporary folder exists, but "not-here" is never created, so the path is missing from
    // the start.
    const QString missing = gone.path() + QStringLiteral("/not-here");
    TMainWindowFixture f;
    f.WriteFile("corvane.ini", Ini("Path=") + missing.toUtf8() + "\r\n");
    TRecordingMain& w = f.Open();
    EXPECT_EQ(w.CurrentLocalDir(), QDir::rootPath());
    // The fallback is the setting the panes read: a folder that goes away leads back to it, not
    // to the missing one.
    EXPECT_EQ(w.Setup().Path, QDir::rootPath());
    // A subfolder is created, shown and then removed before the reread, so the pane has to fall
    // back to Setup().Path, the root.
    QDir(gone.path()).mkdir(QStringLiteral("sub"));
    w.Panes().ShowLocalDirectory(gone.path() + QStringLiteral("/sub"));
    QDir(gone.path()).rmdir(QStringLiteral("sub"));
    w.Panes().Local().ReadLocalDirectory();
    EXPECT_EQ(w.CurrentLocalDir(), QDir::rootPath());
    // The root listing has rows, which shows that the pane really read the fallback.
    EXPECT_GT(w.LocalPane().List()->RowCount(), 0);
}

// ---- The login history's list never shows a password ---------------------------------------------

TEST(LoginHistoryList, ShowsEntriesWithoutPasswordsAndNewSessionNeverPassesOne)
{
    TMainWindowFixture f;
    // h1 has the form host:user:password:port; h2 holds only a host.
    f.WriteFile("corvane.ini", "[History]\r\nh1=127.0.0.1:bob:hunter2:2121\r\nh2=plainhost\r\n");
    TRecordingMain& w = f.Open();
    QComboBox* server = w.ServerField();
    ASSERT_EQ(server->count(), 2);
    // The password field is emptied while its colons stay, so the port keeps its position.
    EXPECT_EQ(server->itemText(0), QStringLiteral("127.0.0.1:bob::2121"));
    for (int i = 0; i < server->count(); ++i)
        EXPECT_FALSE(server->itemText(i).contains(QStringLiteral("hunter2")));

    // Chosen from the list, "&New Session" hands the password over apart from the argument.
    QStringList arguments;
    QString handed;
    // StartProgram is replaced so that nothing is launched; it records the arguments and the
    // separately passed password, and returns true as a successful start.
    w.StartProgram = [&](const QString&, const QStringList& args, const QString& password) {
        arguments = args;
        handed = password;
        return true;
    };
    server->setCurrentIndex(0);
    w.Actions().mnuNewSession->trigger();
    // The argument is the entry as listed, without the password.
    EXPECT_EQ(arguments, QStringList{QStringLiteral("127.0.0.1:bob::2121")});
    EXPECT_EQ(handed, QStringLiteral("hunter2"));
}

// ---- The password handed to a new session ---------------------------------------------------------

TEST(PasswordHandover, TravelsOverAPipeAndNeverThroughTheEnvironment)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("stdin"));
    const QString env = dir.filePath(QStringLiteral("environ"));
    // The shell copies its stdin to one file and then its own environment to the other; $$ is the
    // shell's pid, so /proc/$$/environ is the child's environment.
    ASSERT_TRUE(StartWithHandedPassword(QStringLiteral("/bin/sh"),
                                        {QStringLiteral("-c"), QStringLiteral("cat > '%1'; cat /proc/$$/environ > '%2'")
                                                                    .arg(out, env)},
                                        QStringLiteral("hunter2")));
    // The environment file is written only after the stdin copy ended, so once it has content the
    // password file is complete.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(env).size() > 0; }, 5000));
    QFile in(out);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("hunter2"));
    QFile environ(env);
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    const QByteArray variables = environ.readAll();
    EXPECT_FALSE(variables.contains("hunter2"));
    // Only a marker variable set to 1 travels in the environment.
    EXPECT_TRUE(variables.contains(QByteArray(HandedPasswordVariable) + "=1"));
}

TEST(PasswordHandover, ReaderTakesWhatThePipeHoldsAndIgnoresAnythingElse)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The writer is closed after writing, so the reader gets all six bytes and then end of file.
    ASSERT_EQ(::write(fds[1], "s3cret", 6), 6);
    ::close(fds[1]);
    EXPECT_EQ(ReadHandedPassword(fds[0]), QStringLiteral("s3cret"));
    ::close(fds[0]);

    // A pipe whose writer is still open but wrote nothing: no waiting.
    ASSERT_EQ(::pipe(fds), 0);
    // The writer is still open with nothing written: the reader must return empty at once, or this
    // test would hang.
    EXPECT_EQ(ReadHandedPassword(fds[0]), QString());
    ::close(fds[0]);
    ::close(fds[1]);

    // Not a pipe (a terminal, a file): nothing is read.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("not a password");
    file.flush();
    // Seeking back puts the text at the read position, so the empty result comes from the
    // descriptor not being a pipe, not from being at the end of the file.
    file.seek(0);
    EXPECT_EQ(ReadHandedPassword(file.handle()), QString());
}

} // namespace
