// The mask matcher, the path helpers and the pane texts.
#include "client/panes/MatchMask.h"
#include "client/panes/PaneText.h"
#include "client/panes/PathHelpers.h"
#include "ftp/FtpReply.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

#include <QLocale>

namespace {

// One row of the mask table: a file name, a mask, and whether MatchMask is expected to accept the
// name. Both strings go through QString::fromUtf8 before the call.
struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

// Each MaskCase passed to the instantiation below runs as its own test.
class MatchMaskTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MatchMaskTable, Row)
{
    const MaskCase& c = GetParam();
    // Every instance shares the test name "Row" with only an index, so the streamed name and mask
    // are what identify a failing row.
    EXPECT_EQ(MatchMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
        << "name " << c.name << " mask " << c.mask;
}

// Traced examples: "x.tar.txt" matches "*.txt" because only the last extension is compared, while
// "a.txt.gz" fails because its last extension is "gz". "*abc" never matches, even "abc", because a
// leading star needs a dot after the middle text.
INSTANTIATE_TEST_SUITE_P(Masks, MatchMaskTable, ::testing::Values(
    // everything
    MaskCase{"anything.zip", "*", true}, MaskCase{"noext", "*.*", true}, MaskCase{"", "*.*", true},
    // *.ext compares extensions, case-insensitively
    MaskCase{"a.TXT", "*.txt", true}, MaskCase{"x.tar.txt", "*.txt", true}, MaskCase{"txt", "*.txt", false},
    MaskCase{"a.txt.gz", "*.txt", false},
    // no star: the whole name
    MaskCase{"readme", "README", true}, MaskCase{"README.TXT", "README", false},
    MaskCase{"xreadme", "README", false},
    // prefix star
    MaskCase{"ABCDEF.ZIP", "abc*", true}, MaskCase{"xabc", "abc*", false},
    MaskCase{"a.b", "A*.*", true}, MaskCase{"ba.b", "A*.*", false},
    // leading star without a dot matches nothing
    MaskCase{"abc", "*abc", false}, MaskCase{"xabc", "*abc", false},
    // leading star with a dot: the middle text up to the dot must occur
    MaskCase{"xabc.zip", "*abc.*", true}, MaskCase{"xabd.zip", "*abc.*", false},
    MaskCase{"myabc.txt", "*abc.txt", true}, MaskCase{"myabc.doc", "*abc.txt", false},
    // base name and any extension
    MaskCase{"README.TXT", "readme.*", true}, MaskCase{"README", "readme.*", false},
    MaskCase{"README2.TXT", "readme.*", false},
    // prefix and extension
    MaskCase{"abc123.txt", "ABC*.TXT", true}, MaskCase{"abc123.doc", "ABC*.TXT", false},
    MaskCase{"xabc.txt", "ABC*.TXT", false},
    // *.T* keeps the extension literally
    MaskCase{"a.T*", "*.T*", true}, MaskCase{"a.txt", "*.T*", false}, MaskCase{"T*", "*.T*", false}));

// A text with no separator at all ("a" or "") comes back unchanged. A text that already ends in
// the chosen separator is not doubled.
TEST(PathHelpers, AddTrailingSeparator)
{
    EXPECT_EQ(AddTrailingSeparator("/pub"), "/pub/");
    EXPECT_EQ(AddTrailingSeparator("/pub/"), "/pub/");
    EXPECT_EQ(AddTrailingSeparator("C:\\x"), "C:\\x\\");
    EXPECT_EQ(AddTrailingSeparator("C:\\x\\"), "C:\\x\\");
    EXPECT_EQ(AddTrailingSeparator("/"), "/");
    EXPECT_EQ(AddTrailingSeparator(""), "");
    EXPECT_EQ(AddTrailingSeparator("a"), "a");
    // a "/" anywhere chooses the "/" separator even when the text ends in a backslash
    EXPECT_EQ(AddTrailingSeparator("/odd\\"), "/odd\\/");
}

// ExtractLastComponent keeps a trailing separator ("dir/"). ExtractParentPath keeps everything up
// to and including the separator before that component. A bare name gives empty from both, and "/"
// has no parent.
TEST(PathHelpers, ExtractLastComponentAndParent)
{
    EXPECT_EQ(ExtractLastComponent("/pub/dir/"), "dir/");
    EXPECT_EQ(ExtractParentPath("/pub/dir/"), "/pub/");
    EXPECT_EQ(ExtractLastComponent("/pub/file.txt"), "file.txt");
    EXPECT_EQ(ExtractParentPath("/pub/file.txt"), "/pub/");
    EXPECT_EQ(ExtractParentPath("/pub/"), "/");
    EXPECT_EQ(ExtractParentPath("C:\\a\\b\\"), "C:\\a\\");
    EXPECT_EQ(ExtractLastComponent("name"), "");
    EXPECT_EQ(ExtractParentPath("name"), "");
    EXPECT_EQ(ExtractParentPath("/"), "");
    EXPECT_EQ(ExtractLastComponent(""), "");
}

// Refused: empty, exactly "." or "..", any "/" or "\" (including an absolute path), and control
// characters such as newline, tab and DEL. "..." and "..x" pass because they are not exactly a dot
// name. A leading "-" and non-ASCII letters also pass.
TEST(PathHelpers, ServerNamesThatNeverBecomeLocalPaths)
{
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/etc", "x\ny", "tab\there", "del\x7f"})
        EXPECT_FALSE(IsSafeLocalName(QString::fromUtf8(bad))) << bad;
    for (const char* good : {"a", "...", "..x", "file name.txt", "-rf", "\xc3\xa9t\xc3\xa9"})
        EXPECT_TRUE(IsSafeLocalName(QString::fromUtf8(good))) << good;
    // Names the panes send as arguments pass the engine's own check of command text.
    EXPECT_FALSE(IsSafeCommandText("dir\r\nDELE x"));
    // Blanks are accepted, but CR LF inside the text would end the command line and begin another.
    EXPECT_TRUE(IsSafeCommandText("dir with blanks"));
}

TEST(PathHelpers, LocalStartDirectoryIsHomeForAnEmptyPathAndTheRootForAMissingOne)
{
    // QTemporaryDir creates a real directory and removes it when `dir` leaves scope. Its "/gone"
    // child never exists.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program's own folder is a build or system folder here: an empty setting means home.
    EXPECT_EQ(LocalStartDirectory(QString()), QDir::homePath());
    EXPECT_NE(LocalStartDirectory(QString()), QCoreApplication::applicationDirPath());
    // A configured path that does not exist falls back to the filesystem root, not to home.
    EXPECT_EQ(LocalStartDirectory(dir.path() + "/gone"), QDir::rootPath());
    EXPECT_EQ(LocalStartDirectory(dir.path()), dir.path());
}

// Pins the default locale to US English so numbers group with "," and dates use the US short
// format. TearDown restores the system locale so later tests see it unchanged.
class PaneTexts : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(PaneTexts, CountLine)
{
    EXPECT_EQ(ListedCountsText(3, 12, "*.*"), "3 folder(s), 12 file(s) listed [*.*]");
    EXPECT_EQ(ListedCountsText(0, 0, "*.txt"), "0 folder(s), 0 file(s) listed [*.txt]");
    // 1234567 bytes is grouped as "1,234,567" under the pinned en_US locale.
    EXPECT_EQ(SelectionSummaryText(1, 2, 1234567), "1 folder(s), 2 file(s) selected [1,234,567 bytes]");
    EXPECT_EQ(SelectionSummaryText(0, 0, 0), "0 folder(s), 0 file(s) selected [0 bytes]");
}

TEST_F(PaneTexts, SizesFollowTheLocale)
{
    EXPECT_EQ(FormatByteCount(999), "999");
    EXPECT_EQ(FormatByteCount(1024), "1,024");
    // 5000000000 is beyond 32-bit range, so the count must be carried as qint64 throughout.
    EXPECT_EQ(FormatByteCount(5000000000LL), "5,000,000,000");
    // SizeCellToNumber undoes FormatByteCount by reading the locale's grouped text back. An empty
    // cell gives 0.
    EXPECT_EQ(SizeCellToNumber("1,024"), 1024);
    EXPECT_EQ(SizeCellToNumber(""), 0);
    EXPECT_EQ(FormatByteCount(0), "0");
    EXPECT_EQ(FormatByteCount(-1234567), "-1,234,567");
    // Changes the default locale mid-test. German groups with ".", so 1024 becomes "1.024".
    // TearDown still restores the system locale afterwards.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatByteCount(1024), "1.024");
    EXPECT_EQ(SizeCellToNumber("1.024"), 1024);
    // Locales that group otherwise or write other digits keep the locale's own formatting.
    for (const QLocale& other : {QLocale(QLocale::Hindi, QLocale::India), QLocale(QLocale::Arabic, QLocale::Egypt),
                                 QLocale(QLocale::French, QLocale::France), QLocale(QLocale::C),
                                 QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Switzerland)}) {
        QLocale::setDefault(other);
        QLocale grouped = other;
        // The reference is the same locale with group separators forced on. FormatByteCount must
        // therefore equal QLocale::toString whatever grouping sizes or digits that locale uses.
        grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
        for (const qint64 bytes : {qint64(0), qint64(999), qint64(100000), qint64(1234567), qint64(-5000000000LL),
                                   std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() + 1})
            EXPECT_EQ(FormatByteCount(bytes), grouped.toString(bytes)) << qPrintable(other.name()) << " " << bytes;
    }
}

