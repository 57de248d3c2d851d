// Transfers from the real window, offscreen, against the real servers on loopback: a tree with
// sub-folders down and back up through the Commands menu, the meter and title during the batch,
// an abort in the middle of a file and a second transfer after it, a queue file saved and loaded
// from the Queue menu, the pending batch written at close.
#include "ClientTestSupport.h"
#include "client/panes/Panes.h"
#include "client/panes/QueueFile.h"
#include <QAbstractItemView>
#include <QApplication>
#include "client/session/WindowTransfers.h"
#include "controls/cXConsole.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "ftp/FtpCodes.h"
#include "platform/IniFile.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QDropEvent>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::session;

namespace {

QByteArray Pattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7 + i / 251) & 0xff);
    return b;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file and folder below `root`, relative, with the bytes of each file.
QMap<QString, QByteArray> Tree(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[QDir(root).relativeFilePath(path)] = it.fileInfo().isDir() ? QByteArray("<dir>") : Read(path);
    }
    return out;
}

void SelectCaptions(TCorvListView& view, const QStringList& captions)
{
    view.ClearSelection();
    for (int i = 0; i < view.RowCount(); ++i)
        view.SetSelected(i, captions.contains(view.Model().Caption(i)));
}

class WindowTransfer : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        f.Close();
        QLocale::setDefault(QLocale::system());
        for (const QString& dir : cleanup)
            QDir(dir).removeRecursively();
    }

    // Opens the window with these [Setup] lines, shows the local folder and logs in by the
    // quick-connect bar; true once ready.
    bool OpenAndLogIn(const Peer& p, const QByteArray& setup = QByteArray())
    {
        f.WriteFile("corvane.ini", "[Setup]\r\nFreeSpace=0\r\nAntiidle=0\r\n" + setup);
        TRecordingMain& w = f.Open();
        w.Panes().ShowLocalDirectory(local.path() + QLatin1Char('/'));
        QLineEdit* edit = w.ServerField()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(p.port));
        QTest::keyClick(edit, Qt::Key_Return);
        return WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; },
                         30000)
            && w.Connection().State == ssReady;
    }
    TRecordingMain& W() { return f.Window(); }
    TTransferControl& T() { return W().Transfers(); }
    // The batch over and the session ready again.
    bool WaitBatchEnd(int ms = 60000)
    {
        return WaitUntil([&] { return !T().BatchRunning() && W().Connection().State == ssReady; }, ms);
    }
    std::string Why()
    {
        return W().Console().PlainText().right(3000).toStdString();
    }
    QString Unique(const char* what) const
    {
        return QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(what), GetParam()).arg(QCoreApplication::applicationPid());
    }

    TMainWindowFixture f;
    QTemporaryDir local;
    QStringList cleanup;
};

