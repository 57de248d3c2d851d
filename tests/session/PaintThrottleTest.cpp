// The window's paint rate during a batch: changes that come faster than the interval are painted
// together, none is lost, and switching the throttle off paints what it held at once.
#include "client/session/PaintThrottle.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

class TCountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class PaintThrottleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(WaitUntil([&] { return window.paints > 0; }));
        Settle(50);
        window.paints = 0;
    }
    // A change, and the event loop run until nothing more is waiting.
    void Change()
    {
        window.update();
        QCoreApplication::processEvents();
    }

    TCountingWindow window;
};

TEST_F(PaintThrottleTest, ChangesInsideTheIntervalArePaintedTogetherAndNoneIsLost)
{
    TPaintThrottle throttle(window, 60000);
    throttle.SetActive(true);
    Change();
    EXPECT_EQ(window.paints, 1);
    // Within the interval: held, not painted, not dropped.
    Change();
    Change();
    EXPECT_EQ(window.paints, 1);
    EXPECT_TRUE(throttle.Holding());
    // The batch ends: what was held is painted at once, once.
    throttle.SetActive(false);
    EXPECT_EQ(window.paints, 2);
    EXPECT_FALSE(throttle.Holding());
    // Off: every change is painted as it comes.
    Change();
    Change();
    EXPECT_EQ(window.paints, 4);
}

TEST_F(PaintThrottleTest, AHeldChangeIsPaintedWhenTheIntervalIsOver)
{
    TPaintThrottle throttle(window, 30);
    throttle.SetActive(true);
    Change();
    Change();
    EXPECT_TRUE(throttle.Holding());
    EXPECT_TRUE(WaitUntil([&] { return window.paints == 2; }, 5000));
    EXPECT_FALSE(throttle.Holding());
}

} // namespace
