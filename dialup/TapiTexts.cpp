/*
 * Turns a dial's state number into the text shown for it. Numbers 0 to 21 index a table in order,
 * and the few larger numbers are looked up in a short list of pairs. Any other number gives an
 * empty string.
 */
#include "dialup/TapiTexts.h"

#include <array>
#include <utility>

namespace corvane::dialup {

QString StageText(int state)
{
    static const std::array<const char*, 22> kStages = {
        "Opening port",
        "Port opened",
        "Connecting device",
        "Device connected",
        "All devices connected",
        "Start authenticating",
        "Authentication: notify",
        "Authentication: retry",
        "Authentication: callback",
        "Authentication: change password",
        "Authentication: projecting",
        "Authentication: link speed",
        "Authentication: acknowledge",
        "Authentication: reauthenticate",
        "Authenticated",
        "Preparing for callback",
        "Waiting for modem reset",
        "Waiting for callback",
        "Projected",
        "Start authentication",
        "Callback complete",
        "Logging on network",
    };
    // The paused states a dial can stop in to ask the caller for something.
    static const std::array<std::pair<int, const char*>, 6> kOthers = {{
        {4096, "Interactive"},
        {4097, "Retry Authentication"},
        {4098, "Callback set by caller"},
        {4099, "Password expired"},
        {rsConnected, "Connected"},
        {rsDisconnected, "Disconnected"},
    }};
    // The table position is the state number, so 14 gives "Authenticated" and 21 gives "Logging on
    // network"; a negative number falls through to the list below.
    if (state >= 0 && state < static_cast<int>(kStages.size()))
        return QString::fromLatin1(kStages[static_cast<std::size_t>(state)]);
    for (const auto& [number, text] : kOthers)
        if (number == state)
            return QString::fromLatin1(text);
    // StageText(8194) and StageText(-1) end here with an empty string.
    return {};
}

} // namespace corvane::dialup
