// The transfer-complete choice and what it does at the end of a batch.
#include "client/session/TransferComplete.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TEST(TransferCompleteTest, ResetFollowsXferOption)
{
    const std::pair<int, std::optional<TCompletionAction>> rows[] = {
        {0, caIdle}, {1, caDisconnect}, {2, caHangup}, {3, caQuit}, {4, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [option, expected] : rows) {
        TTransferCompleteChoice choice;
        // Choosing caQuit first means a Reset that kept the old choice would show up as caQuit
        // instead of passing.
        choice.Choose(caQuit);
        // Options 0 to 3 map to idle, disconnect, hang up and quit; any other option clears the
        // choice, and a true second argument clears it whatever the option.
        choice.Reset(option, false);
        EXPECT_EQ(choice.Choice(), expected) << option;
        choice.Reset(option, true);
        EXPECT_EQ(choice.Choice(), std::nullopt) << option;
    }
}

// hungUp points at a list owned by the test, so it must be set before HangUp runs; every hang-up
// of every fake lands in that one list.
struct TFakeDialUp : TDialUpConnections {
    QStringList active;
    QStringList* hungUp = nullptr;
    QStringList ActiveConnections() override { return active; }
    void HangUp(const QString& connection) override { hungUp->append(connection); }
};

TEST(TransferCompleteTest, EachChoiceTakesItsSteps)
{
    const std::pair<std::optional<TCompletionAction>, const char*> rows[] = {
        {std::nullopt, ""}, {caIdle, ""}, {caDisconnect, "D"}, {caHangup, "DH"}, {caQuit, "Q"},
    };
    for (const auto& [choice, expected] : rows) {
        QString steps;
        // The three callbacks are disconnect, hang up and quit in that order; hanging up
        // disconnects first, while quitting neither disconnects nor hangs up.
        ApplyTransferComplete(choice, {[&] { steps += 'D'; }, [&] { steps += 'H'; }, [&] { steps += 'Q'; }});
        EXPECT_EQ(steps.toStdString(), expected);
    }
}

TEST(TransferCompleteTest, HangUpTakesTheFirstActiveConnection)
{
    QStringList hungUp;
    const QStringList lines[] = {{}, {"Office", "Home"}};
    for (const QStringList& active : lines) {
        const TDialUpFactory factory = [&] {
            auto dialUp = std::make_unique<TFakeDialUp>();
            dialUp->active = active;
            dialUp->hungUp = &hungUp;
            return std::unique_ptr<TDialUpConnections>(std::move(dialUp));
        };
        // The factory builds a fresh fake on each call; dial-up counts as active just when its
        // list is nonempty, and of "Office" and "Home" only the first is hung up.
        EXPECT_EQ(DialUpActive(factory), !active.isEmpty());
        HangUpDialUp(factory);
    }
    EXPECT_EQ(hungUp, QStringList{"Office"});
    // Without dial-up support: nothing, and nothing is active.
    const TDialUpFactory none = [] { return std::unique_ptr<TDialUpConnections>(); };
    HangUpDialUp(none);
    EXPECT_FALSE(DialUpActive(none));
    EXPECT_FALSE(DialUpActive(TDialUpFactory()));
}

} // namespace
