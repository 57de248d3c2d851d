#include "net/TlsStream.h"

#include <QHostAddress>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/socket.h>

namespace {

// The descriptor's I/O for OpenSSL: recv/send with MSG_NOSIGNAL, so that writing to a peer that
// has gone raises EPIPE instead of killing the program with SIGPIPE (OpenSSL's own socket BIO
// uses write()).
//
// Reads go through a block of its own: OpenSSL asks for each record's five-byte header and then
// its body, two calls per 16 KiB record, where one recv can bring several records. What the block
// holds counts as pending (BIO_pending), so the socket layer reads it without waiting for the
// descriptor. It is only ever left holding bytes when OpenSSL stopped asking because the caller's
// buffer was full: a read that wants more empties it first.
constexpr int kReadBlockSize = 64 * 1024;

struct TBioState {
    int Fd = -1;
    std::unique_ptr<char[]> Block;
    int Begin = 0, End = 0;
};

TBioState* State(BIO* Bio)
{
    return static_cast<TBioState*>(BIO_get_data(Bio));
}

int Descriptor(BIO* Bio)
{
    return State(Bio)->Fd;
}

bool WouldBlock(int Errno)
{
    return Errno == EAGAIN || Errno == EWOULDBLOCK || Errno == EINTR;
}

int BioWrite(BIO* Bio, const char* Data, int Length)
{
    BIO_clear_retry_flags(Bio);
    const ssize_t Sent = ::send(Descriptor(Bio), Data, size_t(Length), MSG_NOSIGNAL);
    if (Sent < 0 && WouldBlock(errno))
        BIO_set_retry_write(Bio);
    return int(Sent);
}

int BioRead(BIO* Bio, char* Data, int Length)
{
    BIO_clear_retry_flags(Bio);
    TBioState& S = *State(Bio);
    if (Length <= 0)
        return 0;
    if (S.Begin == S.End) {
        if (!S.Block)
            S.Block = std::make_unique<char[]>(kReadBlockSize);
        const ssize_t Got = ::recv(S.Fd, S.Block.get(), kReadBlockSize, 0);
        if (Got <= 0) {
            if (Got < 0 && WouldBlock(errno))
                BIO_set_retry_read(Bio);
            return int(Got);
        }
        S.Begin = 0;
        S.End = int(Got);
    }
    const int Take = std::min(Length, S.End - S.Begin);
    std::memcpy(Data, S.Block.get() + S.Begin, size_t(Take));
    S.Begin += Take;
    return Take;
}

long BioControl(BIO* Bio, int Command, long, void*)
{
    switch (Command) {
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_PENDING: return State(Bio)->End - State(Bio)->Begin;
    default: return 0;
    }
}

int BioCreate(BIO* Bio)
{
    BIO_set_data(Bio, new TBioState);
    BIO_set_init(Bio, 1);
    return 1;
}

int BioDestroy(BIO* Bio)
{
    delete State(Bio);
    BIO_set_data(Bio, nullptr);
    return 1;
}

const BIO_METHOD* SocketMethod()
{
    static BIO_METHOD* Method = [] {
        BIO_METHOD* M = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "corvane socket");
        BIO_meth_set_write(M, BioWrite);
        BIO_meth_set_read(M, BioRead);
        BIO_meth_set_ctrl(M, BioControl);
        BIO_meth_set_create(M, BioCreate);
        BIO_meth_set_destroy(M, BioDestroy);
        return M;
    }();
    return Method;
}

bool IsAddressLiteral(const QString& Host)
{
    return !QHostAddress(Host).isNull();
}

// OpenSSL 3 reports a peer that closed the TCP connection without close_notify as this error.
bool IsUnexpectedEof(int SslError)
{
    if (SslError == SSL_ERROR_SYSCALL && errno == 0 && ERR_peek_error() == 0)
        return true;
    return SslError == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

} // namespace

