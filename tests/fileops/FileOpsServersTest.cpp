// The file operations against the real servers on loopback: a recursive delete of a tree with
// sub-folders and a link to a folder outside it (the link goes, what it points at stays), rename,
// move and make directory, CHMOD, and a view and an edit round trip with a real editor command.
#include "FileOpsRig.h"
#include "client/panes/PaneText.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so one call can place a file deep in a new tree; a failed
    // open ends only this helper, and the calling test carries on.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The "<missing>" marker makes a comparison with the expected contents fail visibly instead of
// matching an empty file.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What the test put into a server's tree belongs to the server's account, as its own files do.
void GiveToServer(const QString& root, const QString& userRoot)
{
    // The owner and group of the account's root are copied onto every entry, so the server's
    // account may change or delete what the test wrote.
    struct stat owner {};
    ASSERT_EQ(::stat(QFile::encodeName(userRoot).constData(), &owner), 0);
    // The root goes in first, then every entry below it, hidden ones included.
    QStringList paths{root};
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // lchown changes the owner of a link itself, not of the folder it points at, so the outside
    // target is not touched through the link.
    for (const QString& path : paths)
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner.st_uid, owner.st_gid), 0) << path.toStdString();
}

int Mode(const QString& path)
{
    struct stat st {};
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type; -1
    // can never be a real mode, so a missing file cannot match.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A launcher that runs programs to their end, so the test sees what they did.
class TWaitingLauncher : public TRecordingLauncher {
public:
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        Started.append({program, arguments});
        // QProcess::execute blocks until the program exits, so the editor's changes are on disk
        // before the re-upload prompt; only exit code 0 counts as started.
        return QProcess::execute(program, arguments) == 0;
    }
};

class FileOpsOnServer : public ::testing::TestWithParam<QString> {
protected:
    // Every test runs under one fixed locale; TearDown puts back the system one.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        // TearDown runs even after a failed ASSERT, so each test's tree is removed from the
        // server's home.
        for (const QString& dir : cleanup)
            QDir(dir).removeRecursively();
    }
    std::string Why(const TFileOpsRig& rig) const
    {
        return ("log: " + rig.journal.join(" | ") + "\nerrors: " + rig.errors.join(" | ")).toStdString();
    }
    QString Unique(const char* what) const
    {
        // For example "del", a peer named "x" and pid 4242 give "del-x-4242", so runs against
        // different peers and parallel runs get separate folders.
        return QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(what), GetParam()).arg(QCoreApplication::applicationPid());
    }
    // Logs in, enters `dir` below the home and waits until it is listed.
    bool ConnectInto(TFileOpsRig& rig, const corvane::test::Peer& p, const QString& dir)
    {
        if (!rig.Connect(p.host, p.port, p.user, p.password))
            return false;
        // A home reported as "/" stays "/" and one without a slash gets one, so the join never
        // runs two names together.
        return rig.Enter(AddTrailing(rig.remote->CurrentRemoteDir()) + dir);
    }
    static QString AddTrailing(const QString& dir) { return dir.endsWith('/') ? dir : dir + '/'; }
    bool Run(TFileOpsRig& rig, const std::function<void()>& command)
    {
        // The count is reset first so that only a ready reached after this command ends the wait.
        rig.readyCount = 0;
        command();
        // The command counts as finished only when the session is ready, at least one ready has
        // been seen, and the FTP engine is idle, all within 60 s.
        return WaitUntil([&rig] { return rig.state == ssReady && rig.readyCount > 0 && !rig.ftp->Busy; }, 60000);
    }
    QStringList cleanup;
};

TEST_P(FileOpsOnServer, RecursiveDeleteRemovesTheTreeAndOnlyTheLinkOfAFolderOutsideIt)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString base = QDir(p.userRoot).filePath(Unique("del"));
    cleanup << base;
    Write(base + "/victim/a.txt", "a");
    Write(base + "/victim/name with spaces.txt", "b");
    Write(base + "/victim/-dash", "c");
    Write(base + "/victim/s1/s2/deep.txt", "d");
    QDir().mkpath(base + "/victim/s1/empty");
    Write(base + "/outside/keep.txt", "keep");
    // Resolved from victim/s1, "../../outside" names base/outside, a folder beside the victim
    // tree.
    ASSERT_TRUE(QFile::link("../../outside", base + "/victim/s1/to-outside"));
    Write(base + "/survivor.txt", "stays");
    // Ownership is handed over only after every file, folder and the link exist.
    GiveToServer(base, p.userRoot);

    TFileOpsRig rig;
    ASSERT_TRUE(ConnectInto(rig, p, Unique("del"))) << Why(rig);
    rig.Select(rig.remoteView, {"victim"});
    ASSERT_EQ(rig.remoteView.SelectedCount(), 1);
    ASSERT_TRUE(Run(rig, [&rig] { rig.ops->popDeleteClick(); })) << Why(rig);

    EXPECT_FALSE(QFileInfo::exists(base + "/victim")) << Why(rig);
    // The outside file surviving shows the link was removed without the delete following it.
    EXPECT_EQ(Read(base + "/outside/keep.txt"), "keep");
    EXPECT_EQ(Read(base + "/survivor.txt"), "stays");
    EXPECT_TRUE(rig.RemoteCaptions().contains("survivor.txt"));
    EXPECT_FALSE(rig.RemoteCaptions().contains("victim"));
}

