// TCompress: the archive header, the entry loop, the events, the checksum and key rules, and the
// guarantees around them (names confined to the target, no damaged file left behind).
#include "ArchiveTestSupport.h"
#include "installer/archive/ArchiveErrors.h"
#include "installer/archive/Compress.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class CompressTest : public ::testing::Test {
protected:
    // The target is a subfolder of the temporary folder. FilesEverywhere therefore prefixes paths
    // with "target/" and also catches files written beside the target.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        target_ = dir_.path() + QStringLiteral("/target");
        QDir().mkpath(target_);
        compress_.SetTargetPath(target_);
        compress_.MakeDirectories = true;
    }

    // Every file below the temporary folder, relative to it.
    QStringList FilesEverywhere() const
    {
        QStringList files;
        // Hidden and system files are counted too, so leftover dot-files or temporaries show up.
        // Sorting makes comparisons independent of directory order.
        QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(dir_.path()).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    // Returns the message of the expected error. Any other ECompressError, or no error at all,
    // records a failure and returns an empty string. Exceptions not derived from ECompressError
    // propagate to the test.
    template <typename Error>
    QString ExpectError(const QByteArray& archive, QStringList* names = nullptr)
    {
        try {
            compress_.ExpandArchive(archive, names);
        } catch (const Error& error) {
            return error.Message();
        } catch (const ECompressError& other) {
            ADD_FAILURE() << "other error: " << other.Message().toStdString();
            return {};
        }
        ADD_FAILURE() << "no error";
        return {};
    }

    QTemporaryDir dir_;
    QString target_;
    TCompress compress_;
};

const QList<QPair<QString, QByteArray>>& SixFiles()
{
    // Static, so the contents are built once. The list order is the entry order in the archive,
    // and the OnCheckFile tests count calls by it.
    static const QList<QPair<QString, QByteArray>> files{
        {QStringLiteral("CORVANE"), RandomBytes(30000, 1) + SampleText(40000)},
        {QStringLiteral("CORVANE.HTML"), SampleText(9000)},
        {QStringLiteral("README.TXT"), SampleText(3565)},
        {QStringLiteral("SITES.INI"), SampleText(2006)},
        {QStringLiteral("UNCORV"), RandomBytes(5000, 2)},
        {QStringLiteral("WHATSNEW.TXT"), SampleText(5450)},
    };
    return files;
}

QByteArray SixFileArchive()
{
    QList<TTestEntry> entries;
    for (const auto& [name, content] : SixFiles())
        entries.append(LzhEntry(name, content));
    return MakeArchive(entries);
}

}  // namespace

TEST_F(CompressTest, ArchiveHeaderErrorsCarryTheirMessages)
{
    QByteArray good = SixFileArchive();
    QByteArray badMagic = good;
    badMagic[0] = 'X';
    EXPECT_EQ(ExpectError<EInvalidHeader>(badMagic), QStringLiteral("Can't recognize compressed file header"));
    QByteArray single = good;
    // A 2 at offset 12 is the archive type that is refused here.
    single[12] = 2;
    EXPECT_EQ(ExpectError<EInvalidHeaderArchiveType>(single), QStringLiteral("Archive type must be caMulti"));
    QByteArray unknown = good;
    // Bytes 5..7 are read as the method name, as the expected message shows.
    unknown.replace(5, 3, "XYZ");
    EXPECT_EQ(ExpectError<EUnrecognizedCompressionMethod>(unknown),
              QStringLiteral("Unrecognized compression method: \"XYZ\" in header"));
    // All three header errors are raised before any file is written.
    EXPECT_TRUE(FilesEverywhere().isEmpty());

    // An unknown name that OnRecognize accepts is expanded like any other.
    QString asked;
    // Each entry keeps its own cmLZH method, so once the header's name is accepted all six files
    // decode.
    compress_.OnRecognize = [&asked](const QString& id, bool& recognized) {
        asked = id;
        recognized = true;
    };
    compress_.ExpandArchive(unknown);
    EXPECT_EQ(asked, QStringLiteral("XYZ"));
    EXPECT_EQ(FilesEverywhere().size(), 6);
}

TEST_F(CompressTest, TwentyBytesOrFewerExpandNothingAndRaiseNothing)
{
    const QByteArray archive = SixFileArchive();
    for (int size : {0, 5, 20}) {
        QStringList names{QStringLiteral("readme.txt")};
        // The name list comes back empty, which shows it only ever holds paths that were written.
        EXPECT_NO_THROW(compress_.ExpandArchive(archive.left(size), &names)) << size;
        EXPECT_TRUE(names.isEmpty());
    }
    EXPECT_TRUE(FilesEverywhere().isEmpty());
}

