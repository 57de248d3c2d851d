// The executor and a running script against a fake window: when a script goes on (at once, when
// an operation ends, after a delay), loops, stopping, errors, the exit status, and local names
// taken in the pane's folder.
#include "client/automation/ScriptRunner.h"
#include "platform/ScriptedPrompts.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvane::automation;

namespace {

// Records what the executor asked of the window; operations that end later end when the test
// says so (Finish: the ready state that calls ContinueScript).
class TFakeWindow : public TScriptHost, public TStatusLog, public TDdeClient {
public:
    // Each host action is recorded as a short tag such as "cd:/pub", so tests compare whole call
    // sequences.
    QStringList Calls;
    QStringList Log;
    QStringList Sent;
    // Decides through Remote whether remote commands succeed: only ssReady reports success.
    TSessionState State = ssReady;
    // Both folders end in '/', so names are appended directly, e.g. "/pub/" + "a.zip".
    QString LocalDir = QStringLiteral("/local/");
    QString RemoteDir = QStringLiteral("/pub/");
    // Returned by SelectMatching; 0 stands for a mask that matched nothing.
    int Matches = 1;
    bool TransferStarts = true;
    bool LinkOpen = true;
    TScriptRunner* Runner = nullptr;

    // Stands for the window reporting that an operation ended. It needs Runner, which SetUp sets.
    void Finish() { Runner->ContinueScript(); }

