// The transfer meter's arithmetic: remaining times, the 24-hour clock, percent with a resume
// offset, the "--:--:--" title, announced sizes and the progress bar's width.
#include "client/session/TransferMeter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One row of the tick table: the meter's inputs, how many one-second ticks to run, and the
// percent, meter text, remaining time and title the last tick must give.
struct TMeterCase {
    const char* name;
    int ticks;               // the values below hold for every tick; the last one is checked
    std::int64_t moved, resumed, fileSize;
    double batchBytes;
    int folders, files;
    bool showCps;
    int percent;
    const char* meterText;
    const char* remain;      // panel 3 after the tick ("" = not set)
    const char* title;       // "" = the title is left as it is
};

// SteadyRate worked: 2000 bytes over 2 ticks is 1000 a second, shown as 1.00 k/sec; 2000 of 10000
// is 20 percent; (10000-2000)/1000 leaves 8 seconds of file and (30000-2000)/1000 leaves 28 of
// batch, which the title shows after the folder and file counts. In ResumedDownload the 5000
// resumed bytes join the 1000 moved for 60 percent and 4 seconds left, while the rate uses only
// the 1000.
const TMeterCase kMeterCases[] = {
    {"NothingMovedYet", 1, 0, 0, 10000, 30000, 1, 2, false, 0, "", "", ""},
    {"SteadyRate", 2, 2000, 0, 10000, 30000, 1, 2, false, 20, "2000 (1.00 k/sec)", "Remain: 00:00:08",
     "FTP : 1-2 : 00:00:28"},
    // The resumed part counts in "done" and the percent, not in the rate.
    {"ResumedDownload", 1, 1000, 5000, 10000, 10000, 0, 0, false, 60, "6000 (1.00 k/sec)", "Remain: 00:00:04",
     "FTP : 0-0 : 00:00:04"},
    {"BytesPerSecond", 4, 1234, 0, 100000, 100000, 0, 3, true, 1, "1234 (308.50 cps)", "Remain: 00:05:20",
     "FTP : 0-3 : 00:05:20"},
    // 1 byte a second, 90,061 seconds to go: a day and 1:01:01 shows as 01:01:01.
    {"RemainingPastADay", 1, 1, 0, 90062, 90062, 2, 5, false, 0, "1 (0.00 k/sec)", "Remain: 01:01:01",
     "FTP : 2-5 : 01:01:01"},
    {"EmptyFileKeepsUnknown", 1, 500, 0, 0, 100000, 0, 4, false, 0, "500 (0.50 k/sec)", "", "FTP : 0-4 : --:--:--"},
    {"BatchAboutDone", 1, 1000, 0, 1000, 1000, 3, 0, false, 0, "1000 (1.00 k/sec)", "", "FTP : 3-0 : --:--:--"},
    // The server sent more than it announced: the bar stops at 100 and nothing remains.
    {"FileGrewPastItsSize", 1, 1500, 0, 1000, 5000, 0, 1, false, 100, "1500 (1.50 k/sec)", "Remain: 00:00:00",
     "FTP : 0-1 : 00:00:02"},
};

// Lets gtest name a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const TMeterCase& c, std::ostream* os) { *os << c.name; }

class MeterTickTest : public ::testing::TestWithParam<TMeterCase> {};

TEST_P(MeterTickTest, ShowsWhatTheRateGives)
{
    const TMeterCase& c = GetParam();
    TTransferMeter meter;
    meter.FileSize = c.fileSize;
    meter.BatchBytes = c.batchBytes;
    meter.FolderCount = c.folders;
    meter.FileCount = c.files;
    meter.ShowCps = c.showCps;
    TMeterTick tick;
    // Each Tick counts as one second, so a row's rate is moved divided by ticks, as in 1234/4 =
    // 308.50 cps; only the last tick's result is kept.
    for (int i = 0; i < c.ticks; ++i)
        tick = meter.Tick(c.moved, c.resumed);
    EXPECT_EQ(meter.ElapsedSeconds(), c.ticks);
    EXPECT_EQ(tick.ElapsedText, QStringLiteral("Elapsed: ") + MeterClock(c.ticks));
    EXPECT_EQ(meter.Percent(), c.percent);
    EXPECT_EQ(meter.MeterText(), QString::fromLatin1(c.meterText));
    EXPECT_EQ(tick.RemainText, QString::fromLatin1(c.remain));
    EXPECT_EQ(tick.Title, QString::fromLatin1(c.title));
}

