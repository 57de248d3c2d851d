// Wheel deltas of any size add up to whole notches.
#include "controls/WheelNotches.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct WheelCase {
    const char* what;
    std::vector<int> deltas;
    std::vector<int> notches; // returned by each Add, positive = down
};

TEST(WheelNotchesTest, SmallStepsAddUpToWholeNotches)
{
    const WheelCase cases[] = {
        {"a mouse notch", {-120, 120}, {1, -1}},
        {"two notches at once", {-240}, {2}},
        {"touchpad steps of 30", {-30, -30, -30, -30, -30}, {0, 0, 0, 1, 0}},
        {"touchpad steps of 40 upwards", {40, 40, 40, 40, 40, 40}, {0, 0, -1, 0, 0, -1}},
        {"a step of 150 keeps 30", {-150, -90}, {1, 1}},
        {"turning back starts afresh", {-100, 30, 90}, {0, 0, -1}},
    };
    for (const WheelCase& c : cases) {
        TWheelNotches wheel;
        int list = 0;
        std::vector<int> got;
        for (int delta : c.deltas)
            got.push_back(wheel.Add(&list, delta));
        EXPECT_EQ(got, c.notches) << c.what;
    }
}

TEST(WheelNotchesTest, AnotherListStartsAfresh)
{
    TWheelNotches wheel;
    int local = 0, remote = 0;
    EXPECT_EQ(wheel.Add(&local, -100), 0);
    EXPECT_EQ(wheel.Add(&remote, -100), 0); // the local pane's 100 do not count here
    EXPECT_EQ(wheel.Add(&remote, -20), 1);
}

} // namespace