    // TStatusLog
    void LogLine(const QString& text, TLogKind) override { Log << text; }
    void ClearLog() override {}
    void SetStatusPanel(int panel, const QString& text) override
    {
        // Only non-empty text on panel 1 is kept, so "panel:Script Complete" is recorded and
        // clearing the panel is not.
        if (panel == 1 && !text.isEmpty())
            Calls << QStringLiteral("panel:") + text;
    }
    // TDdeClient
    bool IsOpen() const override { return LinkOpen; }
    void SendToDdeClient(const QString& message) override
    {
        // Messages sent while the link is closed are dropped, as with no client.
        if (LinkOpen)
            Sent << message;
    }
    // Opening always succeeds and reopens a closed link.
    bool OpenDdeClient() override { return LinkOpen = true; }
    void CloseDdeClient() override { LinkOpen = false; }
    bool LinkTo(const QString& s, const QString& t, const QString& c) override
    {
        Calls << QStringLiteral("link:%1|%2|%3").arg(s, t, c);
        return true;
    }
    // TScriptHost
    TSessionState SessionState() const override { return State; }
    void Connect(const QString& text) override { Calls << QStringLiteral("connect:") + text; }
    void Disconnect() override { Calls << QStringLiteral("disconnect"); }
    void Abort() override { Calls << QStringLiteral("abort"); }
    bool RemoteChangeDir(const QString& d) override { return Remote(QStringLiteral("cd:") + d); }
    bool RemoteMakeDir(const QString& d) override { return Remote(QStringLiteral("md:") + d); }
    bool RemoteRemoveDir(const QString& d) override { return Remote(QStringLiteral("rd:") + d); }
    bool RemoteRename(const QString& a, const QString& b) override { return Remote(QStringLiteral("ren:%1>%2").arg(a, b)); }
    bool RemoteDeleteSelection() override { return Remote(QStringLiteral("del")); }
    bool RemoteChmodSelection(const QString& mode) override { return Remote(QStringLiteral("chmod:") + mode); }
    bool Quote(const QString& c) override { return Remote(QStringLiteral("raw:") + c); }
    void RefreshRemoteListing() override { Calls << QStringLiteral("list"); }
    QString CurrentLocalDir() const override { return LocalDir; }
    QString CurrentRemoteDir() const override { return RemoteDir; }
    void ShowLocalDirectory(const QString& dir) override
    {
        Calls << QStringLiteral("show:") + dir;
        LocalDir = dir;
    }
    int SelectMatching(TPaneSide side, const QString& mask) override
    {
        Calls << QStringLiteral("select:%1:%2").arg(side == TPaneSide::Local ? "L" : "R", mask);
        return Matches;
    }
    void ClearRemoteSelection() override {}
    void SetFilter(TPaneSide, const QString& mask) override { Calls << QStringLiteral("filter:") + mask; }
    void FocusPane(TPaneSide) override {}
    int QueueCount() const override { return 0; }
    void AppendDownload(const QString& r, const QString& l) override { Calls << QStringLiteral("down:%1>%2").arg(r, l); }
    void AppendUpload(const QString& l, const QString& r) override { Calls << QStringLiteral("up:%1>%2").arg(l, r); }
    void TransferSelection(TPaneSide side) override { Calls << (side == TPaneSide::Remote ? "download" : "upload"); }
    void QueueSelection(TPaneSide) override { Calls << QStringLiteral("queue"); }
    bool TransferQueue() override
    {
        Calls << QStringLiteral("transfer");
        return TransferStarts;
    }
    QString LoadQueue(const QString&) override { return QString(); }
    QString SaveQueue(const QString&) override { return QString(); }
    void ClearQueue() override { Calls << QStringLiteral("clear"); }
    void HideWindow() override { Calls << QStringLiteral("hide"); }
    void UnhideWindow() override { Calls << QStringLiteral("unhide"); }
    void ExitProgram() override { Calls << QStringLiteral("exit"); }
    void SetTransferMode(int mode) override { Calls << QStringLiteral("mode:%1").arg(mode); }
    void ShowScriptRunning(bool) override {}

private:
    bool Remote(const QString& call)
    {
        Calls << call;
        // Records the call, then fails whenever State is not ssReady, so setting ssNotConnected
        // makes every remote command fail on the spot.
        return State == ssReady;
    }
};

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The one fake serves as host, status log and link client; prompts_ collects the texts of
        // message boxes.
        runner_ = std::make_unique<TScriptRunner>(window_, window_, prompts_, window_);
        window_.Runner = runner_.get();
    }
    QString Script(const QByteArray& text)
    {
        // A numbered name per call, so a second script in one test does not overwrite the first
        // one's file.
        const QString path = dir_.filePath(QStringLiteral("script%1.txt").arg(++scripts_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QStringList CallsWithout(const QString& prefix) const
    {
        QStringList calls;
        for (const QString& c : window_.Calls)
            if (!c.startsWith(prefix))
                calls << c;
        return calls;
    }

    QTemporaryDir dir_;
    int scripts_ = 0;
    TFakeWindow window_;
    TScriptedPrompts prompts_;
    std::unique_ptr<TScriptRunner> runner_;
};

TEST_F(ScriptRunnerTest, CommandsThatStartAnOperationWaitForItsEnd)
{
    // CONNECT starts an operation, so nothing after it runs until Finish.
    ASSERT_TRUE(runner_->RunScript(Script("CONNECT:host\nCD-R:/pub\nCD-L:/tmp\nBINARY\nGET:a.zip\nEXIT\nASCII\n")));
    EXPECT_EQ(window_.Calls, QStringList{QStringLiteral("connect:host")});
    window_.Finish();  // logged in and listed
    // After the login ends, CD-R runs and again waits for its listing.
    EXPECT_EQ(window_.Calls.last(), QStringLiteral("cd:/pub"));
    window_.Finish();  // the new directory listed
    // CD-L and BINARY go on at once; GET appends its entry and waits for the batch.
    EXPECT_EQ(window_.Calls.mid(2), (QStringList{QStringLiteral("show:/tmp/"), QStringLiteral("mode:1"),
                                                 QStringLiteral("down:/pub/a.zip>/tmp/a.zip"),
                                                 QStringLiteral("transfer")}));
    window_.Finish();  // the batch ended
    // The batch's end lets EXIT run; the ASCII after EXIT never runs.
    EXPECT_EQ(window_.Calls.last(), QStringLiteral("exit"));
    EXPECT_FALSE(runner_->ScriptRunning());  // nothing after EXIT runs
    EXPECT_EQ(runner_->ExitStatus(), sxSucceeded);
}

TEST_F(ScriptRunnerTest, LoopBodiesRunTheirCountAndAtLeastOnce)
{
    const struct {
        const char* count;
        int runs;
    } cases[] = {{"3", 3}, {"1", 1}, {"0", 1}, {"2", 2}};
    // A count of 0 still runs the body once, as the expected list for "0" shows.
    for (const auto& c : cases) {
        window_.Calls.clear();
        // No command here waits, so the whole script runs inside RunScript and has ended when it
        // returns.
        ASSERT_TRUE(runner_->RunScript(Script(QByteArray("ASCII\nLOOP:") + c.count + "\nBINARY\nAUTO\nENDLOOP\nHIDE\n")));
        EXPECT_FALSE(runner_->ScriptRunning()) << c.count;
        QStringList expected{QStringLiteral("mode:0")};
        for (int i = 0; i < c.runs; ++i)
            expected << QStringLiteral("mode:1") << QStringLiteral("mode:2");
        expected << QStringLiteral("hide") << QStringLiteral("panel:Script Complete");
        EXPECT_EQ(window_.Calls, expected) << c.count;
        // The loop counter is back at 0 once the script has ended.
        EXPECT_EQ(runner_->LoopIndex(), 0);
    }
}

TEST_F(ScriptRunnerTest, ALoopBodyThatWaitsGoesOnFromTheOperationsEnd)
{
    // RAW waits for its reply each time, so each Finish releases one loop run; STATUS then sends
    // "Corvane: Idle" because State is ssReady.
    ASSERT_TRUE(runner_->RunScript(Script("LOOP:2\nRAW:NOOP\nENDLOOP\nSTATUS\n")));
    EXPECT_EQ(window_.Calls, QStringList{QStringLiteral("raw:NOOP")});
    window_.Finish();  // the reply
    // Two raw:NOOP calls, one per loop run.
    EXPECT_EQ(window_.Calls.size(), 2);
    window_.Finish();
    EXPECT_EQ(window_.Sent, QStringList{QStringLiteral("Corvane: Idle")});
    EXPECT_FALSE(runner_->ScriptRunning());
}

TEST_F(ScriptRunnerTest, ALongRunOfCommandsThatGoOnAtOnceNeitherRecursesNorBlocksTheLoop)
{
    // 50,000 commands in a loop body that all go on at once: taken in turns of the event loop.
    ASSERT_TRUE(runner_->RunScript(Script("LOOP:25000\nASCII\nBINARY\nENDLOOP\nEXIT\n")));
    // Still running right after RunScript: the runner returned to the caller partway through and
    // goes on in later turns. WaitUntil runs the event loop for up to 60 s.
    EXPECT_TRUE(runner_->ScriptRunning());  // it yielded to the event loop
    EXPECT_TRUE(WaitUntil([&] { return !runner_->ScriptRunning(); }, 60000));
    // 25000 "mode:1" calls show that every run of the loop happened.
    EXPECT_EQ(window_.Calls.count(QStringLiteral("mode:1")), 25000);
    EXPECT_EQ(window_.Calls.last(), QStringLiteral("exit"));
}

TEST_F(ScriptRunnerTest, DelayWaitsForTheScriptTimer)
{
    ASSERT_TRUE(runner_->RunScript(Script("DELAY:0.05\nHIDE\n")));
    // DELAY takes seconds: 0.05 becomes a 50 ms interval, and no later command runs until the
    // timer fires.
    EXPECT_TRUE(runner_->ScriptTimer().isActive());
    EXPECT_EQ(runner_->ScriptTimer().interval(), 50);
    EXPECT_TRUE(window_.Calls.isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return window_.Calls.contains(QStringLiteral("hide")); }));
    EXPECT_FALSE(runner_->ScriptRunning());
}

