// The transfer engine against the real servers on loopback, the way users move files: a tree
// with sub-folders down and up, byte for byte; resume both ways; the "File Exists" dialog
// answered by scripted prompts.
#include "TransferRig.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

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

// A file the test put into a server's tree belongs to the server's account, so the server may
// write to it as it would to its own files.
void GiveToServer(const QString& path, const QString& userRoot)
{
    struct stat root {};
    ASSERT_EQ(::stat(QFile::encodeName(userRoot).constData(), &root), 0);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), root.st_uid, root.st_gid), 0);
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
        const QString rel = QDir(root).relativeFilePath(path);
        out[rel] = it.fileInfo().isDir() ? QByteArray("<dir>") : Read(path);
    }
    return out;
}

void MakeTree(const QString& root, int seed)
{
    Write(root + "/a.txt", "plain text\r\nline two\r\n");
    Write(root + "/sub/b.bin", Pattern(300000, seed));
    Write(root + "/sub/deeper/c.dat", Pattern(4096, seed + 1));
    Write(root + "/zero", QByteArray());
    QDir().mkpath(root + "/empty");
}

class TransferOnServer : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        for (const QString& dir : cleanup)
            QDir(dir).removeRecursively();
    }

    // Logs the rig in to the peer's writable account and shows its home.
    bool Connect(TTransferRig& rig, const corvane::test::Peer& p)
    {
        rig.options.FreeSpace = false;
        return rig.Connect(p.host, p.port, p.user, p.password);
    }
    std::string Why(const TTransferRig& rig) const
    {
        return ("log: " + rig.journal.join(" | ") + "\nerrors: " + rig.errors.join(" | ")).toStdString();
    }
    QString Unique(const char* what) const
    {
        return QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(what), GetParam()).arg(QCoreApplication::applicationPid());
    }

    QStringList cleanup;
    QTemporaryDir local;
};

TEST_P(TransferOnServer, DownloadsAndUploadsATreeWithSubFolders)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    ASSERT_FALSE(p.userRoot.isEmpty());
    const QString down = Unique("down");
    const QString serverTree = QDir(p.userRoot).filePath(down);
    cleanup << serverTree;
    MakeTree(serverTree, 1);

    TTransferRig rig;
    rig.ShowLocal(local.path() + "/");
    ASSERT_TRUE(Connect(rig, p)) << Why(rig);
    rig.Select(rig.remoteView, {down});
    ASSERT_EQ(rig.remoteView.SelectedCount(), 1);
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why(rig);
    EXPECT_TRUE(rig.queue.IsEmpty());
    EXPECT_EQ(Tree(local.filePath(down)), Tree(serverTree));

    // And the same tree back up under another name.
    const QString up = Unique("up");
    ASSERT_TRUE(QDir(local.path()).rename(down, up));
    cleanup << QDir(p.userRoot).filePath(up);
    rig.ShowLocal(local.path() + "/");
    rig.Select(rig.localView, {up});
    ASSERT_EQ(rig.localView.SelectedCount(), 1);
    rig.engine->StartUpload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why(rig);
    EXPECT_TRUE(rig.queue.IsEmpty());
    EXPECT_EQ(Tree(QDir(p.userRoot).filePath(up)), Tree(local.filePath(up)));
    EXPECT_EQ(rig.batchesEnded, 2);
}

TEST_P(TransferOnServer, ResumesBothWays)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString name = Unique("resume") + ".bin";
    const QByteArray whole = Pattern(200000, 5);
    const QString serverFile = QDir(p.userRoot).filePath(name);
    cleanup << serverFile;
    Write(serverFile, whole);
    Write(local.filePath(name), whole.left(77777));

    TTransferRig rig;
    rig.siteResumes = true;
    rig.options.ResumeMode = 1;
    rig.options.UploadMode = 1;
    rig.ShowLocal(local.path() + "/");
    ASSERT_TRUE(Connect(rig, p)) << Why(rig);
    rig.Select(rig.remoteView, {name});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why(rig);
    EXPECT_EQ(Read(local.filePath(name)), whole);
    EXPECT_EQ(rig.statusText, QStringLiteral("Resuming: ") + name);

    // Upload: the server holds the first part; the rest is appended.
    Write(serverFile, whole.left(123456));
    GiveToServer(serverFile, p.userRoot);
    rig.remote->FlushListingCache();
    const int listed = rig.readyCount;
    rig.remote->RefreshRemoteListing();
    ASSERT_TRUE(WaitUntil([&] { return rig.readyCount > listed; }, 20000)) << Why(rig);
    rig.ShowLocal(local.path() + "/");
    rig.Select(rig.localView, {name});
    ASSERT_EQ(rig.localView.SelectedCount(), 1);
    rig.engine->StartUpload(true);
    // A refusal ends in ready, or (when the server resets the data connection) in a closed session.
    ASSERT_TRUE(WaitUntil([&] { return !rig.engine->BatchRunning() && (rig.state == ssReady || rig.state == ssNotConnected); },
                          60000))
        << Why(rig);
    if (GetParam() == QLatin1String("proftpd")) {
        // ProFTPD refuses appending ("AllowStoreRestart" is off by default): the batch stops with
        // the entry queued and the server's part untouched.
        EXPECT_EQ(Read(serverFile), whole.left(123456));
        ASSERT_EQ(rig.queue.Count(), 1) << Why(rig);
        EXPECT_EQ(rig.queue.Head()->Source, local.filePath(name));
        EXPECT_EQ(rig.batchesEnded, 1);
    } else {
        EXPECT_TRUE(Read(serverFile) == whole) << Read(serverFile).size() << " bytes; " << Why(rig);
        EXPECT_TRUE(rig.queue.IsEmpty());
    }
}

TEST_P(TransferOnServer, FileExistsAnswersOverwriteAndSkip)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    const QString folder = Unique("exists");
    const QString serverTree = QDir(p.userRoot).filePath(folder);
    cleanup << serverTree;
    Write(serverTree + "/one", "server one");
    Write(serverTree + "/two", "server two");
    Write(local.filePath(folder + "/one"), "local one, longer");
    Write(local.filePath(folder + "/two"), "local two");

    TTransferRig rig;
    rig.ShowLocal(local.path() + "/");
    ASSERT_TRUE(Connect(rig, p)) << Why(rig);
    rig.prompts.QueueFileExists({ferOverwrite, baNone});
    rig.prompts.QueueFileExists({ferSkip, baNone});
    rig.Select(rig.remoteView, {folder});
    rig.engine->StartDownload(true);
    ASSERT_TRUE(rig.WaitReady()) << Why(rig);
    EXPECT_EQ(Read(local.filePath(folder + "/one")), "server one");
    EXPECT_EQ(Read(local.filePath(folder + "/two")), "local two");
    ASSERT_EQ(rig.prompts.Questions().size(), 2);
    EXPECT_TRUE(rig.journal.contains(QStringLiteral("Skipping file: two(2)"))) << Why(rig);
}

INSTANTIATE_TEST_SUITE_P(Peers, TransferOnServer, ::testing::ValuesIn(corvane::test::ServerPeerNames()),
                         [](const auto& info) { return info.param.toStdString(); });

} // namespace
