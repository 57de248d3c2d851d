/*
 * Turns SIGTERM into a Qt signal through a process-wide self-pipe. The handler writes one byte,
 * and a socket notifier on the read end drains the pipe on the event loop and emits
 * terminateRequested. Only the watcher that creates the pipe installs the handler; any other stays
 * inert.
 */
#include "client/session/TermSignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void OnTermSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; a full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

TTermSignalWatcher::TTermSignalWatcher(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TTermSignalWatcher::PipeReadable);
    struct sigaction action = {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TTermSignalWatcher::~TTermSignalWatcher()
{
    if (!notifier_)
        return;
    ::signal(SIGTERM, SIG_DFL);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    // Set back to -1 so a later watcher can create the pipe again.
    g_pipe[0] = g_pipe[1] = -1;
}

void TTermSignalWatcher::PipeReadable()
{
    char buffer[16];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    emit terminateRequested();
}
