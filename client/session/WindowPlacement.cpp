/*
 * Decodes WindowState: 1 uses the saved rectangle, 2 and 3 also maximize, and anything else uses
 * neither.
 */
#include "client/session/WindowPlacement.h"

namespace corvane::session {

TWindowRestore WindowStateOnStart(int windowState)
{
    switch (windowState) {
    case 1: return {true, false};
    case 2:
    case 3: return {true, true};
    default: return {false, false};
    }
}

} // namespace corvane::session