TEST_P(WindowTransfer, DownloadsAndUploadsATreeFromTheCommandsMenu)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString down = Unique("wdown");
    const QString serverTree = QDir(p.userRoot).filePath(down);
    cleanup << serverTree;
    Write(serverTree + "/a.txt", "plain text\r\nline two\r\n");
    Write(serverTree + "/sub/b.bin", Pattern(300000, 1));
    Write(serverTree + "/sub/deeper/c.dat", Pattern(4096, 2));
    Write(serverTree + "/zero", QByteArray());
    for (int i = 0; i < 12; ++i)
        Write(serverTree + QStringLiteral("/many/f%1.dat").arg(i), Pattern(20000 + i, i));
    ASSERT_TRUE(OpenAndLogIn(p)) << Why();

    // The folder selected in the remote pane, "Downl&oad" from the menu.
    TCorvListView& remote = *W().RemotePane().List();
    SelectCaptions(remote, {down});
    ASSERT_EQ(remote.SelectedCount(), 1);
    bool meterSeen = false, titleSeen = false, queueSeen = false;
    W().Action("mnuDownload")->trigger();
    ASSERT_TRUE(WaitUntil(
        [&] {
            meterSeen = meterSeen || W().Status().MeterShown();
            titleSeen = titleSeen || W().ApplicationTitle.startsWith(QStringLiteral("FTP : "));
            queueSeen = queueSeen || W().Queue().RowCount() > 1;
            return !T().BatchRunning() && W().Connection().State == ssReady;
        },
        60000))
        << Why();
    EXPECT_EQ(T().QueueCount(), 0);
    EXPECT_EQ(W().Queue().RowCount(), 0);
    EXPECT_EQ(Tree(local.filePath(down)), Tree(serverTree));
    EXPECT_TRUE(meterSeen);
    EXPECT_TRUE(titleSeen);
    EXPECT_TRUE(queueSeen);
    // After the batch: the meter gone, the session's title back, the local pane where it began.
    EXPECT_FALSE(W().Status().MeterShown());
    EXPECT_EQ(W().ApplicationTitle, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(W().CurrentLocalDir(), local.path() + QLatin1Char('/'));

    // The same tree back up under another name: selected in the local pane, "Upload".
    const QString up = Unique("wup");
    cleanup << QDir(p.userRoot).filePath(up);
    ASSERT_TRUE(QDir(local.path()).rename(down, up));
    W().Panes().ShowLocalDirectory(local.path() + QLatin1Char('/'));
    SelectCaptions(*W().LocalPane().List(), {up});
    ASSERT_EQ(W().LocalPane().List()->SelectedCount(), 1);
    W().Action("mnuUpload")->trigger();
    ASSERT_TRUE(WaitBatchEnd()) << Why();
    EXPECT_EQ(T().QueueCount(), 0);
    EXPECT_EQ(Tree(QDir(p.userRoot).filePath(up)), Tree(local.filePath(up)));
}

TEST_P(WindowTransfer, ASecondTransferAfterAnAbortCompletesTheFile)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString name = Unique("abort") + ".bin";
    const QString serverFile = QDir(p.userRoot).filePath(name);
    cleanup << serverFile;
    const QByteArray whole = Pattern(48 * 1024 * 1024, 9);
    Write(serverFile, whole);
    // An existing local file is overwritten without asking (ResumeMode 2).
    ASSERT_TRUE(OpenAndLogIn(p, "ResumeMode=2\r\n")) << Why();

    // Abort as soon as the file's first bytes arrived: the entry stays, nothing counts as done.
    bool aborted = false;
    QObject::connect(&W().Ftp(), &TFtp::OnFtpInfo, &W(), [&](TFtp*, int info, const QString&) {
        if (info == ftpInfoProgress && !aborted && IsTransferring(W().Connection().State)) {
            aborted = true;
            W().Action("mnuAbort")->trigger();
        }
    });
    SelectCaptions(*W().RemotePane().List(), {name});
    W().Action("mnuDownload")->trigger();
    ASSERT_TRUE(WaitBatchEnd()) << Why();
    ASSERT_TRUE(aborted);
    ASSERT_EQ(T().QueueCount(), 1) << Why();
    EXPECT_LT(QFileInfo(local.filePath(name)).size(), whole.size());

    // The second transfer: the queue as it stands, from the Queue menu.
    aborted = true;
    W().Action("mnuTransferQueue")->trigger();
    ASSERT_TRUE(WaitBatchEnd()) << Why();
    EXPECT_EQ(T().QueueCount(), 0);
    EXPECT_TRUE(Read(local.filePath(name)) == whole) << "size " << QFileInfo(local.filePath(name)).size();
}