// Test names come from each row's name, so names must stay unique and made of identifier
// characters.
INSTANTIATE_TEST_SUITE_P(Table, MeterTickTest, ::testing::ValuesIn(kMeterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hours are taken modulo a day, so 86400+7322 seconds reads 02:02:02, and a negative count reads
// as zero.
TEST(MeterClockTest, HoursWrapAfterADay)
{
    EXPECT_EQ(MeterClock(0), "00:00:00");
    EXPECT_EQ(MeterClock(59), "00:00:59");
    EXPECT_EQ(MeterClock(3661), "01:01:01");
    EXPECT_EQ(MeterClock(86399), "23:59:59");
    EXPECT_EQ(MeterClock(86400), "00:00:00");
    EXPECT_EQ(MeterClock(86400 + 7322), "02:02:02");
    EXPECT_EQ(MeterClock(-5), "00:00:00");
}

TEST(MeterClockTest, ElapsedFieldStartsAgainAfter24Hours)
{
    TTransferMeter meter;
    TMeterTick tick;
    // 86401 one-second ticks make a day and a second, which the elapsed field shows as 00:00:01.
    for (int i = 0; i < 86401; ++i)
        tick = meter.Tick(0, 0);
    EXPECT_EQ(tick.ElapsedText, "Elapsed: 00:00:01");
}

TEST(MeterResetTest, ForgetsTheLastFile)
{
    TTransferMeter meter;
    meter.FileSize = 1000;
    meter.BatchBytes = 5000;
    meter.Tick(500, 0);
    ASSERT_EQ(meter.Percent(), 50);
    ASSERT_TRUE(meter.Ticked());
    meter.Reset();
    EXPECT_EQ(meter.ElapsedSeconds(), 0);
    EXPECT_EQ(meter.Percent(), 0);
    EXPECT_EQ(meter.MeterText(), "");
    EXPECT_FALSE(meter.Ticked());
    // A rate of 0 after progress clears what was shown.
    meter.Tick(500, 0);
    meter.Tick(0, 0);
    EXPECT_EQ(meter.Percent(), 0);
    EXPECT_EQ(meter.MeterText(), "");
}

TEST(AnnouncedSizeTest, WholeNumberElseItsDigitsElseZero)
{
    const std::pair<const char*, std::int64_t> rows[] = {
        {"12345", 12345}, {" 12345 ", 12345}, {"(12345 bytes)", 12345}, {"1,048,576", 1048576},
        {"bytes", 0}, {"", 0}, {"5000000000", 5000000000LL},
    };
    // A trimmed whole number is taken as is; failing that, all its digits are joined ("1,048,576"
    // gives 1048576, "(12345 bytes)" gives 12345); text without digits gives 0, and sizes past 32
    // bits survive.
    for (const auto& [text, size] : rows)
        EXPECT_EQ(AnnouncedSize(QString::fromLatin1(text)), size) << text;
}

TEST(AnnouncedSizeTest, OnlyALargerSizeReplacesTheExpectedOne)
{
    TTransferMeter meter;
    meter.FileSize = 100;
    meter.BatchBytes = 100;
    // 50 and 0 are not larger than the expected 100 and are ignored; 250 replaces FileSize but
    // leaves BatchBytes alone.
    meter.SizeAnnounced("50");
    EXPECT_EQ(meter.FileSize, 100);
    meter.SizeAnnounced("0");
    EXPECT_EQ(meter.FileSize, 100);
    meter.SizeAnnounced("(250 bytes)");
    EXPECT_EQ(meter.FileSize, 250);
    EXPECT_EQ(meter.BatchBytes, 100);
}

TEST(ProgressBarWidthTest, RoundsToTheNearestPixel)
{
    // Width times percent over 100, rounded to the nearest pixel with halves going up: 149*50
    // gives 74.5 and so 75, 150*33 gives 49.5 and so 50, 10*4 gives 0.4 and so 0, and 120 percent
    // of 150 stays at the full 150.
    const int rows[][3] = {{150, 0, 0}, {150, 50, 75}, {150, 33, 50}, {150, 100, 150},
                           {149, 50, 75}, {149, 1, 1}, {10, 4, 0}, {150, 120, 150}};
    for (const auto& r : rows)
        EXPECT_EQ(ProgressBarWidth(r[0], r[1]), r[2]) << r[0] << " " << r[1];
}

TEST(TrayToolTipTest, AtMost63Characters)
{
    // A 70-character title is cut to 63 characters, while a short title passes through unchanged.
    const QString title = QString(70, QLatin1Char('x'));
    EXPECT_EQ(TrayToolTip(title).size(), 63);
    EXPECT_EQ(TrayToolTip("FTP : 0-1 : 00:00:02"), "FTP : 0-1 : 00:00:02");
}

} // namespace
