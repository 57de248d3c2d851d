// The control connection cut in the middle of a batch the window runs: the window's own reconnect
// (the connection-lost state, the reconnect timer, the new login, the listing whose end takes the
// batch up) finishes it. Every file ends byte-identical to the server's, none missing, none
// appended to twice. A relay between the window and a real server cuts the connection on cue.
#include "ClientTestSupport.h"
#include "client/panes/Panes.h"
#include "controls/cXConsole.h"
#include "controls/corvview.h"
#include "support/CutRelay.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane::test;

namespace {

QByteArray Pattern(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 13 + seed * 101 + i / 509) & 0xff);
    return b;
}

// vsftpd is left out as in the headless fault run: under ctest it answered new connections after
// a cut with a reset for some seconds.
std::vector<QString> CutPeerNames()
{
    std::vector<QString> names;
    for (const QString& name : ServerPeerNames())
        if (name != QLatin1String("vsftpd"))
            names.push_back(name);
    return names;
}

class WindowTransferCuts : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        f.Close();
        QLocale::setDefault(QLocale::system());
        if (!serverTree.isEmpty())
            QDir(serverTree).removeRecursively();
    }
    std::string Why() { return f.Window().Console().PlainText().right(4000).toStdString(); }

    TMainWindowFixture f;
    QTemporaryDir local;
    QString serverTree;
};

TEST_P(WindowTransferCuts, ABatchCutTwiceIsTakenUpByTheWindowWithEveryFileIntact)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString folder = QStringLiteral("wcuts-%1-%2").arg(GetParam()).arg(QCoreApplication::applicationPid());
    serverTree = QDir(p.userRoot).filePath(folder);
    constexpr int kFiles = 24;
    QMap<QString, QByteArray> files;
    for (int i = 0; i < kFiles; ++i)
        files[QStringLiteral("f%1.bin").arg(i, 2, 10, QLatin1Char('0'))] = Pattern(150000 + i * 3001, i);
    ASSERT_TRUE(QDir().mkpath(serverTree));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(serverTree + "/" + it.key());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    TCutRelay relay(p.port);

    // Logged in through the relay by the quick-connect bar, as a user types it.
    f.WriteFile("corvane.ini", "[Setup]\r\nFreeSpace=0\r\nAntiidle=0\r\n");
    TRecordingMain& w = f.Open();
    w.Panes().ShowLocalDirectory(local.path() + QLatin1Char('/'));
    QLineEdit* edit = w.ServerField()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(relay.Port()));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; },
                          30000)
                && w.Connection().State == ssReady)
        << Why();

    // Each server gets its own cut points: a few milliseconds after RETR number `first`, then
    // after the `second` RETR of the batch taken up again (the cut file's own RETR counts).
    const std::vector<QString> names = CutPeerNames();
    const std::size_t index = std::size_t(std::find(names.begin(), names.end(), GetParam()) - names.begin());
    const int first = 3 + int(index) * 4;
    const int second = 5 + int(index) * 2;
    TCorvListView& remote = *w.RemotePane().List();
    remote.ClearSelection();
    for (int i = 0; i < remote.RowCount(); ++i)
        remote.SetSelected(i, remote.Model().Caption(i) == folder);
    ASSERT_EQ(remote.SelectedCount(), 1);
    relay.CutAfterRetr(first, int(index) % 3);
    w.Action("mnuDownload")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return relay.cuts == 1; }, 60000)) << Why();
    relay.CutAfterRetr(second, 1);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return relay.cuts == 2 && !w.Transfers().BatchRunning() && w.Transfers().QueueCount() == 0
                && w.Connection().State == ssReady;
        },
        120000))
        << "cuts " << relay.cuts << "\n" << Why();

    // Two new logins by the window itself, and every file whole.
    EXPECT_EQ(relay.connections, 3);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(local.filePath(folder + "/" + it.key()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_TRUE(file.readAll() == it.value()) << it.key().toStdString() << " size " << file.size();
    }
    EXPECT_EQ(QDir(local.filePath(folder)).entryList(QDir::Files).size(), kFiles);
    EXPECT_EQ(w.Queue().RowCount(), 0);
    EXPECT_FALSE(w.Status().MeterShown());
}

INSTANTIATE_TEST_SUITE_P(Servers, WindowTransferCuts, ::testing::ValuesIn(CutPeerNames()),
                         [](const auto& info) { return info.param.toStdString(); });

} // namespace
