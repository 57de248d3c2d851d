#pragma once
// Bounded waiting for the socket tests: each turn runs a nested event loop for a moment, so
// notices, queued events and deferred deletes all happen as they would in the program.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until Done() holds or Ms milliseconds have passed; returns whether it held.
template <typename Pred>
bool WaitFor(Pred Done, int Ms = 10000)
{
    QElapsedTimer Clock;
    Clock.start();
    while (!Done()) {
        if (Clock.elapsed() > Ms)
            return false;
        QEventLoop Loop;
        QTimer::singleShot(2, &Loop, &QEventLoop::quit);
        Loop.exec();
    }
    return true;
}

// Lets the event loop run for Ms milliseconds (to show that something does NOT happen).
inline void RunFor(int Ms)
{
    WaitFor([] { return false; }, Ms);
}
