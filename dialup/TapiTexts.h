#pragma once
// The dial-up component's texts: the stage of a dial by its state number, and the notices.
#include <QString>

namespace corvane::dialup {

// The connection states of a dial (the numbers the log and the events carry).
enum TRasState : int {
    rsOpenPort = 0,
    rsPortOpened = 1,
    rsConnectDevice = 2,
    rsDeviceConnected = 3,
    rsAllDevicesConnected = 4,
    rsAuthenticate = 5,
    rsAuthProject = 10,
    rsAuthenticated = 14,
    rsProjected = 18,
    rsLogonNetwork = 21,
    rsConnected = 8192,
    rsDisconnected = 8193,
};

// The text of a dial stage; empty for a state without one.
QString StageText(int state);

} // namespace corvane::dialup
