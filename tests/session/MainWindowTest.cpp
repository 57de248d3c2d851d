// The main window offscreen: its bars and menus, the saved window state, the close query and the
// offer to finish an unfinished batch.
#include "ClientTestSupport.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/Panes.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::session;

namespace {

// Flattens the toolbar into tooltips with "|" for each separator, so one list comparison checks
// both the order and the grouping of the buttons.
QStringList ToolbarLayout(QToolBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
    return out;
}

TEST(MainWindow, ToolbarHasEveryButtonInItsGroups)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    EXPECT_EQ(ToolbarLayout(w.Toolbar()),
              (QStringList{"Connect", "Disconnect", "Abort", "|", "Site manager", "Preferences", "|", "Send queue",
                           "Add to queue", "Clear queue", "|", "View file", "Edit file", "Delete file", "Properties",
                           "|", "Add site", "Desktop shortcut", "Run script", "|", "Change directory", "Refresh"}));
    // Nothing to connect to yet, nothing to disconnect from.
    EXPECT_FALSE(w.Action("btnConnect")->isEnabled());
    // A new window has no server to connect to and no session, so both Connect and Disconnect
    // start disabled.
    EXPECT_FALSE(w.Action("btnDisconnect")->isEnabled());
}

TEST(MainWindow, MenusInOrderWithTheirShortcuts)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    QStringList titles;
    for (QAction* a : w.menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&Server", "S&ites", "C&ommands", "&Queue", "&View", "&Tools", "O&ptions",
                                   "&Directory", "&Help"}));

    // Each pair holds an action's object name and its expected shortcut; the loop streams the name
    // so a failure says which action it was.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"mnuConnect", QKeySequence(Qt::CTRL | Qt::Key_Return)}, {"mnuDisconnect", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"mnuSiteManager", QKeySequence(Qt::Key_F4)},           {"mnuAbort", QKeySequence(Qt::Key_F9)},
        {"mnuRawCommand", QKeySequence(Qt::CTRL | Qt::Key_R)},  {"mnuContents", QKeySequence(Qt::Key_F1)},
        {"mnuRefresh", QKeySequence(Qt::Key_F5)},               {"mnuTransferQueue", QKeySequence(Qt::CTRL | Qt::Key_T)},
    };
    for (const auto& [name, key] : keys)
        EXPECT_EQ(w.Action(name)->shortcut(), key) << name;

    // Ctrl+I goes to the entry found first in menu order.
    EXPECT_EQ(w.Action("mnuInvertSelection")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    // Anti-Idle shows "Ctrl+I" after a tab in its text but has no real shortcut, because Invert
    // Selection comes earlier in menu order and holds it.
    EXPECT_TRUE(w.Action("mnuAntiIdle")->shortcut().isEmpty());
    EXPECT_EQ(w.Action("mnuAntiIdle")->text(), QStringLiteral("Anti-&Idle\tCtrl+I"));
}

TEST(MainWindow, CommandsOfLaterWorkArePresentButDisabled)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    for (const char* later : {"mnuSave", "mnuPrint"})
        EXPECT_FALSE(w.Action(later)->isEnabled()) << later;
    // The transfer, file and site commands are built: their shortcuts work with the menu closed,
    // and each checks the session and the selection itself.
    for (const char* built : {"mnuExit", "mnuAbort", "mnuNewSession", "mnuContents", "mnuOpenURL", "mnuShowToolbar",
                              "mnuDownload", "mnuUpload", "mnuLoadQueue", "mnuRename", "mnuDelete", "mnuMakeDir",
                              "mnuSiteManager", "mnuFrameSiteManager", "btnSiteManager", "mnuRunScript"})
        EXPECT_TRUE(w.Action(built)->isEnabled()) << built;
    // Its text is "&Site Manager", as checked here.
    EXPECT_EQ(w.Action("mnuFrameSiteManager")->text(), QStringLiteral("&Site Manager"));
}

TEST(MainWindow, StartsNotConnectedWithItsPanes)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    EXPECT_EQ(w.Connection().State, ssNotConnected);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Corvane 2.50"));
    EXPECT_EQ(w.Status().PanelText(0), QStringLiteral("Not connected"));
    // No session yet, so the remote path box is disabled, while the local pane already lists rows.
    EXPECT_FALSE(w.RemotePane().PathBox()->isEnabled());
    EXPECT_TRUE(w.LocalPane().List()->RowCount() > 0);
    EXPECT_EQ(w.TransferModePanel()->text(), QStringLiteral("Auto"));
    // The local directory is kept with a trailing slash.
    EXPECT_TRUE(w.CurrentLocalDir().endsWith(QLatin1Char('/')));
}

