#include "net/StarSocket.h"

#include "net/TlsLinger.h"
#include "net/TlsStream.h"
#include "net/WinsockErrors.h"
#include "net/ZeroCopy.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Raises an event through a copy, so a handler may reassign the member (or delete the socket)
// while it runs.
template <typename Handler, typename... Args>
void Raise(const Handler& Event, Args&&... A)
{
    if (!Event)
        return;
    Handler Copy = Event;
    Copy(std::forward<Args>(A)...);
}

// Undoes a re-entry mark when the scope ends, also when a handler throws, unless the socket was
// deleted meanwhile.
template <typename Undo>
class TLeaveScope {
public:
    TLeaveScope(QObject* Owner, Undo U) : Alive_(Owner), Undo_(std::move(U)) {}
    ~TLeaveScope()
    {
        if (Alive_)
            Undo_();
    }
    TLeaveScope(const TLeaveScope&) = delete;
    TLeaveScope& operator=(const TLeaveScope&) = delete;

private:
    QPointer<QObject> Alive_;
    Undo Undo_;
};

// Listening sockets by handle, so that accepting through a bare handle still re-arms the
// listener's accept notices. Single-threaded like everything here.
QHash<int, TStarSocket*>& Listeners()
{
    static QHash<int, TStarSocket*> Map;
    return Map;
}

int StoredError(int Errno)
{
    // Would-block is the normal state of a non-blocking socket, never an error.
    if (Errno == EAGAIN || Errno == EWOULDBLOCK)
        return 0;
    return WinsockErrorFromErrno(Errno);
}

} // namespace

