/*
 * Holds the end-of-batch choice and carries it out through callbacks the window supplies. The
 * dial-up helpers make a fresh component from the factory on each call and drop it on return.
 */
#include "client/session/TransferComplete.h"

#include <memory>

void TTransferCompleteChoice::Reset(int xferOption, bool clearOnly)
{
    choice_.reset();
    // An XferOption outside 0..3, such as 7, leaves nothing checked, as clearOnly does.
    if (!clearOnly && xferOption >= caIdle && xferOption <= caQuit)
        choice_ = static_cast<TCompletionAction>(xferOption);
}

void HangUpDialUp(const TDialUpFactory& factory)
{
    std::unique_ptr<TDialUpConnections> dialUp = factory ? factory() : nullptr;
    if (!dialUp)
        return;
    const QStringList active = dialUp->ActiveConnections();
    if (!active.isEmpty())
        dialUp->HangUp(active.first());
}

bool DialUpActive(const TDialUpFactory& factory)
{
    std::unique_ptr<TDialUpConnections> dialUp = factory ? factory() : nullptr;
    return dialUp && !dialUp->ActiveConnections().isEmpty();
}

void ApplyTransferComplete(std::optional<TCompletionAction> choice, const TTransferCompleteSteps& steps)
{
    if (!choice)
        return;
    switch (*choice) {
    case caIdle: break;
    case caDisconnect:
        if (steps.ResetToDisconnected)
            steps.ResetToDisconnected();
        break;
    // Hang-up disconnects first, then drops the dial-up line. A missing callback is simply
    // skipped.
    case caHangup:
        if (steps.ResetToDisconnected)
            steps.ResetToDisconnected();
        if (steps.HangUpDialUp)
            steps.HangUpDialUp();
        break;
    case caQuit:
        if (steps.CloseMainWindow)
            steps.CloseMainWindow();
        break;
    }
}
