#include "client/session/PaintThrottle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

TPaintThrottle::TPaintThrottle(QWidget& window, int intervalMs, QObject* parent)
    : QObject(parent), window_(window), intervalMs_(intervalMs)
{
    held_.setSingleShot(true);
    connect(&held_, &QTimer::timeout, this, &TPaintThrottle::Deliver);
    window_.installEventFilter(this);
}

void TPaintThrottle::SetActive(bool on)
{
    active_ = on;
    if (!on && held_.isActive()) {
        held_.stop();
        Deliver();
    }
}

// Qt's repaint manager posts one update request to the window and posts no other until that one
// is delivered, so holding it gathers every change made meanwhile into the next paint.
bool TPaintThrottle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_ || event->type() != QEvent::UpdateRequest || !active_)
        return false;
    if (held_.isActive())
        return true;
    if (lastPaint_.isValid() && lastPaint_.elapsed() < intervalMs_) {
        held_.start(int(intervalMs_ - lastPaint_.elapsed()));
        return true;
    }
    lastPaint_.restart();
    return false;
}

void TPaintThrottle::Deliver()
{
    lastPaint_.invalidate(); // the filter lets this one through and starts the next interval
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window_, &request);
}
