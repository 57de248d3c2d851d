// Queue files in their exact bytes, and what reading does with files that are not queue files:
// a clear error naming the file and the line, every entry before it kept, never a crash.
#include "client/panes/QueueFile.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One entry of each of the four kinds, covering an empty size, a zero size, a space in a path, a
// non-ASCII name, and targets with a trailing separator or a leading ~.
std::vector<QueueEntry> OneOfEachKind()
{
    return {
        {qekRemoteFolder, QStringLiteral("/pub/docs"), QString(), QStringLiteral("/home/ann/docs/")},
        {qekRemoteFile, QStringLiteral("/pub/a file.txt"), QStringLiteral("1234"), QStringLiteral("/home/ann/a file.txt")},
        {qekLocalFolder, QStringLiteral("/home/ann/up"), QStringLiteral("0"), QStringLiteral("~/up/")},
        {qekLocalFile, QStringLiteral("/home/ann/é.bin"), QString(), QStringLiteral("/incoming/é.bin")},
    };
}

// The copy gives QBuffer a non-const array; "test.cqf" is the name the error texts quote.
TQueueFileRead ReadBytes(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadQueueFile(buffer, QStringLiteral("test.cqf"));
}

TEST(QueueFile, ExactBytesAndRoundTripOfEveryKind)
{
    const QByteArray bytes = FormatQueueFile(OneOfEachKind());
    // Each entry is kind, source, size and target joined by 0x01 and ended by CR LF, with é
    // written as the UTF-8 bytes C3 A9. The literal is split after each \x01 that comes before a
    // digit, because a hex escape would otherwise swallow those digits.
    EXPECT_EQ(bytes, QByteArray("0\x01/pub/docs\x01\x01/home/ann/docs/\r\n"
                                "1\x01/pub/a file.txt\x01" "1234\x01/home/ann/a file.txt\r\n"
                                "2\x01/home/ann/up\x01" "0\x01~/up/\r\n"
                                "3\x01/home/ann/\xc3\xa9.bin\x01\x01/incoming/\xc3\xa9.bin\r\n"));

    // The same entries also survive a write to disk and a read back, with no error either way.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.cqf"));
    EXPECT_EQ(WriteQueueFile(path, OneOfEachKind()), QString());
    const TQueueFileRead read = ReadQueueFile(path);
    EXPECT_FALSE(read.Error.has_value());
    EXPECT_EQ(read.Entries, OneOfEachKind());
}

TEST(QueueFile, LinesThatAreNoEntries)
{
    // Empty lines and lines under 7 bytes are passed over; LF alone ends a line too; the target
    // is everything after the third separator, separators included.
    const TQueueFileRead read = ReadBytes(QByteArray("\r\n"
                                                     "1\x01/a\x01" "5\r\n"       // 6 bytes: no entry
                                                     "1\x01/pub/x\x01" "5\x01/t/x\n"
                                                     "\n"
                                                     "3\x01/l/y\x01\x01/r/\x01y\x01\r\n"));
    EXPECT_FALSE(read.Error.has_value());
    ASSERT_EQ(read.Entries.size(), 2u);
    EXPECT_EQ(read.Entries[0], (QueueEntry{qekRemoteFile, "/pub/x", "5", "/t/x"}));
    EXPECT_EQ(read.Entries[1], (QueueEntry{qekLocalFile, "/l/y", "", QStringLiteral("/r/\x01y\x01")}));
}