TEST_P(WindowTransfer, AQueueFileSavedAndLoadedRunsFromTheQueueMenu)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString dir = Unique("cqf");
    const QString serverTree = QDir(p.userRoot).filePath(dir);
    cleanup << serverTree;
    Write(serverTree + "/one.dat", Pattern(5000, 3));
    Write(serverTree + "/two/three.dat", Pattern(7000, 4));
    ASSERT_TRUE(OpenAndLogIn(p)) << Why();

    // Queued (Ctrl+Q's command with the remote pane active), saved, cleared, loaded back.
    W().Panes().SetRemoteActive(true);
    SelectCaptions(*W().RemotePane().List(), {dir});
    W().Action("mnuQueueAdd")->trigger();
    ASSERT_EQ(T().QueueCount(), 1);
    TWindowTransfers& wt = W().WindowTransfers();
    const QString cqf = local.filePath("saved.cqf");
    wt.ChooseQueueFile = [&](bool) { return cqf; };
    W().Action("mnuSaveQueue")->trigger();
    ASSERT_TRUE(QFileInfo::exists(cqf));
    EXPECT_TRUE(Read(cqf).endsWith("\r\n"));
    W().Action("mnuClearQueue")->trigger();
    EXPECT_EQ(T().QueueCount(), 0);
    W().Action("mnuLoadQueue")->trigger();
    ASSERT_EQ(T().QueueCount(), 1);
    wt.UpdateQueueCommands();
    EXPECT_TRUE(W().Action("mnuTransferQueue")->isEnabled());

    W().Action("mnuTransferQueue")->trigger();
    ASSERT_TRUE(WaitBatchEnd()) << Why();
    EXPECT_EQ(T().QueueCount(), 0);
    EXPECT_EQ(Tree(local.filePath(dir)), Tree(serverTree));
    EXPECT_TRUE(f.Prompts().Questions().isEmpty());
}

TEST_P(WindowTransfer, ClosingDuringABatchLeavesThePendingBatchForTheSite)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString name = Unique("close") + ".bin";
    const QString serverFile = QDir(p.userRoot).filePath(name);
    cleanup << serverFile;
    Write(serverFile, Pattern(32 * 1024 * 1024, 5));
    ASSERT_TRUE(OpenAndLogIn(p)) << Why();
    // As if logged in to a stored site.
    W().Connection().CurrentSiteName = QStringLiteral("mysite");

    bool closed = false;
    QObject::connect(&W().Ftp(), &TFtp::OnFtpInfo, &W(), [&](TFtp*, int info, const QString&) {
        if (info == ftpInfoProgress && !closed) {
            closed = true;
            QTimer::singleShot(0, &W(), [&] { f.Close(); });
        }
    });
    SelectCaptions(*W().RemotePane().List(), {name});
    W().Action("mnuDownload")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return W().Closed(); }, 30000)) << Why();

    const TQueueFileRead pending = ReadQueueFile(f.Home() + QStringLiteral("/qfile.dat"));
    ASSERT_FALSE(pending.Error.has_value());
    ASSERT_EQ(pending.Entries.size(), 1u);
    EXPECT_EQ(pending.Entries[0].Kind, qekRemoteFile);
    EXPECT_TRUE(pending.Entries[0].Source.endsWith(QLatin1Char('/') + name));
    EXPECT_EQ(TIniFile(f.Home() + QStringLiteral("/corvane.ini")).ReadString("Queue", "Site"), QStringLiteral("mysite"));
}

// An overwrite the server refuses (the file went away after the listing): the local file is
// untouched, the entry stays at the head, nothing counts as received.
TEST_P(WindowTransfer, ARefusedOverwriteKeepsTheLocalFileAndTheEntry)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString name = Unique("gone") + ".txt";
    const QString serverFile = QDir(p.userRoot).filePath(name);
    cleanup << serverFile;
    Write(serverFile, "the server's copy");
    Write(local.filePath(name), "the user's own copy");
    ASSERT_TRUE(OpenAndLogIn(p, "ResumeMode=2\r\n")) << Why();
    W().Connection().CurrentSiteName = QStringLiteral("mysite");
    SelectCaptions(*W().RemotePane().List(), {name});
    ASSERT_TRUE(QFile::remove(serverFile));
    W().Action("mnuDownload")->trigger();
    ASSERT_TRUE(WaitBatchEnd()) << Why();
    EXPECT_EQ(Read(local.filePath(name)), QByteArray("the user's own copy"));
    ASSERT_EQ(T().QueueCount(), 1);
    EXPECT_TRUE(W().WindowTransfers().Queue().Head()->Source.endsWith(name));
    EXPECT_EQ(TIniFile(f.Home() + QStringLiteral("/stats.dat")).ReadString("mysite", "FilesDown"), QString());
}

