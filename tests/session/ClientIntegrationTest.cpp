// The main window against the real servers on loopback: quick-connect text typed into the server
// field and Enter, the login in the session log in its colours, the listing, disconnect; and a
// server that dies while connected.
#include "ClientTestSupport.h"
#include "controls/cXConsole.h"
#include "controls/ConsoleText.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QFile>
#include <QScopeGuard>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace corvane::test;
using namespace corvane::session;

namespace {

// True when a console line holds `text` drawn in `colour` (0xBBGGRR).
bool ConsoleHasColouredLine(const TcXConsole& console, const QString& text, std::uint32_t colour)
{
    // Builds console::kColorCode followed by the colour as six zero-padded hex digits, so 0x008000
    // becomes "008000". Both sides are upper-cased, so the hex case stored in the line does not
    // matter; Text holds the line with its colour codes.
    const QString code = QString(console::kColorCode) + QStringLiteral("%1").arg(colour, 6, 16, QLatin1Char('0')).toUpper();
    for (int i = 0; i < console.Count(); ++i) {
        const QString coded = console.Line(i).Text;
        if (coded.contains(text) && coded.toUpper().contains(code.toUpper()))
            return true;
    }
    return false;
}

void TypeAndEnter(TRecordingMain& w, const QString& text)
{
    QLineEdit* edit = w.ServerField()->lineEdit();
    edit->setFocus();
    // Selecting first makes the typed keys replace what the field held, so a second call does not
    // append to the earlier address.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

class RealServer : public ::testing::TestWithParam<QString> {};

TEST_P(RealServer, QuickConnectLogsInListsAndDisconnects)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    // Quick-connect text is host:user:password:port. The two-string arg fills %1 and %2 in one
    // pass, and the next arg fills %3.
    const QString text = QStringLiteral("127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(p.port);
    TypeAndEnter(w, text);

    // Waiting for either final state lets a failed login end the wait at once; the next assertion
    // tells the two states apart and prints the console.
    ASSERT_TRUE(WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; },
                          30000))
        << "state " << int(w.Connection().State);
    ASSERT_EQ(w.Connection().State, ssReady) << w.Console().PlainText().toStdString();

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Corvane 2.50 - 127.0.0.1"));
    EXPECT_EQ(w.ApplicationTitle, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w.Status().PanelText(0).left(4), QStringLiteral("Idle"));
    EXPECT_TRUE(w.HasLine(QStringLiteral("Connected.  Waiting for response.")));
    EXPECT_TRUE(w.HasLineStartingWith(QStringLiteral("USER ") + p.user, lkCommand));
    EXPECT_TRUE(w.HasLineStartingWith(QStringLiteral("PASS xxxxxx"), lkCommand));
    EXPECT_TRUE(w.HasLineStartingWith(QStringLiteral("230"), lkReply));
    // No logged PASS line may hold the real password, so the password appears only masked.
    for (const TLoggedLine& l : w.Logged)
        EXPECT_FALSE(l.text.contains(p.password) && l.text.startsWith(QStringLiteral("PASS"))) << l.text.toStdString();

    // The console draws them in their colours: commands green, replies navy, own lines black.
    EXPECT_TRUE(ConsoleHasColouredLine(w.Console(), QStringLiteral("PASS xxxxxx"), 0x008000));
    // In 0xBBGGRR, 0x800000 sets only the blue byte, which is navy.
    EXPECT_TRUE(ConsoleHasColouredLine(w.Console(), QStringLiteral("230"), 0x800000));
    EXPECT_TRUE(ConsoleHasColouredLine(w.Console(), QStringLiteral("Connected.  Waiting for response."), 0x000000));

    // The home directory's listing in the remote pane, parsed: the sample file with its size.
    const TCorvListView& remote = *w.RemotePane().List();
    // hello stays -1 unless some row is named hello.txt; that row's second column must show 60.
    int hello = -1;
    for (int r = 0; r < remote.RowCount(); ++r)
        if (remote.Model().Cell(r, 0) == QStringLiteral("hello.txt"))
            hello = r;
    ASSERT_GE(hello, 0) << w.Console().PlainText().toStdString();
    EXPECT_EQ(remote.Model().Cell(hello, 1), QStringLiteral("60"));
    EXPECT_TRUE(w.Action("btnDisconnect")->isEnabled());

