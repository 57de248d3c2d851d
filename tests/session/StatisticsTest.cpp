// stats.dat: per-site statistics.
#include "client/session/Statistics.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"
#include "support/QtPrinters.h"

namespace {

class StatisticsTest : public TempHomeTest {};

// Read is asked for "home" after every write went to "Home", so these expectations hold only if
// section names are matched without regard to case.
TEST_F(StatisticsTest, LoginsAndTransfersAddUp)
{
    TIniFile file(Path(StatisticsFileName));
    TStatistics stats(file);
    const QDateTime when(QDate(2024, 3, 1), QTime(14, 5));
    stats.RecordLogin("Home", when);
    stats.RecordLogin("Home", when);
    stats.AddUploadStatistics("Home", 1000);
    stats.AddUploadStatistics("Home", 24);
    stats.AddDownloadStatistics("Home", 5e9);
    const TSiteStatistics s = stats.Read("home");
    EXPECT_EQ(s.ConnectCount, 2);
    EXPECT_FALSE(s.LastConnect.isEmpty());
    EXPECT_EQ(s.BytesUp, 1024);
    EXPECT_EQ(s.FilesUp, 2);
    EXPECT_EQ(s.BytesDown, 5e9);
    EXPECT_EQ(s.FilesDown, 1);
    // 5e9 bytes is stored as plain digits, not in exponent form, so the value in the file reads as
    // a whole number.
    EXPECT_EQ(file.ReadString("Home", "BytesDown"), "5000000000");
    EXPECT_TRUE(AllLinesEndCrLf(FileBytes(file.FileName())));
    stats.Reset("Home");
    EXPECT_EQ(stats.Read("Home").ConnectCount, 0);
}

TEST_F(StatisticsTest, QuickConnectSessionsLeaveTheFileAlone)
{
    TIniFile file(Path(StatisticsFileName));
    TStatistics stats(file);
    // An empty site name stands for a quick-connect session: neither call writes, so the file is
    // not even created.
    stats.RecordLogin(QString(), QDateTime::currentDateTime());
    stats.AddDownloadStatistics(QString(), 10);
    EXPECT_FALSE(file.FileExists());
}

TEST_F(StatisticsTest, ValueThatIsNotANumberIsAnErrorAndChangesNothing)
{
    PutFile(Path(StatisticsFileName), "[Home]\r\nBytesUp=lots\r\nFilesUp=3\r\n");
    TIniFile file(Path(StatisticsFileName));
    TStatistics stats(file);
    // The stored "lots" cannot be added to: the call throws, and FilesUp=3 is not bumped either,
    // so the file keeps every byte it had.
    EXPECT_THROW(stats.AddUploadStatistics("Home", 10), TIniError);
    EXPECT_EQ(FileBytes(file.FileName()), "[Home]\r\nBytesUp=lots\r\nFilesUp=3\r\n");
}

TEST_F(StatisticsTest, NumberText)
{
    // Whole values up to 1e14 come out as plain digits, fractions keep their decimals, and 1e20
    // falls back to exponent form.
    const struct {
        double value;
        const char* text;
    } rows[] = {{0, "0"}, {1024, "1024"}, {1e14, "100000000000000"}, {2.5, "2.5"}, {1e20, "1e+20"}};
    for (const auto& r : rows)
        EXPECT_EQ(TStatistics::NumberText(r.value), QString::fromLatin1(r.text)) << r.text;
}

}  // namespace