// A small file system of its own (root mounts a 1 MiB tmpfs), so the disk really fills.
class TSmallDisk {
public:
    TSmallDisk()
    {
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, "size=1m") == 0;
    }
    ~TSmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

TEST_P(WindowTransfer, ADiskFullDownloadKeepsTheEntryAndReportsNothingComplete)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    TSmallDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const QString name = Unique("full") + ".bin";
    const QString serverFile = QDir(p.userRoot).filePath(name);
    cleanup << serverFile;
    Write(serverFile, Pattern(3 * 1024 * 1024, 6));
    Write(serverFile + ".small", Pattern(1000, 7));
    cleanup << serverFile + ".small";
    ASSERT_TRUE(OpenAndLogIn(p)) << Why();
    W().Connection().CurrentSiteName = QStringLiteral("mysite");
    W().Panes().ShowLocalDirectory(disk.Path() + QLatin1Char('/'));

    SelectCaptions(*W().RemotePane().List(), {name, name + ".small"});
    W().Action("mnuDownload")->trigger();
    ASSERT_TRUE(WaitBatchEnd()) << Why();
    // The error in the session log (worded once, naming the local file), the batch stopped with
    // both entries still queued.
    const QString message = QStringLiteral("ERROR: Cannot write to ") + disk.Path() + QLatin1Char('/') + name;
    bool errorShown = false;
    for (const TLoggedLine& line : W().Logged)
        errorShown = errorShown || (line.kind == lkError && line.text == message);
    EXPECT_TRUE(errorShown) << Why();
    ASSERT_EQ(T().QueueCount(), 2) << Why();
    EXPECT_EQ(W().WindowTransfers().Queue().Head()->Source.section(QLatin1Char('/'), -1), name);
    // Nothing counted as received, and no file after it was started.
    EXPECT_EQ(TIniFile(f.Home() + QStringLiteral("/stats.dat")).ReadString("mysite", "FilesDown"), QString());
    EXPECT_FALSE(QFile::exists(disk.Path() + QLatin1Char('/') + name + ".small"));
    EXPECT_LT(QFileInfo(disk.Path() + QLatin1Char('/') + name).size(), 3 * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Servers, WindowTransfer, ::testing::ValuesIn(ServerPeerNames()),
                         [](const auto& info) { return info.param.toStdString(); });

// A queue file that cannot be read whole: a message naming the file and line, the entries before
// it kept; the window goes on.
TEST(WindowQueueFile, ABadLineIsReportedAndTheEntriesBeforeItStay)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.cqf");
    Write(path, QByteArray("2\x01/pub/a.zip\x01" "12\x01/tmp/a.zip\r\nx\x01/pub/b\x01" "1\x01/tmp/b\r\n"));
    w.WindowTransfers().ChooseQueueFile = [&](bool) { return path; };
    w.Action("mnuLoadQueue")->setEnabled(true);
    w.Action("mnuLoadQueue")->trigger();
    EXPECT_EQ(w.Transfers().QueueCount(), 1);
    ASSERT_EQ(f.Prompts().Questions().size(), 1);
    EXPECT_TRUE(f.Prompts().Questions()[0].text.contains(QStringLiteral("bad.cqf"))) << f.Prompts().Questions()[0].text.toStdString();
    EXPECT_TRUE(f.Prompts().Questions()[0].text.contains(QStringLiteral("line 2"))) << f.Prompts().Questions()[0].text.toStdString();
}