// The link itself selected: servers whose MLSD follows links list it as a folder, and the delete
// must not go through it.
TEST_P(FileOpsOnServer, ASelectedLinkToAFolderOutsideIsNeverEntered)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString base = QDir(p.userRoot).filePath(Unique("dellink"));
    cleanup << base;
    Write(base + "/outside/keep.txt", "keep");
    QDir().mkpath(base + "/here");
    // From base/here, "../outside" again names base/outside.
    ASSERT_TRUE(QFile::link("../outside", base + "/here/to-outside"));
    Write(base + "/here/plain.txt", "x");
    GiveToServer(base, p.userRoot);

    TFileOpsRig rig;
    // The path is relative to the home: the unique folder name followed by its subfolder.
    ASSERT_TRUE(ConnectInto(rig, p, QFileInfo(base).fileName() + "/here")) << Why(rig);
    rig.Select(rig.remoteView, {"to-outside"});
    ASSERT_EQ(rig.remoteView.SelectedCount(), 1);
    ASSERT_TRUE(Run(rig, [&rig] { rig.ops->popDeleteClick(); })) << Why(rig);

    EXPECT_EQ(Read(base + "/outside/keep.txt"), "keep") << Why(rig);
    EXPECT_EQ(Read(base + "/here/plain.txt"), "x");
}

TEST_P(FileOpsOnServer, RenameMoveAndMakeDirectory)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString name = Unique("ops");
    const QString base = QDir(p.userRoot).filePath(name);
    cleanup << base;
    Write(base + "/old name.txt", "one");
    Write(base + "/mover.txt", "two");
    GiveToServer(base, p.userRoot);

    TFileOpsRig rig;
    ASSERT_TRUE(ConnectInto(rig, p, name)) << Why(rig);

    // The queued text answers the folder-name prompt that the command raises.
    rig.prompts.QueueInput("new dir");
    ASSERT_TRUE(Run(rig, [&rig] { rig.ops->popNewFoldClick(); })) << Why(rig);
    EXPECT_TRUE(QFileInfo(base + "/new dir").isDir());
    EXPECT_TRUE(rig.RemoteCaptions().contains("new dir"));

    rig.Select(rig.remoteView, {"old name.txt"});
    // A non-ASCII new name checks that the name reaches the server and the listing unchanged.
    rig.prompts.QueueInput("renamed é.txt");
    ASSERT_TRUE(Run(rig, [&rig] { rig.ops->popRenameClick(); })) << Why(rig);
    EXPECT_EQ(Read(base + "/renamed é.txt"), "one");
    EXPECT_TRUE(rig.RemoteCaptions().contains("renamed é.txt"));

    rig.Select(rig.remoteView, {"mover.txt", "renamed é.txt"});
    // With confirmation on, the drop asks first, and the prompt text is checked below.
    rig.settings.ConfirmMove = true;
    ASSERT_TRUE(Run(rig, [&rig] { rig.ops->DropOnFolder(true, "new dir"); })) << Why(rig);
    EXPECT_EQ(rig.prompts.Texts().last(), "Move selected files into \"new dir\" ? ");
    EXPECT_EQ(Read(base + "/new dir/mover.txt"), "two");
    EXPECT_EQ(Read(base + "/new dir/renamed é.txt"), "one");
    // Both files have left the folder, so only the parent entry and the new folder are listed.
    EXPECT_EQ(rig.RemoteCaptions(), QStringList({"..", "new dir"}));
}

TEST_P(FileOpsOnServer, ChmodBatchChangesTheModes)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString name = Unique("chmod");
    const QString base = QDir(p.userRoot).filePath(name);
    cleanup << base;
    Write(base + "/a.sh", "a");
    Write(base + "/b.sh", "b");
    GiveToServer(base, p.userRoot);

    TFileOpsRig rig;
    ASSERT_TRUE(ConnectInto(rig, p, name)) << Why(rig);
    rig.Select(rig.remoteView, {"a.sh", "b.sh"});
    // The chmod is started directly rather than through Run, and the wait below looks only at the
    // state and the engine, not at readyCount.
    rig.ops->ChmodSelection("750");
    ASSERT_TRUE(WaitUntil([&rig] { return rig.state == ssReady && !rig.ftp->Busy; }, 20000)) << Why(rig);
    for (const char* file : {"/a.sh", "/b.sh"})
        EXPECT_EQ(Mode(base + file), 0750) << file;
    // The listing shown afterwards carries the new bits: in a LIST line, or in the UNIX.mode fact
    // of an MLSD line (pyftpdlib's MLSD states no mode).
    const QStringList raw = rig.remote->RawListing().ToStringList();
    const QStringList line = raw.filter(QRegularExpression(" a\\.sh$"));
    ASSERT_EQ(line.size(), 1) << raw.join("\n").toStdString();
    if (!rig.ftp->Features.Mlsd() || p.name != "pyftpdlib") {
        // 0750 written as listing attributes: owner rwx, group r-x, others none.
        EXPECT_EQ(AttribFromListingLine(line[0].toUtf8()), "-rwxr-x---") << line[0].toStdString();
    }
}

