#pragma once
// TStatusBar: the panels of the main window's status bar and the transfer meter that takes the bar
// over during a batch.
//
//   outside a batch  0 connection status | 1 short messages        (each half the window)
//   during a batch   0 text (250) | 1 progress (150) | 2 elapsed (115) | 3 remaining (110) | 4 rest
//
// Panels 1-3 follow the current file, from its first second on; panel 4 follows the batch (files
// and bytes done, files queued), once a second for as long as the meter holds the bar.
//
// The meter's arithmetic is TTransferMeter; this class shows it and runs its one-second timer.
#include "client/session/TransferMeter.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>

class QLabel;
class QStatusBar;

// Panel 1 during a batch: the yellow bar over the current file's percent, with the meter text.
class TProgressPanel : public QWidget {
    Q_OBJECT
public:
    TProgressPanel(const TTransferMeter& meter, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TTransferMeter& meter_;
};

class TStatusBar : public QObject {
    Q_OBJECT
public:
    explicit TStatusBar(QStatusBar* bar, QObject* parent = nullptr);

    // ---- Text panels ----
    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    int PanelCount() const { return meterShown_ ? 5 : 2; }
    int PanelWidth(int panel) const;

    // Whether the session is encrypted, at the right end of the bar whatever the panels show
    // (the transfer meter too); hidden while empty.
    void SetSecurityText(const QString& text);
    QString SecurityText() const;

    // Outside a batch: panels 0 and 1 each half the window; the size grip unless maximized.
    void LayoutForWidth(int windowWidth, bool maximized);

    // ---- The transfer meter ----
    TTransferMeter& Meter() { return meter_; }
    bool MeterShown() const { return meterShown_; }
    bool MeterTimerActive() const { return timer_.isActive(); }
    // Where a tick reads the bytes moved in the current file and its resume offset.
    std::function<std::pair<qint64, qint64>()> Progress;

    void StartTransferMeter();
    // Back to two panels: panel 0 as wide as the local pane, panel 1 empty and 5 pixels wide (the
    // next resize restores the halves). The meter timer stops.
    void StopTransferMeter(int localPaneWidth);
    void ResetTransferMeter();
    // The first progress event of a transfer starts the one-second tick.
    void StartMeterTimer();
    // One tick (the timer calls it; tests call it directly).
    void MeterTick();
    // A file of the batch arrived whole.
    void BatchFileDone(qint64 bytes);
    // The batch panel's tick (its timer calls it; tests call it directly).
    void BatchTick();

    TProgressPanel* ProgressPanel() const { return progress_; }

signals:
    // The application title changed with the meter (the tray tip follows it).
    void TitleChanged(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* NewPanel(const char* name);
    // Places the panels side by side at their widths, as far as the bar reaches; the last panel
    // of the meter takes what is left. Panels have no minimum size, so the window can still shrink.
    void Relayout();

    QStatusBar* bar_;
    QWidget* host_;
    std::array<int, 5> widths_{};
    TTransferMeter meter_;
    QTimer timer_;
    QTimer batchTimer_;
    bool meterShown_ = false;
    std::array<QLabel*, 5> labels_{};  // 0, 1 (plain), 2, 3, 4
    TProgressPanel* progress_ = nullptr;
    QLabel* security_ = nullptr;
};
