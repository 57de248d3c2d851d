#pragma once
// TStarSocket: one non-blocking TCP stream socket whose every happening (look-up done, connected,
// data readable, writable, connection waiting, peer closed, time-out) becomes an event on the
// user-interface thread. The FTP component derives from it for the control connection and owns
// plain instances for its data connections.
//
// Event delivery:
// - Readiness comes from one QSocketNotifier per direction, owned by the socket. Every event runs
//   from the event loop, never inside the call that started the operation: a connect that fails at
//   once (a refused loopback port) is reported by OnConnect on a later loop turn, just as an
//   asynchronous failure is.
// - A read notice is one-shot until somebody reads again (ReadLines, ReceiveToStream, Receive),
//   so a handler that decides not to read does not make the loop spin. Line mode reads by itself.
// - Write notices (OnWrite) arrive only while someone waits for writability: after a Send or
//   SendUrgent that would have blocked (once, when the socket drains) and, for as long as
//   WatchWrite(true) is in force, on every loop turn in which the socket is writable.
// - The peer's close is seen as a readable socket whose recv returns 0; it is turned into the close
//   sequence exactly once: the drain (ReadLines repeated in line mode, ReceiveToStream in file mode,
//   nothing in raw mode, while each returns more than 0), a trailing partial line dropped, then
//   OnClose. A read error (connection reset and the like) ends the same way with LastError set.
// - Every event, the time-out and every notice first stop the time-out countdown: it measures the
//   time until the first sign of life of a connection.
// - Handlers may close, reconnect or delete the socket; the socket checks that it still exists and
//   that the connection is still the same one after every callback before touching it again.
// - Handlers may reassign any On... member, including the one that is running.
//
// Errors are Winsock numbers (net/WinsockErrors.h) so that error tables keyed by them apply;
// would-block is never an error and is stored as 0. Nothing here throws for a network failure.
//
// TLS: StartTls puts a client-side TLS layer on an open connection (net/TlsContext.h). From
// OnTlsDone on, Send, Receive, ReceiveToStream and ReadLines carry plaintext through it with the
// same results and events as without it; Close sends close_notify first.
#include "net/SocketAddress.h"
#include "net/TlsContext.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>

class QFile;
class QHostInfo;
class QSocketNotifier;
class QTimer;
class TTlsStream;
class TSplicePipe;

// One recv per read notice in file and raw modes, and the chunk size of uploads.
inline constexpr int kFileBlockSize = 64 * 1024;
// Most bytes one ReceiveToStream moves (zero copy; copying moves kFileBlockSize at most).
inline constexpr int kMaxStreamMove = 1024 * 1024;
// One recv per read notice in line mode: as large as a file block, so a listing that streams in
// costs one read, one batch of lines and one pass of pending events per 64 KiB, not per 16 KiB.
inline constexpr int kLineBlockSize = 64 * 1024;
// Longest line handed to OnReadLine. A longer line is cut: its first kMaxLineLength bytes are
// delivered as a line of their own as soon as they have arrived, and everything after them up to
// and including the next LF is discarded. Memory per socket therefore stays below
// kMaxLineLength + kLineBlockSize however long a peer's line is.
inline constexpr int kMaxLineLength = 64 * 1024;

