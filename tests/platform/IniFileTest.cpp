// INI access rules shared by corvane.ini, sites.ini and stats.dat.
#include "platform/IniFile.h"
#include "support/TempHome.h"
#include "support/UnprivilegedScope.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

class IniFileTest : public TempHomeTest {};

// The expected value assumes a default of -7, which no listed text parses to, so a fallback is
// told apart from a real parse.
struct IntegerCase {
    const char* text;
    int expected;  // with default -7
};

TEST_F(IniFileTest, IntegersReadDecimalAndHexAndFallBackToDefault)
{
    // The whole text must be a number, so trailing letters, an inner space, a lone sign or a bare
    // "0x" give the default. Hex accepts any 32-bit pattern and wraps, so "0xFFFFFFFF" reads as
    // -1, while "0x100000000" needs 33 bits and falls back. Decimal does not wrap: "2147483648"
    // falls back, but "-2147483648" is accepted.
    const IntegerCase cases[] = {
        {"0x1F", 31},        {"0X1f", 31},         {"0x", -7},           {"0xG1", -7},
        {"12", 12},          {"-5", -5},           {"+8", 8},            {"yes", -7},
        {"12abc", -7},       {"1 2", -7},          {"2147483647", 2147483647},
        {"2147483648", -7},  {"-2147483648", -2147483647 - 1},           {"99999999999", -7},
        {"0xFFFFFFFF", -1},  {"0x100000000", -7},  {"-", -7},            {"0", 0},
    };
    TIniFile ini(Path("a.ini"));
    for (const IntegerCase& c : cases) {
        ini.WriteString("Setup", "Value", QString::fromLatin1(c.text));
        EXPECT_EQ(ini.ReadInteger("Setup", "Value", -7), c.expected) << "text: " << c.text;
    }
}

TEST_F(IniFileTest, BooleansAreIntegersAndNonNumbersGiveTheDefault)
{
    // Each text is read with both defaults. A number decides by itself: any non-zero value, such
    // as 2 or -1, is true, and "0x0" is false. "yes", "true" and the empty value return whichever
    // default was passed.
    const struct {
        const char* text;
        bool whenDefaultFalse, whenDefaultTrue;
    } cases[] = {{"1", true, true}, {"0", false, false}, {"2", true, true},     {"-1", true, true},
                 {"0x0", false, false}, {"yes", false, true}, {"true", false, true}, {"", false, true}};
    TIniFile ini(Path("a.ini"));
    for (const auto& c : cases) {
        ini.WriteString("Setup", "Flag", QString::fromLatin1(c.text));
        EXPECT_EQ(ini.ReadBool("Setup", "Flag", false), c.whenDefaultFalse) << c.text;
        EXPECT_EQ(ini.ReadBool("Setup", "Flag", true), c.whenDefaultTrue) << c.text;
    }
    ini.WriteBool("Setup", "Flag", true);
    EXPECT_EQ(ini.ReadString("Setup", "Flag"), "1");
    ini.WriteBool("Setup", "Flag", false);
    EXPECT_EQ(ini.ReadString("Setup", "Flag"), "0");
}

// The rewrite with other spellings updates the same key instead of adding a second one, and the
// section keeps "My Site", the spelling written first.
TEST_F(IniFileTest, NamesIgnoreLetterCaseAndTheFirstSpellingStays)
{
    TIniFile ini(Path("sites.ini"));
    ini.WriteString("My Site", "RemoteDir", "/pub");
    EXPECT_EQ(ini.ReadString("MY SITE", "Remotedir"), "/pub");
    ini.WriteString("my site", "REMOTEDIR", "/incoming");
    EXPECT_EQ(ini.ReadString("My Site", "RemoteDir"), "/incoming");
    EXPECT_EQ(ini.ReadSections(), QStringList{"My Site"});
    EXPECT_EQ(ini.ReadSection("my site").Values().size(), 1);
}

