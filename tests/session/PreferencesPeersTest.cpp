// The preferences and custom commands against a real server on loopback: logging switched on in
// the running session, and custom commands sent one after another through the engine.
#include "ClientTestSupport.h"
#include "client/dialogs/PreferencesDialog.h"
#include "client/session/CustomCommandRun.h"
#include "controls/cXConsole.h"
#include "controls/corvview.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace corvane::test;

namespace {

// The address, user, password and port are typed as one colon-joined text and Return is pressed.
// The wait ends on ready or on not connected, so a refused login stops it early; the result is
// true only when the state is ssReady.
bool ConnectTo(TRecordingMain& w, const Peer& p)
{
    QLineEdit* edit = w.ServerField()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(p.port));
    QTest::keyClick(edit, Qt::Key_Return);
    return WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; }, 30000)
        && w.Connection().State == ssReady;
}

bool WaitReady(TRecordingMain& w)
{
    // Up to 20 seconds for the session to reach ssReady after a command run.
    return WaitUntil([&] { return w.Connection().State == ssReady; }, 20000);
}

// The commands the session log shows, in order.
QStringList Commands(const TRecordingMain& w)
{
    // Keeps only lkCommand lines, in logged order.
    QStringList commands;
    for (const TLoggedLine& l : w.Logged)
        if (l.kind == lkCommand)
            commands.append(l.text);
    return commands;
}

TEST(PreferencesPeers, LoggingSwitchedOnShowsTheNextCommandInTheFile)
{
    CORVANE_REQUIRE_PEER(p, QStringLiteral("pyftpdlib"));
    QTemporaryDir logDir;
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    ASSERT_TRUE(ConnectTo(w, p)) << w.Console().PlainText().toStdString();
    const QString logFile = logDir.filePath("corvane.log");
    // Before the dialog, logging is off, so the file must not exist yet.
    EXPECT_FALSE(QFile::exists(logFile));

    // Answers the directory prompt that btnBrowseLog opens. The dialog is expected to put
    // corvane.log inside the chosen directory.
    f.Prompts().QueueDirectory(logDir.path());
    bool seen = false;
    // trigger() at the line below blocks inside the dialog's modal loop, so this zero-delay timer
    // fires while the dialog is open. If no TfrmPref is active then, seen stays false and the
    // assert fails.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmPref*>(QApplication::activeModalWidget());
        if (!d)
            return;
        seen = true;
        d->findChild<QCheckBox*>("chkLog")->setChecked(true);
        d->findChild<QAbstractButton*>("btnBrowseLog")->click();
        EXPECT_EQ(d->findChild<QLineEdit*>("txtLogFile")->text(), logFile);
        d->findChild<QAbstractButton*>("btnOK")->click();
        // OK normally closes the dialog. Rejecting when it is still open keeps trigger() from
        // waiting forever.
        if (d->isVisible())
            d->reject();
    });
    w.Action("mnuPrefGeneral")->trigger();
    ASSERT_TRUE(seen);

    // The raw command prompt gets NOOP. The file is read only after ssReady, when the command has
    // gone out and been logged.
    f.Prompts().QueueInput(QStringLiteral("NOOP"));
    w.Action("mnuRawCommand")->trigger();
    ASSERT_TRUE(WaitReady(w));
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << logFile.toStdString();
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("*** Log Opened: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("NOOP")) << text.toStdString();
    w.Action("btnDisconnect")->trigger();
}

// Make writes one-byte files into the server's user root and records them; TearDown deletes each
// one, so later runs start without them.
class CustomCommandsPeers : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const QString& path : made_)
            QFile::remove(path);
    }
    void Make(const QString& root, const QString& name)
    {
        const QString path = QDir(root).filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        made_.append(path);
    }
    // Clears the remote list's selection, then selects each row whose caption is in names; an
    // empty list leaves nothing selected.
    static void Select(TRecordingMain& w, const QStringList& names)
    {
        TCorvListView& list = *w.RemotePane().List();
        list.ClearSelection();
        for (int r = 0; r < list.RowCount(); ++r)
            list.SetSelected(r, names.contains(list.Model().Caption(r)));
    }
    QStringList made_;
};