TEST_F(PaneTexts, SizeTextOfAListing)
{
    EXPECT_EQ(SizeTextToNumber("512"), 512);
    EXPECT_EQ(SizeTextToNumber("4294967296"), 4294967296LL);
    // Non-digit characters are dropped and the remaining digits joined, so "12/15" reads as 1215.
    EXPECT_EQ(SizeTextToNumber("12/15"), 1215); // VMS blocks: only the digits count
    // "<DIR>" holds no digits and reads as 0.
    EXPECT_EQ(SizeTextToNumber("<DIR>"), 0);
    EXPECT_EQ(SizeTextToNumber(""), 0);
}

TEST_F(PaneTexts, AttribIsATenCharacterFirstToken)
{
    EXPECT_EQ(AttribFromListingLine("drwxr-xr-x   2 ftp ftp 512 Jan  5 12:30 pub"), "drwxr-xr-x");
    // "-rw-r--r--+" is eleven characters, so it is not taken as an attribute. The DOS line's first
    // token "01-15-99" is only eight.
    EXPECT_EQ(AttribFromListingLine("-rw-r--r--+  1 a b 1 Jan 5 1999 f"), "");
    EXPECT_EQ(AttribFromListingLine("01-15-99  10:30PM  <DIR>  Temp"), "");
}

TEST_F(PaneTexts, LocalDateUsesShortDateAndTime)
{
    const QDateTime t(QDate(2024, 3, 9), QTime(14, 5));
    const QString text = FormatLocalDate(t);
    // The en_US short date and time begins "3/9/24 2:05". Only that start is compared, which
    // leaves the AM/PM suffix unchecked.
    EXPECT_TRUE(text.startsWith("3/9/24 2:05")) << text.toStdString();
    // An invalid QDateTime gives an empty cell.
    EXPECT_EQ(FormatLocalDate(QDateTime()), "");
}

} // namespace
