// The settings, site and statistics files as several instances of the program share them: every
// write is whole (never half a file), private to the user, exact on read-back, and no instance's
// write is lost to another's.
#include "client/session/Settings.h"
#include "client/session/Statistics.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"
#include "support/UnprivilegedScope.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SharedFilesTest : public TempHomeTest {
protected:
    static unsigned Mode(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
};

TEST_F(SharedFilesTest, ValuesThatWouldReadBackDifferentlyAreRefusedBeforeTheFileChanges)
{
    const QString path = Path("a.ini");
    TIniFile ini(path);
    ini.WriteString("S", "k", "v");
    const QByteArray before = FileBytes(path);
    const QString refused[] = {
        " leading",
        "trailing ",
        "\ttab",
        QString(IniMaxValueLength + 1, u'x'),
    };
    for (const QString& value : refused) {
        EXPECT_THROW(ini.WriteString("S", "k", value), TIniError) << value.left(20).toStdString();
        EXPECT_THROW(ini.WriteValues("S", {{"other", "fine"}, {"k", value}}), TIniError);
        EXPECT_EQ(FileBytes(path), before);
    }
    // Inner blanks and a value of exactly the limit come back as written.
    const QString longest(IniMaxValueLength, u'y');
    ini.WriteString("S", "k", "two  words");
    ini.WriteString("S", "long", longest);
    EXPECT_EQ(ini.ReadString("S", "k"), "two  words");
    EXPECT_EQ(ini.ReadString("S", "long"), longest);
}

TEST_F(SharedFilesTest, RewrittenFilesAreReadableByTheirOwnerOnly)
{
    for (const unsigned oldMode : {0600u, 0644u, 0666u}) {
        const QString path = Path(QStringLiteral("m%1.ini").arg(oldMode, 0, 8));
        PutFile(path, "[Site]\r\nPass=x\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), oldMode), 0);
        TIniFile ini(path);
        ini.WriteString("Site", "Pass", "scrambled");
        EXPECT_EQ(Mode(path), 0600u) << "old mode " << std::oct << oldMode;
    }
}

TEST_F(SharedFilesTest, AFolderThatRefusesTheTemporaryFileRefusesTheWrite)
{
    // The file may be written but its folder may not: writing in place could leave half a file
    // after a crash, so the write is refused and the file stays as it was.
    const QString dir = FDir.path() + "/locked";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + "/corvane.ini";
    PutFile(path, "[S]\r\nk=old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0755), 0);
    TIniFile ini(path);
    bool refused = false;
    {
        UnprivilegedScope scope;  // as an ordinary user: root may write into any folder
        if (::faccessat(AT_FDCWD, QFile::encodeName(dir).constData(), W_OK, AT_EACCESS) == 0)
            GTEST_SKIP() << "the folder is writable after all";
        try {
            ini.WriteString("S", "k", "new");
        } catch (const TIniError&) {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(FileBytes(path), "[S]\r\nk=old\r\n");
}

// Two instances of the program counting into the same statistics file at the same time.
TEST_F(SharedFilesTest, TwoProcessesCountingTogetherLoseNoIncrement)
{
    constexpr int PerProcess = 150;
    const QString path = Path(StatisticsFileName);
    auto count = [&] {
        TIniFile file(path);
        TStatistics stats(file);
        for (int i = 0; i < PerProcess; ++i) {
            stats.RecordLogin("Home", QDateTime::currentDateTime());
            stats.AddDownloadStatistics("Home", 10);
        }
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            count();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    count();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    TIniFile file(path);
    const TSiteStatistics s = TStatistics(file).Read("Home");
    EXPECT_EQ(s.ConnectCount, 2 * PerProcess);
    EXPECT_EQ(s.FilesDown, 2 * PerProcess);
    EXPECT_EQ(s.BytesDown, 20.0 * PerProcess);
}

TEST_F(SharedFilesTest, LoginHistoryOfTwoInstancesKeepsBothInstancesEntries)
{
    const QString path = Path(SettingsFileName);
    TIniFile first(path), second(path);
    WriteLoginHistory(first, {"old.example"});

    // Both start with the same list, each connects somewhere new, then both close.
    QStringList a = ReadLoginHistory(first), b = ReadLoginHistory(second);
    a.prepend("a.example:ann:secret");
    b.prepend("b.example");
    WriteLoginHistory(second, b);
    WriteLoginHistory(first, a);
    EXPECT_EQ(ReadLoginHistory(second), (QStringList{"a.example:ann:secret", "b.example", "old.example"}));
    EXPECT_FALSE(FileBytes(path).contains("secret"));

    // Clearing empties the file's list; a later write of the other instance adds only its own.
    ClearLoginHistory(first);
    WriteLoginHistory(second, {"c.example"});
    EXPECT_EQ(ReadLoginHistory(first), QStringList{"c.example"});
}

TEST_F(SharedFilesTest, MergedLoginHistoryKeepsTheNewestFifteen)
{
    const QString path = Path(SettingsFileName);
    TIniFile ini(path);
    QStringList others;
    for (int i = 0; i < 15; ++i)
        others << QStringLiteral("other%1.example").arg(i);
    WriteLoginHistory(ini, others);
    WriteLoginHistory(ini, {"mine.example"});
    const QStringList merged = ReadLoginHistory(ini);
    ASSERT_EQ(merged.size(), 15);
    EXPECT_EQ(merged.first(), "mine.example");
    EXPECT_EQ(merged.last(), "other13.example");
}

}  // namespace
