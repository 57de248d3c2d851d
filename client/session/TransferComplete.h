#pragma once
// What happens when a transfer batch ends: nothing, disconnect, disconnect and hang up the dial-up
// line, or quit. The choice lives in memory; each new connection resets it from XferOption.
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

enum TCompletionAction : std::uint8_t { caIdle = 0, caDisconnect = 1, caHangup = 2, caQuit = 3 };

class TTransferCompleteChoice {
public:
    std::optional<TCompletionAction> Choice() const { return choice_; }
    // Choosing one entry unchecks the others.
    void Choose(TCompletionAction action) { choice_ = action; }
    // Unchecks all; unless `clearOnly`, checks the one XferOption names (0..3; other values none).
    void Reset(int xferOption, bool clearOnly);

private:
    std::optional<TCompletionAction> choice_;
};

// The dial-up connections the system has up, and hanging one up. Without dial-up support there
// are none.
class TDialUpConnections {
public:
    virtual ~TDialUpConnections() = default;
    virtual QStringList ActiveConnections() = 0;
    virtual void HangUp(const QString& connection) = 0;
};
// Makes a short-lived dial-up component, or null where the platform has none.
using TDialUpFactory = std::function<std::unique_ptr<TDialUpConnections>()>;

// Hangs up the first active dial-up connection, if any.
void HangUpDialUp(const TDialUpFactory& factory);
// True when a dial-up connection is up.
bool DialUpActive(const TDialUpFactory& factory);

// What the window does for each choice at the end of a batch.
struct TTransferCompleteSteps {
    std::function<void()> ResetToDisconnected;
    std::function<void()> HangUpDialUp;
    std::function<void()> CloseMainWindow;  // with the close query
};

void ApplyTransferComplete(std::optional<TCompletionAction> choice, const TTransferCompleteSteps& steps);
