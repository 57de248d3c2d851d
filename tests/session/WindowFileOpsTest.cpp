// File operations from the real window, offscreen, against the real servers on loopback: the
// "C&ommands" menu's enabling as it opens, the command popup per pane, "Make &Directory" in the
// view popup, the Delete key in the remote pane, and rows dragged onto a folder of their own pane.
#include "ClientTestSupport.h"
#include "client/panes/FileOperations.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/Panes.h"
#include "controls/cXConsole.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace corvane::test;

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so a path like base/sub/c.txt is written in one call; a
    // failed ASSERT returns only from this helper.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

void GiveToServer(const QStringList& paths, const QString& userRoot)
{
    struct stat owner {};
    // Each path takes the owner of the user's root, so the server working as that user can delete
    // and move the files the test wrote.
    ASSERT_EQ(::stat(QFile::encodeName(userRoot).constData(), &owner), 0);
    for (const QString& path : paths)
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner.st_uid, owner.st_gid), 0);
}

// A linear search by caption that returns -1 when the caption is absent, which the waits use to
// see a row gone.
int RowOf(const TCorvListView& view, const QString& caption)
{
    for (int i = 0; i < view.RowCount(); ++i)
        if (view.Model().Caption(i) == caption)
            return i;
    return -1;
}

class WindowFileOps : public ::testing::TestWithParam<QString> {
protected:
    // English texts are needed because the prompts are compared word for word; TearDown restores
    // the system locale.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        // The window is closed before its server folders are removed.
        f.Close();
        QLocale::setDefault(QLocale::system());
        for (const QString& dir : cleanup)
            QDir(dir).removeRecursively();
    }
    // The server field gets host:user:password:port typed in and Return, as a user would. The wait
    // stops at ssReady or ssNotConnected, and only ssReady counts as success.
    bool OpenAndLogIn(const Peer& p)
    {
        f.WriteFile("corvane.ini", "[Setup]\r\nAntiidle=0\r\n");
        TRecordingMain& w = f.Open();
        QLineEdit* edit = w.ServerField()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(p.port));
        QTest::keyClick(edit, Qt::Key_Return);
        return WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; },
                         30000)
            && w.Connection().State == ssReady;
    }
    // ssReady alone is not enough; the FTP object must also not be Busy.
    bool WaitReady() { return WaitUntil([&] { return W().Connection().State == ssReady && !W().Ftp().Busy; }, 30000); }
    TRecordingMain& W() { return f.Window(); }
    // The last 3000 characters of the session log, shown when an assertion fails.
    std::string Why() { return W().Console().PlainText().right(3000).toStdString(); }
    QString Unique(const char* what) const
    {
        // The peer name and the pid keep runs apart, as in "wops-<peer>-4321", when they share a
        // server root.
        return QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(what), GetParam()).arg(QCoreApplication::applicationPid());
    }
    TMainWindowFixture f;
    QStringList cleanup;
};

