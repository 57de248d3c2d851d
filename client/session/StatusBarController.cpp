/*
 * Creates the TStatusBar that owns the panels, and writes the connection status text for a code
 * into panel 0.
 */
#include "client/session/StatusBarController.h"

#include <QStatusBar>

TStatusBarController::TStatusBarController(QStatusBar* bar, QObject* parent)
    : QObject(parent), bar_(bar), panels_(new TStatusBar(bar, this))
{
}

void TStatusBarController::ShowStatus(int code, const corvane::session::TStatusContext& ctx)
{
    SetPanelText(0, corvane::session::ConnectionStatusText(code, ctx));
}