TEST_F(CompressTest, ExpandsEveryEntryWithSizeChecksumDateAndAttributes)
{
    QByteArray archive = SixFileArchive();
    compress_.ExpandArchive(archive);
    std::uint64_t total = 0;
    for (const auto& [name, content] : SixFiles()) {
        SCOPED_TRACE(name.toStdString());
        const QString path = target_ + u'/' + name;
        EXPECT_EQ(ReadFile(path), content);
        EXPECT_EQ(QFileInfo(path).lastModified(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
        EXPECT_TRUE(QFileInfo(path).permissions() & QFile::WriteOwner);
        total += std::uint64_t(content.size());
    }
    // TotalSize must equal the sum of the six expanded sizes.
    EXPECT_EQ(ReadArchiveHeader(Span(archive)).TotalSize, total);
    // No temporary files are left beside them.
    EXPECT_EQ(FilesEverywhere().size(), 6);

    // The read-only attribute is restored.
    TTestEntry locked = LzhEntry(QStringLiteral("ro.txt"), "read only");
    // 0x21 is the archive bit plus read-only.
    locked.Header.Attributes = 0x21;
    compress_.ExpandArchive(MakeArchive({locked}));
    EXPECT_FALSE(QFileInfo(target_ + QStringLiteral("/ro.txt")).permissions() & QFile::WriteOwner);
}

TEST_F(CompressTest, NameListSelectsIgnoringCaseAndComesBackAsWrittenPaths)
{
    // "missing.txt" matches no entry and is dropped from the returned list. The other names come
    // back in the archive's spelling.
    QStringList names{QStringLiteral("readme.txt"), QStringLiteral("sites.ini"), QStringLiteral("missing.txt")};
    compress_.ExpandArchive(SixFileArchive(), &names);
    EXPECT_EQ(names, QStringList({target_ + QStringLiteral("/README.TXT"), target_ + QStringLiteral("/SITES.INI")}));
    EXPECT_EQ(FilesEverywhere(), QStringList({QStringLiteral("target/README.TXT"), QStringLiteral("target/SITES.INI")}));
}

TEST_F(CompressTest, OnCheckFileSkipsRedirectsAndStops)
{
    int calls = 0;
    // Trace over the five selected names. Call 1 (CORVANE) is kept. Call 2 (CORVANE.HTML) is
    // skipped. Call 3 (README.TXT) is redirected. Call 4 (SITES.INI) stops everything, so UNCORV
    // is never offered.
    compress_.OnCheckFile = [&](QString& path, int mode) {
        EXPECT_EQ(mode, 1);
        ++calls;
        if (calls == 2)
            path.clear();  // skipped
        else if (calls == 4)
            path = QStringLiteral("*");  // ends everything
        else if (calls == 3)
            path = target_ + QStringLiteral("/renamed.txt");
    };
    QStringList names{QStringLiteral("corvane"), QStringLiteral("corvane.html"), QStringLiteral("readme.txt"),
                      QStringLiteral("sites.ini"), QStringLiteral("uncorv")};
    compress_.ExpandArchive(SixFileArchive(), &names);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(names, QStringList({target_ + QStringLiteral("/CORVANE"), target_ + QStringLiteral("/renamed.txt")}));
    EXPECT_EQ(FilesEverywhere(), QStringList({QStringLiteral("target/CORVANE"), QStringLiteral("target/renamed.txt")}));
}

TEST_F(CompressTest, StarAtTheThirdEntryLeavesExactlyTheFirstTwo)
{
    int calls = 0;
    compress_.OnCheckFile = [&](QString& path, int) {
        if (++calls == 3)
            path = QStringLiteral("*");
    };
    // The third entry, README.TXT, gets "*", so it is not written either.
    compress_.ExpandArchive(SixFileArchive());
    EXPECT_EQ(FilesEverywhere(), QStringList({QStringLiteral("target/CORVANE"), QStringLiteral("target/CORVANE.HTML")}));
}

TEST_F(CompressTest, DamagedEntryRaisesBadChecksumAndLeavesNoFile)
{
    const QByteArray content = SampleText(20000);
    TTestEntry entry = LzhEntry(QStringLiteral("data.txt"), content);
    TTestEntry good = LzhEntry(QStringLiteral("first.txt"), "first");
    // A changed byte in the middle of the data.
    TTestEntry damaged = entry;
    damaged.Data[damaged.Data.size() / 2] = char(damaged.Data[damaged.Data.size() / 2] ^ 0x5A);
    // Cut data: the rest reads as zero bits.
    TTestEntry cut = entry;
    cut.Data.truncate(cut.Data.size() / 3);
    // The size is updated too, so the archive framing stays intact and only the data runs short.
    cut.Header.CompressedSize = std::uint32_t(cut.Data.size());
    // A stored checksum that does not match.
    TTestEntry wrongSum = entry;
    wrongSum.Header.Checksum += 1;
    // A size near 4 GiB: the stream ends long before.
    TTestEntry huge = entry;
    huge.Header.ExpandedSize = 0xFFFFFFF0u;

    // Each variant follows a good entry, which shows that failure does not undo earlier entries.
    for (const auto& [what, bad] : {std::pair{"changed byte", damaged}, std::pair{"cut data", cut},
                                    std::pair{"wrong checksum", wrongSum}, std::pair{"size near 4 GiB", huge}}) {
        SCOPED_TRACE(what);
        // An earlier copy at the target is not touched by the failed entry.
        QFile old(target_ + QStringLiteral("/data.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older copy");
        old.close();
        EXPECT_EQ(ExpectError<EBadChecksum>(MakeArchive({good, bad})),
                  QStringLiteral("Bad checksum during expansion -- data may be invalid"));
        // Files expanded before the failure stay; the damaged one never appears.
        EXPECT_EQ(FilesEverywhere(), QStringList({QStringLiteral("target/data.txt"), QStringLiteral("target/first.txt")}));
        // The failed entry neither replaced nor truncated the existing file.
        EXPECT_EQ(ReadFile(target_ + QStringLiteral("/data.txt")), QByteArray("older copy"));
        QFile::remove(target_ + QStringLiteral("/data.txt"));
    }
}

TEST_F(CompressTest, EntryNamesNeverLeaveTheTargetFolder)
{
    // Covers absolute paths with either separator, parent steps, a drive prefix, a name with no
    // file part, "." and the empty name. Each must be refused and quoted in the message.
    const char* unsafe[] = {"\\abs.txt", "/etc/evil", "../escape.txt", "sub/../../escape.txt", "sub\\..\\..\\x",
                            "C:evil.txt", "sub/", ".", ""};
    for (const char* name : unsafe) {
        SCOPED_TRACE(name);
        const QString message =
            ExpectError<EUnsafeEntryName>(MakeArchive({LzhEntry(QString::fromLatin1(name), "payload")}));
        EXPECT_TRUE(message.contains(u'"' + QString::fromLatin1(name) + u'"')) << message.toStdString();
    }
    // The scan covers the whole temporary folder, so nothing was written outside the target
    // either.
    EXPECT_TRUE(FilesEverywhere().isEmpty());

    // Relative folders are fine, with either separator.
    compress_.ExpandArchive(MakeArchive({LzhEntry(QStringLiteral("docs\\manual.txt"), "m"),
                                         LzhEntry(QStringLiteral("docs/more/x.txt"), "x")}));
    EXPECT_EQ(FilesEverywhere(),
              QStringList({QStringLiteral("target/docs/manual.txt"), QStringLiteral("target/docs/more/x.txt")}));
}

TEST_F(CompressTest, ALinkAtTheTargetIsReplacedNotFollowed)
{
    const QString outside = dir_.path() + QStringLiteral("/outside.txt");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    // The link in the target points at a file outside it. Expansion must write a new file rather
    // than through the link.
    ASSERT_TRUE(QFile::link(outside, target_ + QStringLiteral("/readme.txt")));
    compress_.ExpandArchive(MakeArchive({LzhEntry(QStringLiteral("readme.txt"), "new readme")}));
    EXPECT_EQ(ReadFile(outside), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(target_ + QStringLiteral("/readme.txt")).isSymLink());
    EXPECT_EQ(ReadFile(target_ + QStringLiteral("/readme.txt")), QByteArray("new readme"));
}

TEST_F(CompressTest, EveryMethodExpands)
{
    const QByteArray text = SampleText(30000);
    QByteArray rle;
    // Traced from rleExpanded: after 'A', marker 148 with count 10 yields ten 'A's in all. Marker
    // 148 with count 0 stands for one literal 148 byte.
    rle.append('A').append(char(148)).append(char(10)).append("BC").append(char(148)).append(char(0));
    const QByteArray rleExpanded = QByteArray(10, 'A') + "BC" + char(148);

    // LH5: one block of 3 'Q's with single-symbol tables (16 + 10 + 18 + 8 bits).
    const QByteArray lh5 = QByteArray::fromHex("00030000051000");

    // Stored entries have equal data and content. The custom entry stores the reverse of its
    // content, which OnExpand undoes.
    QList<TTestEntry> entries{
        {MakeEntry(QStringLiteral("non.txt"), cmNone, text, text), text},
        {MakeEntry(QStringLiteral("rle.bin"), cmRLE, rleExpanded, rle), rle},
        LzhEntry(QStringLiteral("lzh.txt"), text),
        {MakeEntry(QStringLiteral("cus.txt"), cmCustom, "custom!", "!motsuc"), "!motsuc"},
        {MakeEntry(QStringLiteral("lh5.txt"), cmLH5, "QQQ", lh5), lh5},
    };
    QString customId;
    // Both sizes are 7 here. The callback reverses the source, writes it, and reports the byte sum
    // of what it wrote as the checksum.
    compress_.OnExpand = [&customId](QIODevice& dest, QIODevice& source, int sourceSize, int destSize,
                                     const QString& id, int& checksum) {
        customId = id;
        QByteArray data = source.readAll();
        EXPECT_EQ(sourceSize, data.size());
        EXPECT_EQ(destSize, data.size());
        std::reverse(data.begin(), data.end());
        dest.write(data);
        checksum = int(ByteSum(Span(data)));
    };
    compress_.ExpandArchive(MakeArchive(entries));
    EXPECT_EQ(ReadFile(target_ + QStringLiteral("/non.txt")), text);
    EXPECT_EQ(ReadFile(target_ + QStringLiteral("/rle.bin")), rleExpanded);
    EXPECT_EQ(ReadFile(target_ + QStringLiteral("/lzh.txt")), text);
    EXPECT_EQ(ReadFile(target_ + QStringLiteral("/cus.txt")), QByteArray("custom!"));
    EXPECT_EQ(ReadFile(target_ + QStringLiteral("/lh5.txt")), QByteArray("QQQ"));
    // The id passed is the archive header's method, MakeArchive's default "LZH", not the entry's
    // method.
    EXPECT_EQ(customId, QStringLiteral("LZH"));
}

TEST_F(CompressTest, LockedEntriesNeedTheKey)
{
    const QByteArray text = SampleText(3000);
    TTestEntry locked = LzhEntry(QStringLiteral("locked.txt"), text);
    locked.Header.Locked = 1;
    // The stored checksum is the true sum plus 1234. Key 99 is refused, and 1234, the added
    // amount, is accepted.
    locked.Header.Checksum = ByteSum(Span(text)) + 1234;

    EXPECT_EQ(ExpectError<EInvalidKey>(MakeArchive({locked})), QStringLiteral("File locked -- valid key required"));
    compress_.Key = 99;
    ExpectError<EInvalidKey>(MakeArchive({locked}));
    // A refused entry leaves no file.
    EXPECT_TRUE(FilesEverywhere().isEmpty());
    compress_.Key = 1234;
    compress_.ExpandArchive(MakeArchive({locked}));
    EXPECT_EQ(ReadFile(target_ + QStringLiteral("/locked.txt")), text);

    // A stored entry is copied without a key.
    compress_.Key = 0;
    // This entry's checksum matches its bytes, and with cmNone it expands with Key 0 despite
    // Locked.
    TTestEntry stored{MakeEntry(QStringLiteral("stored.txt"), cmNone, text, text), text};
    stored.Header.Locked = 1;
    compress_.ExpandArchive(MakeArchive({stored}));
    EXPECT_EQ(ReadFile(target_ + QStringLiteral("/stored.txt")), text);
}

TEST_F(CompressTest, ProgressIsReportedPerBlockAndMinusOneEndsTheInput)
{
    const QByteArray data = RandomBytes(50000, 11);  // stored: the compressed size is 50,000
    QList<int> reports;
    compress_.OnShowProgress = [&reports](int& percentage) { reports.append(percentage); };
    compress_.ExpandArchive(MakeArchive({{MakeEntry(QStringLiteral("n.bin"), cmNone, data, data), data}}));
    // Fits 8,192-byte blocks with truncated percentages: 8192*100/50000 gives 16, 16384 gives 32,
    // and so on to 49152 giving 98, then 100 at the end.
    EXPECT_EQ(reports, QList<int>({16, 32, 49, 65, 81, 98, 100}));

    // Ending the input of an LZH entry leaves it incomplete: refused and removed.
    const QByteArray text = RandomBytes(60000, 12);
    compress_.OnShowProgress = [](int& percentage) { percentage = -1; };
    ExpectError<EBadChecksum>(MakeArchive({LzhEntry(QStringLiteral("cut.bin"), text)}));
    // n.bin from the first expansion may remain. No cut.bin may appear.
    EXPECT_TRUE(FilesEverywhere().isEmpty() || FilesEverywhere() == QStringList({QStringLiteral("target/n.bin")}));
}

TEST_F(CompressTest, HeadersThatEndEarlyStopTheLoopQuietly)
{
    const QByteArray archive = MakeArchive({LzhEntry(QStringLiteral("a.txt"), "aaa"), LzhEntry(QStringLiteral("b.txt"), "bbb")});
    // `second` is where the second entry's header starts, because the name follows a header of
    // EntryHeaderSize bytes.
    const qsizetype second = archive.indexOf("b.txt") - qsizetype(EntryHeaderSize);
    // Cut inside the second entry's header, and inside its name.
    for (qsizetype cut : {second + 10, second + qsizetype(EntryHeaderSize) + 2}) {
        EXPECT_NO_THROW(compress_.ExpandArchive(archive.left(cut)));
        EXPECT_EQ(FilesEverywhere(), QStringList({QStringLiteral("target/a.txt")}));
    }
    // A name length past the end of the archive.
    QByteArray longName = archive.left(second + qsizetype(EntryHeaderSize));
    longName[second] = char(0xFF);
    longName[second + 1] = char(0xFF);
    // Only checks that no exception escapes.
    EXPECT_NO_THROW(compress_.ExpandArchive(longName));
}

TEST_F(CompressTest, AHundredThousandEntries)
{
    QList<TTestEntry> entries;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray content = QByteArray::number(i);
        entries.append({MakeEntry(QStringLiteral("f%1").arg(i), cmNone, content, content), content});
    }
    QStringList names{QStringLiteral("F99999"), QStringLiteral("f5")};
    compress_.ExpandArchive(MakeArchive(entries, QStringLiteral("NON")), &names);
    // Names match ignoring case and come back in archive order, so f5 precedes f99999 whatever the
    // order asked.
    EXPECT_EQ(names, QStringList({target_ + QStringLiteral("/f5"), target_ + QStringLiteral("/f99999")}));
    EXPECT_EQ(ReadFile(target_ + QStringLiteral("/f99999")), QByteArray("99999"));
}

TEST_F(CompressTest, FileErrorsAndDiskSpace)
{
    // The target's folder is a file: the entry cannot be created.
    QFile blocker(target_ + QStringLiteral("/sub"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray archive = MakeArchive({LzhEntry(QStringLiteral("sub/x.txt"), "x"), LzhEntry(QStringLiteral("y.txt"), "y")});
    // With the switch off, the entry that cannot be created is skipped, dropped from the names,
    // and the next entry still expands.
    compress_.ExceptionOnFileError = false;
    QStringList names{QStringLiteral("sub/x.txt"), QStringLiteral("y.txt")};
    compress_.ExpandArchive(archive, &names);
    EXPECT_EQ(names, QStringList({target_ + QStringLiteral("/y.txt")}));
    compress_.ExceptionOnFileError = true;
    // With it on, the same archive raises EFileError naming the entry.
    EXPECT_TRUE(ExpectError<EFileError>(archive).contains(QStringLiteral("sub/x.txt")));

    // No volume has 4 GiB free for a test folder on this machine's scale... unless it does; then
    // the check passes and the entry fails its size instead.
    TTestEntry huge = LzhEntry(QStringLiteral("huge.bin"), "tiny");
    huge.Header.ExpandedSize = 0xFFFFFFFFu;
    compress_.CheckSpaceBeforeExpand = true;
    // Either error is accepted. Any other exception escapes and fails the test. In both cases no
    // file may remain.
    try {
        compress_.ExpandArchive(MakeArchive({huge}));
        ADD_FAILURE() << "no error";
    } catch (const EInsufficientDiskSpace& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Not enough disk space to expand ") + target_ + QStringLiteral("/huge.bin"));
    } catch (const EBadChecksum&) {
    }
    EXPECT_FALSE(QFileInfo::exists(target_ + QStringLiteral("/huge.bin")));
}