    // Disconnect takes effect at once: state, log, status panel, title and the emptied remote list
    // are checked right after trigger, with no wait.
    w.Action("btnDisconnect")->trigger();
    EXPECT_EQ(w.Connection().State, ssNotConnected);
    EXPECT_TRUE(w.HasLine(QStringLiteral("Disconnected from server.")));
    EXPECT_EQ(w.Status().PanelText(0), QStringLiteral("Not connected"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Corvane 2.50"));
    EXPECT_EQ(w.RemotePane().List()->RowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Peers, RealServer, ::testing::ValuesIn(ServerPeerNames()),
                         [](const auto& info) { return info.param.toStdString(); });

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe closes when it leaves scope, so the
    // returned port has no listener and a connect there is refused; 0 means no port was found.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A new user's sequence: a wrong port first ("Connect attempt failed."), then the right
// address; the second connection really goes out, logs in and lists.
TEST_P(RealServer, RefusedConnectThenTheRightAddressLogsInAndLists)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const quint16 closed = FreeLoopbackPort();
    ASSERT_NE(closed, 0);
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    // The first attempt goes to the closed port and must end not connected. The second, typed into
    // the same window, must then log in and list.
    TypeAndEnter(w, QStringLiteral("127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(closed));
    ASSERT_TRUE(WaitUntil([&] { return w.HasLine(QStringLiteral("Connect attempt failed.")); }, 30000))
        << w.Console().PlainText().toStdString();
    EXPECT_EQ(w.Connection().State, ssNotConnected);

    TypeAndEnter(w, QStringLiteral("127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(p.port));
    ASSERT_TRUE(WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; },
                          30000));
    ASSERT_EQ(w.Connection().State, ssReady) << w.Console().PlainText().toStdString();
    EXPECT_TRUE(w.HasLineStartingWith(QStringLiteral("230"), lkReply));
    const TCorvListView& remote = *w.RemotePane().List();
    bool hello = false;
    for (int r = 0; r < remote.RowCount(); ++r)
        hello = hello || remote.Model().Cell(r, 0) == QStringLiteral("hello.txt");
    EXPECT_TRUE(hello) << w.Console().PlainText().toStdString();
    w.Action("btnDisconnect")->trigger();
}

// vsftpd lists names as the bytes on disk. The window's remote pane shows a Latin-1 name (not
// UTF-8) through the Latin-1 fallback and a UTF-8 name as UTF-8, neither with replacement
// characters, and each goes back to the server as the bytes listed.
TEST(ServerNames, TheRemotePaneShowsNamesFromTheListedBytes)
{
    CORVANE_REQUIRE_PEER(p, QStringLiteral("vsftpd"));
    // The process id in each name keeps files from different runs apart in the peer's user root.
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    // The first listed name has a lone \xe9 byte, which is not UTF-8, and the second has UTF-8
    // bytes; each must show as its shown string.
    const struct {
        QByteArray listed;
        QString shown;
    } names[] = {
        {"caf\xe9-" + pid + ".txt", QStringLiteral("caf\u00e9-%1.txt").arg(QString::fromLatin1(pid))},
        {"na\xc3\xafve-" + pid + ".txt", QStringLiteral("na\u00efve-%1.txt").arg(QString::fromLatin1(pid))},
    };
    std::vector<QByteArray> paths;
    for (const auto& n : names) {
        paths.push_back(QFile::encodeName(p.userRoot) + '/' + n.listed);
        // fopen takes the path bytes as they are, so the names on disk are exactly the listed
        // bytes.
        std::FILE* file = std::fopen(paths.back().constData(), "wb");
        ASSERT_NE(file, nullptr) << paths.back().toStdString();
        std::fputs("hello", file);
        std::fclose(file);
    }
    // Removes the files on every exit, including an ASSERT that returns early.
    const auto removeFiles = qScopeGuard([&] {
        for (const QByteArray& path : paths)
            std::remove(path.constData());
    });

    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    TypeAndEnter(w, QStringLiteral("127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(p.port));
    ASSERT_TRUE(WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; },
                          30000));
    ASSERT_EQ(w.Connection().State, ssReady) << w.Console().PlainText().toStdString();
    const TCorvListView& remote = *w.RemotePane().List();
    QStringList captions;
    for (int r = 0; r < remote.RowCount(); ++r)
        captions << remote.Model().Caption(r);
    for (const auto& n : names) {
        EXPECT_TRUE(captions.contains(n.shown)) << n.shown.toStdString() << " in " << captions.join(", ").toStdString();
        // Encoding the shown caption must give back the exact listed bytes, so later commands name
        // the file the server has.
        EXPECT_EQ(w.Ftp().NameCodec.Encode(n.shown), n.listed);
    }
    w.Action("btnDisconnect")->trigger();
}

TEST(ServerKilled, WhileConnectedEndsNotConnected)
{
    // The test runs its own pyftpdlib under python3 so it can kill the server mid-session; without
    // python3 it skips instead of failing.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir root;
    const quint16 port = FreeLoopbackPort();
    ASSERT_NE(port, 0);
    QProcess server;
    server.setProgram(QStringLiteral("/usr/bin/python3"));
    server.setArguments({QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                         QStringLiteral("-d"), root.path()});
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start();
    ASSERT_TRUE(server.waitForStarted(5000));
    // Ready once it accepts connections.
    const bool listening = WaitUntil(
        [&] {
            // Each try opens a fresh socket for up to 200 ms, and WaitUntil repeats until one
            // connects or 10 s pass. On failure the server is killed and the test skipped.
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        },
        10000);
    if (!listening) {
        server.kill();
        server.waitForFinished(5000);
        GTEST_SKIP() << "pyftpdlib did not start: " << server.readAll().toStdString();
    }

    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    // Only host and port are typed, with no user or password.
    TypeAndEnter(w, QStringLiteral("127.0.0.1:%1").arg(port));
    const bool ready = WaitUntil([&] { return w.Connection().State == ssReady; }, 20000);
    // If the session never becomes ready, the server is killed and reaped before FAIL returns from
    // the test.
    if (!ready) {
        server.kill();
        server.waitForFinished(5000);
        FAIL() << w.Console().PlainText().toStdString();
    }

    server.kill(); // this test's own server, by its process
    ASSERT_TRUE(server.waitForFinished(5000));
    // Nothing in the window is touched after the kill. The dropped connection alone must bring
    // ssNotConnected within 15 s, the same title and panel as a user disconnect, and a disabled
    // Disconnect action.
    EXPECT_TRUE(WaitUntil([&] { return w.Connection().State == ssNotConnected; }, 15000))
        << w.Console().PlainText().toStdString();
    EXPECT_TRUE(w.HasLine(QStringLiteral("Server disconnected.")));
    EXPECT_EQ(w.Status().PanelText(0), QStringLiteral("Not connected"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Corvane 2.50"));
    EXPECT_FALSE(w.Action("btnDisconnect")->isEnabled());
}

} // namespace
