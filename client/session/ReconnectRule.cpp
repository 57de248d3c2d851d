/*
 * Decides each tick of the reconnect timer: the first tick always waits; self-redial confirms a
 * found redial window, else reconnects after tick 6 or when dial-up is active; other intervals
 * reconnect after tick 40.
 */
#include "client/session/ReconnectRule.h"

namespace corvane::session {

TReconnectStep ReconnectTick(int interval, int ticks, bool redialWindowFound, bool dialUpActive)
{
    if (ticks <= 1) // the first tick only lets the dust settle
        return TReconnectStep::Wait;
    if (interval == ReconnectSelfInterval) {
        if (redialWindowFound)
            return TReconnectStep::ConfirmRedialWindow;
        if (ticks > 6 || dialUpActive)
            return TReconnectStep::Reconnect;
        return TReconnectStep::Wait;
    }
    return ticks > 40 ? TReconnectStep::Reconnect : TReconnectStep::Wait;
}

} // namespace corvane::session
