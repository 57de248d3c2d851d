// The file operations against the scripted server: the exact commands of a recursive delete
// (DELE and RMD order, links deleted as names, the way back to the start directory), a server
// that refuses midway, a refused CWD, abort, CHMOD batches, move and rename.
#include "../ftp/ScriptedServer.h"
#include "FileOpsRig.h"
#include "support/EventLoopWait.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// Pairs each command the server must receive with the step it answers with; Script splits the
// pairs into expected and server.steps, so the two lists stay in step.
struct TExchange {
    QString command;
    TScriptStep step;
};

TScriptStep R(const QByteArray& reply)
{
    TScriptStep s;
    s.reply = reply;
    return s;
}

// The server first sends 150, then sends the payload over the data connection, and only after that
// sends 226.
TScriptStep Data(const QByteArray& payload)
{
    TScriptStep s;
    s.data = TScriptStep::Send;
    s.payload = payload;
    s.preliminary = "150 here\r\n";
    s.reply = "226 done\r\n";
    s.replyAfterData = true;
    return s;
}

QByteArray Dir(const char* name) { return QByteArray("drwxr-xr-x 2 u g 4096 Jan 01 2020 ") + name + "\r\n"; }
QByteArray File(const char* name) { return QByteArray("-rw-r--r-- 1 u g 10 Jan 01 2020 ") + name + "\r\n"; }
// The "name -> target" form is what marks the listing line as a link.
QByteArray Link(const char* name, const char* target)
{
    return QByteArray("lrwxrwxrwx 1 u g 4 Jan 01 2020 ") + name + " -> " + target + "\r\n";
}

QList<TExchange> Login()
{
    // The transcript is compared exactly, so these commands must come in the order the client
    // sends them after login, with FEAT and REST refused.
    return {{"USER u", R("331 pw\r\n")}, {"PASS p", R("230 ok\r\n")}, {"FEAT", R("500 FEAT not understood\r\n")},
            {"SYST", R("215 UNIX Type: L8\r\n")},
            {"REST 100", R("502 no REST\r\n")}, {"PWD", R("257 \"/\"\r\n")}};
}

// The first listing after the login sets TYPE A; no file is transferred in these cases, so every
// later listing finds the session in that type and starts with PASV.
QList<TExchange> FirstListing(const QByteArray& lines)
{
    return {{"TYPE A", R("200 ok\r\n")}, {"PASV", R("227 %PASV%\r\n")}, {"LIST", Data(lines)}};
}

QList<TExchange> Listing(const QByteArray& lines)
{
    return {{"PASV", R("227 %PASV%\r\n")}, {"LIST", Data(lines)}};
}

// CWD into `dir` (the server says where it is afterwards), then the listing that follows.
QList<TExchange> Enter(const QString& dir, const QByteArray& lines, const QByteArray& cwdReply = "250 ok\r\n",
                       const QString& pwd = QString())
{
    // pwd lets the PWD reply report a folder other than the one asked for, as it does after a
    // refused CWD.
    const QString where = pwd.isEmpty() ? dir : pwd;
    return QList<TExchange>{{"CWD " + dir, R(cwdReply)}, {"PWD", R("257 \"" + where.toUtf8() + "\"\r\n")}}
        + Listing(lines);
}

class FileOpsScripted : public ::testing::Test {
protected:
    TScriptedServer server;
    TFileOpsRig rig;
    QStringList expected;

