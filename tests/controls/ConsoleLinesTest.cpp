// The console's line list and geometry: trimming, following the newest line, setters' ranges.
#include "controls/ConsoleLines.h"

#include <gtest/gtest.h>

using namespace console;

namespace {

// Builds a one-row line: the only wrap position is the text's length, so the row ends where the
// text ends. The height is whatever the caller passes, which keeps expected totals simple
// multiples.
TTextPack LineOfHeight(int height, const QString& text = QString())
{
    TTextPack line;
    line.Text = text;
    line.WrapPositions = {int(text.size())};
    line.Height = height;
    return line;
}

struct TrimCase {
    int maxLines;
    int maxRemove;
    int added;
    int expectedCount;
};

class TrimTable : public ::testing::TestWithParam<TrimCase> {};

// Trimming drops the MaxRemove oldest lines once the count would pass MaxLines + 1. With MaxLines
// 10 and MaxRemove 5, the twelfth line makes 12 and five go, leaving 7. With MaxRemove 10 it
// leaves 2. With MaxLines 1 the count settles at 2.
TEST_P(TrimTable, KeepsAtMostMaxLinesPlusOne)
{
    const TrimCase& c = GetParam();
    TLines lines;
    ASSERT_TRUE(lines.SetMaxLines(c.maxLines));
    ASSERT_TRUE(lines.SetMaxRemove(c.maxRemove));
    for (int i = 0; i < c.added; ++i) {
        lines.Append(LineOfHeight(15, QString::number(i)), 300, true);
        ASSERT_LE(lines.Count(), c.maxLines + 1);
    }
    EXPECT_EQ(lines.Count(), c.expectedCount);
    // Every line is 15 pixels high, so the total matches the kept count only if the heights of
    // removed lines are taken off.
    EXPECT_EQ(lines.TotalHeight(), 15 * c.expectedCount);
    // The newest line is always the last one added.
    EXPECT_EQ(lines.Line(lines.Count() - 1).Text, QString::number(c.added - 1));
}

INSTANTIATE_TEST_SUITE_P(Limits, TrimTable,
                         ::testing::Values(TrimCase{200, 1, 201, 201}, TrimCase{200, 1, 202, 201},
                                           TrimCase{200, 1, 1000, 201}, TrimCase{10, 5, 11, 11},
                                           TrimCase{10, 5, 12, 7}, TrimCase{10, 10, 12, 2}, TrimCase{1, 1, 5, 2}));

TEST(ConsoleLines, TheTwoHundredSecondLineRemovesTheOldest)
{
    TLines lines;
    for (int i = 1; i <= 202; ++i)
        lines.Append(LineOfHeight(15, QString::number(i)), 300, true);
    EXPECT_EQ(lines.Count(), 201);
    EXPECT_EQ(lines.Line(0).Text, "2");
    EXPECT_TRUE(lines.AtBottom());
}

TEST(ConsoleLines, LoweringMaxLinesBringsTheListBackWithinBounds)
{
    TLines lines;
    for (int i = 0; i < 100; ++i)
        lines.Append(LineOfHeight(10), 300, true);
    // A hundred lines meet a new limit of 20, and after the next append the count is 21. The trim
    // therefore goes past the single line that MaxRemove is set to by default.
    ASSERT_TRUE(lines.SetMaxLines(20));
    lines.Append(LineOfHeight(10), 300, true);
    EXPECT_EQ(lines.Count(), 21);
}

// MaxLines takes 1 to 30000, and MaxRemove takes 1 to the current MaxLines. A refused value
// returns false and leaves the earlier value in place.
TEST(ConsoleLines, SettersIgnoreValuesOutOfRange)
{
    TLines lines;
    for (int bad : {0, -1, 30001})
        EXPECT_FALSE(lines.SetMaxLines(bad));
    EXPECT_EQ(lines.MaxLines(), 200);
    EXPECT_TRUE(lines.SetMaxLines(30000));
    EXPECT_TRUE(lines.SetMaxLines(1));
    EXPECT_EQ(lines.MaxLines(), 1);
    EXPECT_FALSE(lines.SetMaxRemove(2)); // more than MaxLines
    EXPECT_TRUE(lines.SetMaxLines(50));
    for (int bad : {0, 51, 30001})
        EXPECT_FALSE(lines.SetMaxRemove(bad));
    EXPECT_EQ(lines.MaxRemove(), 1);
    EXPECT_TRUE(lines.SetMaxRemove(50));
    EXPECT_EQ(lines.MaxRemove(), 50);
}

TEST(ConsoleLines, FollowsTheNewestLineOnlyFromTheBottom)
{
    TLines lines;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(lines.Append(LineOfHeight(20), 100, true).Followed);
    // Scroll positions are measured at the view's bottom edge: twenty 20-pixel lines give 400, the
    // total height.
    EXPECT_EQ(lines.ScrollPosition(), 400);

    lines.ScrollTo(200); // the user scrolled back
    TAddOutcome outcome = lines.Append(LineOfHeight(20), 100, true);
    EXPECT_FALSE(outcome.Followed);
    EXPECT_EQ(lines.ScrollPosition(), 200);

    lines.ScrollTo(lines.TotalHeight()); // and back to the bottom
    outcome = lines.Append(LineOfHeight(20), 100, true);
    EXPECT_TRUE(outcome.Followed);
    EXPECT_EQ(lines.ScrollPosition(), lines.TotalHeight());
}

// The view is 100 pixels high here. Five 20-pixel lines fill it exactly and are followed; the
// sixth makes 120, is not followed, and the position stays at 100.
TEST(ConsoleLines, WithoutScrollOnAddOnlyContentThatFitsIsFollowed)
{
    TLines lines;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines.Append(LineOfHeight(20), 100, false).Followed); // 100 pixels fit
    EXPECT_FALSE(lines.Append(LineOfHeight(20), 100, false).Followed);
    EXPECT_EQ(lines.ScrollPosition(), 100);
    EXPECT_EQ(lines.TotalHeight(), 120);
}

