#pragma once
// The session as the other concerns see it: where it is, and the shared switches that start and
// end a chain of remote work. Connection control implements it; the panes, the transfer engine,
// the file operations and the scripts are handed it when the window is composed.
#include "client/common/SessionTypes.h"

class TSessionControl {
public:
    virtual ~TSessionControl() = default;
    virtual TSessionState SessionState() const = 0;
    virtual void SetSessionState(TSessionState state) = 0;
    // Before a remote command: idle timer off, the panes in their busy look.
    virtual void SetBusy() = 0;
    // A chain ended: state ssReady, idle timer on, a running script takes its next command.
    virtual void SetReady() = 0;
    // A connection status text (codes of the status bar's first panel).
    virtual void ShowStatus(int code) = 0;
};