TEST_P(FileOpsOnServer, ViewAndEditRoundTripWithAnEditorCommand)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString name = Unique("edit");
    const QString base = QDir(p.userRoot).filePath(name);
    cleanup << base;
    // A name a shell would split: here it is one argument and nothing else.
    const QString file = QStringLiteral("x; touch corvane-pwned.txt");
    // The CRLF ending checks that the binary fetch and re-upload keep the first line's bytes.
    Write(base + "/" + file, "line one\r\n");
    GiveToServer(base, p.userRoot);

    QTemporaryDir tools;
    const QString editor = tools.filePath("editor.sh");
    // The script writes its argument count to "argc" next to itself and appends a line to the file
    // named by its first argument.
    Write(editor, "#!/bin/sh\n"
                  "echo \"$#\" > \"$(dirname \"$0\")/argc\"\n"
                  "printf 'added by the editor\\n' >> \"$1\"\n");
    // The script gets read, write and execute for its owner only.
    ASSERT_TRUE(QFile::setPermissions(editor, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner));

    TFileOpsRig rig;
    TWaitingLauncher launcher;
    // The operations are rebuilt with the waiting launcher and an association list whose one entry
    // pairs .TXT with the script; every file is given binary transfer.
    rig.ops = std::make_unique<TFileOperations>(TFileOpsParts{
        *rig.ftp, rig, rig, rig, rig.prompts, *rig.local, *rig.remote, [] { return true; }, rig.settings,
        [&editor] { return QStringList{".TXT," + editor + " "}; }, [](const QString&) { return BinaryTransfer; },
        launcher, rig.dialogs});
    ASSERT_TRUE(ConnectInto(rig, p, name)) << Why(rig);

    // View: fetched into the session's private folder and handed to the desktop.
    rig.Select(rig.remoteView, {file});
    ASSERT_TRUE(Run(rig, [&rig] { rig.ops->popViewClick(); })) << Why(rig);
    const QString folder = rig.ops->TempFolder();
    // Viewing opens exactly one path, the file's name joined straight onto the temporary folder.
    ASSERT_EQ(launcher.Opened, QStringList({folder + file}));
    EXPECT_EQ(Read(folder + file), Read(base + "/" + file));
    // The temporary folder is private to the user who runs the test.
    EXPECT_EQ(Mode(folder), 0700);

    // Edit: the associated editor runs with the path as its one argument; OK re-uploads.
    rig.Select(rig.remoteView, {file});
    // prOk answers the re-upload prompt shown once the editor has exited.
    rig.prompts.QueueAnswer(prOk);
    ASSERT_TRUE(Run(rig, [&rig] { rig.ops->popEditClick(); })) << Why(rig);
    ASSERT_EQ(launcher.Started.size(), 1);
    EXPECT_EQ(launcher.Started[0].Program, editor);
    EXPECT_EQ(launcher.Started[0].Arguments, QStringList({folder + file}));
    // "1" shows the semicolon in the name did not split it into more arguments.
    EXPECT_EQ(Read(tools.filePath("argc")).trimmed(), "1");
    EXPECT_EQ(rig.prompts.Texts().last(), "Click OK to re-upload edited file, or click Cancel to abort.");
    const QByteArray stored = Read(base + "/" + file);
    EXPECT_TRUE(stored.startsWith("line one")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("added by the editor")) << stored.toStdString();
    // No shell ran the name's second half in the script's folder, the temporary folder or the
    // working folder.
    EXPECT_FALSE(QFileInfo::exists(tools.filePath("corvane-pwned.txt")));
    EXPECT_FALSE(QFileInfo::exists(folder + "corvane-pwned.txt"));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/corvane-pwned.txt"));

    // The session's folder goes with the session.
    rig.ops.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// One instance per configured server peer, each named after its peer.
INSTANTIATE_TEST_SUITE_P(Peers, FileOpsOnServer, ::testing::ValuesIn(corvane::test::ServerPeerNames()),
                         [](const auto& info) { return info.param.toStdString(); });

} // namespace
