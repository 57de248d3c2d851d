#pragma once
// Types every concern of the client shares: where the main window is in a session, what the next
// login or listing must do, and the kinds of session-log lines. They sit below the session, the
// panes and the later concerns, so none of those includes another for them.
#include <cstdint>

// One byte; the numbers are fixed because the crash report writes them.
enum TSessionState : std::uint8_t {
    ssNotConnected = 0,
    ssConnecting = 2,
    ssLoggingIn = 3,
    ssReady = 4,
    ssDownloading = 5,
    ssUploading = 6,
    ssEditDownload = 7,
    ssViewDownload = 8,
    ssDeletingTree = 10,
    ssCustomCommands = 11,
    ssCommand = 12,
    ssChmod = 13,
    ssRefreshing = 14,
    ssAborting = 15,
    ssRemovingDir = 16,
    ssConnectionLost = 17,
    ssStarting = 20,
};

inline bool IsTransferring(TSessionState s) { return s == ssDownloading || s == ssUploading; }

// What the next login or listing must do.
enum TPendingAction : std::uint8_t {
    paNone = 0,
    paRunQueue = 9,
    paUrlDownload = 18,
    paCommandLine = 19,
};

// Kinds of session-log lines; each has its colour in the console.
enum TLogKind : int {
    lkDdeEcho = -1,
    lkInfo = 0,
    lkCommand = 1,
    lkReply = 2,
    lkError = 3,
};