TEST_F(CustomCommandsPeers, FileTemplateSendsOneCommandPerSelectedFileEachAfterTheReply)
{
    CORVANE_REQUIRE_PEER(p, QStringLiteral("pyftpdlib"));
    Make(p.userRoot, "custom-a.txt");
    Make(p.userRoot, "custom-b.txt");
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    ASSERT_TRUE(ConnectTo(w, p)) << w.Console().PlainText().toStdString();
    Select(w, {"custom-a.txt", "custom-b.txt"});
    ASSERT_EQ(w.RemotePane().List()->SelectedCount(), 2) << w.Console().PlainText().toStdString();

    // Cleared so only this run's lines are counted.
    w.Logged.clear();
    w.CustomCommandRunner().RunCustomCommand("MDTM %f");
    // Right after the call the state is ssCustomCommands, so the run goes on through the event
    // loop and ends when ssReady returns.
    EXPECT_EQ(w.Connection().State, ssCustomCommands);
    ASSERT_TRUE(WaitReady(w)) << w.Console().PlainText().toStdString();
    EXPECT_EQ(Commands(w), QStringList({"MDTM custom-a.txt", "MDTM custom-b.txt"}));
    // Each command went out after the reply to the one before.
    QStringList order;
    // Only commands and the 213 replies that MDTM answers with are kept. Strict alternation shows
    // that the second command waited for the first reply.
    for (const TLoggedLine& l : w.Logged)
        if (l.kind == lkCommand || (l.kind == lkReply && l.text.startsWith("213")))
            order.append(l.kind == lkCommand ? "command" : "reply");
    EXPECT_EQ(order, QStringList({"command", "reply", "command", "reply"}));

    // Nothing selected: nothing sent, back to ready.
    Select(w, {});
    w.Logged.clear();
    // With nothing selected for %f, the run ends at once: the state is ssReady on return and no
    // command is logged.
    w.CustomCommandRunner().RunCustomCommand("MDTM %f");
    EXPECT_EQ(w.Connection().State, ssReady);
    EXPECT_TRUE(Commands(w).isEmpty());

    // "%" without a token goes out as typed.
    w.CustomCommandRunner().RunCustomCommand("HELP 100%");
    ASSERT_TRUE(WaitReady(w));
    EXPECT_EQ(Commands(w), QStringList({"HELP 100%"}));
    w.Action("btnDisconnect")->trigger();
}

TEST_F(CustomCommandsPeers, ArgumentIsAskedOnceAndALineBreakIsRefusedAndShown)
{
    CORVANE_REQUIRE_PEER(p, QStringLiteral("pyftpdlib"));
    Make(p.userRoot, "custom-c.txt");
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    ASSERT_TRUE(ConnectTo(w, p)) << w.Console().PlainText().toStdString();

    // Cancel sends nothing.
    w.Logged.clear();
    // Cancelling the argument prompt ends the run with nothing sent and the state still ssReady.
    f.Prompts().QueueInputCancel();
    w.CustomCommandRunner().RunCustomCommand("SITE CHMOD %d custom-c.txt");
    EXPECT_EQ(w.Connection().State, ssReady);
    EXPECT_TRUE(Commands(w).isEmpty());

    f.Prompts().QueueInput("600");
    // %d is replaced by the typed argument, asked for once.
    w.CustomCommandRunner().RunCustomCommand("SITE CHMOD %d custom-c.txt");
    ASSERT_TRUE(WaitReady(w));
    EXPECT_EQ(Commands(w), QStringList({"SITE CHMOD 600 custom-c.txt"}));

    // A typed argument with a line break, then a file name with one (as a listing could give):
    // nothing is sent, the user is told, the session stays ready.
    f.Prompts().Clear();
    w.Logged.clear();
    f.Prompts().QueueInput("600 x\r\nDELE custom-c.txt");
    w.CustomCommandRunner().RunCustomCommand("SITE CHMOD %d");
    TCorvListView& list = *w.RemotePane().List();
    int row = -1;
    for (int r = 0; r < list.RowCount(); ++r)
        if (list.Model().Caption(r) == "custom-c.txt")
            row = r;
    ASSERT_GE(row, 0);
    // Only the list's caption changes; the file on the server keeps its plain name.
    list.Model().SetCaption(row, "custom-c.txt\r\nDELE custom-c.txt");
    list.ClearSelection();
    list.SetSelected(row, true);
    w.CustomCommandRunner().RunCustomCommand("MDTM %f");
    // Nothing should be sent, so there is no state change to wait for; a fixed pause gives a
    // wrongly sent command time to appear.
    QTest::qWait(300);
    EXPECT_EQ(w.Connection().State, ssReady);
    EXPECT_TRUE(Commands(w).isEmpty()) << Commands(w).join(" | ").toStdString();
    const QString refusal = "Custom command not sent: a file name or the argument holds a line break";
    // Two refusals, one for the typed argument and one for the file name, each shown to the user.
    EXPECT_EQ(f.Prompts().Texts().count(refusal), 2);
    EXPECT_TRUE(w.HasLineStartingWith(refusal, lkError));
    // The file still exists, so the DELE hidden in either text never reached the server.
    EXPECT_TRUE(QFile::exists(QDir(p.userRoot).filePath("custom-c.txt")));
    w.Action("btnDisconnect")->trigger();
}

}  // namespace
