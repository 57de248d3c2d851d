// The server browser against real servers on loopback, opened from the main window while the main
// session downloads: its own login, the listing, the path box, the console, changing directory,
// queueing, viewing; and a refused login.
#include "../session/ClientTestSupport.h"
#include "client/session/ConnectionControl.h"
#include "client/session/SiteCommands.h"
#include "client/common/TransferControl.h"
#include "client/sites/BrowseServerWindow.h"
#include "client/panes/Panes.h"
#include "controls/cXConsole.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::session;

namespace {

TEST(ServerBrowserLogic, PathBoxItems)
{
    EXPECT_EQ(TServerBrowser::PathBoxItems("/pub/linux/"), (QStringList{"/pub/linux/", "/pub/", "/"}));
    EXPECT_EQ(TServerBrowser::PathBoxItems("/"), QStringList{"/"});
    EXPECT_EQ(TServerBrowser::PathBoxItems("C:\\a\\"), (QStringList{"C:\\a\\", "C:\\"}));
}

class BrowseRealServer : public ::testing::TestWithParam<QString> {};

// Logs the main window in and starts a download on the main session that runs meanwhile.
bool ConnectMain(TRecordingMain& w, const Peer& p, const QString& password)
{
    auto fields = w.Bar().Fields();
    fields.server = "127.0.0.1";
    fields.user = p.user;
    fields.password = password;
    fields.port = QString::number(p.port);
    w.Bar().SetFields(fields);
    w.Connection().StartConnection();
    return WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; }, 30000)
           && w.Connection().State == ssReady;
}