class TStarSocket : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TStarSocket* Sender)>;
    using TReadLineEvent = std::function<void(TStarSocket* Sender, const QByteArray& Line)>;
    // The line's bytes where they were received: valid only while the handler runs, and only until
    // it closes, reconnects or reads the socket. Spares the copy of every line into a QByteArray of
    // its own for a reader that keeps the bytes elsewhere (a listing's lines).
    using TReadLineBytesEvent = std::function<void(TStarSocket* Sender, QByteArrayView Line)>;
    using TMessageEvent = std::function<void(TStarSocket* Sender, int Message)>;
    // OnReadLineBytes: set and cleared like any event, and counts how often it was set, so the
    // line reader can hold one copy of the handler for a whole block of lines and still notice a
    // handler that replaced or cleared it on the way.
    class TLineBytesHandler {
    public:
        TLineBytesHandler& operator=(TReadLineBytesEvent Handler)
        {
            Handler_ = std::move(Handler);
            ++Changes_;
            return *this;
        }
        explicit operator bool() const { return bool(Handler_); }
        const TReadLineBytesEvent& Handler() const { return Handler_; }
        quint64 Changes() const { return Changes_; }

    private:
        TReadLineBytesEvent Handler_;
        quint64 Changes_ = 0;
    };

    explicit TStarSocket(QObject* Owner = nullptr);
    // Closes the socket quietly (no events), cancels a look-up, frees ReceiveStream.
    ~TStarSocket() override;

    // --- Socket library. Always present here: these succeed and only keep the flags. ---
    bool LoadWinsock(const QString& LibraryName = QString());
    void UnloadWinsock();
    bool StartWinsock();
    void StopWinsock();

    // --- Socket and address ---
    // Opens a TCP socket when there is none (Handle == -1); a failure stores the error.
    void CreateSocket();
    // Starts an asynchronous look-up of Name when none is pending; HostResolved() follows on a later
    // loop turn with LastError 0 and ResolvedAddresses (and ResolvedAddress) set, or LastError
    // 11001..11004. Names of any length are looked up as given; an address needs no name server.
    void ResolveHost(const QString& Name);
    // The address part of Address := the first IPv4 address of the look-up, or its first address
    // when it found only IPv6 ones. The engine speaks PORT and PASV on such a connection, which
    // IPv4 alone can carry; UseResolvedAddress(Index) walks all addresses in the resolver's order.
    void UseResolvedAddress();
    // The address part of Address := ResolvedAddresses[Index]; false when there is none.
    bool UseResolvedAddress(qsizetype Index);
    // The address part of Address := the numeric address in Text: IPv4 dotted, or IPv6 (brackets
    // and a zone allowed). Text that is not an address stores WSAEINVAL in LastError and sets the
    // IPv4 address 255.255.255.255 (nothing answers).
    void SetAddress(const QString& Text);
    void SetPort(std::uint16_t Port);
    // Text of the address part of Address (IPv6 without brackets).
    QString AddressTextOf() const;
    // Connects Handle to Address. The outcome arrives as OnConnect (LastError 0, or the error;
    // Connected is set in both cases, as the connect notice has arrived). Also starts the
    // countdown of TimeOutConnect seconds and clears PendingText. Without a socket: LastError
    // WSAENOTSOCK, no event. A socket of the other address family, or one whose last connect
    // failed, is replaced by a fresh one of Address's family first.
    void Connect();
    // Binds Handle to Address and listens (backlog 2); OnAccept when a peer is waiting. The
    // socket is replaced by one of Address's family when it differs.
    void Listen();
    // Takes the waiting connection of a listening socket into this one (Address := the peer).
    void Accept(TStarSocket* Listener);
    void Accept(int ListenerHandle);
    // Cancels a pending look-up, stops the countdown, closes the socket. Safe in every state;
    // without a socket it changes nothing, not even LastError. A successful close keeps LastError
    // as it was (the error that led to closing stays readable); a failing one stores its error.
    virtual void Close();

    // --- Data ---
    // One send; returns the bytes sent (>= 1), or 0 with the error in LastError (0 when it would
    // block, in which case OnWrite follows once the socket can take data again).
    int Send(const void* Buffer, int Count);
    int Send(const QByteArray& Data) { return Send(Data.constData(), int(Data.size())); }
    // The same as out-of-band (urgent) data.
    int SendUrgent(const void* Buffer, int Count);
    int SendUrgent(const QByteArray& Data) { return SendUrgent(Data.constData(), int(Data.size())); }
    // One recv; returns the bytes read (>= 1) or 0 (error stored, would-block as 0; the peer's close
    // stores nothing and starts the close sequence once the running notice is handled).
    int Receive(void* Buffer, int Count);
    // One recv of at most kFileBlockSize; the bytes go to ReceiveStream when it is set. Returns the
    // bytes read, 0 when none came, or -1 when writing to ReceiveStream failed (the stream is then
    // freed and ReceiveStream cleared; the socket stays open). With ZeroCopy in force one call
    // moves everything that waits on the connection, up to the splice pipe's capacity (up to
    // kMaxStreamMove): the file takes it in one write, which the page cache serves far more
    // cheaply than the same bytes in 64 KiB writes. Callers that count blocks split the result.
    int ReceiveToStream();
    // One sendfile of at most Count bytes of the file File from *Offset (which advances), for
    // uploads without a copy through the program. Returns the bytes sent (>= 1); 0 as Send does
    // (LastError set, or 0 when it would block and OnWrite follows); kFileEnd when the file has
    // no byte at *Offset; kFileFailed when the file could not be read or cannot be sent this way
    // (errno tells: ZeroCopyUnsupported(errno) means copy instead). Not with TLS (kFileFailed,
    // errno EOPNOTSUPP).
    static constexpr long kFileEnd = -1;
    static constexpr long kFileFailed = -2;
    long SendFromFile(int File, off_t* Offset, int Count);
    // One recv of at most kLineBlockSize, split into lines (see the class comment and
    // kMaxLineLength); OnReadLineBytes (or OnReadLine when that is unset) per complete line, then
    // OnLinesRead once for the block, then
    // pending user-interface events are processed once. Returns the recv result (-1 for an error or would-block). A call made while
    // this socket is already inside ReadLines (re-entered through event processing) returns 0.
    int ReadLines();

    // Bytes received and not read yet; 0 without a socket.
    int BytesAvailable() const;
    // What waits on the connection, without taking it: bytes (> 0), the end or an error (0: a
    // read will say which), or nothing yet (< 0; the socket waits for the next arrival as after a
    // read that would block). Lets a download decide before the first byte is written whether the
    // server has sent anything at all.
    int PeekArrival();

    QString LocalAddressText() const; // empty without a socket
    std::uint16_t LocalPort() const;  // 0 without a socket

    // Stops a running countdown; Seconds > 0 starts a new one of that many ticks (TimeOutTickMs
    // each). When it runs out: Close() and then OnTimeOut. Seconds <= 0 starts none (TimerId 0).
    void StartTimeOut(int Seconds);

    // Symbolic name of a Winsock error number, empty for numbers without one.
    static QString WinsockErrorName(int Code);

    // Called when a look-up ends, successful or not; the default raises OnHostResolved.
    virtual void HostResolved();

    // Asks for OnWrite on every loop turn in which the connected socket can take data (true) or
    // stops asking (false). Off by default, and off again after Close.
    void WatchWrite(bool On);
    bool WritesWatched() const { return WriteWatched_; }
    // Posts Message to this socket: OnMessage(this, Message) runs on a later loop turn (dropped when
    // the socket is gone by then).
    void PostMessage(int Message);

    void SetFtpServer(const QString& Text);

    // --- TLS (client side) ---
    // Starts a TLS handshake on the open connection: at once after OnConnect for TLS from the
    // first byte, or after the server agreed to switch (AUTH TLS). HostName is the name or address
    // the user gave: it goes out as the server name (names only) and the certificate must name it.
    // ResumeSession: resume a session Context keeps (a data connection); false for the control
    // connection, whose handshake gives Context its first sessions. The countdown
    // of TimeOutConnect seconds covers the handshake. The outcome is OnTlsDone on a later loop
    // turn: LastError 0 and TlsInfo() filled, whether or not the certificate is trusted (nothing
    // has been sent yet; the handler decides), or LastError WSAECONNABORTED and TlsErrorText.
    // Nothing else is raised for the connection while the handshake runs. Without an open
    // connection, or with TLS already on: LastError WSAEINVAL (WSAENOTSOCK without a socket), no event.
    void StartTls(TTlsContextPtr Context, const QString& HostName, bool ResumeSession = false);
    bool TlsActive() const;      // handshaking or established, until Close
    bool TlsEstablished() const; // the handshake succeeded: data is encrypted
    // Outcome of the handshake (empty before it finished).
    const TTlsInfo& TlsInfo() const;
    // The peer closed without close_notify: data received last may have been cut short.
    bool TlsUncleanClose() const;
    QString TlsErrorText;        // why the handshake or an encrypted read/write failed

    // --- Fields ---
    int Handle = -1;             // the socket, -1 when none
    TSocketAddress Address{};    // remote address for Connect, local for Listen, peer after Accept
    bool Connected = false;      // the connect notice came, or Accept succeeded; cleared by Close
    bool WinsockLoaded = false;
    bool WinsockStarted = false;
    QString Description;
    QString SystemStatus;
    int MaxSockets = 0;
    std::uint8_t ReceiveMode = 0; // 0 line mode, 1 file mode, anything else raw mode
    std::uint32_t ResolvedAddress = 0; // first IPv4 address of the last look-up, network byte order
    QList<QHostAddress> ResolvedAddresses; // every address of the last look-up, resolver's order
    int TimeOutLeft = 0;
    int TimerId = 0;              // 1 while the countdown runs, 0 when not
    QString ResolveName;          // the name of the last look-up
    int LookupHandle = 0;         // the pending look-up, 0 when none
    // Destination of file mode, owned by the socket while set (freed by the destructor, or by whoever
    // clears it). Open it with QIODevice::Unbuffered: blocks are already kFileBlockSize.
    QFile* ReceiveStream = nullptr;
    // File mode moves the data from the socket into ReceiveStream inside the kernel (splice
    // through a pipe) instead of reading and writing it, with the same results and events; set
    // per transfer. Ignored with TLS on, and for a stream without a descriptor or opened to append.
    bool ZeroCopy = false;
    QString AddressText;          // dotted address of the server when known
    QString HostName;             // name of the server when it must be looked up
    QString FtpServer;            // the server as given; set it through SetFtpServer
    std::uint16_t FtpPort = 0;
    int LastError = 0;            // Winsock number of the last operation's failure, 0 for success
    int TimeOutConnect = 0;       // seconds allowed for connecting, 0 = no limit
    bool Aborted = false;         // kept for the FTP layer's data transfers
    QByteArray PendingText;       // received text after the last LF
    // Length of one countdown tick in milliseconds: a second, shorter only in tests.
    int TimeOutTickMs = 1000;

    // --- Events (an unset event is skipped) ---
    TReadLineEvent OnReadLine;
    TLineBytesHandler OnReadLineBytes; // when set, takes every line instead of OnReadLine
    TNotifyEvent OnLinesRead;   // after the lines of one received block went to OnReadLine
    TNotifyEvent OnHostResolved;
    TNotifyEvent OnConnect;
    TNotifyEvent OnClose;
    TNotifyEvent OnTimeOut;
    TNotifyEvent OnDataAvailable;
    TNotifyEvent OnWrite;
    TNotifyEvent OnAccept;
    TMessageEvent OnMessage;
    TNotifyEvent OnTlsDone;

