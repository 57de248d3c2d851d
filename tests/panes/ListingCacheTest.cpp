// The listing cache's files: private unique names with the "ftp" prefix, gone after discard,
// flush and destruction.
#include "client/panes/ListingCache.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The two lines come back exactly as captured, including a name that holds a space ("b c"). The
// file sits directly in the system temporary folder under an "ftp" prefix.
TEST(ListingCache, CapturesLinesIntoAPrivateFtpFile)
{
    TListingCache cache;
    ASSERT_TRUE(cache.BeginCapture("/pub/"));
    cache.CaptureLine("drwxr-xr-x 2 ftp ftp 512 Jan  5 12:30 a");
    cache.CaptureLine("-rw-r--r-- 1 ftp ftp 10 Jan  5 12:30 b c");
    cache.EndCapture();

    const QString path = cache.FindEntry("/pub/");
    ASSERT_FALSE(path.isEmpty());
    const QFileInfo info(path);
    EXPECT_TRUE(info.fileName().startsWith("ftp"));
    EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // Masking with the three bits gives an empty set only if group read, other read and other
    // write are all off; the owner's bits and group write are not checked here.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    bool ok = false;
    EXPECT_EQ(TListingCache::ReadListing(path, &ok).ToStringList(),
              QStringList({"drwxr-xr-x 2 ftp ftp 512 Jan  5 12:30 a", "-rw-r--r-- 1 ftp ftp 10 Jan  5 12:30 b c"}));
    EXPECT_TRUE(ok);
}

TEST(ListingCache, LookupIsExactAndFirstWins)
{
    TListingCache cache;
    ASSERT_TRUE(cache.BeginCapture("/Pub/"));
    cache.EndCapture();
    // Keys match only as given: case and the trailing slash both count, so "/pub/" and "/Pub" miss
    // the entry stored under "/Pub/".
    EXPECT_FALSE(cache.HasEntry("/pub/"));
    EXPECT_FALSE(cache.HasEntry("/Pub"));
    EXPECT_TRUE(cache.HasEntry("/Pub/"));
    const QString first = cache.FindEntry("/Pub/");
    // A second capture under the same key adds a second entry (Count becomes 2), yet FindEntry
    // still returns the first file.
    ASSERT_TRUE(cache.BeginCapture("/Pub/"));
    cache.EndCapture();
    EXPECT_EQ(cache.FindEntry("/Pub/"), first);
    EXPECT_EQ(cache.Count(), 2);
}

TEST(ListingCache, FilesGoWithDiscardFlushAndDestruction)
{
    QString a, b, c;
    {
        TListingCache cache;
        cache.BeginCapture("/a/");
        cache.EndCapture();
        cache.BeginCapture("/b/");
        cache.EndCapture();
        a = cache.FindEntry("/a/");
        b = cache.FindEntry("/b/");
        ASSERT_NE(a, b);
        cache.DiscardEntry("/a/");
        EXPECT_FALSE(QFile::exists(a));
        EXPECT_TRUE(QFile::exists(b));
        cache.DiscardEntry("/none/"); // no entry, no effect
        EXPECT_EQ(cache.Count(), 1);
        cache.Flush();
        EXPECT_FALSE(QFile::exists(b));
        EXPECT_EQ(cache.Count(), 0);
        // The capture is begun but never ended; FindEntry already finds its file, so the
        // destructor at the closing brace must remove an unfinished capture as well.
        cache.BeginCapture("/c/"); // left open on purpose: closing the window must still remove it
        c = cache.FindEntry("/c/");
        EXPECT_TRUE(QFile::exists(c));
    }
    EXPECT_FALSE(QFile::exists(c));
}

} // namespace
