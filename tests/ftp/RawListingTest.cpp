// TRawListing: lines read back exactly as appended across block boundaries, and copies stay
// independent of later changes to the original.
#include "ftp/RawListing.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(RawListing, LinesReadBackAcrossBlocksIncludingEmptyLongAndNonUtf8)
{
    TRawListing listing;
    QStringList expected;
    for (int i = 0; i < 20000; ++i) { // about 1 MiB: several blocks
        const QString line = QString("-rw-r--r-- 1 ftp ftp %1 Jan  5 12:30 file%1.dat").arg(i);
        listing.Append(line);
        expected << line;
        if (i == 5000) {
            listing.Append(QString());
            expected << QString();
            const QString longLine(300 * 1024, QChar('y')); // longer than a block
            listing.Append(longLine);
            expected << longLine;
            listing.Append(QString::fromUtf8("drwxr-xr-x 2 ftp ftp 512 Jan  5 12:30 caf\u00e9 \u4e2d"));
            expected << QString::fromUtf8("drwxr-xr-x 2 ftp ftp 512 Jan  5 12:30 caf\u00e9 \u4e2d");
        }
    }
    listing.Append(QByteArrayView("name\xff\xfe"));
    EXPECT_EQ(listing.Bytes(listing.size() - 1), QByteArrayView("name\xff\xfe")); // kept as received
    expected << listing.at(listing.size() - 1);
    EXPECT_EQ(listing.ToStringList(), expected);
    EXPECT_TRUE(listing == expected);
    EXPECT_EQ(listing.Bytes(-1), QByteArrayView());
    EXPECT_EQ(listing.Bytes(listing.size()), QByteArrayView());
}

TEST(RawListing, CopiesAreIndependent)
{
    TRawListing listing;
    listing.Append(QStringLiteral("a"));
    listing.Append(QStringLiteral("b"));
    const TRawListing copy = listing;
    listing.Append(QStringLiteral("c"));
    EXPECT_EQ(copy.ToStringList(), (QStringList{"a", "b"}));
    listing.clear();
    EXPECT_TRUE(listing.isEmpty());
    EXPECT_EQ(copy.join(QLatin1Char('\n')), "a\nb");
}
