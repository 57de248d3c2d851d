#pragma once
// What a saved `WindowState` means when the window is created.

namespace corvane::session {

// `WindowState`: 0 keep the designed geometry, 1 normal window at the saved rectangle, 2 (or 3)
// maximized at the saved rectangle.
struct TWindowRestore {
    bool useSavedRect = false;
    bool maximize = false;
};
TWindowRestore WindowStateOnStart(int windowState);

} // namespace corvane::session
