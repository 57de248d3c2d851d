// The transfer engine against the scripted server: the exact commands of a batch (depth first in
// pane order, folders created and entered, the way back to the start directory), the skip codes
// and the "File Exists" answers through scripted prompts, refusals that keep the entry queued,
// and an interrupted batch taken up again after a reconnect.
#include "../ftp/ScriptedServer.h"
#include "TransferRig.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// One expected command and the server's answer to it.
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

TScriptStep Store()
{
    TScriptStep s;
    s.data = TScriptStep::Receive;
    s.preliminary = "150 go\r\n";
    s.reply = "226 stored\r\n";
    s.replyAfterData = true;
    return s;
}

QByteArray Dir(const char* name) { return QByteArray("drwxr-xr-x 2 u g 4096 Jan 01 2020 ") + name + "\r\n"; }
QByteArray File(const char* name, int size)
{
    return QByteArray("-rw-r--r-- 1 u g ") + QByteArray::number(size) + " Jan 01 2020 " + name + "\r\n";
}

QList<TExchange> Login(const char* pwd = "257 \"/\"\r\n")
{
    return {{"USER u", R("331 pw\r\n")}, {"PASS p", R("230 ok\r\n")}, {"FEAT", R("500 FEAT not understood\r\n")},
            {"SYST", R("215 UNIX Type: L8\r\n")},
            {"REST 100", R("502 no REST\r\n")}, {"PWD", R(pwd)}};
}

// Whether a listing or transfer starts with TYPE: the client sends it only when the session is
// not in that type yet (after the login, and when listings (A) and files (I) alternate).
enum TTypeStep { kTypeSent, kSameType };

QList<TExchange> Typed(const char* type, TTypeStep step, const QList<TExchange>& exchanges)
{
    if (step == kSameType)
        return exchanges;
    return QList<TExchange>{{type, R("200 ok\r\n")}} + exchanges;
}

QList<TExchange> Listing(const QByteArray& lines, TTypeStep step = kTypeSent)
{
    return Typed("TYPE A", step, {{"PASV", R("227 %PASV%\r\n")}, {"LIST", Data(lines)}});
}

QList<TExchange> Enter(const QString& dir, const QByteArray& lines, TTypeStep step = kTypeSent)
{
    QList<TExchange> out{{"CWD " + dir, R("250 ok\r\n")},
                         {"PWD", R(QByteArray("257 \"") + dir.toUtf8() + "\"\r\n")}};
    return out + Listing(lines, step);
}

QList<TExchange> Retr(const QString& name, const QByteArray& bytes, TTypeStep step = kTypeSent)
{
    return Typed("TYPE I", step, {{"PASV", R("227 %PASV%\r\n")}, {"RETR " + name, Data(bytes)}});
}

QList<TExchange> Stor(const QString& name, TTypeStep step = kTypeSent)
{
    return Typed("TYPE I", step, {{"PASV", R("227 %PASV%\r\n")}, {"STOR " + name, Store()}});
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TransferEngineScripted : public ::testing::Test {
protected:
    TScriptedServer server;
    TTransferRig rig;
    QTemporaryDir home;
    QStringList expected;

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        rig.options.FreeSpace = false;
        rig.ShowLocal(home.path() + "/");
    }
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
        Script(Login() + Listing(rootListing));
        return rig.Connect(QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("u"), QStringLiteral("p"));
    }
    QString Local(const QString& rel) const { return home.path() + "/" + rel; }
    std::string Why() const
    {
        return ("sent: " + server.transcript.join(" | ") + "\nlog: " + rig.journal.join(" | ") + "\nerrors: "
                + rig.errors.join(" | "))
            .toStdString();
    }
};