    // Every test runs under the same English locale whatever the machine's setting, and TearDown
    // puts the system locale back.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    void Script(const QList<TExchange>& exchanges)
    {
        for (const TExchange& e : exchanges) {
            expected << e.command;
            server.steps << e.step;
        }
    }
    bool ConnectAndList(const QByteArray& rootListing)
    {
        Script(Login() + FirstListing(rootListing));
        return rig.Connect(QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("u"), QStringLiteral("p"));
    }
    // Runs a command and waits until the session is ready again with every scripted step used.
    bool RunToReady(const std::function<void()>& command)
    {
        rig.readyCount = 0;
        command();
        // All three conditions are needed: ready state, a ready signal since the command, and
        // every scripted command received; without the last, a ready reached partway through a
        // multi-step operation would end the wait early.
        return WaitUntil(
            [this] { return rig.state == ssReady && rig.readyCount > 0 && server.transcript.size() >= expected.size(); },
            20000);
    }
    std::string Why() const
    {
        return ("sent: " + server.transcript.join(" | ") + "\nlog: " + rig.journal.join(" | ") + "\nerrors: "
                + rig.errors.join(" | "))
            .toStdString();
    }
};

TEST_F(FileOpsScripted, FolderWithSubFolderDeletesFilesBeforeFoldersAndEndsListingTheStart)
{
    ASSERT_TRUE(ConnectAndList(Dir("A") + File("top.txt") + File("other.txt"))) << Why();
    rig.Select(rig.remoteView, {"A", "top.txt"});
    Script({{"DELE top.txt", R("250 gone\r\n")}});
    // Folders come first in the listing's own order; the link is a name, never entered.
    Script(Enter("/A", File("a1.txt") + Dir("S") + Link("lnk", "/")));
    Script({{"DELE a1.txt", R("250 gone\r\n")}, {"DELE lnk", R("250 gone\r\n")}});
    Script(Enter("/A/S", File("s 1.txt")));
    Script({{"DELE s 1.txt", R("250 gone\r\n")}});
    Script(Enter("/", Dir("A") + File("other.txt")));
    Script({{"RMD /A/S", R("250 removed\r\n")}, {"RMD /A", R("250 removed\r\n")}});
    Script(Listing(File("other.txt")));
    ASSERT_TRUE(RunToReady([this] { rig.ops->popDeleteClick(); })) << Why();
    EXPECT_EQ(server.transcript, expected);
    // No answers are queued, and both the general question and the folder warning are expected to
    // let the delete go ahead.
    EXPECT_EQ(rig.prompts.Texts(),
              QStringList({"Delete selected file(s) ?",
                           "Are you sure you want to delete the selected folders?  All nested files and folders will be deleted."}));
    EXPECT_EQ(rig.remote->CurrentRemoteDir(), "/");
    EXPECT_EQ(rig.RemoteCaptions(), QStringList({"other.txt"}));
    // The status panel counted down until it showed zero remaining.
    EXPECT_TRUE(rig.panel1History.contains("0 file(s) remaining"));
}

TEST_F(FileOpsScripted, TreeDeleteListsEachFolderEvenWithAutoRefreshOff)
{
    ASSERT_TRUE(ConnectAndList(Dir("A"))) << Why();
    // With AutoRefresh off, every folder is still listed because the plan needs those listings,
    // but the script has no final listing after the RMD.
    rig.settings.AutoRefresh = false;
    rig.Select(rig.remoteView, {"A"});
    Script(Enter("/A", File("f")));
    Script({{"DELE f", R("250 gone\r\n")}});
    Script(Enter("/", Dir("A")));
    Script({{"RMD /A", R("250 removed\r\n")}});
    ASSERT_TRUE(RunToReady([this] { rig.ops->DeleteSelection(true); })) << Why();
    // Settle gives any extra command time to arrive, so comparing the transcripts also shows that
    // nothing beyond the script was sent.
    Settle(200);
    EXPECT_EQ(server.transcript, expected);
}

TEST_F(FileOpsScripted, AnsweringNoToTheFolderWarningDeletesNothing)
{
    ASSERT_TRUE(ConnectAndList(Dir("A") + File("top.txt"))) << Why();
    rig.Select(rig.remoteView, {"A", "top.txt"});
    rig.prompts.QueueAnswer(prYes);
    // Yes is queued for the general question and No for the folder warning, so nothing is sent
    // after the login's listing.
    rig.prompts.QueueAnswer(prNo);
    rig.readyCount = 0;
    rig.ops->popDeleteClick();
    ASSERT_TRUE(WaitUntil([this] { return rig.state == ssReady && rig.readyCount > 0; }, 20000)) << Why();
    Settle(200);
    EXPECT_EQ(server.transcript, expected) << "nothing after the login's listing";
}