TEST_P(BrowseRealServer, ListsChangesDirectoryQueuesAndViewsWhileTheMainSessionDownloads)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    // A tree of our own in the user's home: a folder with a file, and a large file for the main
    // session to download meanwhile.
    const QString root = p.userRoot + "/browse-" + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(root + "/sub dir");
    {
        QFile small(root + "/sub dir/note.txt");
        ASSERT_TRUE(small.open(QIODevice::WriteOnly));
        small.write("browsed text\n");
        QFile big(root + "/big.bin");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(64 * 1024 * 1024, 'x'));
    }
    const QString remoteRoot = "/" + QFileInfo(root).fileName() + "/";

    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    ASSERT_TRUE(ConnectMain(w, p, p.password)) << w.Console().PlainText().toStdString();
    ASSERT_FALSE(w.Ftp().InitialDirectory.isEmpty());

    // The main session downloads the large file through its queue while the browser works.
    QTemporaryDir local;
    w.Panes().ShowLocalDirectory(local.path());
    ASSERT_TRUE(WaitUntil([&] { return w.CurrentLocalDir() == local.path() + "/"; }, 10000));
    w.Transfers().AddRemoteRowsToQueue(remoteRoot, {{"big.bin", false, QString::number(64 * 1024 * 1024)}});
    w.Transfers().StartDownload(false);
    ASSERT_TRUE(WaitUntil([&] { return IsTransferring(w.Connection().State); }, 15000));

    w.SiteCommands().BrowseServer();
    QPointer<TfrmBrowseServer> window = w.SiteCommands().Browser();
    ASSERT_TRUE(window);
    TServerBrowser& b = window->Browser();
    EXPECT_EQ(window->windowTitle(), "Browsing 127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return b.Status == "Ready" || !window; }, 30000));
    ASSERT_TRUE(window);
    EXPECT_TRUE(b.LoggedIn);
    EXPECT_NE(&b.Ftp2(), &w.Ftp());

    // The console shows the login with the password hidden.
    const QString console = window->Memo1->PlainText();
    EXPECT_TRUE(console.contains("PASS xxxxxx")) << console.toStdString();
    EXPECT_FALSE(console.contains("PASS " + p.password));

    // Into our folder through the path box's way of changing directory.
    b.ChangeDirectory(remoteRoot);
    ASSERT_TRUE(WaitUntil([&] { return !b.Busy; }, 30000));
    EXPECT_EQ(b.BrowseDirectory, remoteRoot);
    EXPECT_EQ(b.PathItems, (QStringList{remoteRoot, "/"}));
    EXPECT_EQ(window->BrowsePathBox->count(), 2);
    QStringList names;
    for (const TBrowseRow& r : b.Rows)
        names.append(r.Caption);
    names.sort();
    EXPECT_EQ(names, (QStringList{"..", "big.bin", "sub dir"}));
    EXPECT_EQ(window->Browse->RowCount(), 3);
    EXPECT_EQ(window->Browse->Model().Caption(0), "..");

    // Double click on the folder changes into it; on the file queues it.
    int sub = -1;
    for (std::size_t i = 0; i < b.Rows.size(); ++i)
        if (b.Rows[i].Caption == "sub dir")
            sub = int(i);
    b.DoubleClick(sub);
    ASSERT_TRUE(WaitUntil([&] { return !b.Busy; }, 30000));
    EXPECT_EQ(b.BrowseDirectory, remoteRoot + "sub dir/");
    ASSERT_EQ(b.Rows.size(), 2u);
    const int note = b.Rows[0].Caption == "note.txt" ? 0 : 1;
    // Into the main window's queue, as if dropped there, while the batch runs.
    const int before = w.Transfers().QueueCount();
    b.DoubleClick(note);
    ASSERT_EQ(w.Transfers().QueueCount(), before + 1);
    // A running batch takes the new entry up itself. A fast loopback may have finished the batch
    // already, and the window may still be busy after it (the panes read again): once it is ready,
    // the queued file starts a batch of its own, as the user's Transfer would.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (IsTransferring(w.Connection().State) && w.Transfers().BatchRunning())
                || (w.Connection().State == ssReady && !w.Transfers().BatchRunning());
        },
        30000));
    if (w.Connection().State == ssReady)
        w.Transfers().StartDownload(false);
    const TCorvListView& queue = w.Queue();
    bool listed = false;
    for (int r = 0; r < queue.RowCount(); ++r)
        listed = listed || queue.Model().Caption(r).contains("note.txt");
    EXPECT_TRUE(listed);

    // View: the file is fetched into a private folder and handed to the viewer.
    QString viewed;
    QByteArray viewedBytes;
    b.ViewFile = [&](const QString& file) {
        viewed = file;
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            viewedBytes = in.readAll();
    };
    b.View(note);
    ASSERT_TRUE(WaitUntil([&] { return !b.Busy; }, 30000));
    EXPECT_EQ(viewedBytes.replace("\r", ""), "browsed text\n");  // fetched in ASCII mode
    EXPECT_TRUE(viewed.endsWith("/note.txt"));

    // The batch ends with both files: the main session's own and the one the browser queued.
    ASSERT_TRUE(WaitUntil([&] { return w.Transfers().QueueCount() == 0 && w.Connection().State == ssReady; }, 90000))
        << "state " << int(w.Connection().State) << " queue " << w.Transfers().QueueCount();
    EXPECT_EQ(QFileInfo(local.filePath("big.bin")).size(), 64 * 1024 * 1024);
    QFile fetched(local.filePath("note.txt"));
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll().replace("\r", ""), "browsed text\n");

    // "&Close": QUIT, and the window goes.
    b.CloseClick();
    EXPECT_TRUE(WaitUntil([&] { return !window; }, 15000));
    EXPECT_TRUE(w.Ftp().SessionConnected);
    QDir(root).removeRecursively();
}

TEST_P(BrowseRealServer, ARefusedLoginSaysUnableToBrowseAndCloses)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    ASSERT_TRUE(ConnectMain(w, p, p.password));
    // The session's data as the browser takes it, with the password changed meanwhile.
    w.Ftp().UserPassword = "wrong-" + p.password;
    w.SiteCommands().BrowseServer();
    QPointer<TfrmBrowseServer> window = w.SiteCommands().Browser();
    ASSERT_TRUE(window);
    const bool closed = WaitUntil([&] { return !window; }, 30000);
    EXPECT_TRUE(closed) << (window ? window->Memo1->PlainText().toStdString() : std::string());
    EXPECT_TRUE(f.Prompts().Texts().contains("Unable to browse server")) << f.Prompts().Texts().join("|").toStdString();
    EXPECT_EQ(w.Connection().State, ssReady);
}

INSTANTIATE_TEST_SUITE_P(Servers, BrowseRealServer, ::testing::Values(QString("pyftpdlib"), QString("proftpd")),
                         [](const auto& info) { return info.param.toStdString(); });

}  // namespace