TEST(MainWindow, TransferModePanelCycles)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    QStringList seen;
    // Three clicks cycle Auto → ASCII → Binary → Auto; once the panel shows Auto again,
    // CurrentTransferMode() is 2.
    for (int i = 0; i < 3; ++i) {
        w.Bar().pnlTransferModeClick();
        seen << w.TransferModePanel()->text();
    }
    EXPECT_EQ(seen, (QStringList{"ASCII", "Binary", "Auto"}));
    EXPECT_EQ(w.Bar().CurrentTransferMode(), 2);
}

TEST(MainWindow, ShowPromptsTogglesTheLoginFields)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    // The login fields start visible; each trigger of a Show entry toggles its bar off.
    ASSERT_TRUE(w.PromptPanel()->isVisible());
    w.Action("mnuShowPrompts")->trigger();
    EXPECT_FALSE(w.PromptPanel()->isVisible());
    w.Action("mnuShowToolbar")->trigger();
    EXPECT_FALSE(w.Toolbar()->isVisible());
}

TEST(WindowState, ZeroKeepsTheDesignedGeometry)
{
    TMainWindowFixture f;
    // WindowState=0 ignores the stored rectangle, and the window keeps its designed 1000×680 size.
    f.WriteFile("corvane.ini", "[Setup]\r\nWindowState=0\r\nTop=5\r\nLeft=6\r\nWidth=700\r\nHeight=500\r\n");
    TRecordingMain& w = f.Open();
    EXPECT_EQ(w.size(), QSize(1000, 680));
    EXPECT_FALSE(w.isMaximized());
}

TEST(WindowState, OneRestoresTheNormalRectangle)
{
    TMainWindowFixture f;
    // WindowState=1 takes Width and Height from the file (800×600) without maximising.
    f.WriteFile("corvane.ini", "[Setup]\r\nWindowState=1\r\nTop=20\r\nLeft=10\r\nWidth=800\r\nHeight=600\r\n");
    TRecordingMain& w = f.Open();
    EXPECT_EQ(w.size(), QSize(800, 600));
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
}

TEST(WindowState, TwoMaximizesAndClosingKeepsTheRectangle)
{
    TMainWindowFixture f;
    // WindowState=2 maximises. Closing then writes back the stored normal rectangle (Width 800,
    // Top 20), not the maximised size, and the Version as well.
    f.WriteFile("corvane.ini", "[Setup]\r\nWindowState=2\r\nTop=20\r\nLeft=10\r\nWidth=800\r\nHeight=600\r\n");
    TRecordingMain& w = f.Open();
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    f.Close();
    TIniFile ini(f.Home() + QStringLiteral("/corvane.ini"));
    EXPECT_EQ(ini.ReadInteger("Setup", "WindowState", -1), 2);
    EXPECT_EQ(ini.ReadInteger("Setup", "Width", -1), 800);
    EXPECT_EQ(ini.ReadInteger("Setup", "Top", -1), 20);
    EXPECT_EQ(ini.ReadString("Setup", "Version"), QStringLiteral("2.50"));
}

TEST(WindowState, HiddenWindowIsSavedAsTwo)
{
    TMainWindowFixture f;
    // The window is opened with 1 and then hidden; closing still saves 2.
    f.WriteFile("corvane.ini", "[Setup]\r\nWindowState=1\r\nTop=20\r\nLeft=10\r\nWidth=800\r\nHeight=600\r\n");
    TRecordingMain& w = f.Open();
    w.hide();
    f.Close();
    TIniFile ini(f.Home() + QStringLiteral("/corvane.ini"));
    EXPECT_EQ(ini.ReadInteger("Setup", "WindowState", -1), 2);
}

TEST(Close, HistoryIsSavedWithoutThePasswordInTheClear)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    // Entries take the form host:user:password:port. The file on disk must not contain the
    // password's text, yet ReadLoginHistory gives back the whole entry, so the stored form is
    // turned back into the clear one when it is read.
    w.Bar().LoginHistory() = QStringList{QStringLiteral("127.0.0.1:bob:TopSecret99:2121"), QStringLiteral("plainhost")};
    f.Close();
    const QByteArray ini = f.ReadFile("corvane.ini");
    EXPECT_FALSE(ini.contains("TopSecret99")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("plainhost"));
    TIniFile file(f.Home() + QStringLiteral("/corvane.ini"));
    EXPECT_EQ(ReadLoginHistory(file).value(0), QStringLiteral("127.0.0.1:bob:TopSecret99:2121"));
}

TEST(Close, RefusedSettingsWriteIsReportedAndTheRestStillRuns)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    // A folder where the settings file should be: every write to it is refused.
    QDir(f.Home()).mkdir(QStringLiteral("corvane.ini"));
    // With a folder in place of corvane.ini, the close still completes, and the first message
    // starts with "Unable to write to ".
    f.Close();
    EXPECT_TRUE(w.Closed());
    const QStringList texts = f.Prompts().Texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Unable to write to "))) << texts.first().toStdString();
}