TEST(QueueFile, BadLinesEndTheReadWithTheFileAndLineAndKeepWhatCameBefore)
{
    const QByteArray good = "1\x01/pub/x\x01" "5\x01/t/x\r\n";
    // Each case gives the input, how many entries are kept, the 1-based line of the error and a
    // piece of its reason.
    struct Case {
        const char* what;
        QByteArray bytes;
        int entries;
        int line;
        const char* reason;
    } cases[] = {
        {"kind not a number", good + "a\x01/pub/y\x01\x01/t/y\r\n" + good, 1, 2, "the kind \"a\" is not a number"},
        {"kind empty", good + good + "\x01/pub/y\x01\x01/t/y\r\n", 2, 3, "the kind \"\" is not a number"},
        {"kind out of range", "7\x01/pub/y\x01\x01/t/y\r\n" + good, 0, 1, "the kind 7 is not one of 0 to 3"},
        {"huge kind", "99999999999999999999\x01/p\x01\x01/t\r\n", 0, 1,
         "the kind \"99999999999999999999\" is not a number"},
        {"no separators", good + "just some text\r\n", 1, 2, "the line \"just some text\" does not hold four fields"},
        {"two separators", good + "1\x01/pub/y\x01" "12\r\n", 1, 2, "does not hold four fields"},
        {"binary garbage", good + QByteArray("\x00\xff\xfe\x01\x02\x01\x01\x80\x81", 9), 1, 2, "is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TQueueFileRead read = ReadBytes(c.bytes);
        EXPECT_EQ(int(read.Entries.size()), c.entries);
        ASSERT_TRUE(read.Error.has_value());
        EXPECT_EQ(read.Error->Line, c.line);
        EXPECT_TRUE(read.Error->Reason.contains(QString::fromUtf8(c.reason))) << read.Error->Reason.toStdString();
        // The full text puts the file name and line number before the reason.
        EXPECT_TRUE(read.Error->Text().startsWith(
            QStringLiteral("Cannot load the queue file \"test.cqf\", line %1: ").arg(c.line)))
            << read.Error->Text().toStdString();
    }
    // Empty input is no error: no lines, so no entries.
    EXPECT_TRUE(ReadBytes(QByteArray()).Entries.empty());
    EXPECT_FALSE(ReadBytes(QByteArray()).Error.has_value());
}

TEST(QueueFile, FilesThatCannotBeReadAndAHundredMegabytes)
{
    QTemporaryDir dir;
    for (const QString& path : {dir.filePath(QStringLiteral("missing.cqf")), dir.path()}) {
        const TQueueFileRead read = ReadQueueFile(path);
        EXPECT_TRUE(read.Entries.empty());
        ASSERT_TRUE(read.Error.has_value()) << path.toStdString();
        EXPECT_EQ(read.Error->Line, 0);
        EXPECT_TRUE(read.Error->Text().startsWith(QStringLiteral("Cannot load the queue file \"") + path + "\": "));
    }

    // 100 MB: good entries, then one line of garbage without an end of line.
    const QString big = dir.filePath(QStringLiteral("big.cqf"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(FormatQueueFile(OneOfEachKind()));
        const QByteArray block(1 << 20, 'x');
        for (int i = 0; i < 100; ++i)
            f.write(block);
    }
    const TQueueFileRead read = ReadQueueFile(big);
    EXPECT_EQ(read.Entries, OneOfEachKind());
    ASSERT_TRUE(read.Error.has_value());
    EXPECT_EQ(read.Error->Line, 5);
    EXPECT_LT(read.Error->Text().size(), 200); // the message quotes a little of the line, not all of it
}

TEST(QueueFile, EntriesALineCannotCarryAreLeftOutAndReported)
{
    std::vector<QueueEntry> entries = OneOfEachKind();
    // Three entries a line cannot hold: a newline in the source, the 0x01 separator in the source,
    // and one whose line ("1", 0x01, "/", 0x01, "p", 0x01) comes to 6 bytes, under the 7 that
    // readers need.
    entries.push_back({qekRemoteFile, QStringLiteral("/pub/two\nlines"), QString(), QStringLiteral("/t/x")});
    entries.push_back({qekRemoteFile, QStringLiteral("/pub/a\x01" "b"), QString(), QStringLiteral("/t/y")});
    entries.push_back({qekRemoteFile, QStringLiteral("/"), QStringLiteral("p"), QString()}); // a line readers skip
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.cqf"));
    const QString error = WriteQueueFile(path, entries);
    // The writer counts the left-out entries in its message and still writes the other four.
    EXPECT_TRUE(error.startsWith(QStringLiteral("3 entries"))) << error.toStdString();
    EXPECT_EQ(ReadQueueFile(path).Entries, OneOfEachKind());

    // A folder that does not exist gives the save error instead.
    EXPECT_TRUE(WriteQueueFile(dir.filePath(QStringLiteral("no/such/dir/q.cqf")), entries)
                    .startsWith(QStringLiteral("Cannot save the queue file")));
}

TEST(PendingBatch, WrittenForAStoredSiteAndTakenOnce)
{
    QTemporaryDir dir;
    TIniFile settings(dir.filePath(QStringLiteral("corvane.ini")));
    const QString qfile = dir.filePath(QString::fromLatin1(PendingBatchFileName));

    // A quick connection (no site) and an empty queue leave nothing behind.
    EXPECT_FALSE(SavePendingBatch(settings, qfile, QString(), OneOfEachKind()));
    EXPECT_FALSE(SavePendingBatch(settings, qfile, QStringLiteral("Work"), {}));
    EXPECT_FALSE(QFile::exists(qfile));
    EXPECT_EQ(PendingBatchSite(settings), QString());

    // Saving records the site under Queue/Site; taking returns the entries, deletes the file and
    // removes the whole section.
    EXPECT_TRUE(SavePendingBatch(settings, qfile, QStringLiteral("Work"), OneOfEachKind()));
    EXPECT_EQ(PendingBatchSite(settings), QStringLiteral("Work"));
    const TQueueFileRead taken = TakePendingBatch(settings, qfile);
    EXPECT_EQ(taken.Entries, OneOfEachKind());
    EXPECT_FALSE(QFile::exists(qfile));
    EXPECT_EQ(PendingBatchSite(settings), QString());
    EXPECT_FALSE(settings.SectionExists(QStringLiteral("Queue")));

    // A damaged file is reported and kept, so the entries after the bad line are not lost.
    settings.WriteString(QStringLiteral("Queue"), QStringLiteral("Site"), QStringLiteral("Work"));
    QFile f(qfile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1\x01/a/b\x01\x01/c/b\r\nzz\x01x\x01y\x01z\r\n1\x01/a/c\x01\x01/c/c\r\n");
    f.close();
    const TQueueFileRead damaged = TakePendingBatch(settings, qfile);
    EXPECT_EQ(damaged.Entries.size(), 1u);
    ASSERT_TRUE(damaged.Error.has_value());
    EXPECT_EQ(damaged.Error->Line, 2);
    EXPECT_TRUE(QFile::exists(qfile));

    // No file: only the settings section goes.
    QFile::remove(qfile);
    settings.WriteString(QStringLiteral("Queue"), QStringLiteral("Site"), QStringLiteral("Work"));
    const TQueueFileRead none = TakePendingBatch(settings, qfile);
    EXPECT_TRUE(none.Entries.empty());
    EXPECT_FALSE(none.Error.has_value());
    EXPECT_EQ(PendingBatchSite(settings), QString());
}

} // namespace
