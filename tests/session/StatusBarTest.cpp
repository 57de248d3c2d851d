// The status bar's two layouts and the meter driving them.
#include "client/session/StatusBar.h"
#include "client/panes/PaneText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace {

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 400);
        status = new TStatusBar(window.statusBar(), &window);
        status->Progress = [this] { return std::pair<qint64, qint64>{moved, resumed}; };
        window.show();
        status->LayoutForWidth(1000, false);
    }

    QMainWindow window;
    TStatusBar* status = nullptr;
    qint64 moved = 0, resumed = 0;
};

TEST_F(StatusBarTest, OutsideABatchTwoHalves)
{
    EXPECT_EQ(status->PanelCount(), 2);
    EXPECT_EQ(status->PanelWidth(0), 500);
    EXPECT_EQ(status->PanelWidth(1), 500);
    status->SetPanelText(0, "Connected");
    status->SetPanelText(1, "1024 bytes received");
    EXPECT_EQ(status->PanelText(0), "Connected");
    EXPECT_EQ(status->PanelText(1), "1024 bytes received");
    EXPECT_TRUE(window.statusBar()->isSizeGripEnabled());
    status->LayoutForWidth(1000, true);
    EXPECT_FALSE(window.statusBar()->isSizeGripEnabled());
}

TEST_F(StatusBarTest, MeterTakesTheBarAndGivesItBack)
{
    status->StartTransferMeter();
    EXPECT_EQ(status->PanelCount(), 5);
    EXPECT_EQ(status->PanelWidth(0), 250);
    // At least their given widths (wider where the font needs it).
    EXPECT_GE(status->PanelWidth(1), 150);
    EXPECT_GE(status->PanelWidth(2), 115);
    EXPECT_GE(status->PanelWidth(3), 110);
    // A resize during the batch leaves the meter's widths alone.
    status->LayoutForWidth(1200, false);
    EXPECT_EQ(status->PanelWidth(0), 250);

    status->StartMeterTimer();
    EXPECT_TRUE(status->MeterTimerActive());
    status->StopTransferMeter(420);
    EXPECT_FALSE(status->MeterTimerActive());
    EXPECT_EQ(status->PanelCount(), 2);
    EXPECT_EQ(status->PanelWidth(0), 420);
    EXPECT_EQ(status->PanelWidth(1), 5);
    EXPECT_EQ(status->PanelText(1), "");
    // The next resize brings back the halves.
    status->LayoutForWidth(1000, false);
    EXPECT_EQ(status->PanelWidth(1), 500);
}

// The meter's panels hold their longest usual texts whole in the bar's font: a large file's count
// and a fast rate, and the clocks.
TEST_F(StatusBarTest, MeterPanelsHoldTheirLongestUsualTexts)
{
    status->StartTransferMeter();
    const QFontMetrics metrics = window.statusBar()->fontMetrics();
    const struct {
        int panel;
        const char* text;
    } cases[] = {
        {1, "10737418240 (2000000.00 k/sec)"},
        {1, "10737418240 (200000000.00 cps)"},
        {2, "Elapsed: 23:59:59"},
        {3, "Remain: 23:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The meter text is drawn 2 pixels in; the clocks are labels with a frame and margins.
        const auto* label = window.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(c.panel));
        ASSERT_TRUE(label);
        const int room = c.panel == 1 ? status->PanelWidth(1) - 2 : label->contentsRect().width();
        EXPECT_GE(room, metrics.horizontalAdvance(QString::fromLatin1(c.text)));
    }
}

TEST_F(StatusBarTest, TickFillsThePanelsAndTheTitle)
{
    QStringList titles;
    QObject::connect(status, &TStatusBar::TitleChanged, [&](const QString& t) { titles.append(t); });
    status->StartTransferMeter();
    TTransferMeter& meter = status->Meter();
    meter.FileSize = 4000;
    meter.BatchBytes = 10000;
    meter.FolderCount = 1;
    meter.FileCount = 2;
    moved = 1000;
    resumed = 1000;
    status->MeterTick();
    EXPECT_EQ(status->PanelText(2), "Elapsed: 00:00:01");
    EXPECT_EQ(status->PanelText(3), "Remain: 00:00:02");
    EXPECT_EQ(status->PanelText(1), "2000 (1.00 k/sec)");
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles.at(0), "FTP : 1-2 : 00:00:08");

    // Before the next file everything starts again.
    status->StartMeterTimer();
    status->ResetTransferMeter();
    EXPECT_FALSE(status->MeterTimerActive());
    EXPECT_EQ(status->PanelText(2), "");
    EXPECT_EQ(status->PanelText(3), "");
    EXPECT_EQ(status->PanelText(1), "");
    EXPECT_EQ(meter.Percent(), 0);
}

// Files shorter than the meter's second never fill panels 1-3; the last panel shows the batch
// moving all the same, and a new batch starts from nothing.
TEST_F(StatusBarTest, ABatchOfShortFilesShowsItsProgressInTheLastPanel)
{
    status->StartTransferMeter();
    status->Meter().FileCount = 5;
    for (int i = 0; i < 3; ++i) {
        status->ResetTransferMeter();
        status->BatchFileDone(4096);
    }
    status->BatchTick();
    EXPECT_EQ(status->PanelText(4), "Batch: 3 files (" + FormatByteCount(12288) + " bytes) done, 5 queued");
    EXPECT_EQ(status->PanelText(2), "");

    status->StopTransferMeter(400);
    EXPECT_EQ(status->PanelText(4), "");
    status->StartTransferMeter();
    status->BatchFileDone(10);
    status->BatchTick();
    EXPECT_EQ(status->PanelText(4), "Batch: 1 file (10 bytes) done, 5 queued");
}

TEST_F(StatusBarTest, ProgressPanelDrawsTheYellowBarOnlyAfterATick)
{
    status->StartTransferMeter();
    TProgressPanel* panel = status->ProgressPanel();
    const QRgb yellow = qRgb(255, 255, 0);
    // Before the first tick: background only.
    QImage before = panel->grab().toImage();
    EXPECT_NE(before.pixel(1, before.height() - 1), yellow);

    status->Meter().FileSize = 1000;
    status->Meter().BatchBytes = 5000;
    moved = 500;
    status->MeterTick();
    ASSERT_EQ(status->Meter().Percent(), 50);
    const QImage after = panel->grab().toImage();
    const int barEnd = ProgressBarWidth(panel->width(), 50) * after.width() / panel->width();
    const int y = after.height() - 1;  // below the text
    EXPECT_EQ(after.pixel(1, y), yellow);
    EXPECT_EQ(after.pixel(barEnd - 2, y), yellow);
    EXPECT_NE(after.pixel(barEnd + 2, y), yellow);
}

} // namespace
