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

namespace {
// Line i of a case: its length as given, its bytes telling it from its neighbours.
QByteArray CaseLine(int i, qsizetype length)
{
    QByteArray line(length, char('a' + i % 26));
    const QByteArray tag = QByteArray::number(i) + ':';
    line.replace(0, std::min(length, tag.size()), tag.left(length));
    return line;
}

std::vector<QByteArray> ReadBack(const TRawListing& listing)
{
    std::vector<QByteArray> lines;
    listing.ForEachLine([&](QByteArrayView line) { lines.push_back(line.toByteArray()); });
    return lines;
}
} // namespace

// Where a line lands at a block's edge: the storage must neither lose it, nor let it run into
// the block's end offsets, nor take an empty line for none. Every case is read back by index and
// in order, from a detached copy and after the unused room was given back, with lines appended
// after that.
TEST(RawListing, LinesAtBlockEdgesReadBackExactly)
{
    constexpr qsizetype kib = 1024;
    const auto repeat = [](qsizetype length, int times) { return std::vector<qsizetype>(std::size_t(times), length); };
    const auto concat = [](std::vector<qsizetype> a, const std::vector<qsizetype>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        std::vector<qsizetype> lengths;
    } cases[] = {
        {"a line exactly filling the first block", {256 * kib - 4, 10, 0}},
        {"a line one byte longer than the first block holds", {256 * kib - 3, 5}},
        {"short lines up to the first block's last byte, then an empty line", concat(repeat(60, 4096), {0, 60})},
        {"one byte left in a block, then an empty line", concat(repeat(60, 4095), {59, 0, 1})},
        {"a line exactly filling a later block", {10, 256 * kib, 2048 * kib - 4, 0, 7}},
        {"a line longer than any block", {100, 3 * 1024 * kib, 100}},
        {"only empty lines", repeat(0, 70000)},
        {"a long listing over several blocks", repeat(75, 100000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRawListing listing;
        std::vector<QByteArray> expected;
        for (std::size_t i = 0; i < c.lengths.size(); ++i) {
            expected.push_back(CaseLine(int(i), c.lengths[i]));
            listing.Append(QByteArrayView(expected.back()));
        }
        ASSERT_EQ(listing.size(), qsizetype(expected.size()));
        for (qsizetype i = 0; i < listing.size(); ++i)
            ASSERT_EQ(listing.Bytes(i), QByteArrayView(expected[std::size_t(i)])) << "line " << i;
        ASSERT_EQ(ReadBack(listing), expected);

        TRawListing copy = listing;
        copy.Append(QByteArrayView("copy only"));
        EXPECT_EQ(ReadBack(listing), expected);

        const TRawListing sharing = listing;
        listing.Squeeze();
        EXPECT_EQ(ReadBack(sharing), expected);
        listing.Append(QByteArrayView("after squeeze"));
        expected.push_back("after squeeze");
        EXPECT_EQ(ReadBack(listing), expected);
        EXPECT_EQ(listing.Bytes(listing.size() - 2), QByteArrayView(expected[expected.size() - 2]));
        expected.push_back("copy only");
        expected.erase(expected.end() - 2);
        EXPECT_EQ(ReadBack(copy), expected);
    }
}