TEST_F(IniFileTest, EmptyValueIsWrittenBareAndReadsAsMissing)
{
    TIniFile ini(Path("a.ini"));
    // The line is kept as "Key=" with nothing after it, yet reads treat it like an absent key, so
    // both the string default and the integer default come back.
    ini.WriteString("S", "Key", "");
    EXPECT_TRUE(FileBytes(ini.FileName()).contains("\r\nKey=\r\n"));
    EXPECT_EQ(ini.ReadString("S", "Key", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("S", "Key", 42), 42);
}

TEST_F(IniFileTest, ReadsAreCutTo1023Characters)
{
    // Written by another program or by hand: this program refuses to write such a value.
    PutFile(Path("a.ini"), "[S]\r\nLong=" + QByteArray(2000, 'x') + "\r\n");
    TIniFile ini(Path("a.ini"));
    EXPECT_EQ(ini.ReadString("S", "Long").size(), 1023);
    EXPECT_EQ(ini.ReadSection("S").Value("Long").size(), 1023);
}

TEST_F(IniFileTest, WritesCrLfAndReadsLfAndKeepsOtherLines)
{
    const QString path = Path("a.ini");
    // The input mixes LF and CRLF endings, a comment, a blank line, spaces around "=" and a line
    // with no "=". After one write, c=3 sits at the end of [One], before the blank line. Every
    // other line is kept as it was, with only its ending turned into CRLF.
    PutFile(path, "; comment\n[One]\na = 1\n\n[Two]\r\nb=2\nnot a key\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("One", "a"), "1");
    EXPECT_EQ(ini.ReadString("Two", "b"), "2");
    ini.WriteString("One", "c", "3");
    const QByteArray bytes = FileBytes(path);
    EXPECT_TRUE(AllLinesEndCrLf(bytes)) << bytes.toStdString();
    EXPECT_EQ(bytes, "; comment\r\n[One]\r\na = 1\r\nc=3\r\n\r\n[Two]\r\nb=2\r\nnot a key\r\n");
}

TEST_F(IniFileTest, OlderEightBitLinesAreRead)
{
    const QString path = Path("old.ini");
    // Name holds a lone byte that is not valid UTF-8, while Other holds valid UTF-8 bytes. Both
    // read correctly, so the encoding is not chosen once for the whole file.
    PutFile(path, "[S]\r\nName=Caf\xe9\r\nOther=\xc3\xa9t\xc3\xa9\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "Name"), QString::fromUtf8("Café"));
    EXPECT_EQ(ini.ReadString("S", "Other"), QString::fromUtf8("été"));
}

TEST_F(IniFileTest, EraseSectionRemovesItWithAllKeysAndDuplicates)
{
    const QString path = Path("a.ini");
    PutFile(path, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n");
    TIniFile ini(path);
    // [a] is the same name as [A], and lookups stop at the first section of a name, so z stays
    // hidden. EraseSection still removes both sections with their keys.
    EXPECT_EQ(ini.ReadString("A", "z", "none"), "none");  // the first section of a name counts
    ini.EraseSection("A");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadString("A", "z", "none"), "none");
    EXPECT_EQ(FileBytes(path), "[B]\r\ny=2\r\n");
}

TEST_F(IniFileTest, NumberedListStopsAtTheFirstGapAndIsRewrittenDensely)
{
    const QString path = Path("a.ini");
    PutFile(path, "[Skip]\r\ns1=*.bak\r\ns3=*.tmp\r\n[Other]\r\ns1=x\r\ns2=\r\ns3=y\r\n");
    TIniFile ini(path);
    // ReadList reads s1, s2 and onward, stopping at the first key that is missing or empty, so y
    // in Other is never reached. WriteList removes higher-numbered keys left over from a longer
    // list, so writing {"z"} removes s2.
    EXPECT_EQ(ini.ReadList("Skip", "s"), QStringList{"*.bak"});
    EXPECT_EQ(ini.ReadList("Other", "s"), QStringList{"x"});
    ini.WriteList("Skip", "s", {"a", "b", "c"});
    EXPECT_EQ(ini.ReadList("Skip", "s"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ini.ReadString("Skip", "s3"), "c");
    ini.WriteList("Skip", "s", {"z"});
    EXPECT_EQ(ini.ReadString("Skip", "s2", "gone"), "gone");
}

TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow)
{
    const QString path = Path("shared.ini");
    // Nothing is cached between reads. b sees a's write, both objects see an outside rewrite of
    // equal size, and a deleted file reads as missing.
    TIniFile a(path), b(path);
    EXPECT_EQ(b.ReadString("S", "k", "none"), "none");
    a.WriteString("S", "k", "one");
    EXPECT_EQ(b.ReadString("S", "k"), "one");
    // Same size, rewritten in place at once, as an editor would.
    PutFile(path, "[S]\r\nk=two\r\n");
    EXPECT_EQ(b.ReadString("S", "k"), "two");
    EXPECT_EQ(a.ReadString("S", "k"), "two");
    QFile::remove(path);
    EXPECT_EQ(a.ReadString("S", "k", "none"), "none");
}

TEST_F(IniFileTest, SameSizeRewriteWithTheSameModificationTimeIsSeen)
{
    // A coarse file-system clock can give a rewrite the same modification time as the last one.
    const QString path = Path("a.ini");
    PutFile(path, "[S]\r\nk=aaa\r\n");
    const QByteArray native = QFile::encodeName(path);
    timeval old[2] = {{1262304000, 0}, {1262304000, 0}};  // long ago: the stamp alone is trusted
    ASSERT_EQ(::utimes(native.constData(), old), 0);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k"), "aaa");
    EXPECT_EQ(ini.ReadString("S", "k"), "aaa");
    PutFile(path, "[S]\r\nk=bbb\r\n");
    // Setting the stamp back after the rewrite makes size and times match the first read exactly.
    // Reading bbb shows the content is not reused on those two alone.
    ASSERT_EQ(::utimes(native.constData(), old), 0);
    EXPECT_EQ(ini.ReadString("S", "k"), "bbb");
}

TEST_F(IniFileTest, RefusedWritesRaiseUnableToWriteAndKeepTheFile)
{
    // A folder that does not exist, and a directory in the file's place.
    const QString missing = FDir.path() + "/no/such/dir/corvane.ini";
    QDir(FDir.path()).mkdir("taken.ini");
    // Neither path can be opened as a file for writing. Each write must throw TIniError naming the
    // absolute path, and ADD_FAILURE catches a write that returns normally.
    for (const QString& path : {missing, FDir.path() + "/taken.ini"}) {
        TIniFile ini(path);
        try {
            ini.WriteString("S", "k", "v");
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const TIniError& e) {
            EXPECT_EQ(e.Message(), "Unable to write to " + QFileInfo(path).absoluteFilePath());
        }
    }
}

TEST_F(IniFileTest, WriteToReadOnlyFileRaisesUnableToWrite)
{
    const QString path = Path("ro.ini");
    PutFile(path, "[S]\r\nk=old\r\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(FDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                       | QFileDevice::ExeOther));
    TIniFile ini(path);
    QString message;
    {
        UnprivilegedScope scope;
        // This checks, with the effective ids, that write access is really denied before trying
        // the write. Afterwards the message and the unchanged bytes show that the failed write
        // left the file intact.
        ASSERT_NE(::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS), 0) << "the file is writable after all";
        EXPECT_EQ(ini.ReadString("S", "k"), "old");
        try {
            ini.WriteString("S", "k", "new");
        } catch (const TIniError& e) {
            message = e.Message();
        }
    }
    EXPECT_EQ(message, "Unable to write to " + QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(FileBytes(path), "[S]\r\nk=old\r\n");
}

TEST_F(IniFileTest, UnstorableNamesAndValuesAreRefusedBeforeTheFileChanges)
{
    const QString path = Path("a.ini");
    TIniFile ini(path);
    ini.WriteString("S", "k", "v");
    const QByteArray before = FileBytes(path);
    // A line break in a value, "]" in a section name, "=" in a key and empty names are each
    // refused. The byte comparison below shows none of them touched the file.
    EXPECT_THROW(ini.WriteString("S", "k", "two\r\nlines"), TIniError);
    EXPECT_THROW(ini.WriteString("a]b", "k", "v"), TIniError);
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), TIniError);
    EXPECT_THROW(ini.WriteString("", "k", "v"), TIniError);
    EXPECT_THROW(ini.WriteString("S", "", "v"), TIniError);
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(IniFileTest, NewFilesAreReadableByTheirOwnerOnly)
{
    TIniFile ini(Path("new.ini"));
    ini.WriteString("S", "k", "v");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini.FileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, ReplaceSectionIsEraseThenWrite)
{
    const QString path = Path("a.ini");
    PutFile(path, "[Site]\r\nIP=old\r\nLocalDir=/x\r\n[Next]\r\nk=1\r\n");
    TIniFile ini(path);
    // The lower-case name finds [Site] and removes it with all its keys, LocalDir included. The
    // new section goes at the end of the file under the spelling passed.
    ini.ReplaceSection("site", {{"IP", "new"}, {"Options", "3000000000"}});
    EXPECT_EQ(FileBytes(path), "[Next]\r\nk=1\r\n[site]\r\nIP=new\r\nOptions=3000000000\r\n");
}

TEST_F(IniFileTest, DataDirectoryFollowsCorvaneHome)
{
    // By default the data directory is the fixture's directory. Once CORVANE_HOME changes, the
    // next call returns the new path and has created a/b.
    EXPECT_EQ(DataDirectory(), QDir::cleanPath(FDir.path()));
    const QString nested = FDir.path() + "/a/b";
    qputenv("CORVANE_HOME", nested.toLocal8Bit());
    EXPECT_EQ(DataDirectory(), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
}

}  // namespace