TStarSocket::TStarSocket(QObject* Owner) : QObject(Owner)
{
    IgnoreBrokenPipes();
    Address.V4.sin_family = AF_INET;
    ReadNotifier_ = new QSocketNotifier(QSocketNotifier::Read, this);
    WriteNotifier_ = new QSocketNotifier(QSocketNotifier::Write, this);
    ReadNotifier_->setEnabled(false);
    WriteNotifier_->setEnabled(false);
    connect(ReadNotifier_, &QSocketNotifier::activated, this, [this] { ReadReady(); });
    connect(WriteNotifier_, &QSocketNotifier::activated, this, [this] { WriteReady(); });
    Timer_ = new QTimer(this);
    connect(Timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    ReadBuffer_.resize(kFileBlockSize);
}

TStarSocket::~TStarSocket()
{
    if (LookupHandle > 0)
        QHostInfo::abortHostLookup(LookupHandle);
    LookupHandle = 0;
    Timer_->stop();
    if (Handle != -1)
        DetachHandle();
    if (WinsockStarted)
        StopWinsock();
    if (WinsockLoaded)
        UnloadWinsock();
    delete ReceiveStream;
    ReceiveStream = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Socket library

bool TStarSocket::LoadWinsock(const QString& /*LibraryName*/)
{
    // The socket calls are part of the C library here; there is nothing to bind at run time.
    WinsockLoaded = true;
    return true;
}

void TStarSocket::UnloadWinsock()
{
    if (WinsockStarted)
        StopWinsock();
    WinsockLoaded = false;
}

bool TStarSocket::StartWinsock()
{
    if (!WinsockStarted) {
        if (!WinsockLoaded)
            LoadWinsock();
        WinsockStarted = true;
        Description = QStringLiteral("POSIX sockets");
        SystemStatus = QStringLiteral("Running");
        rlimit Limit{};
        MaxSockets = 1024;
        if (getrlimit(RLIMIT_NOFILE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY)
            MaxSockets = int(qMin<rlim_t>(Limit.rlim_cur, 32767));
    }
    return WinsockStarted;
}

void TStarSocket::StopWinsock()
{
    WinsockStarted = false;
}

// ---------------------------------------------------------------------------------------------
// Handle and notifiers

void TStarSocket::AttachHandle(int Fd)
{
    Handle = Fd;
    ++Serial_;
    Listening_ = Connecting_ = ReadOpen_ = ReadArmed_ = false;
    PeerClosed_ = CloseDone_ = ConnectFailed_ = WriteWanted_ = false;
    PeerCloseError_ = 0;
    ReadNotifier_->setSocket(Fd);
    WriteNotifier_->setSocket(Fd);
}

int TStarSocket::DetachHandle()
{
    TlsKickPosted_ = false;
    ReadNotifier_->setEnabled(false);
    WriteNotifier_->setEnabled(false);
    ReadNotifier_->setSocket(-1);
    WriteNotifier_->setSocket(-1);
    Listeners().remove(Handle);
    int Result = 0;
    if (Tls_ && Tls_->BeginClose()) {
        // close_notify went out; the server may still send tickets for the next data connection
        // (it sends them after the handshake, and a connection that only sent never read them).
        // The descriptor closes once the server closes too, or after a short while.
        TTlsLinger::Start(std::move(Tls_), Handle);
    } else {
        Tls_.reset();
        Result = ::close(Handle);
    }
    const int Errno = Result == 0 ? 0 : errno;
    Handle = -1;
    ++Serial_;
    Listening_ = Connecting_ = ReadOpen_ = ReadArmed_ = false;
    PeerClosed_ = CloseDone_ = ConnectFailed_ = WriteWanted_ = false;
    // Each connection starts without anyone waiting for writability.
    WriteWatched_ = false;
    PeerCloseError_ = 0;
    return Errno == EINTR ? 0 : Errno; // the descriptor is gone either way after EINTR
}

void TStarSocket::UpdateNotifiers()
{
    if (Handle == -1) {
        ReadNotifier_->setEnabled(false);
        WriteNotifier_->setEnabled(false);
        return;
    }
    if (Tls_ && !Tls_->Established()) {
        // The handshake alone decides what to wait for; after a failed one nothing is raised.
        const bool Handshaking = Tls_->Handshaking();
        ReadNotifier_->setEnabled(Handshaking && Tls_->LastStep() == TTlsStream::TStep::tsWantRead);
        WriteNotifier_->setEnabled(Handshaking && Tls_->LastStep() == TTlsStream::TStep::tsWantWrite);
        return;
    }
    bool WantRead = ReadArmed_ && (Listening_ || ReadOpen_);
    bool WantWrite = Connecting_
        || (Connected && !Listening_ && !ConnectFailed_ && (WriteWatched_ || WriteWanted_));
    if (Tls_) {
        // A read that needs the socket writable waits for writability, a write that needs it
        // readable for readability; the other direction's notice then retries it.
        if (Tls_->ReadWantsWrite && WantRead)
            WantWrite = true;
        if (Tls_->WriteWantsRead && WriteWanted_)
            WantRead = true;
        if (WantRead && ReadArmed_ && Tls_->HasPending())
            TlsKick();
    }
    ReadNotifier_->setEnabled(WantRead);
    WriteNotifier_->setEnabled(WantWrite);
}

void TStarSocket::StopTimer()
{
    Timer_->stop();
    TimerId = 0;
}

// ---------------------------------------------------------------------------------------------
// Socket and address

void TStarSocket::CreateSocket()
{
    if (Handle != -1)
        return;
    // IPv4 until an address says otherwise: Connect and Listen change the family when needed.
    const int Family = Address.Family() == AF_INET6 ? AF_INET6 : AF_INET;
    const int Fd = ::socket(Family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Fd < 0) {
        LastError = StoredError(errno);
        return;
    }
    SocketFamily_ = Family;
    AttachHandle(Fd);
}

bool TStarSocket::MatchFamily(bool Always)
{
    const int Family = Address.Family() == AF_INET6 ? AF_INET6 : AF_INET;
    if (!Always && Family == SocketFamily_)
        return true;
    const int Fd = ::socket(Family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (Fd < 0) {
        LastError = StoredError(errno);
        return false;
    }
    DetachHandle();
    SocketFamily_ = Family;
    AttachHandle(Fd);
    Connected = false;
    return true;
}

void TStarSocket::ResolveHost(const QString& Name)
{
    if (LookupHandle != 0)
        return;
    ResolveName = Name;
    if (Name.trimmed().isEmpty()) {
        // Nothing to ask a name server; the answer still comes as a look-up result.
        LookupHandle = -1;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (LookupHandle != -1)
                    return;
                StopTimer();
                LookupHandle = 0;
                LastError = Winsock::WSAHOST_NOT_FOUND;
                HostResolved();
            },
            Qt::QueuedConnection);
        return;
    }
    LookupHandle = QHostInfo::lookupHost(Name, this, SLOT(LookupDone(QHostInfo)));
}

void TStarSocket::LookupDone(const QHostInfo& Info)
{
    // A late answer to a look-up that was cancelled meanwhile is not ours any more.
    if (LookupHandle == 0 || Info.lookupId() != LookupHandle)
        return;
    StopTimer();
    LookupHandle = 0;
    switch (Info.error()) {
    case QHostInfo::NoError: {
        LastError = Winsock::WSANO_DATA; // a name without addresses
        ResolvedAddresses.clear();
        bool HaveV4 = false;
        for (const QHostAddress& A : Info.addresses()) {
            const auto Protocol = A.protocol();
            if (Protocol != QAbstractSocket::IPv4Protocol && Protocol != QAbstractSocket::IPv6Protocol)
                continue;
            ResolvedAddresses.append(A);
            LastError = 0;
            bool IsV4 = false;
            const quint32 V4 = A.toIPv4Address(&IsV4);
            if (IsV4 && !HaveV4) {
                ResolvedAddress = htonl(V4);
                HaveV4 = true;
            }
        }
        break;
    }
    case QHostInfo::HostNotFound: LastError = Winsock::WSAHOST_NOT_FOUND; break;
    default: LastError = Winsock::WSATRY_AGAIN; break;
    }
    HostResolved();
}

void TStarSocket::HostResolved()
{
    Raise(OnHostResolved, this);
}

void TStarSocket::UseResolvedAddress()
{
    for (qsizetype I = 0; I < ResolvedAddresses.size(); ++I)
        if (ResolvedAddresses[I].protocol() == QAbstractSocket::IPv4Protocol) {
            UseResolvedAddress(I);
            return;
        }
    if (!ResolvedAddresses.isEmpty()) {
        UseResolvedAddress(0);
        return;
    }
    const std::uint16_t Port = Address.Port();
    Address = TSocketAddress{};
    Address.V4.sin_family = AF_INET;
    Address.V4.sin_addr.s_addr = ResolvedAddress;
    Address.SetPort(Port);
}

bool TStarSocket::UseResolvedAddress(qsizetype Index)
{
    if (Index < 0 || Index >= ResolvedAddresses.size())
        return false;
    return Address.SetText(ResolvedAddresses[Index].toString());
}

void TStarSocket::SetAddress(const QString& Text)
{
    if (!Address.SetText(Text)) {
        const std::uint16_t Port = Address.Port();
        Address = TSocketAddress{};
        Address.V4.sin_family = AF_INET;
        Address.V4.sin_addr.s_addr = INADDR_NONE;
        Address.SetPort(Port);
        LastError = Winsock::WSAEINVAL;
    }
}

void TStarSocket::SetPort(std::uint16_t Port)
{
    Address.SetPort(Port);
}

QString TStarSocket::AddressTextOf() const
{
    return Address.Text();
}

void TStarSocket::SetFtpServer(const QString& Text)
{
    FtpServer = Text;
    if (Text.isEmpty())
        return;
    const QChar First = Text.at(0);
    // An IPv6 address (it holds colons, which no name does) is an address however it begins.
    if ((First >= u'0' && First <= u'9') || Text.contains(u':')) {
        AddressText = Text;
        HostName.clear();
    } else {
        HostName = Text;
        AddressText.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// Connecting, listening, accepting, closing

void TStarSocket::Connect()
{
    if (Handle == -1) {
        LastError = Winsock::WSAENOTSOCK;
        return;
    }
    if (Connecting_ || Listening_ || (Connected && ReadOpen_)) {
        LastError = Connecting_ ? Winsock::WSAEALREADY : Winsock::WSAEINVAL;
        return;
    }
    // A socket whose connect failed cannot try again (the next address of a name, a retry).
    if (!MatchFamily(ConnectFailed_))
        return;
    PendingText.clear();
    DiscardingLine_ = false;
    PeerClosed_ = CloseDone_ = ConnectFailed_ = false;
    LastError = 0;
    const int Result = ::connect(Handle, &Address.Any, Address.Length());
    const int Errno = Result == 0 ? 0 : errno;
    if (Result == 0 || Errno == EINPROGRESS || Errno == EINTR) {
        Connecting_ = true; // the write notice tells how it ended
        UpdateNotifiers();
    } else {
        // Refused at once (typical on loopback): reported like any other outcome, on a later turn.
        const quint64 Serial = Serial_;
        const int Error = WinsockErrorFromErrno(Errno);
        QMetaObject::invokeMethod(
            this,
            [this, Serial, Error] {
                if (Serial == Serial_)
                    ConnectNotice(Error);
            },
            Qt::QueuedConnection);
    }
    StartTimeOut(TimeOutConnect);
}

void TStarSocket::ConnectNotice(int Error)
{
    StopTimer();
    Connecting_ = false;
    Connected = true;
    LastError = Error;
    if (Error != 0) {
        // A failed connection raises nothing more: no reads, no writes, no close.
        ConnectFailed_ = true;
    } else {
        ReadOpen_ = true;
        ReadArmed_ = true;
    }
    UpdateNotifiers();
    Raise(OnConnect, this);
}

void TStarSocket::Listen()
{
    if (Handle == -1) {
        LastError = Winsock::WSAENOTSOCK;
        return;
    }
    if (!Listening_ && !MatchFamily(false))
        return;
    if (::bind(Handle, &Address.Any, Address.Length()) != 0
        || ::listen(Handle, 2) != 0) {
        LastError = StoredError(errno);
        return;
    }
    LastError = 0;
    Listening_ = true;
    ReadArmed_ = true;
    Listeners().insert(Handle, this);
    UpdateNotifiers();
}

void TStarSocket::Accept(TStarSocket* Listener)
{
    Accept(Listener ? Listener->Handle : -1);
}

void TStarSocket::Accept(int ListenerHandle)
{
    sockaddr_storage Peer{};
    socklen_t Length = sizeof Peer;
    const int Fd = ListenerHandle < 0
        ? -1
        : ::accept4(ListenerHandle, reinterpret_cast<sockaddr*>(&Peer), &Length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    const int Errno = Fd < 0 ? (ListenerHandle < 0 ? EBADF : errno) : 0;
    // Accepting re-enables the listener's notice for the next waiting peer.
    if (TStarSocket* L = Listeners().value(ListenerHandle, nullptr); L && L->Listening_) {
        L->ReadArmed_ = true;
        L->UpdateNotifiers();
    }
    if (Fd < 0) {
        LastError = StoredError(Errno);
        return;
    }
    if (Handle != -1)
        DetachHandle(); // never leak the socket this one held before
    SocketFamily_ = Peer.ss_family;
    AttachHandle(Fd);
    Address.Assign(reinterpret_cast<const sockaddr*>(&Peer), Length);
    LastError = 0;
    Connected = true;
    PendingText.clear();
    DiscardingLine_ = false;
    ReadOpen_ = true;
    ReadArmed_ = true;
    UpdateNotifiers();
}

void TStarSocket::Close()
{
    if (LookupHandle != 0) {
        if (LookupHandle > 0)
            QHostInfo::abortHostLookup(LookupHandle);
        LookupHandle = 0;
    }
    StopTimer();
    if (Handle == -1)
        return;
    const int Errno = DetachHandle();
    if (Errno != 0)
        LastError = StoredError(Errno);
    Connected = false;
}

// ---------------------------------------------------------------------------------------------
// Sending

int TStarSocket::Send(const void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    const long Sent = SendSome(Buffer, Count, MSG_NOSIGNAL);
    if (Sent > 0) {
        LastError = 0;
        return int(Sent);
    }
    const int Errno = errno;
    LastError = StoredError(Errno);
    if (Sent < 0 && LastError == 0) {
        WriteWanted_ = true; // OnWrite once the socket can take data again
        UpdateNotifiers();
    }
    return 0;
}

int TStarSocket::SendUrgent(const void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    const long Sent = SendSome(Buffer, Count, MSG_OOB | MSG_NOSIGNAL);
    if (Sent > 0) {
        LastError = 0;
        return int(Sent);
    }
    const int Errno = errno;
    LastError = StoredError(Errno);
    if (Sent < 0 && LastError == 0) {
        WriteWanted_ = true;
        UpdateNotifiers();
    }
    return 0;
}

void TStarSocket::WatchWrite(bool On)
{
    WriteWatched_ = On;
    UpdateNotifiers();
}

void TStarSocket::PostMessage(int Message)
{
    QMetaObject::invokeMethod(this, [this, Message] { Raise(OnMessage, this, Message); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Receiving

void TStarSocket::NoteRecv(long Result, int Errno)
{
    if (Result > 0) {
        LastError = 0;
        ReadArmed_ = true;
    } else if (Result < 0 && StoredError(Errno) == 0) {
        LastError = 0;
        ReadArmed_ = true;
    } else {
        if (Result < 0)
            LastError = StoredError(Errno);
        // Zero bytes from a stream means the peer has closed; a failure ends the connection too.
        if (ReadOpen_) {
            ReadOpen_ = false;
            ReadArmed_ = false;
            PeerClosed_ = true;
            PeerCloseError_ = Result < 0 ? LastError : 0;
        }
    }
    if (InReadNotice_ > 0)
        return; // the running notice finishes the job
    if (PeerClosed_ && !CloseDone_) {
        // Seen by a read outside a read notice: the close sequence runs on the next turn, not
        // inside the caller's read.
        const quint64 Serial = Serial_;
        QMetaObject::invokeMethod(
            this,
            [this, Serial] {
                if (Serial == Serial_ && PeerClosed_ && !CloseDone_)
                    CloseSequence(PeerCloseError_);
            },
            Qt::QueuedConnection);
    }
    UpdateNotifiers();
}

int TStarSocket::Receive(void* Buffer, int Count)
{
    if (Count <= 0)
        return 0;
    const long Got = RecvSome(Buffer, Count);
    NoteRecv(Got, Got < 0 ? errno : 0);
    return Got > 0 ? int(Got) : 0;
}

// What SpliceToStream returns when the block must be copied instead.
static constexpr int kNotSpliced = INT_MIN;

int TStarSocket::ReceiveToStream()
{
    // Splice keeps the file's position in step by seeking: a target that cannot seek (a device,
    // a pipe) takes its blocks through the copy below.
    if (ZeroCopy && !Tls_ && ReceiveStream && ReceiveStream->handle() != -1 && !ReceiveStream->isSequential()) {
        if (const int Moved = SpliceToStream(); Moved != kNotSpliced)
            return Moved;
    }
    const long Got = RecvSome(ReadBuffer_.data(), kFileBlockSize);
    NoteRecv(Got, Got < 0 ? errno : 0);
    if (Got <= 0)
        return 0;
    if (ReceiveStream && ReceiveStream->write(ReadBuffer_.constData(), Got) != Got) {
        delete ReceiveStream;
        ReceiveStream = nullptr;
        return -1;
    }
    return int(Got);
}

int TStarSocket::SpliceToStream()
{
    // A file opened to append refuses splice (EINVAL): the first block's bytes in the pipe are
    // written the usual way and the transfer copies from then on, so nothing is asked per block.
    const int File = ReceiveStream->handle();
    if (!Pipe_)
        Pipe_ = std::make_unique<TSplicePipe>();
    const int Room = std::min(Pipe_->Capacity(), kMaxStreamMove);
    if (Room <= 0) {
        ZeroCopy = false; // no pipe to be had: this connection copies
        return kNotSpliced;
    }
    bool CopyFromNowOn = false;
    const long Got = Pipe_->Move(Handle, File, std::size_t(Room), &CopyFromNowOn);
    const int Errno = Got < 0 ? errno : 0;
    if (CopyFromNowOn)
        ZeroCopy = false;
    if (Got == TSplicePipe::kWriteFailed) {
        delete ReceiveStream;
        ReceiveStream = nullptr;
        return -1;
    }
    if (Got < 0 && ZeroCopyUnsupported(Errno)) {
        ZeroCopy = false; // this connection copies from here on
        return kNotSpliced;
    }
    NoteRecv(Got, Errno);
    if (Got <= 0)
        return 0;
    // The file's descriptor has moved on; QFile keeps its own idea of the position.
    if (!ReceiveStream->seek(ReceiveStream->pos() + Got)) {
        delete ReceiveStream;
        ReceiveStream = nullptr;
        return -1;
    }
    return int(Got);
}

long TStarSocket::SendFromFile(int File, off_t* Offset, int Count)
{
    if (Count <= 0)
        return 0;
    if (Tls_) {
        errno = EOPNOTSUPP;
        return kFileFailed;
    }
    const long Sent = SendFileBlock(Handle, File, Offset, std::size_t(Count));
    if (Sent > 0) {
        LastError = 0;
        return Sent;
    }
    if (Sent == 0)
        return kFileEnd;
    const int Errno = errno;
    switch (Errno) {
    case EAGAIN:
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case ENOBUFS:
        break; // the connection's answer: as Send reports it
    default:
        errno = Errno;
        return kFileFailed;
    }
    LastError = StoredError(Errno);
    if (LastError == 0) {
        WriteWanted_ = true; // OnWrite once the socket can take data again
        UpdateNotifiers();
    }
    return 0;
}

int TStarSocket::ReadLines()
{
    if (InReadLines_)
        return 0;
    InReadLines_ = true;
    const TLeaveScope Leave(this, [this] { InReadLines_ = false; });
    // The block is received straight behind the text that waits for its line end: no copy.
    const qsizetype Waiting = PendingText.size();
    PendingText.resize(Waiting + kLineBlockSize);
    const long Got = RecvSome(PendingText.data() + Waiting, kLineBlockSize);
    const int Errno = errno;
    PendingText.resize(Waiting + qMax(Got, 0L));
    NoteRecv(Got, Got < 0 ? Errno : 0);
    if (Got > 0) {
        const QPointer<TStarSocket> Alive(this);
        const quint64 Serial = Serial_;
        DeliverLines();
        if (!Alive)
            return int(Got);
        if (Serial == Serial_) {
            Raise(OnLinesRead, this);
            if (!Alive)
                return int(Got);
        }
        // Keep the window responsive while a long reply or listing streams in.
        QCoreApplication::processEvents();
    }
    return int(Got);
}

void TStarSocket::DeliverLines()
{
    const QPointer<TStarSocket> Alive(this);
    const quint64 Serial = Serial_;
    // Lines are handed out where they lie in PendingText; what they took is removed once for the
    // block, also when a handler throws (its line is spent, the rest still waits), and not at all
    // when a handler closed, reconnected or deleted the socket (that emptied PendingText).
    qsizetype Taken = 0;
    struct TTakeScope {
        TStarSocket* Socket;
        const QPointer<TStarSocket>& Alive;
        quint64 Serial;
        qsizetype& Taken;
        ~TTakeScope()
        {
            if (Alive && Serial == Socket->Serial_ && Taken > 0)
                Socket->PendingText.remove(0, qMin(Taken, Socket->PendingText.size()));
        }
    } Take{this, Alive, Serial, Taken};
    // One copy of the line handler for the block rather than one per line; a handler may still
    // replace or clear itself (or the other) between two lines.
    THeldLineHandler Held;
    for (;;) {
        const char* Text = PendingText.constData();
        const auto* Lf = static_cast<const char*>(std::memchr(Text + Taken, '\n', std::size_t(PendingText.size() - Taken)));
        if (!Lf)
            break;
        QByteArrayView Line(Text + Taken, Lf - (Text + Taken));
        Taken = Lf + 1 - Text;
        if (DiscardingLine_) {
            // The end of a line whose first kMaxLineLength bytes went out already.
            DiscardingLine_ = false;
            continue;
        }
        // CR LF ends a line; a peer that ends lines with LF alone loses no character.
        if (Line.endsWith('\r'))
            Line.chop(1);
        if (Line.size() > kMaxLineLength)
            Line.truncate(kMaxLineLength);
        HandLine(Line, Held);
        if (!Alive || Serial != Serial_)
            return;
    }
    PendingText.remove(0, Taken);
    Taken = 0;
    if (DiscardingLine_) {
        PendingText.clear();
    } else if (PendingText.size() > kMaxLineLength) {
        const QByteArray Line = PendingText.left(kMaxLineLength);
        PendingText.clear();
        DiscardingLine_ = true;
        HandLine(Line, Held);
    }
}

void TStarSocket::HandLine(QByteArrayView Line, THeldLineHandler& Held)
{
    if (OnReadLineBytes) {
        // Called through the held copy: a handler that sets the event anew while it runs does
        // not destroy itself underneath its own call.
        if (!Held.Handler || Held.Changes != OnReadLineBytes.Changes()) {
            Held.Handler = OnReadLineBytes.Handler();
            Held.Changes = OnReadLineBytes.Changes();
        }
        Held.Handler(this, Line);
    } else if (OnReadLine)
        Raise(OnReadLine, this, Line.toByteArray());
}

// ---------------------------------------------------------------------------------------------
// Notices

void TStarSocket::ReadReady()
{
    if (Handle == -1)
        return;
    if (Tls_ && Tls_->Handshaking()) {
        TlsStep();
        return;
    }
    if (Tls_ && Tls_->WriteWantsRead) {
        // An encrypted send waited for this: the writer retries (a wanted read follows on its own).
        Tls_->WriteWantsRead = false;
        WriteWanted_ = false;
        UpdateNotifiers();
        LastError = 0;
        Raise(OnWrite, this);
        return;
    }
    if (InReadNotice_ > 0) {
        // Re-entered through event processing inside the running notice (the line reader processes
        // events): the same socket is not read underneath it. The line reader's one pass after a
        // block meets this once while more data waits; turning the notifier off and on again for
        // that would wake the event dispatcher twice per block. A nested loop that keeps coming
        // back (a modal box in a handler) turns it off, and the notice re-arms when it ends.
        if (++NestedReadNotices_ > 1)
            ReadNotifier_->setEnabled(false);
        return;
    }
    const QPointer<TStarSocket> Alive(this);
    const quint64 Serial = Serial_;
    // One notice until somebody reads again. The notifier itself stays on while handlers keep
    // reading (no toggling per block); UpdateNotifiers below turns it off when nobody read.
    ReadArmed_ = false;
    StopTimer();
    if (Listening_) {
        ReadNotifier_->setEnabled(false);
        LastError = 0;
        Raise(OnAccept, this); // Accept re-arms
        return;
    }
    if (!ReadOpen_) {
        UpdateNotifiers();
        return;
    }
    LastError = 0;
    NestedReadNotices_ = 0;
    ++InReadNotice_;
    {
        const TLeaveScope Leave(this, [this] { --InReadNotice_; });
        if (ReceiveMode == 0)
            ReadLines();
        else
            Raise(OnDataAvailable, this);
    }
    if (!Alive)
        return;
    if (Serial == Serial_ && PeerClosed_ && !CloseDone_)
        CloseSequence(PeerCloseError_);
    else
        UpdateNotifiers();
}

void TStarSocket::CloseSequence(int Error)
{
    CloseDone_ = true;
    ReadOpen_ = false;
    ReadArmed_ = false;
    UpdateNotifiers();
    StopTimer();
    const QPointer<TStarSocket> Alive(this);
    const quint64 Serial = Serial_;
    // Whatever is still buffered belongs to the connection: read it before announcing the close.
    if (ReceiveMode == 0 || ReceiveMode == 1) {
        for (;;) {
            const int Got = ReceiveMode == 0 ? ReadLines() : ReceiveToStream();
            if (!Alive || Serial != Serial_)
                return;
            if (Got <= 0)
                break;
        }
    }
    // A last line without its LF is incomplete and is not handed on.
    PendingText.clear();
    DiscardingLine_ = false;
    LastError = Error;
    Raise(OnClose, this);
}

void TStarSocket::WriteReady()
{
    if (Handle == -1)
        return;
    StopTimer();
    if (Connecting_) {
        int Error = 0;
        socklen_t Length = sizeof Error;
        if (getsockopt(Handle, SOL_SOCKET, SO_ERROR, &Error, &Length) != 0)
            Error = errno;
        ConnectNotice(WinsockErrorFromErrno(Error));
        return;
    }
    if (Tls_ && Tls_->Handshaking()) {
        TlsStep();
        return;
    }
    if (Tls_ && Tls_->ReadWantsWrite) {
        // An encrypted read waited for this: read again; the writers only if they wait too.
        Tls_->ReadWantsWrite = false;
        TlsKick();
        if (!WriteWanted_ && !WriteWatched_) {
            UpdateNotifiers();
            return;
        }
    }
    WriteWanted_ = false;
    UpdateNotifiers();
    LastError = 0;
    Raise(OnWrite, this);
}

// ---------------------------------------------------------------------------------------------
// Time-out, addresses, names

void TStarSocket::StartTimeOut(int Seconds)
{
    StopTimer();
    if (Seconds > 0) {
        TimeOutLeft = Seconds;
        TimerId = 1;
        Timer_->start(TimeOutTickMs);
    }
}

void TStarSocket::TimerTick()
{
    --TimeOutLeft;
    if (TimeOutLeft > 0)
        return;
    StopTimer();
    const QPointer<TStarSocket> Alive(this);
    Close();
    if (!Alive)
        return;
    Raise(OnTimeOut, this);
}

int TStarSocket::BytesAvailable() const
{
    int Count = 0;
    if (Handle == -1 || ::ioctl(Handle, FIONREAD, &Count) != 0)
        return 0;
    // What the TLS layer has read from the descriptor and not handed out yet has arrived too.
    if (Count == 0 && Tls_ && Tls_->HasPending())
        return 1;
    return Count;
}

int TStarSocket::PeekArrival()
{
    if (Handle == -1)
        return 0;
    // Over TLS the bytes on the descriptor may be no data at all (the server's close_notify
    // before its refusal): only decrypted bytes count.
    char Probe;
    const long Got = Tls_ ? Tls_->PeekData() : ::recv(Handle, &Probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (Got > 0)
        return 1;
    if (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        // Nothing was read, so the read notice must come again when something arrives.
        ReadArmed_ = true;
        return -1;
    }
    return 0;
}

QString TStarSocket::LocalAddressText() const
{
    if (Handle == -1)
        return QString();
    sockaddr_storage Local{};
    socklen_t Length = sizeof Local;
    TSocketAddress A{};
    if (getsockname(Handle, reinterpret_cast<sockaddr*>(&Local), &Length) != 0
        || !A.Assign(reinterpret_cast<const sockaddr*>(&Local), Length))
        return QString();
    return A.Text();
}

std::uint16_t TStarSocket::LocalPort() const
{
    if (Handle == -1)
        return 0;
    sockaddr_storage Local{};
    socklen_t Length = sizeof Local;
    TSocketAddress A{};
    if (getsockname(Handle, reinterpret_cast<sockaddr*>(&Local), &Length) != 0
        || !A.Assign(reinterpret_cast<const sockaddr*>(&Local), Length))
        return 0;
    return A.Port();
}

QString TStarSocket::WinsockErrorName(int Code)
{
    return ::WinsockErrorName(Code);
}

// ---------------------------------------------------------------------------------------------
// TLS

long TStarSocket::RecvSome(void* Buffer, long Count)
{
    if (!Tls_)
        return long(::recv(Handle, Buffer, size_t(Count), 0));
    const long Got = Tls_->Read(Buffer, Count);
    if (Got < 0 && !Tls_->Established() && !Tls_->Handshaking())
        TlsErrorText = Tls_->ErrorText();
    return Got;
}

long TStarSocket::SendSome(const void* Buffer, long Count, int Flags)
{
    if (!Tls_)
        return long(::send(Handle, Buffer, size_t(Count), Flags));
    if (Flags & MSG_OOB) {
        // Urgent data would travel beside the TLS stream, in the clear; it has no place inside it.
        errno = EOPNOTSUPP;
        return -1;
    }
    const long Sent = Tls_->Write(Buffer, Count);
    if (Sent < 0 && !Tls_->Established() && !Tls_->Handshaking())
        TlsErrorText = Tls_->ErrorText();
    return Sent;
}

void TStarSocket::StartTls(TTlsContextPtr Context, const QString& HostName, bool ResumeSession)
{
    if (Handle == -1) {
        LastError = Winsock::WSAENOTSOCK;
        return;
    }
    if (Tls_ || Listening_ || Connecting_ || !Connected || !ReadOpen_) {
        LastError = Winsock::WSAEINVAL;
        return;
    }
    Tls_ = std::make_unique<TTlsStream>(std::move(Context), Handle, HostName, ResumeSession);
    TlsErrorText.clear();
    LastError = 0;
    ReadArmed_ = false; // no read notice until the handshake is over
    StartTimeOut(TimeOutConnect);
    UpdateNotifiers();
    // The first step runs from the loop, like every other outcome: OnTlsDone never comes from
    // inside this call.
    const quint64 Serial = Serial_;
    QMetaObject::invokeMethod(
        this,
        [this, Serial] {
            if (Serial == Serial_)
                TlsStep();
        },
        Qt::QueuedConnection);
}

void TStarSocket::TlsStep()
{
    if (!Tls_ || Tls_->Established())
        return;
    // A stream that could not even start (an unusable context) fails on its first step.
    const TTlsStream::TStep Step = Tls_->Handshaking() ? Tls_->Handshake() : TTlsStream::TStep::tsFailed;
    if (Step == TTlsStream::TStep::tsWantRead || Step == TTlsStream::TStep::tsWantWrite) {
        UpdateNotifiers();
        return;
    }
    StopTimer();
    if (Step == TTlsStream::TStep::tsDone) {
        LastError = 0;
        TlsErrorText.clear();
        ReadArmed_ = ReadOpen_;
    } else {
        LastError = Winsock::WSAECONNABORTED;
        TlsErrorText = Tls_->ErrorText();
    }
    UpdateNotifiers();
    Raise(OnTlsDone, this);
}

void TStarSocket::TlsKick()
{
    if (TlsKickPosted_)
        return;
    TlsKickPosted_ = true;
    const quint64 Serial = Serial_;
    QMetaObject::invokeMethod(
        this,
        [this, Serial] {
            if (Serial != Serial_)
                return;
            TlsKickPosted_ = false;
            if (Tls_ && ReadArmed_ && ReadOpen_)
                ReadReady();
        },
        Qt::QueuedConnection);
}

bool TStarSocket::TlsActive() const
{
    return Tls_ != nullptr;
}

bool TStarSocket::TlsEstablished() const
{
    return Tls_ && Tls_->Established();
}

const TTlsInfo& TStarSocket::TlsInfo() const
{
    static const TTlsInfo None;
    return Tls_ ? Tls_->Info() : None;
}

bool TStarSocket::TlsUncleanClose() const
{
    return Tls_ && Tls_->UncleanClose();
}