TEST_F(TransferEngineScripted, TwoFoldersWithSubFoldersGoDepthFirstInPaneOrder)
{
    ASSERT_TRUE(ConnectAndList(Dir("A") + Dir("B"))) << Why();
    // The pane lists folders before files: S is walked before a1.txt, whose folder's listing then
    // comes from the cache. TYPE goes out where listings and files alternate.
    Script(Enter("/A", File("a1.txt", 3) + Dir("S"), kSameType) + Enter("/A/S", File("s.txt", 2), kSameType)
           + Retr("s.txt", "ss") + QList<TExchange>{{"CWD /A/", R("250 ok\r\n")}, {"PWD", R("257 \"/A\"\r\n")}}
           + Retr("a1.txt", "aaa", kSameType) + Enter("/B", File("b.txt", 1)) + Retr("b.txt", "b")
           // Back to where the batch started, listed anew.
           + QList<TExchange>{{"CWD /", R("250 ok\r\n")}, {"PWD", R("257 \"/\"\r\n")}} + Listing(Dir("A") + Dir("B")));
    rig.Select(rig.remoteView, {"A", "B"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(ReadAll(Local("A/a1.txt")), "aaa");
    EXPECT_EQ(ReadAll(Local("A/S/s.txt")), "ss");
    EXPECT_EQ(ReadAll(Local("B/b.txt")), "b");
    EXPECT_TRUE(rig.queue.IsEmpty());
    EXPECT_EQ(rig.batchesEnded, 1);
    EXPECT_EQ(rig.CurrentLocalDir(), home.path() + "/");
    EXPECT_EQ(rig.remote->CurrentRemoteDir(), QStringLiteral("/"));
}

// A question about a file of the folder a batch just entered is asked over that folder: the
// local pane shows the folder and its rows, not the folder before it.
TEST_F(TransferEngineScripted, AQuestionInAFolderJustEnteredIsAskedOverThatFolder)
{
    ASSERT_TRUE(QDir(home.path()).mkpath("A"));
    WriteFile(Local("A/a1.txt"), "old");
    WriteFile(Local("A/mine"), "m");
    struct TWatchingPrompts : TScriptedPrompts {
        TTransferRig* rig = nullptr;
        QString dirSeen;
        QStringList rowsSeen;
        TFileExistsAnswer FileExists(TFileExistsQuestion& question) override
        {
            dirSeen = rig->CurrentLocalDir();
            for (int i = 0; i < rig->localView.RowCount(); ++i)
                rowsSeen << rig->localView.Model().Caption(i);
            return TScriptedPrompts::FileExists(question);
        }
    } watching;
    watching.rig = &rig;
    watching.QueueFileExists({ferSkip, baNone});
    rig.askWith = &watching;
    ASSERT_TRUE(ConnectAndList(Dir("A")));
    Script(Enter("/A", File("a1.txt", 3) + File("b.txt", 1), kSameType) + Retr("b.txt", "b")
           + QList<TExchange>{{"CWD /", R("250 ok\r\n")}, {"PWD", R("257 \"/\"\r\n")}} + Listing(Dir("A")));
    rig.Select(rig.remoteView, {"A"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    rig.askWith = nullptr;
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(watching.dirSeen, Local("A/"));
    EXPECT_TRUE(watching.rowsSeen.contains("mine")) << watching.rowsSeen.join(' ').toStdString();
    EXPECT_TRUE(watching.rowsSeen.contains("a1.txt")) << watching.rowsSeen.join(' ').toStdString();
    EXPECT_EQ(ReadAll(Local("A/a1.txt")), "old");
    EXPECT_EQ(ReadAll(Local("A/b.txt")), "b");
}

TEST_F(TransferEngineScripted, ServerNamesThatLeaveTheFolderAreSkippedWithALogLine)
{
    ASSERT_TRUE(ConnectAndList(Dir("A")));
    Script(Enter("/A", File("..\\..\\evil", 4) + File("ok", 2), kSameType) + Retr("ok", "ok")
           + QList<TExchange>{{"CWD /", R("250 ok\r\n")}, {"PWD", R("257 \"/\"\r\n")}} + Listing(Dir("A")));
    rig.Select(rig.remoteView, {"A"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(ReadAll(Local("A/ok")), "ok");
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"A"});
    EXPECT_TRUE(rig.journal.contains(QStringLiteral("Skipping \"..\\..\\evil\": the name cannot be a local file name")))
        << Why();
}

TEST_F(TransferEngineScripted, UploadTreeCreatesFoldersEntersExistingOnesAndSkipsEmptyOnes)
{
    WriteFile(Local("up/x.txt"), "xx");
    WriteFile(Local("up/there/y.bin"), "yyy");
    QDir().mkpath(Local("up/empty"));
    rig.options.SkipDir = true;
    ASSERT_TRUE(ConnectAndList(QByteArray()));
    rig.ShowLocal(home.path() + "/");
    // Local rows are sorted by name: folders "empty", "there", then the file.
    Script(QList<TExchange>{{"MKD /up", R("257 created\r\n")}} + Enter("/up", QByteArray(), kSameType)
           + QList<TExchange>{{"MKD /up/there", R("550 exists\r\n")}} + Enter("/up/there", QByteArray(), kSameType)
           + Stor("y.bin") + QList<TExchange>{{"CWD /up/", R("250 ok\r\n")}, {"PWD", R("257 \"/up\"\r\n")}}
           + Listing(Dir("there")) + Stor("x.txt")
           + QList<TExchange>{{"CWD /", R("250 ok\r\n")}, {"PWD", R("257 \"/\"\r\n")}} + Listing(Dir("up")));
    rig.Select(rig.localView, {"up"});
    rig.engine->StartUpload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_TRUE(rig.queue.IsEmpty());
}

TEST_F(TransferEngineScripted, SkipCodesAndFileExistsAnswers)
{
    WriteFile(Local("one"), "old1");
    WriteFile(Local("two"), "old2");
    WriteFile(Local("three"), "old3");
    rig.options.SkipEnabled = true;
    rig.options.SkipList = {QStringLiteral("*.tmp")};
    rig.options.SkipNull = true;
    ASSERT_TRUE(ConnectAndList(File("one", 4) + File("two", 4) + File("three", 4) + File("x.tmp", 4)
                               + File("zero", 0) + File("new", 3)));
    // one: Skip All (code 2), two and three: skipped without asking (code 1), x.tmp: the skip
    // list (0), zero: SkipNull (0), new: received.
    rig.prompts.QueueFileExists({ferSkip, baSkipAll});
    // The batch ends where it began: the rows shown are taken again, nothing is listed.
    Script(Retr("new", "new"));
    rig.Select(rig.remoteView, {"one", "two", "three", "x.tmp", "zero", "new"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    QStringList skips;
    for (const QString& line : rig.journal)
        if (line.startsWith(QStringLiteral("Skipping file: ")))
            skips << line;
    // The pane sorts by name: new, one, three, two, x.tmp, zero.
    EXPECT_EQ(skips, (QStringList{"Skipping file: one(2)", "Skipping file: three(1)", "Skipping file: two(1)",
                                  "Skipping file: x.tmp(0)", "Skipping file: zero(0)"}));
    ASSERT_EQ(rig.prompts.Questions().size(), 1);
    EXPECT_EQ(rig.prompts.Questions()[0].text, QStringLiteral("Duplicate local file: one"));
    EXPECT_EQ(ReadAll(Local("one")), "old1");
    EXPECT_EQ(ReadAll(Local("new")), "new");
    EXPECT_EQ(rig.engine->BatchAnswer(), baSkipAll);
}

TEST_F(TransferEngineScripted, RenameResumeAndCancelInFileExists)
{
    WriteFile(Local("a"), "old-a");
    WriteFile(Local("b"), "12");
    WriteFile(Local("c"), "old-c");
    rig.siteResumes = true;
    ASSERT_TRUE(ConnectAndList(File("a", 3) + File("b", 5) + File("c", 3)));
    rig.prompts.QueueFileExists({ferOverwrite, baNone}, Local("a-renamed"));  // Rename
    rig.prompts.QueueFileExists({ferResume, baNone});
    rig.prompts.QueueFileExists({ferCancel, baSkipAll});
    TScriptStep resumed = Data("345");
    Script(Retr("a", "new") + QList<TExchange>{{"PASV", R("227 %PASV%\r\n")}, {"REST 2", R("350 ok\r\n")},
                                                {"RETR b", resumed}});
    rig.Select(rig.remoteView, {"a", "b", "c"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(ReadAll(Local("a")), "old-a");
    EXPECT_EQ(ReadAll(Local("a-renamed")), "new");
    EXPECT_EQ(ReadAll(Local("b")), "12345");
    EXPECT_EQ(ReadAll(Local("c")), "old-c");
    // Cancel ends the batch with its entry still at the head of the queue.
    ASSERT_EQ(rig.queue.Count(), 1);
    EXPECT_EQ(rig.queue.Head()->Source, QStringLiteral("/c"));
    EXPECT_EQ(rig.batchesEnded, 1);
}

TEST_F(TransferEngineScripted, ARefusedDownloadKeepsTheEntryAndTheNextBatchStartsWithIt)
{
    ASSERT_TRUE(ConnectAndList(File("gone", 3) + File("fine", 2)));
    Script({{"TYPE I", R("200 ok\r\n")}, {"PASV", R("227 %PASV%\r\n")}, {"RETR fine", Data("ok")}});
    Script({{"PASV", R("227 %PASV%\r\n")}, {"RETR gone", R("550 no such file\r\n")}});
    rig.Select(rig.remoteView, {"fine", "gone"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    ASSERT_EQ(rig.queue.Count(), 1);
    EXPECT_EQ(rig.queue.Head()->Source, QStringLiteral("/gone"));
    EXPECT_EQ(rig.filesDown, 0); // quick connection: no statistics; and nothing reported complete
    EXPECT_EQ(rig.batchFiles, 1); // the batch's progress counts the file that arrived, not the refused one
    EXPECT_EQ(rig.batchBytes, 2);
    EXPECT_EQ(rig.batchesEnded, 0);
    EXPECT_FALSE(rig.queue.BatchRunning());

    // The same queue again: it starts with the entry that failed (the session is still in TYPE I).
    Script({{"PASV", R("227 %PASV%\r\n")}, {"RETR gone", Data("abc")}});
    ASSERT_TRUE(rig.engine->TransferQueue());
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(ReadAll(Local("gone")), "abc");
    EXPECT_TRUE(rig.queue.IsEmpty());
}

// A full disk: the write fails, the error is shown, the batch stops with the entry queued and
// nothing is counted as received.
TEST_F(TransferEngineScripted, ADiskFullDownloadStopsTheBatchWithTheEntryQueued)
{
    ASSERT_TRUE(QFile::exists(QStringLiteral("/dev/full")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), Local("big.bin")));
    rig.siteName = QStringLiteral("Work");
    rig.options.ResumeMode = 2; // overwrite without asking
    ASSERT_TRUE(ConnectAndList(File("big.bin", 300000) + File("next", 1)));
    Script(Retr("big.bin", QByteArray(300000, 'z')));
    rig.Select(rig.remoteView, {"big.bin", "next"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_TRUE(rig.errors.contains(Local("big.bin"))) << Why();
    ASSERT_EQ(rig.queue.Count(), 2);
    EXPECT_EQ(rig.queue.Head()->Source, QStringLiteral("/big.bin"));
    EXPECT_EQ(rig.filesDown, 0);
    EXPECT_EQ(rig.batchFiles, 0);
    EXPECT_EQ(rig.batchesEnded, 0);
    EXPECT_TRUE(rig.journal.contains(QStringLiteral("Transfer stopped: \"big.bin\" was not received completely")))
        << Why();
}

// "FreeSpace": a file larger than the local disk has room for is asked about before its RETR;
// "No" ends the batch with the entries still queued, "Yes" downloads it. Files that fit, and
// every file with the check off, go without a question.
TEST_F(TransferEngineScripted, AFileLargerThanTheFreeSpaceIsAskedAboutFirst)
{
    const QByteArray huge = "-rw-r--r-- 1 u g 9000000000000000000 Jan 01 2020 huge\r\n";
    const QString question = QStringLiteral("There is not enough free space to download the current file.  Continue anyway ?");
    rig.options.FreeSpace = true;
    ASSERT_TRUE(ConnectAndList(huge + File("small", 2)));
    rig.Select(rig.remoteView, {"huge", "small"});
    rig.prompts.QueueAnswer(prNo);
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(rig.prompts.Texts(), QStringList{question});
    ASSERT_EQ(rig.queue.Count(), 2);
    EXPECT_EQ(rig.queue.Head()->Source, QStringLiteral("/huge"));

    rig.prompts.Clear();
    rig.prompts.QueueAnswer(prYes);
    Script(Retr("huge", "hh") + Retr("small", "ss", kSameType));
    ASSERT_TRUE(rig.engine->TransferQueue());
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(rig.prompts.Texts(), QStringList{question});
    EXPECT_EQ(ReadAll(Local("huge")), "hh");
    EXPECT_EQ(ReadAll(Local("small")), "ss");

    rig.prompts.Clear();
    rig.options.FreeSpace = false;
    QFile::remove(Local("huge"));
    Script(Retr("huge", "hh", kSameType));
    rig.Select(rig.remoteView, {"huge"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_TRUE(rig.prompts.Texts().isEmpty());
}

TEST_F(TransferEngineScripted, ARefusedFolderIsNotWalkedInPlaceOfTheOneAsked)
{
    ASSERT_TRUE(ConnectAndList(Dir("locked") + File("x", 1)));
    // CWD refused: the session stays in "/" and lists it again; walking that listing would copy
    // "/" into "locked" and, since "/" holds "locked", never end.
    Script(QList<TExchange>{{"CWD /locked", R("550 denied\r\n")}, {"PWD", R("257 \"/\"\r\n")}});
    rig.Select(rig.remoteView, {"locked"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    ASSERT_EQ(rig.queue.Count(), 1);
    EXPECT_EQ(rig.queue.Head()->Source, QStringLiteral("/locked"));
    EXPECT_FALSE(QFile::exists(Local("locked/x")));
    EXPECT_TRUE(rig.journal.contains(QStringLiteral("Transfer stopped: the server did not enter \"/locked/\""))) << Why();
}

// "ReceiveRefresh": files arriving close together share one re-read of the local pane, so a
// large folder is not read once per file; at the end the pane shows every file.
TEST_F(TransferEngineScripted, ReceiveRefreshReadsTheLocalPaneOnceForFilesArrivingTogether)
{
    QByteArray listing;
    QStringList names;
    for (int i = 0; i < 30; ++i) {
        const QByteArray name = "n" + QByteArray::number(100 + i);
        listing += File(name.constData(), 1);
        names << QString::fromLatin1(name);
    }
    ASSERT_TRUE(ConnectAndList(listing));
    for (const QString& name : names)
        Script(Retr(name, "x", name == names.first() ? kTypeSent : kSameType));
    rig.engine->RefreshDelayMs = 60000; // no timed re-read inside this batch
    rig.Select(rig.remoteView, names);
    const int readsBefore = rig.localReads;
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(rig.localReads - readsBefore, 1); // the end of the batch
    QStringList shown;
    for (int i = 0; i < rig.localView.RowCount(); ++i)
        shown << rig.localView.Model().Caption(i);
    for (const QString& name : names)
        EXPECT_TRUE(shown.contains(name)) << name.toStdString();
}

TEST_F(TransferEngineScripted, HaltStopsAfterTheCurrentFile)
{
    ASSERT_TRUE(ConnectAndList(File("a", 1) + File("b", 1)));
    TScriptStep first = Data("a");
    first.action = [this] { rig.halt = true; };
    Script(QList<TExchange>{{"TYPE I", R("200 ok\r\n")}, {"PASV", R("227 %PASV%\r\n")}, {"RETR a", first}});
    rig.Select(rig.remoteView, {"a", "b"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(ReadAll(Local("a")), "a");
    ASSERT_EQ(rig.queue.Count(), 1);
    EXPECT_FALSE(rig.halt); // unchecked by the batch's end
}

// A batch read back from "qfile.dat" starts once, with the listing after the login; entering the
// folder at its head lists again while the pending action still says "take the batch up", and
// that listing must go on with the batch, not start it anew (which would enter the folder again,
// and again).
TEST_F(TransferEngineScripted, APendingBatchStartsOnceAfterTheLogin)
{
    rig.queue.Append(QueueEntry{qekRemoteFolder, QStringLiteral("/T"), QString(), Local("T/")});
    rig.pending = paRunQueue;
    Script(Login() + Listing(Dir("T")) + Enter("/T", File("f", 2), kSameType) + Retr("f", "ff")
           + QList<TExchange>{{"CWD /", R("250 ok\r\n")}, {"PWD", R("257 \"/\"\r\n")}} + Listing(Dir("T")));
    ASSERT_TRUE(rig.Connect(QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("u"), QStringLiteral("p")))
        << Why();
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(ReadAll(Local("T/f")), "ff");
    EXPECT_TRUE(rig.queue.IsEmpty());
    EXPECT_EQ(rig.pending, paNone);
}

TEST_F(TransferEngineScripted, AnInterruptedBatchIsTakenUpAfterTheReconnect)
{
    rig.reconnect = true;
    rig.siteResumes = true;
    ASSERT_TRUE(ConnectAndList(Dir("T")));
    // The second file's transfer is cut with the control connection; the session logs in again,
    // lists the start directory and goes on from that file, resuming it.
    TScriptStep cut = Data("hal");
    cut.reply.clear();
    cut.action = [this] { QTimer::singleShot(100, &server, [this] { server.CloseControl(); }); };
    Script(Enter("/T", File("f1", 3) + File("f2", 6) + File("f3", 5), kSameType) + Retr("f1", "111"));
    Script({{"PASV", R("227 %PASV%\r\n")}, {"RETR f2", cut}});
    // The new login enters the directory the session was in, whose listing starts the batch
    // again (the new connection sets each type anew); it ends there.
    Script(QList<TExchange>{{"USER u", R("331 pw\r\n")}, {"PASS p", R("230 ok\r\n")},
                            {"FEAT", R("500 FEAT not understood\r\n")}, {"SYST", R("215 UNIX Type: L8\r\n")}, {"REST 100", R("502 no REST\r\n")},
                            {"CWD /T", R("250 ok\r\n")}, {"PWD", R("257 \"/T\"\r\n")}}
           + Listing(File("f1", 3) + File("f2", 6) + File("f3", 5)));
    Script({{"TYPE I", R("200 ok\r\n")}, {"PASV", R("227 %PASV%\r\n")}, {"REST 3", R("350 ok\r\n")},
            {"RETR f2", Data("f-2")}});
    Script(Retr("f3", "33333", kSameType));
    rig.Select(rig.remoteView, {"T"});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(WaitUntil([&] { return server.connections == 2; }, 20000)) << Why();
    ASSERT_TRUE(WaitUntil([&] { return rig.queue.IsEmpty(); }, 20000)) << Why();
    ASSERT_TRUE(rig.WaitReady()) << Why();
    EXPECT_EQ(server.transcript, expected);
    EXPECT_EQ(ReadAll(Local("T/f1")), "111");
    EXPECT_EQ(ReadAll(Local("T/f2")), "half-2");
    EXPECT_EQ(ReadAll(Local("T/f3")), "33333");
    EXPECT_TRUE(rig.queue.IsEmpty());
    EXPECT_EQ(rig.pending, paNone);
}

} // namespace