TEST(CloseQuery, QueueWithEntriesAsks)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    w.Transfers().AppendUrlDownload(QStringLiteral("/pub/a.zip"));
    // Answers are queued before each call: No keeps the window open, and Yes lets it close.
    f.Prompts().QueueAnswer(prNo);
    EXPECT_FALSE(w.CloseQuery());
    EXPECT_EQ(f.Prompts().Texts().value(0),
              QStringLiteral("There are still files in the transfer queue.  Are you sure you want to exit?"));
    f.Prompts().QueueAnswer(prYes);
    EXPECT_TRUE(w.CloseQuery());
}

TEST(CloseQuery, RunningTransferAsksFirst)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    w.Transfers().AppendUrlDownload(QStringLiteral("/pub/a.zip"));
    // A transfer state is asked about before the queue; the state is set back at the end, as the
    // connecting tests do with ResetToDisconnected.
    w.Connection().State = ssDownloading;
    f.Prompts().QueueAnswer(prNo);
    EXPECT_FALSE(w.CloseQuery());
    EXPECT_EQ(f.Prompts().Texts().value(0),
              QStringLiteral("There is a transfer in progress.  Are you sure you want to exit?"));
    w.Connection().State = ssNotConnected;
}

TEST(CloseQuery, NothingPendingClosesAtOnce)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    // With an empty queue and no transfer, closing is allowed without any question.
    EXPECT_TRUE(w.CloseQuery());
    EXPECT_TRUE(f.Prompts().Questions().isEmpty());
}

// The question ends with a space, and it is compared exactly.
const char* kBatchQuestion =
    "A transfer batch to \"mysite\" was not completed.  Do you want to connect and finish the transfer now? ";

class UnfinishedBatch : public ::testing::Test {
protected:
    // Each test starts with the [Queue] marker naming mysite and a qfile.dat holding one entry.
    void SetUp() override
    {
        f.WriteFile("corvane.ini", "[Queue]\r\nSite=mysite\r\n");
        // The literal is split after "\x01" because a hex escape takes every hex digit after it;
        // "\x0112" would be one escape, not \x01 followed by 12.
        f.WriteFile("qfile.dat", "3\x01/pub/a.zip\x01" "12\x01/tmp/a.zip\r\n");
        f.Open();
    }
    // True only while [Queue] Site still reads mysite, meaning the offer will be made again on the
    // next start.
    bool QueueSectionKept()
    {
        return TIniFile(f.Home() + QStringLiteral("/corvane.ini")).ReadString("Queue", "Site") == QLatin1String("mysite");
    }
    TMainWindowFixture f;
};

TEST_F(UnfinishedBatch, NoAsksAgainNextTime)
{
    // No keeps both the marker and the file so the question returns next time. It is one
    // YesNoCancel question, and nothing connects.
    f.Prompts().QueueAnswer(prNo);
    f.Window().OfferUnfinishedBatch();
    ASSERT_EQ(f.Prompts().Questions().size(), 1);
    EXPECT_EQ(f.Prompts().Questions()[0].text, QString::fromUtf8(kBatchQuestion));
    EXPECT_EQ(f.Prompts().Questions()[0].buttons, TMessageButtons::YesNoCancel);
    EXPECT_TRUE(QueueSectionKept());
    EXPECT_FALSE(f.ReadFile("qfile.dat").isEmpty());
    EXPECT_EQ(f.Window().Connection().State, ssNotConnected);
}

TEST_F(UnfinishedBatch, CancelStopsAskingButKeepsTheFile)
{
    // Cancel removes the marker but leaves qfile.dat in place.
    f.Prompts().QueueAnswer(prCancel);
    f.Window().OfferUnfinishedBatch();
    EXPECT_FALSE(QueueSectionKept());
    EXPECT_FALSE(f.ReadFile("qfile.dat").isEmpty());
    EXPECT_EQ(f.Window().Connection().State, ssNotConnected);
}

TEST_F(UnfinishedBatch, YesConnectsToTheSiteToRunTheQueue)
{
    // Yes removes the marker and moves the entry into the queue (count 1). It deletes qfile.dat,
    // puts the site in the server field and starts connecting with paRunQueue pending.
    f.Prompts().QueueAnswer(prYes);
    f.Window().OfferUnfinishedBatch();
    EXPECT_FALSE(QueueSectionKept());
    EXPECT_EQ(f.Window().Connection().PendingAction, paRunQueue);
    // The batch's entry is back in the queue; the file that held it is gone.
    EXPECT_EQ(f.Window().Transfers().QueueCount(), 1);
    EXPECT_FALSE(QFile::exists(f.Home() + QStringLiteral("/qfile.dat")));
    EXPECT_EQ(f.Window().ServerField()->currentText(), QStringLiteral("mysite"));
    EXPECT_EQ(f.Window().Connection().State, ssConnecting);
    // The session started here is reset before the fixture goes away.
    f.Window().Connection().ResetToDisconnected();
}

