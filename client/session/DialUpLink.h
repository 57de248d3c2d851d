#pragma once
// The window's dial-up checks ("&Hangup ISP" at the end of a batch, the HANGUP command, the
// reconnect timer's test for an active link) over short-lived dial-up components.
#include "client/session/TransferComplete.h"
#include "dialup/DialBackend.h"

#include <functional>
#include <memory>

// Each call makes a component over the service `makeBackend` gives; null (no dial-up support)
// when that service is unavailable.
TDialUpFactory DialUpFactoryOver(std::function<std::unique_ptr<corvane::dialup::TDialBackend>()> makeBackend);
// The same over the system's service: NetworkManager on the system bus.
TDialUpFactory SystemDialUpFactory();
