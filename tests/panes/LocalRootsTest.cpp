// The local path box's volumes and their free space, found without waiting on any mount.
#include "client/panes/FreeSpace.h"
#include "client/panes/LocalPathBox.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <utility>

#include <sched.h>
#include <sys/mount.h>

namespace {

TEST(LocalRootsTest, VolumesComeFromTheMountTableWithoutTouchingAnyMount)
{
    // A table as a desktop machine in a container shows it. The network mount's server is gone:
    // its folder does not exist here, so listing it proves nothing was asked of it.
    const QByteArray table =
        "21 1 0:20 / / rw,relatime - overlay overlay rw\n"
        "22 21 0:21 / /proc rw,nosuid - proc proc rw\n"
        "23 21 0:22 / /sys ro - sysfs sysfs ro\n"
        "24 23 0:23 / /sys/fs/cgroup ro - cgroup2 cgroup rw\n"
        "25 21 0:24 / /dev rw - tmpfs tmpfs rw\n"
        "26 25 0:25 / /dev/pts rw - devpts devpts rw\n"
        "27 21 0:26 / /run rw - tmpfs tmpfs rw\n"
        "28 27 8:33 / /run/media/ann/USB\\040STICK rw - vfat /dev/sdc1 rw\n"
        "29 21 8:2 / /home rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "30 21 0:40 / /mnt/dead-nfs-corvane rw,relatime - nfs4 fileserver:/export rw,hard\n"
        "31 21 8:1 /var/lib/docker/containers/abc/hostname /etc/hostname rw - ext4 /dev/sda1 rw\n"
        "32 21 8:1 /srv/data /srv/bound rw - ext4 /dev/sda1 rw\n"
        "33 21 0:41 / /mnt/dead-nfs-corvane rw - nfs4 fileserver:/export rw\n"
        "garbage line\n";
    EXPECT_EQ(MountPointsFromTable(table),
              (QStringList{"/", "/home/", "/mnt/dead-nfs-corvane/", "/run/media/ann/USB STICK/"}));
    EXPECT_EQ(MountPointsFromTable(QByteArray()), QStringList{"/"});
    EXPECT_TRUE(LocalRoots().contains("/"));
}

// The table is kept open and read again only when the kernel reports a change: a volume mounted
// after the first look must still appear, and go again once it is unmounted. The mounts are made
// in a mount namespace of the test's own, so nothing outside the test sees them.
TEST(LocalRootsTest, RootsFollowVolumesMountedAndUnmountedAfterTheFirstLook)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount namespace here (needs root)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString point = folder.path() + QLatin1Char('/');

    TMountTable table;
    const QStringList before = table.Roots();
    ASSERT_FALSE(before.contains(point));
    EXPECT_EQ(table.Roots(), before); // nothing changed: the same roots

    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", 0, "size=1m"), 0);
    const QStringList mounted = table.Roots();
    ASSERT_EQ(::umount(QFile::encodeName(folder.path()).constData()), 0);
    EXPECT_TRUE(mounted.contains(point)) << mounted.join(' ').toStdString();
    EXPECT_EQ(table.Roots(), before);

    EXPECT_EQ(TMountTable(QStringLiteral("/nonexistent/mountinfo")).Roots(), QStringList{"/"});
}

// A volume that answers only when the test lets it.
struct TStuckVolume {
    std::mutex mutex;
    std::condition_variable released;
    bool answer = false;
    int asked = 0;

    std::optional<qint64> Query(const QString&)
    {
        std::unique_lock lock(mutex);
        ++asked;
        released.wait(lock, [this] { return answer; });
        return 3 * 1048576LL + 1048576LL / 4;
    }
    void Release()
    {
        std::lock_guard lock(mutex);
        answer = true;
        released.notify_all();
    }
};

TEST(LocalRootsTest, FreeSpaceOfAVolumeThatDoesNotAnswerLeavesTheWindowFree)
{
    static TStuckVolume volume; // outlives a question still blocked if the test fails early
    TFreeSpace& space = TFreeSpace::Instance();
    const auto realQuery = std::exchange(space.Query, [](const QString& root) { return volume.Query(root); });
    QSignalSpy known(&space, &TFreeSpace::known);

    const QString root = "/mnt/stuck-volume/";
    EXPECT_EQ(space.Suffix(root), QString()); // returns at once, the question still open
    EXPECT_EQ(space.Suffix(root), QString()); // and is not asked twice while it is open
    volume.Release();
    // Other panes' volumes may answer meanwhile: wait for this one's.
    auto heard = [&] {
        for (const QList<QVariant>& arguments : known) {
            if (arguments.front().toString() == root)
                return true;
        }
        return false;
    };
    const QDeadlineTimer deadline(5000);
    while (!heard() && !deadline.hasExpired())
        known.wait(100);
    ASSERT_TRUE(heard());
    EXPECT_EQ(space.Suffix(root), "   [3.25 Mb free]");
    EXPECT_EQ(volume.asked, 1);
    space.Query = realQuery;
}

} // namespace
