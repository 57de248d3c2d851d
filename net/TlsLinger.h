#pragma once
// The last moments of a closed TLS connection, after its socket has let go of it: close_notify
// has gone out, and what the server still sends (tickets for the next data connection, its own
// close_notify) is read until the server closes, for at most kTlsLingerMs. Then the descriptor
// closes. Closing at once would turn unread data into a reset and lose the tickets.
#include "net/TlsStream.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

inline constexpr int kTlsLingerMs = 3000;

class TTlsLinger : public QObject {
public:
    // Takes the connection and its descriptor. Without an application object (no event loop
    // will run) both end at once.
    static void Start(std::unique_ptr<TTlsStream> Stream, int Fd);
    // Connections still lingering (for tests).
    static int Count();
    ~TTlsLinger() override;

private:
    TTlsLinger(std::unique_ptr<TTlsStream> Stream, int Fd, QObject* Parent);
    void Readable();
    void Finish();

    std::unique_ptr<TTlsStream> stream_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool finished_ = false;
};