TEST_P(WindowFileOps, MenusPopupsDeleteKeyAndDragOntoAFolder)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString name = Unique("wops");
    const QString base = QDir(p.userRoot).filePath(name);
    cleanup << base;
    Write(base + "/a.txt", "a");
    Write(base + "/b.txt", "b");
    Write(base + "/sub/c.txt", "c");
    GiveToServer({base, base + "/a.txt", base + "/b.txt", base + "/sub", base + "/sub/c.txt"}, p.userRoot);
    ASSERT_TRUE(OpenAndLogIn(p)) << Why();

    TCorvListView& remote = *W().RemotePane().List();
    ASSERT_GE(RowOf(remote, name), 0) << Why();
    W().Panes().SetRemoteActive(true);
    // A double-click opens the test folder; the wait lasts until its listing shows a.txt.
    W().Panes().Remote().RemoteDblClick(RowOf(remote, name));
    ASSERT_TRUE(WaitUntil([&] { return W().Connection().State == ssReady && RowOf(remote, "a.txt") >= 0; }, 30000))
        << Why();

    // The Commands menu as it opens: remote pane, a folder selected.
    remote.ClearSelection();
    remote.SetSelected(RowOf(remote, "sub"), true);
    QMenu* commands = W().menuBar()->findChild<QMenu*>(QStringLiteral("mnuCommands"));
    ASSERT_TRUE(commands);
    // Emitting aboutToShow runs the enabling as if the menu were opening.
    emit commands->aboutToShow();
    for (const char* on : {"mnuDelete", "mnuRename", "mnuProperties", "mnuChmod", "mnuMove", "mnuMakeDir",
                           "mnuManualDownload", "mnuChangeDir", "mnuDownload"})
        EXPECT_TRUE(W().Action(on)->isEnabled()) << on;
    EXPECT_FALSE(W().Action("mnuUpload")->isEnabled());
    EXPECT_FALSE(W().Action("mnuExecute")->isVisible());
    emit commands->aboutToHide();
    // After aboutToHide the entries stay enabled, so their shortcuts keep working.
    EXPECT_TRUE(W().Action("mnuRename")->isEnabled()) << "the shortcuts work with the menu closed";

    // The command popup of the remote pane with a folder selected.
    QMap<QString, std::pair<bool, bool>> popup; // name -> enabled, visible
    // The hook records the enabled and visible state of each named action as the popup is shown.
    W().CommandPopupShown = [&popup](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (!a->objectName().isEmpty())
                popup[a->objectName()] = {a->isEnabled(), a->isVisible()};
    };
    W().ShowCommandPopup(true, QPoint());
    EXPECT_EQ(popup.value("popDownload"), std::make_pair(true, true));
    EXPECT_EQ(popup.value("popEdit"), std::make_pair(false, true));
    EXPECT_FALSE(popup.value("popExecute").second);
    EXPECT_TRUE(popup.value("popCHMOD").second);
    EXPECT_TRUE(popup.contains("popNewFold"));

    // The view popup offers "Make &Directory".
    QStringList viewEntries;
    for (QAction* a : W().Panes().ViewPopup()->actions())
        viewEntries << a->text();
    EXPECT_TRUE(viewEntries.contains("Make &Directory"));

    // The Delete key in the remote pane: asked, then deleted on the server.
    remote.ClearSelection();
    remote.SetSelected(RowOf(remote, "a.txt"), true);
    // A server's welcome text may have opened the message window: the user clicks back into the pane.
    W().activateWindow();
    QApplication::setActiveWindow(&W());
    remote.ActiveView()->setFocus();
    QTest::keyClick(remote.ActiveView(), Qt::Key_Delete);
    // The wait is for the file to be gone on disk and the connection to be ready again; the prompt
    // text is checked after that.
    ASSERT_TRUE(WaitUntil([&] { return !QFile::exists(base + "/a.txt") && W().Connection().State == ssReady; }, 30000))
        << Why();
    EXPECT_TRUE(f.Prompts().Texts().contains("Delete selected file(s) ?"));
    // The row goes away only with the listing that follows, so it has its own wait.
    ASSERT_TRUE(WaitUntil([&] { return RowOf(remote, "a.txt") < 0; }, 30000)) << Why();

    // b.txt dragged onto the folder "sub" of the same pane: asked, then moved into it.
    remote.ClearSelection();
    remote.SetSelected(RowOf(remote, "b.txt"), true);
    QTreeView* details = remote.DetailsView();
    const QRect cell = details->visualRect(details->model()->index(RowOf(remote, "sub"), 0));
    // The row's cell is mapped from the viewport to the list's coordinates, which OnDragOver and
    // OnDragDrop take.
    const QPoint at = details->viewport()->mapTo(&remote, cell.center());
    TRowDrag drag;
    // With the remote pane as the source and the target, the drop is a move within the same pane.
    drag.SourceTag = RemotePaneTag;
    drag.Captions = {"b.txt"};
    // The drop is tried only if the folder row accepts the drag.
    ASSERT_TRUE(remote.OnDragOver(remote, drag, at.x(), at.y()));
    remote.OnDragDrop(remote, drag, at.x(), at.y());
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(base + "/sub/b.txt") && W().Connection().State == ssReady; }, 30000))
        << Why();
    EXPECT_TRUE(f.Prompts().Texts().contains("Move selected files into \"sub\" ? "));
    EXPECT_FALSE(QFile::exists(base + "/b.txt"));
}

// One instance runs for each server peer, named after the peer.
INSTANTIATE_TEST_SUITE_P(Peers, WindowFileOps, ::testing::ValuesIn(corvane::test::ServerPeerNames()),
                         [](const auto& info) { return info.param.toStdString(); });

} // namespace