TEST_F(ScriptRunnerTest, StopClearsTheScriptAndTheTimer)
{
    // DELAY:30 would hold the script for 30 s; it is stopped well before that.
    ASSERT_TRUE(runner_->RunScript(Script("LOOP:5\nDELAY:30\nENDLOOP\nHIDE\n")));
    runner_->StopScript();
    EXPECT_FALSE(runner_->ScriptRunning());
    EXPECT_FALSE(runner_->ScriptTimer().isActive());
    EXPECT_TRUE(runner_->ScriptList().isEmpty());
    EXPECT_EQ(runner_->LoopIndex(), 0);
    // A late Finish after the stop finds nothing to go on with, so HIDE never runs.
    window_.Finish();
    EXPECT_FALSE(window_.Calls.contains(QStringLiteral("hide")));
}

TEST_F(ScriptRunnerTest, ScriptsThatCannotRunSayWhyAndRunNothing)
{
    EXPECT_FALSE(runner_->RunScript(Script("CONNECT:host\nLOOP:twice\nENDLOOP\n")));
    EXPECT_EQ(prompts_.Texts(), QStringList{QStringLiteral("Error in script file (Line 2). LOOP count is not a number")});
    EXPECT_TRUE(window_.Calls.isEmpty());
    EXPECT_EQ(runner_->ExitStatus(), sxUnreadable);
    // Over the client link too.
    EXPECT_EQ(window_.Sent, QStringList{QStringLiteral("Corvane: Error in DDE command")});

    // A missing file is logged, not shown in a box, and RunScript returns false.
    EXPECT_FALSE(runner_->RunScript(dir_.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(window_.Log.last(), QStringLiteral("ERROR: Cant open script file"));

    // A first line that is empty runs nothing, and is no error.
    EXPECT_FALSE(runner_->RunScript(Script("\nCONNECT:host\n")));
    EXPECT_TRUE(window_.Calls.isEmpty());
}

TEST_F(ScriptRunnerTest, AFailedCommandIsNamedAndMakesTheStatusOne)
{
    ASSERT_TRUE(runner_->RunScript(Script("CONNECT:host\nCD-R:/nowhere\nEXIT\n")));
    // CommandFailed marks the current command, CONNECT, as failed and puts the server's text in
    // parentheses.
    runner_->CommandFailed(QStringLiteral("530 Login incorrect."));
    EXPECT_EQ(window_.Log.last(), QStringLiteral("Script command failed: CONNECT:host (530 Login incorrect.)"));
    window_.State = ssNotConnected;
    // With State not ready, CD-R fails the moment it is tried, and the script goes on to EXIT; the
    // status stays sxCommandFailed.
    window_.Finish();  // the session was reset: the script goes on with its next command
    EXPECT_EQ(window_.Log.last(), QStringLiteral("Script command failed: CD-R:/nowhere (the session is not ready)"));
    EXPECT_EQ(window_.Calls.last(), QStringLiteral("exit"));
    EXPECT_EQ(runner_->ExitStatus(), sxCommandFailed);
}

TEST_F(ScriptRunnerTest, GetAndPutWithMasksSelectOrSayNothingMatched)
{
    // With no match, GET and PUT only log a notice and do not wait, so HIDE runs at once.
    window_.Matches = 0;
    ASSERT_TRUE(runner_->RunScript(Script("GET:*.zip\nPUT:*.txt\nHIDE\n")));
    EXPECT_EQ(window_.Log, (QStringList{QStringLiteral("No files found matching: *.zip"),
                                        QStringLiteral("No files found matching: *.txt")}));
    EXPECT_TRUE(window_.Calls.contains(QStringLiteral("hide")));

    window_.Calls.clear();
    // A GET mask selects on the remote side and downloads the selection. A PUT with two names
    // appends one upload from LocalDir plus the first name to RemoteDir plus the second.
    window_.Matches = 2;
    ASSERT_TRUE(runner_->RunScript(Script("GET:*.zip\nPUT:readme.txt:read.me\nHIDE\n")));
    EXPECT_EQ(window_.Calls, (QStringList{QStringLiteral("select:R:*.zip"), QStringLiteral("download")}));
    window_.Finish();
    // mid(2, 2) skips the select and download calls from the GET.
    EXPECT_EQ(window_.Calls.mid(2, 2), (QStringList{QStringLiteral("up:/local/readme.txt>/pub/read.me"),
                                                    QStringLiteral("transfer")}));
}

TEST_F(ScriptRunnerTest, CommandsFromTheBoxAndTheEndpoint)
{
    window_.State = ssNotConnected;
    // A typed invalid command is logged and also reported on the link, but opens no box.
    runner_->ExecuteTypedCommand(QStringLiteral("FROB"));
    EXPECT_EQ(window_.Log.last(), QStringLiteral("Invalid command: \"FROB\""));
    EXPECT_TRUE(prompts_.Texts().isEmpty());  // no box for a typed command

    // Poked commands are accepted in lower case. Without a session, dir-r answers that the remote
    // directory cannot be read; an empty poke is refused.
    EXPECT_TRUE(runner_->ExecutePokedCommand(QStringLiteral("status")));
    EXPECT_TRUE(runner_->ExecutePokedCommand(QStringLiteral("path-l")));
    EXPECT_TRUE(runner_->ExecutePokedCommand(QStringLiteral("dir-r")));
    EXPECT_FALSE(runner_->ExecutePokedCommand(QString()));
    EXPECT_EQ(window_.Sent, (QStringList{QStringLiteral("Corvane: Error in DDE command"),
                                         QStringLiteral("Corvane: Not connected"),
                                         QStringLiteral("Local Path: /local/"),
                                         QStringLiteral("Corvane: Cannot get remote directory."),
                                         QStringLiteral("Corvane: Error in DDE command")}));
    // The three fields after DDELINK go to LinkTo as server, topic and item.
    runner_->ExecutePokedCommand(QStringLiteral("DDELINK:other:topic:say"));
    EXPECT_EQ(window_.Calls.last(), QStringLiteral("link:other|topic|say"));
}

TEST_F(ScriptRunnerTest, LocalRenameAndRemoveTakeNamesInThePanesFolder)
{
    QTemporaryDir pane;
    // The pane's folder with a trailing slash, as the host reports it.
    window_.LocalDir = pane.path() + QLatin1Char('/');
    QFile(pane.filePath(QStringLiteral("old.txt"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir(pane.path()).mkdir(QStringLiteral("gone")));
    // The process's working folder is somewhere else entirely.
    const QString cwd = QDir::currentPath();
    // The working folder is moved away to show that names resolve against the pane, not the
    // process. It is restored right after, since the whole script ends inside RunScript.
    QDir::setCurrent(dir_.path());
    // MD-L makes both levels of a/b, and CD-L then shows the pane's a/.
    ASSERT_TRUE(runner_->RunScript(Script("RENAME-L:old.txt:new.txt\nRD-L:gone\nMD-L:a/b\nCD-L:a\nHIDE\n")));
    QDir::setCurrent(cwd);
    EXPECT_TRUE(QFile::exists(pane.filePath(QStringLiteral("new.txt"))));
    EXPECT_FALSE(QFile::exists(pane.filePath(QStringLiteral("gone"))));
    EXPECT_TRUE(QFileInfo(pane.filePath(QStringLiteral("a/b"))).isDir());
    // Nothing was created in the process's working folder.
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("new.txt"))));
    EXPECT_TRUE(window_.Calls.contains(QStringLiteral("show:") + pane.filePath(QStringLiteral("a/"))));
    EXPECT_EQ(runner_->ExitStatus(), sxSucceeded);

    // A local command that fails is a failed command.
    ASSERT_TRUE(runner_->RunScript(Script("RD-L:not-there\nHIDE\n")));
    EXPECT_EQ(runner_->ExitStatus(), sxCommandFailed);
}

TEST_F(ScriptRunnerTest, ScriptInsideAScriptStartsNothing)
{
    const QString inner = Script("UNHIDE\n");
    ASSERT_TRUE(runner_->RunScript(Script(QByteArray("SCRIPT:") + inner.toUtf8() + "\nHIDE\n")));
    // The nested SCRIPT starts nothing: there is no "unhide", and the outer script goes on to
    // HIDE.
    EXPECT_EQ(window_.Calls, (QStringList{QStringLiteral("hide"), QStringLiteral("panel:Script Complete")}));
    // From the box, with no script running, it runs the file.
    runner_->ExecuteTypedCommand(QStringLiteral("SCRIPT:") + inner);
    EXPECT_TRUE(window_.Calls.contains(QStringLiteral("unhide")));
}

} // namespace