// An ftp:// address (or the clipboard) naming a file whose name cannot be a local file: nothing
// queued, a log line; a plain name is queued into the local pane's folder.
TEST(WindowQueueFile, AnAddressNameGoesThroughTheSafeNameCheck)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    QTemporaryDir dir;
    w.Panes().ShowLocalDirectory(dir.path() + QLatin1Char('/'));
    for (const char* bad : {"/pub/..", "/pub/.", "/pub/a\\b", "/pub/x\x01y"})
        w.Transfers().AppendUrlDownload(QString::fromLatin1(bad));
    EXPECT_EQ(w.Transfers().QueueCount(), 0);
    EXPECT_TRUE(w.HasLineStartingWith(QStringLiteral("Skipping \""), lkError));
    w.Transfers().AppendUrlDownload(QStringLiteral("/pub/ok.zip"));
    ASSERT_EQ(w.Transfers().QueueCount(), 1);
    EXPECT_EQ(w.WindowTransfers().Queue().At(0).Target, dir.path() + QStringLiteral("/ok.zip"));
}

// The queue pane: the name edited in place through its editor; files dropped from the desktop
// and rows dragged from a pane become entries.
TEST(WindowQueuePane, TheNameEditsInPlace)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    w.Transfers().AppendUrlDownload(QStringLiteral("/pub/a.zip"));
    w.Transfers().AppendUrlDownload(QStringLiteral("/pub/b.zip"));
    for (const auto& [typed, expected] : {std::pair{"/pub/c.zip", "/pub/c.zip"}, std::pair{"   ", "/pub/c.zip"}}) {
        w.Queue().EditCaption(1);
        QLineEdit* editor = w.Queue().findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromLatin1(typed));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.WindowTransfers().Queue().At(1).Source, QString::fromLatin1(expected)) << typed;
        EXPECT_EQ(w.Queue().Model().Caption(1), QString::fromLatin1(expected)) << typed;
    }
    EXPECT_EQ(w.WindowTransfers().Queue().At(0).Source, QStringLiteral("/pub/a.zip"));

    // F2 with the queue focused edits the selected entry (the window's Rename key elsewhere).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Queue().ClearSelection();
    w.Queue().SetSelected(0, true);
    QAbstractItemView* view = w.Queue().findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(view, Qt::Key_F2);
    // The editor F2 opened has the focus.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(w.Queue().isAncestorOf(editor));
    editor->setText(QStringLiteral("/pub/d.zip"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.WindowTransfers().Queue().At(0).Source, QStringLiteral("/pub/d.zip"));
}

TEST(WindowQueuePane, DroppedFilesAndPaneRowsBecomeEntries)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    QTemporaryDir dir;
    Write(dir.filePath("one.txt"), "12345");
    QDir().mkpath(dir.filePath("folder"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dir.filePath("one.txt")), QUrl::fromLocalFile(dir.filePath("folder"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.Queue(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.Queue(), &drop);
    ASSERT_EQ(w.Transfers().QueueCount(), 2);
    const TTransferQueue& q = w.WindowTransfers().Queue();
    EXPECT_EQ(q.At(0).Kind, qekLocalFile);
    EXPECT_EQ(q.At(0).SizeText, QStringLiteral("5"));
    EXPECT_EQ(q.At(1).Kind, qekLocalFolder);

    // Rows dragged from the local pane: its selection, as "&Add Files" would add it.
    w.Panes().ShowLocalDirectory(dir.path() + QLatin1Char('/'));
    TCorvListView& local = *w.LocalPane().List();
    SelectCaptions(local, {"one.txt"});
    std::unique_ptr<QMimeData> rows(local.Model().mimeData({local.Model().index(local.SelectedRows().front(), 0)}));
    QDragEnterEvent rowEnter(QPoint(10, 10), Qt::CopyAction, rows.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.Queue(), &rowEnter);
    EXPECT_TRUE(rowEnter.isAccepted());
    QDropEvent rowDrop(QPointF(10, 10), Qt::CopyAction, rows.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.Queue(), &rowDrop);
    ASSERT_EQ(w.Transfers().QueueCount(), 3);
    EXPECT_EQ(q.At(2).Source, dir.filePath("one.txt"));
}

} // namespace
