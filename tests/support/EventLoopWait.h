#pragma once
// Bounded waiting on the event loop, for tests of anything that reports through it.
//
// The waits sleep in the event loop as the program does, until something happens. The timed
// processEvents overload never sleeps (it drops WaitForMoreEvents and returns at once when nothing
// is pending), so a wait built on it spins a core — on a small machine that takes the CPU from the
// very servers and helper processes the test is waiting for. A tick wakes the loop to look at
// conditions that change without an event (another thread, a child process, a file) and at the
// deadline.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace corvane::test::detail {
inline constexpr int kWaitTickMs = 5;

inline void SleepUntilSomethingHappens()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
} // namespace corvane::test::detail

// Runs the event loop until `done` holds or `ms` have passed; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(corvane::test::detail::kWaitTickMs);
    while (!done() && !deadline.hasExpired())
        corvane::test::detail::SleepUntilSomethingHappens();
    return done();
}

// Runs the event loop for `ms` milliseconds (to show that nothing more happens).
inline void Settle(int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(corvane::test::detail::kWaitTickMs);
    while (!deadline.hasExpired())
        corvane::test::detail::SleepUntilSomethingHappens();
}