TEST_F(FileOpsScripted, RefusedDeleAndRmdMidway)
{
    ASSERT_TRUE(ConnectAndList(Dir("A"))) << Why();
    rig.Select(rig.remoteView, {"A"});
    Script(Enter("/A", File("locked.txt") + File("b.txt") + Dir("S")));
    // DELE goes on after a refusal; a refused RMD ends the delete with the folders in place.
    Script({{"DELE locked.txt", R("550 Permission denied\r\n")}, {"DELE b.txt", R("250 gone\r\n")}});
    // S is entered even though it is empty, so that it can be removed later.
    Script(Enter("/A/S", QByteArray()));
    Script(Enter("/", Dir("A")));
    Script({{"RMD /A/S", R("250 removed\r\n")}, {"RMD /A", R("550 Directory not empty\r\n")}});
    ASSERT_TRUE(RunToReady([this] { rig.ops->DeleteSelection(true); })) << Why();
    Settle(200);
    EXPECT_EQ(server.transcript, expected);
    EXPECT_TRUE(rig.journal.filter("Delete stopped").join("").contains("/A")) << Why();
    // No listing follows the refused RMD, so the pane shows the start folder as Enter("/") listed
    // it.
    EXPECT_EQ(rig.RemoteCaptions(), QStringList({"A"})) << "the start directory as listed after the files went";
    // The next command works normally.
    Script(Listing(Dir("A")));
    rig.remoteActive = true;
    ASSERT_TRUE(RunToReady([this] {
        // Dropping the cached entry for "/" makes the listing go to the server, which the scripted
        // Listing and the transcript check confirm.
        rig.state = ssRefreshing;
        rig.remote->DiscardCacheEntry("/");
        rig.remote->ListRemoteDirectory();
    })) << Why();
    EXPECT_EQ(server.transcript, expected);
}

TEST_F(FileOpsScripted, RefusedCwdNeverDeletesTheParentsFiles)
{
    ASSERT_TRUE(ConnectAndList(Dir("locked") + File("keep.txt"))) << Why();
    rig.Select(rig.remoteView, {"locked"});
    // The server stays in "/" and lists it: keep.txt must survive.
    Script(Enter("/locked", Dir("locked") + File("keep.txt"), "550 Permission denied\r\n", "/"));
    Script(Enter("/", Dir("locked") + File("keep.txt")));
    ASSERT_TRUE(RunToReady([this] { rig.ops->DeleteSelection(true); })) << Why();
    Settle(200);
    EXPECT_EQ(server.transcript, expected);
    EXPECT_TRUE(server.transcript.filter("DELE").isEmpty());
    EXPECT_TRUE(rig.journal.join("\n").contains("the server did not enter /locked")) << Why();
}

TEST_F(FileOpsScripted, AbortDuringADeleteStopsAfterTheCurrentFileAndReturnsToTheStart)
{
    ASSERT_TRUE(ConnectAndList(Dir("A"))) << Why();
    rig.Select(rig.remoteView, {"A"});
    Script(Enter("/A", File("1") + File("2") + File("3")));
    TScriptStep abortHere = R("250 gone\r\n");
    // The abort is requested while the server answers "DELE 2", so "DELE 3" is never sent, and the
    // delete goes back to "/" with no further listing.
    abortHere.action = [this] { rig.ops->AbortRequested(); };
    Script({{"DELE 1", R("250 gone\r\n")}, {"DELE 2", abortHere}});
    Script(Enter("/", Dir("A")));
    ASSERT_TRUE(RunToReady([this] { rig.ops->DeleteSelection(true); })) << Why();
    Settle(200);
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(rig.remote->CurrentRemoteDir(), "/");
    // A second delete after the abort runs from its start.
    rig.Select(rig.remoteView, {"A"});
    // The second delete starts from the top: it finds only "3", removes /A, and ends with a
    // listing that leaves the pane empty.
    Script(Enter("/A", File("3")));
    Script({{"DELE 3", R("250 gone\r\n")}});
    Script(Enter("/", Dir("A")));
    Script({{"RMD /A", R("250 removed\r\n")}});
    Script(Listing(QByteArray()));
    ASSERT_TRUE(RunToReady([this] { rig.ops->DeleteSelection(true); })) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_TRUE(rig.RemoteCaptions().isEmpty());
}