TEST(UnfinishedBatchWithoutFile, ErasesTheMarkerSilently)
{
    // A marker without its qfile.dat is erased and no question is asked.
    TMainWindowFixture f;
    f.WriteFile("corvane.ini", "[Queue]\r\nSite=mysite\r\n");
    TRecordingMain& w = f.Open();
    w.OfferUnfinishedBatch();
    EXPECT_TRUE(f.Prompts().Questions().isEmpty());
    EXPECT_TRUE(TIniFile(f.Home() + QStringLiteral("/corvane.ini")).ReadString("Queue", "Site").isEmpty());
}

TEST(CommandLine, QueueMarkerOffersTheBatchOnceTheLoopRuns)
{
    TMainWindowFixture f;
    f.WriteFile("corvane.ini", "[Queue]\r\nSite=mysite\r\n");
    f.WriteFile("qfile.dat", "queue\r\n");
    TRecordingMain& w = f.Open();
    f.Prompts().QueueAnswer(prNo);
    // With the marker present, even an empty command line leads to the offer, but it is posted:
    // nothing is asked inside the call, and the question appears within 2000 ms.
    w.ProcessCommandLine({});
    EXPECT_TRUE(f.Prompts().Questions().isEmpty()); // posted, not asked inside the call
    EXPECT_TRUE(WaitUntil([&] { return !f.Prompts().Questions().isEmpty(); }, 2000));
}

TEST(CommandLine, PlainServerTextConnects)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    w.ProcessCommandLine({QStringLiteral("127.0.0.1:bob:pw:2999")});
    EXPECT_EQ(w.Connection().State, ssConnecting);
    EXPECT_EQ(w.Ftp().FtpServer, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w.Ftp().FtpPort, 2999);
    EXPECT_EQ(w.Ftp().UserName, QStringLiteral("bob"));
    w.Connection().ResetToDisconnected();
}

} // namespace

// The real panes behind the window's menu entries: the start folder from "Path", F5 reading it
// again, "Fi&lter Files" and "Filter &Directories".
TEST(Panes, LocalPaneFollowsPathRefreshAndFilterDirectories)
{
    // The temporary folder holds one subfolder and one.txt; the Path setting makes the local pane
    // start there, with a trailing slash.
    QTemporaryDir local;
    ASSERT_TRUE(QDir(local.path()).mkdir(QStringLiteral("folder")));
    QFile(local.filePath(QStringLiteral("one.txt"))).open(QIODevice::WriteOnly);
    TMainWindowFixture f;
    f.WriteFile("corvane.ini", QStringLiteral("[Setup]\r\nPath=%1\r\n").arg(local.path()).toUtf8());
    TRecordingMain& w = f.Open();
    EXPECT_EQ(w.CurrentLocalDir(), local.path() + QLatin1Char('/'));
    TCorvListView& view = w.LocalPane().View();
    // Collects column 0 of every row, which is what the checks below compare.
    auto captions = [&view] {
        QStringList out;
        for (int r = 0; r < view.RowCount(); ++r)
            out << view.Model().Cell(r, 0);
        return out;
    };
    EXPECT_TRUE(captions().contains(QStringLiteral("one.txt"))) << captions().join(' ').toStdString();
    EXPECT_TRUE(captions().contains(QStringLiteral("folder")));

    // two.txt is created after the first listing, so it only shows once F5 reads the folder again;
    // the local pane is made active so that F5 goes to it.
    QFile(local.filePath(QStringLiteral("two.txt"))).open(QIODevice::WriteOnly);
    w.Panes().SetRemoteActive(false);
    w.Action("mnuRefresh")->trigger();
    EXPECT_TRUE(captions().contains(QStringLiteral("two.txt"))) << captions().join(' ').toStdString();

    // A filter applies to files; folders stay until "Filter &Directories" is checked too.
    f.Prompts().QueueInput(QStringLiteral("one*"));
    // The queued "one*" answers the filter's input prompt. The filter drops two.txt but leaves
    // ".." and "folder", since it applies to files only.
    w.Action("mnuFilterFiles")->trigger();
    EXPECT_EQ(captions(), (QStringList{"..", "folder", "one.txt"}));
    ASSERT_TRUE(w.Action("mnuFilterDirs")->isEnabled());
    // Once "Filter &Directories" is checked, the same pattern applies to folders too, and ".." and
    // "folder" disappear.
    w.Action("mnuFilterDirs")->trigger();
    EXPECT_TRUE(w.Action("mnuFilterDirs")->isChecked());
    EXPECT_EQ(captions(), (QStringList{"one.txt"}));
}
