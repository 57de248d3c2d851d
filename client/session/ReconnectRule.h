#pragma once
// What one tick of the reconnect timer does after the server went away during a transfer.
//
// Interval 1000 means the client redials itself; 1001 means it waits for some other program (a
// system redial dialog, a dial-up monitor) to bring the line back first.
namespace corvane::session {

constexpr int ReconnectSelfInterval = 1000;
constexpr int ReconnectExternalInterval = 1001;

enum class TReconnectStep {
    Wait,               // nothing this tick
    ConfirmRedialWindow, // switch to 1001 and press Enter in the system's redial dialog
    Reconnect,          // stop the timer and open the connection again
};

// `ticks` is RestartTicks after this tick's increment (the first tick is 1).
TReconnectStep ReconnectTick(int interval, int ticks, bool redialWindowFound, bool dialUpActive);

} // namespace corvane::session
