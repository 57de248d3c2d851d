/*
 * Writes each log line to the console in its kind's colour, then re-emits it as a signal. Status
 * panel text goes straight to the status bar controller.
 */
#include "client/session/StatusLogView.h"

#include "client/session/StatusBarController.h"
#include "controls/cXConsole.h"

std::uint32_t LogKindColour(TLogKind kind)
{
    switch (kind) {
    case lkCommand: return 0x008000;   // green
    case lkReply: return 0x800000;     // navy
    case lkError: return 0x0000FF;     // red
    default: return 0x000000;          // black
    }
}

TStatusLogView::TStatusLogView(TcXConsole& console, TStatusBarController& status, QObject* parent)
    : QObject(parent), console_(console), status_(status)
{
}

void TStatusLogView::LogLine(const QString& text, TLogKind kind)
{
    console_.AddLine(text, LogKindColour(kind));
    // The signal fires only after the console has the line.
    emit lineLogged(text, int(kind));
}

void TStatusLogView::ClearLog()
{
    console_.Clear();
}

void TStatusLogView::SetStatusPanel(int panel, const QString& text)
{
    status_.SetPanelText(panel, text);
}
