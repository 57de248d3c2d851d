#pragma once
// The session log and the status bar's text panels as every concern writes to them. The window's
// log-and-status object implements it over the console and the status bar.
#include "client/common/SessionTypes.h"

#include <QString>

class TStatusLog {
public:
    virtual ~TStatusLog() = default;
    // The one way to write to the session log.
    virtual void LogLine(const QString& text, TLogKind kind) = 0;
    virtual void ClearLog() = 0;
    // Panel 0 holds the connection status and per-file messages, panel 1 short messages.
    virtual void SetStatusPanel(int panel, const QString& text) = 0;
};