// Eleven lines "0" to "10" of 20 pixels each fit MaxLines 10 plus one, and position 100 lies in
// line "4", which spans 80 to 100. The twelfth line removes line "0" (20 pixels), so the position
// drops to 80 and still falls in line "4".
TEST(ConsoleLines, TrimmingWhileScrolledBackKeepsTheSameLinesInView)
{
    TLines lines;
    lines.SetMaxLines(10);
    for (int i = 0; i < 11; ++i)
        lines.Append(LineOfHeight(20, QString::number(i)), 60, true);
    lines.ScrollTo(100); // bottom edge after line "4"
    std::int64_t top = 0;
    ASSERT_EQ(lines.Line(lines.LineAt(lines.ScrollPosition(), &top)).Text, "4");
    const TAddOutcome outcome = lines.Append(LineOfHeight(20, "11"), 60, true);
    EXPECT_EQ(outcome.RemovedLines, 1);
    EXPECT_FALSE(outcome.Followed);
    EXPECT_EQ(lines.ScrollPosition(), 80);
    EXPECT_EQ(lines.Line(lines.LineAt(lines.ScrollPosition(), &top)).Text, "4");
}

TEST(ConsoleLines, LineAtFindsTheLineHoldingAPosition)
{
    TLines lines;
    for (int height : {10, 20, 30})
        lines.Append(LineOfHeight(height), 100, true);
    std::int64_t top = -1;
    EXPECT_EQ(lines.LineAt(60, &top), 2);
    EXPECT_EQ(top, 30);
    EXPECT_EQ(lines.LineAt(30, &top), 1);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(lines.LineAt(1, &top), 0);
    EXPECT_EQ(lines.LineAt(0, &top), -1);
    EXPECT_EQ(lines.LineAt(61, &top), -1);
}

} // namespace
