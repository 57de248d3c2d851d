/*
 * Keeps a closed TLS connection's descriptor open under the application object and reads whatever
 * the server still sends, until the server closes or kTlsLingerMs passes. Finish then schedules
 * deletion, and the destructor frees the stream and closes the descriptor.
 */
#include "net/TlsLinger.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

namespace {
// Raised by each constructor and lowered by each destructor, so Count includes lingerers that have
// finished but are not yet deleted.
int Lingering = 0;
}

void TTlsLinger::Start(std::unique_ptr<TTlsStream> Stream, int Fd)
{
    if (QCoreApplication* App = QCoreApplication::instance()) {
        // Owned by the application: whatever still lingers at exit is closed with it.
        new TTlsLinger(std::move(Stream), Fd, App);
        return;
    }
    Stream.reset();
    ::close(Fd);
}

int TTlsLinger::Count()
{
    return Lingering;
}

TTlsLinger::TTlsLinger(std::unique_ptr<TTlsStream> Stream, int Fd, QObject* Parent)
    : QObject(Parent), stream_(std::move(Stream)), fd_(Fd)
{
    ++Lingering;
    notifier_ = new QSocketNotifier(Fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Readable(); });
    QTimer::singleShot(kTlsLingerMs, this, [this] { Finish(); });
}

TTlsLinger::~TTlsLinger()
{
    --Lingering;
    notifier_->setEnabled(false);
    stream_.reset();
    ::close(fd_);
}

void TTlsLinger::Readable()
{
    // False once the peer has closed or failed, so there is nothing more to wait for.
    if (!stream_->TakeIn())
        Finish();
}

void TTlsLinger::Finish()
{
    // Both the timer and a read can get here, and the flag makes sure deleteLater is called only
    // once.
    if (finished_)
        return;
    finished_ = true;
    notifier_->setEnabled(false);
    deleteLater();
}
