#pragma once
// The status bar at the bottom of the main window. Outside a transfer batch it has two text
// panels: panel 0 the connection status, panel 1 short messages. The transfer meter (progress,
// elapsed and remaining time) takes the bar over during a batch; it plugs in here.
#include "client/session/SessionTexts.h"

#include <QObject>
#include <QString>
#include <vector>

class QStatusBar;
class QLabel;

class TStatusBarController : public QObject {
    Q_OBJECT
public:
    explicit TStatusBarController(QStatusBar* bar, QObject* parent = nullptr);

    // The connection status text of `code` in panel 0 (code 12 leaves it empty).
    void ShowStatus(int code, const corvane::session::TStatusContext& ctx = {});
    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;

    // Panels 0 and 1 each half the window width (unless the meter owns the bar).
    void LayoutForWidth(int windowWidth, bool maximized);

    // The transfer meter's switches; the meter itself is not part of this window yet, so the bar
    // keeps its two panels and these only track whether a batch asked for it.
    bool MeterShown() const { return meterShown_; }
    void StartTransferMeter() { meterShown_ = true; }
    void StopTransferMeter() { meterShown_ = false; }
    void StartMeterTimer() {}

    QStatusBar* Bar() const { return bar_; }

private:
    QStatusBar* bar_;
    std::vector<QLabel*> panels_;
    bool meterShown_ = false;
};
