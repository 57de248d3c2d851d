#pragma once
// The status bar at the bottom of the main window. This class turns connection status codes into
// the text of panel 0; the panels themselves and the transfer meter that takes the bar over during
// a batch are TStatusBar's, which it hands everything else to.
#include "client/session/SessionTexts.h"
#include "client/session/StatusBar.h"

#include <QObject>
#include <QString>

class QStatusBar;

class TStatusBarController : public QObject {
    Q_OBJECT
public:
    explicit TStatusBarController(QStatusBar* bar, QObject* parent = nullptr);

    // The connection status text of `code` in panel 0 (code 12 leaves it empty).
    void ShowStatus(int code, const corvane::session::TStatusContext& ctx = {});
    void SetPanelText(int panel, const QString& text) { panels_->SetPanelText(panel, text); }
    QString PanelText(int panel) const { return panels_->PanelText(panel); }

    // Panels 0 and 1 each half the window width (unless the meter owns the bar).
    void LayoutForWidth(int windowWidth, bool maximized) { panels_->LayoutForWidth(windowWidth, maximized); }

    // The transfer meter.
    bool MeterShown() const { return panels_->MeterShown(); }
    void StartTransferMeter() { panels_->StartTransferMeter(); }
    // Panel 0 then takes the width of the local pane.
    void StopTransferMeter(int localPaneWidth) { panels_->StopTransferMeter(localPaneWidth); }
    void StartMeterTimer() { panels_->StartMeterTimer(); }

    TStatusBar& Panels() const { return *panels_; }
    QStatusBar* Bar() const { return bar_; }

private:
    QStatusBar* bar_;
    TStatusBar* panels_;
};
