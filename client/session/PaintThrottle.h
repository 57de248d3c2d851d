#pragma once
// TPaintThrottle: while a batch of small files runs, the window changes hundreds of times a
// second (the queue loses its head row, the status panel names the next file, the title counts
// down), and painting every change cost more than moving the files. While it is on, the window
// paints at most once per interval: an update request that comes sooner is held and delivered
// when the interval is over, so every change still reaches the screen, a few milliseconds late.
// Off, it lets every request through at once (and delivers one it held).
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

class TPaintThrottle : public QObject {
public:
    TPaintThrottle(QWidget& window, int intervalMs, QObject* parent = nullptr);

    void SetActive(bool on);
    bool Active() const { return active_; }
    // An update request is held for delivery at the end of the interval.
    bool Holding() const { return held_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Deliver();

    QWidget& window_;
    int intervalMs_;
    bool active_ = false;
    QElapsedTimer lastPaint_;
    QTimer held_;
};