private Q_SLOTS:
    // Connected by name: the functor form of a look-up leaks its slot object when aborted.
    void LookupDone(const QHostInfo& Info);

private:
    void AttachHandle(int Fd);
    int DetachHandle(); // closes Handle quietly; returns the close errno
    void UpdateNotifiers();
    void StopTimer();
    void ReadReady();
    void WriteReady();
    void TimerTick();
    void ConnectNotice(int Error);
    void CloseSequence(int Error);
    void NoteRecv(long Result, int Errno);
    void DeliverLines();
    // The copy of OnReadLineBytes that delivers a block's lines (taken again when it was set anew).
    struct THeldLineHandler {
        TReadLineBytesEvent Handler;
        quint64 Changes = 0;
    };
    // OnReadLineBytes, or OnReadLine with a copy of the line.
    void HandLine(QByteArrayView Line, THeldLineHandler& Held);
    int SpliceToStream();
    // The descriptor's recv and send, through the TLS layer when there is one (errno conventions).
    long RecvSome(void* Buffer, long Count);
    long SendSome(const void* Buffer, long Count, int Flags);
    void TlsStep();
    void TlsKick();
    bool MatchFamily(bool Always); // replaces the socket by one of Address's family

    QSocketNotifier* ReadNotifier_ = nullptr;
    QSocketNotifier* WriteNotifier_ = nullptr;
    QTimer* Timer_ = nullptr;
    quint64 Serial_ = 0;        // changes whenever Handle starts or ends a connection
    bool Listening_ = false;
    bool Connecting_ = false;
    bool ConnectFailed_ = false; // the connect notice reported an error: no further notices
    bool ReadOpen_ = false;     // connected and the peer has not closed
    bool ReadArmed_ = false;    // the next read (or accept) notice is wanted
    int InReadNotice_ = 0;
    int NestedReadNotices_ = 0; // read notices that met the running one
    bool InReadLines_ = false;
    bool PeerClosed_ = false;   // a recv returned 0 or failed; the close sequence is due
    int PeerCloseError_ = 0;
    bool CloseDone_ = false;    // the close sequence ran for this connection
    bool WriteWatched_ = false;
    bool WriteWanted_ = false;  // a send would have blocked
    bool DiscardingLine_ = false; // dropping the rest of an over-long line
    QByteArray ReadBuffer_;
    std::unique_ptr<TTlsStream> Tls_;
    std::unique_ptr<TSplicePipe> Pipe_; // ZeroCopy's pipe, opened on first use
    bool TlsKickPosted_ = false; // a read without a notice is queued (bytes wait inside TLS)
    int SocketFamily_ = AF_INET; // family of Handle
};