TEST_F(FileOpsScripted, ChmodBatchGoesOnAfterARefusalAndShowsWhatRemains)
{
    ASSERT_TRUE(ConnectAndList(File("a") + File("b") + File("c"))) << Why();
    rig.Select(rig.remoteView, {"a", "b", "c"});
    // The queued input is the mode; each selected file gets its own SITE CHMOD, and b's refusal
    // does not stop c.
    rig.prompts.QueueInput("640");
    Script({{"SITE CHMOD 640 a", R("200 ok\r\n")},
            {"SITE CHMOD 640 b", R("550 not allowed\r\n")},
            {"SITE CHMOD 640 c", R("200 ok\r\n")}});
    Script(Listing(File("a") + File("b") + File("c")));
    ASSERT_TRUE(RunToReady([this] { rig.ops->popCHMODClick(); })) << Why();
    EXPECT_EQ(server.transcript, expected);
    // The first three entries show one decrease per answered file, refusals included.
    EXPECT_EQ(rig.panel1History.mid(0, 3), QStringList({"2 file(s) remaining", "1 file(s) remaining", "0 file(s) remaining"}));
}

TEST_F(FileOpsScripted, MoveRenamesEachSelectedRowIntoTheTarget)
{
    ASSERT_TRUE(ConnectAndList(Dir("dest") + File("a b") + File("-c"))) << Why();
    rig.Select(rig.remoteView, {"a b", "-c"});
    // The paths are absolute ("/-c", "/dest/a b"); a refused RNFR skips the RNTO for that name,
    // and the journal records it.
    rig.prompts.QueueInput("/dest");
    // In pane order ("-c" sorts first); a refused name does not stop the others.
    Script({{"RNFR /-c", R("550 no such file\r\n")}, {"RNFR /a b", R("350 ready\r\n")},
            {"RNTO /dest/a b", R("250 moved\r\n")}});
    Script(Listing(Dir("dest") + File("-c")));
    ASSERT_TRUE(RunToReady([this] { rig.ops->popMoveClick(); })) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(rig.RemoteCaptions(), QStringList({"dest", "-c"}));
    EXPECT_TRUE(rig.journal.contains("Not moved: -c"));
}

TEST_F(FileOpsScripted, MakeDirectoryAndARefusedOne)
{
    ASSERT_TRUE(ConnectAndList(QByteArray())) << Why();
    rig.prompts.QueueInput("new dir");
    // The name is sent with its blank unchanged; the second, refused MKD is followed by no listing
    // at all.
    Script({{"MKD new dir", R("257 \"/new dir\" created\r\n")}});
    Script(Listing(Dir("new dir")));
    ASSERT_TRUE(RunToReady([this] { rig.ops->popNewFoldClick(); })) << Why();
    EXPECT_EQ(rig.RemoteCaptions(), QStringList({"new dir"}));
    rig.prompts.QueueInput("new dir");
    Script({{"MKD new dir", R("550 exists\r\n")}});
    ASSERT_TRUE(RunToReady([this] { rig.ops->popNewFoldClick(); })) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(rig.prompts.Questions().first().caption, "Create New Direcotry");
}

} // namespace