TTlsStream::TTlsStream(TTlsContextPtr Context, int Fd, const QString& HostName, bool ResumeSession)
    : context_(std::move(Context)), fd_(Fd), hostName_(HostName)
{
    if (!context_ || !context_->Native() || !context_->ErrorText().isEmpty()) {
        state_ = TState::Failed;
        lastStep_ = TStep::tsFailed;
        errorText_ = context_ ? context_->ErrorText() : QStringLiteral("no TLS context");
        if (errorText_.isEmpty())
            errorText_ = QStringLiteral("cannot create a TLS context");
        return;
    }
    ERR_clear_error();
    ssl_ = SSL_new(context_->Native());
    bio_ = ssl_ ? BIO_new(SocketMethod()) : nullptr;
    if (!ssl_ || !bio_) {
        Fail(QStringLiteral("cannot create a TLS connection"));
        return;
    }
    State(bio_)->Fd = Fd;
    SSL_set_bio(ssl_, bio_, bio_); // the connection owns the BIO from here on
    QString Host = hostName_;
    if (Host.startsWith(u'[') && Host.endsWith(u']'))
        Host = Host.mid(1, Host.size() - 2);
    // Server Name Indication carries names only, never addresses.
    if (!Host.isEmpty() && !IsAddressLiteral(Host))
        SSL_set_tlsext_host_name(ssl_, Host.toUtf8().constData());
    if (ResumeSession) {
        if (SSL_SESSION* Session = context_->TakeSession()) {
            SSL_set_session(ssl_, Session); // takes a reference of its own
            SSL_SESSION_free(Session);
        }
    }
    // Every connection's tickets are kept: a resumed data connection is given fresh ones for
    // the next, where a server accepts each ticket once.
    context_->KeepSessionsOf(ssl_);
    SSL_set_connect_state(ssl_);
}

TTlsStream::~TTlsStream()
{
    if (!ssl_)
        return;
    if (state_ == TState::Established && !closeSent_) {
        ERR_clear_error();
        SSL_shutdown(ssl_);
    }
    ERR_clear_error();
    SSL_free(ssl_);
}

bool TTlsStream::TakeIn()
{
    if (state_ != TState::Established || peerClosed_)
        return false;
    char Scratch[4096];
    for (int I = 0; I < 64; ++I) {
        ERR_clear_error();
        errno = 0;
        size_t Got = 0;
        const int Result = SSL_read_ex(ssl_, Scratch, sizeof Scratch, &Got);
        if (Result == 1)
            continue;
        const int Error = SSL_get_error(ssl_, Result);
        if (Error == SSL_ERROR_WANT_READ || Error == SSL_ERROR_WANT_WRITE)
            return true;
        // close_notify, the peer's EOF or a failure: nothing more will come.
        ERR_clear_error();
        peerClosed_ = true;
        return false;
    }
    return true;
}

bool TTlsStream::BeginClose()
{
    if (state_ != TState::Established)
        return false;
    // What arrived unread (the server's tickets after the handshake, when this connection only
    // sent) is taken in first: unread data at close would turn the close into a reset, which
    // servers report as a failed upload.
    const bool Open = TakeIn();
    // One attempt at close_notify: an upload's receiver learns that the data ended here and was
    // not cut off. Whatever the socket does not take at once is not waited for.
    ERR_clear_error();
    SSL_shutdown(ssl_);
    ERR_clear_error();
    closeSent_ = true;
    return Open;
}

TTlsStream::TStep TTlsStream::Fail(const QString& Fallback)
{
    const int Errno = errno;
    state_ = TState::Failed;
    lastStep_ = TStep::tsFailed;
    if (ERR_peek_error() != 0)
        errorText_ = TlsErrorText(Fallback);
    else if (Errno != 0 && !WouldBlock(Errno))
        errorText_ = Fallback + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(Errno));
    else
        errorText_ = Fallback;
    return lastStep_;
}

TTlsStream::TStep TTlsStream::Handshake()
{
    if (state_ != TState::Handshaking)
        return lastStep_;
    ERR_clear_error();
    errno = 0;
    const int Result = SSL_connect(ssl_);
    if (Result == 1) {
        state_ = TState::Established;
        info_ = context_->Inspect(ssl_, hostName_);
        return lastStep_ = TStep::tsDone;
    }
    switch (SSL_get_error(ssl_, Result)) {
    case SSL_ERROR_WANT_READ: return lastStep_ = TStep::tsWantRead;
    case SSL_ERROR_WANT_WRITE: return lastStep_ = TStep::tsWantWrite;
    case SSL_ERROR_SYSCALL:
        if (errno == 0 && ERR_peek_error() == 0)
            return Fail(QStringLiteral("the server closed the connection during the TLS handshake"));
        return Fail(QStringLiteral("TLS handshake failed"));
    default: return Fail(QStringLiteral("TLS handshake failed"));
    }
}

