#pragma once
// One client-side TLS connection over a non-blocking socket descriptor, for TStarSocket's use.
// It never waits: every call does what the socket allows now and says which readiness it needs
// to go on. Reads and writes keep the socket calls' conventions (bytes, 0 for the peer's close,
// -1 with errno, EAGAIN for "not now"), so the socket's own bookkeeping applies unchanged.
#include "net/TlsContext.h"

#include <QString>

struct bio_st;

class TTlsStream {
public:
    enum class TStep { tsDone, tsWantRead, tsWantWrite, tsFailed };

    // ResumeSession: start from a session the context keeps (a data connection). Either way the
    // sessions this connection receives go to the context.
    // Sends close_notify when the connection is established (one attempt, never waits), after
    // taking in any tickets still unread.
    TTlsStream(TTlsContextPtr Context, int Fd, const QString& HostName, bool ResumeSession);
    // Frees the connection; sends close_notify first unless BeginClose did.
    ~TTlsStream();
    TTlsStream(const TTlsStream&) = delete;
    TTlsStream& operator=(const TTlsStream&) = delete;

    // Advances the handshake.
    TStep Handshake();
    bool Handshaking() const { return state_ == TState::Handshaking; }
    bool Established() const { return state_ == TState::Established; }
    TStep LastStep() const { return lastStep_; }
    // Why the handshake or a read/write failed.
    QString ErrorText() const { return errorText_; }
    const TTlsInfo& Info() const { return info_; }

    // Like recv/send. Read fills Count from as many records as are ready. A read that needs the
    // socket writable (or a write that needs it readable) returns -1/EAGAIN and sets the
    // matching flag below until the other direction has been ready once.
    long Read(void* Buffer, long Count);
    long Write(const void* Buffer, long Count);
    // Decrypted bytes (or the peer's close) wait inside the stream: the socket's descriptor may
    // not become readable again, so the reader must be called without a notice.
    bool HasPending() const;
    // Whether application data has arrived, without taking it: 1 when it has, 0 when the peer
    // ended (close_notify, a cut) or the connection failed before any, -1 with EAGAIN when
    // nothing has arrived yet. Records that carry no data (the peer's close_notify, tickets) are
    // taken in on the way, so they are never mistaken for data.
    int PeekData();
    bool ReadWantsWrite = false;
    bool WriteWantsRead = false;
    // The peer ended the connection without close_notify (the last data may be cut short).
    bool UncleanClose() const { return uncleanClose_; }
    // The peer has closed (or the connection failed): nothing more can arrive.
    bool Ended() const { return peerClosed_ || state_ != TState::Established; }

    // Closing: takes in what the server sent and nobody read (tickets for the next data
    // connection), then sends close_notify once. Returns true while the peer has not closed yet,
    // that is while reading on (TakeIn on each readable notice) may still bring a ticket.
    bool BeginClose();
    // Reads and drops what has arrived; false once the peer closed or the connection failed.
    bool TakeIn();

private:
    enum class TState { Handshaking, Established, Failed };
    TStep Fail(const QString& Fallback);

    TTlsContextPtr context_;
    ssl_st* ssl_ = nullptr;
    bio_st* bio_ = nullptr;
    int fd_ = -1;
    QString hostName_;
    TState state_ = TState::Handshaking;
    TStep lastStep_ = TStep::tsWantWrite;
    QString errorText_;
    TTlsInfo info_;
    bool peerClosed_ = false;
    bool uncleanClose_ = false;
    bool failureDue_ = false; // a read failed after delivering bytes; the next read reports it
    bool closeSent_ = false;
};