long TTlsStream::Read(void* Buffer, long Count)
{
    if (state_ != TState::Established) {
        failureDue_ = false;
        errno = state_ == TState::Failed ? ECONNABORTED : EAGAIN;
        return -1;
    }
    if (peerClosed_)
        return 0;
    ReadWantsWrite = false;
    auto* Out = static_cast<char*>(Buffer);
    long Total = 0;
    // Several records per call: fewer notices for a fast stream, as a plain recv would give.
    while (Total < Count) {
        ERR_clear_error();
        errno = 0;
        size_t Got = 0;
        const int Result = SSL_read_ex(ssl_, Out + Total, size_t(Count - Total), &Got);
        if (Result == 1) {
            Total += long(Got);
            continue;
        }
        const int Error = SSL_get_error(ssl_, Result);
        if (Error == SSL_ERROR_WANT_READ)
            break;
        if (Error == SSL_ERROR_WANT_WRITE) {
            ReadWantsWrite = true;
            break;
        }
        if (Error == SSL_ERROR_ZERO_RETURN) {
            peerClosed_ = true;
            break;
        }
        if (IsUnexpectedEof(Error)) {
            ERR_clear_error();
            peerClosed_ = true;
            uncleanClose_ = true;
            break;
        }
        const int Errno = errno;
        if (Total > 0) {
            // The bytes before the failure are delivered; the next read reports it.
            Fail(QStringLiteral("TLS read failed"));
            failureDue_ = true;
            break;
        }
        Fail(QStringLiteral("TLS read failed"));
        errno = Errno != 0 && !WouldBlock(Errno) ? Errno : ECONNABORTED;
        return -1;
    }
    if (Total > 0)
        return Total;
    if (peerClosed_)
        return 0;
    errno = EAGAIN;
    return -1;
}

long TTlsStream::Write(const void* Buffer, long Count)
{
    if (state_ != TState::Established) {
        errno = state_ == TState::Failed ? ECONNABORTED : EAGAIN;
        return -1;
    }
    WriteWantsRead = false;
    ERR_clear_error();
    const auto* In = static_cast<const char*>(Buffer);
    long Total = 0;
    // Record after record (each SSL_write takes one with partial writes on) while the socket
    // takes them: a block of the caller's goes out in one call, as a plain send would take it.
    // A record that went out only in part stays OpenSSL's: it is not counted, and the caller
    // offers the same bytes again.
    while (Total < Count) {
        errno = 0;
        size_t Done = 0;
        const int Result = SSL_write_ex(ssl_, In + Total, size_t(Count - Total), &Done);
        if (Result == 1) {
            Total += long(Done);
            continue;
        }
        const int Error = SSL_get_error(ssl_, Result);
        if (Error == SSL_ERROR_WANT_WRITE || Error == SSL_ERROR_WANT_READ) {
            if (Total > 0)
                return Total;
            WriteWantsRead = Error == SSL_ERROR_WANT_READ;
            errno = EAGAIN;
            return -1;
        }
        const int Errno = errno;
        Fail(QStringLiteral("TLS write failed"));
        if (Total > 0)
            return Total; // the bytes before the failure went out; the next write reports it
        errno = Errno != 0 && !WouldBlock(Errno) ? Errno : ECONNABORTED;
        return -1;
    }
    return Total;
}

int TTlsStream::PeekData()
{
    if (state_ == TState::Failed)
        return 0;
    if (state_ != TState::Established) {
        errno = EAGAIN;
        return -1;
    }
    if (SSL_pending(ssl_) > 0)
        return 1;
    if (peerClosed_)
        return 0;
    ERR_clear_error();
    errno = 0;
    char Probe;
    size_t Got = 0;
    const int Result = SSL_peek_ex(ssl_, &Probe, 1, &Got);
    if (Result == 1)
        return 1;
    const int Error = SSL_get_error(ssl_, Result);
    if (Error == SSL_ERROR_WANT_READ || Error == SSL_ERROR_WANT_WRITE) {
        ReadWantsWrite = Error == SSL_ERROR_WANT_WRITE;
        errno = EAGAIN;
        return -1;
    }
    if (Error == SSL_ERROR_ZERO_RETURN) {
        peerClosed_ = true;
        return 0;
    }
    if (IsUnexpectedEof(Error)) {
        ERR_clear_error();
        peerClosed_ = true;
        uncleanClose_ = true;
        return 0;
    }
    // The next read reports the failure.
    Fail(QStringLiteral("TLS read failed"));
    return 0;
}

bool TTlsStream::HasPending() const
{
    if (state_ == TState::Failed)
        return failureDue_;
    return state_ == TState::Established && (peerClosed_ || SSL_pending(ssl_) > 0 || BIO_pending(bio_) > 0);
}
