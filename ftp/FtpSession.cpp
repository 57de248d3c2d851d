// The component's life: construction, events, completion and quit messages, errors, Close.
#include "ftp/Ftp.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <limits>

// Off below warnings by default: the qCDebug lines of the engine print only when a logging rule
// enables debug output for this category.
Q_LOGGING_CATEGORY(lcFtp, "corvane.ftp", QtWarningMsg)

namespace {
// These are the numbers the OnMessage handler below compares; any other message number it receives
// is ignored.
constexpr int kCompletionMessage = 1028; // WM_USER+4 in the component's own numbering
constexpr int kQuitMessage = 1026;       // WM_USER+2
} // namespace

// A timer interval from site values, whose product need not fit a timer's int.
int TFtp::ClampedMs(qint64 ms)
{
    // Example: TimeOutConnect 3,000,000 ticks of 1000 ms is 3,000,000,000 ms, above the int
    // maximum 2,147,483,647, so the timer gets that maximum; a negative product becomes 0.
    return int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max()));
}

int TFtp::SessionTimeOutMs() const
{
    // The product is taken in 64 bits before clamping, so 30 ticks of 1000 ms give 30000 without
    // int overflow; a zero or negative TimeOutConnect gives 0.
    return TimeOutConnect > 0 ? ClampedMs(qint64(TimeOutConnect) * TimeOutTickMs) : 0;
}

TFtp::TFtp(QObject* owner)
    : TStarSocket(owner)
{
    FtpPort = 21;
    // The three helper sockets are Qt children of this component, so they are destroyed with it.
    ListenSocket = new TStarSocket(this);
    DataSocket = new TStarSocket(this);
    PassiveSocket = new TStarSocket(this);
    ListenSocket->StartWinsock();
    DataSocket->StartWinsock();
    PassiveSocket->StartWinsock();
    StartWinsock();
    ReceiveMode = 0;
    OnMessage = [this](TStarSocket*, int message) {
        if (message == kCompletionMessage)
            Completion();
        else if (message == kQuitMessage)
            QuitMessage();
    };
    RetryTimer = new QTimer(this);
    RetryTimer->setSingleShot(true);
    RetryTimer->setTimerType(Qt::PreciseTimer); // the delay between attempts is a promise, not a hint
    QObject::connect(RetryTimer, &QTimer::timeout, this, [this] { RetryTimerFired(); });
    LoginTimer = new QTimer(this);
    LoginTimer->setSingleShot(true);
    QObject::connect(LoginTimer, &QTimer::timeout, this, [this] { LoginTimedOut(); });
    FinalReplyTimer = new QTimer(this);
    FinalReplyTimer->setSingleShot(true);
    QObject::connect(FinalReplyTimer, &QTimer::timeout, this, [this] { FinalReplyMissing(); });
    ReplyTimer = new QTimer(this);
    ReplyTimer->setSingleShot(true);
    QObject::connect(ReplyTimer, &QTimer::timeout, this, [this] { ReplyTimedOut(); });
    AddressTimer = new QTimer(this);
    AddressTimer->setSingleShot(true);
    QObject::connect(AddressTimer, &QTimer::timeout, this, [this] { AddressTimedOut(); });
    TransferTimer = new QTimer(this);
    TransferTimer->setSingleShot(false); // looks at op_.TransferSeen once per time-out
    QObject::connect(TransferTimer, &QTimer::timeout, this, [this] { TransferStalled(); });
}

TFtp::~TFtp()
{
    // No events from here on: the owner is going away.
    blockSignals(true);
    Close();
}

// ---------------------------------------------------------------------------------------------
// Events

void TFtp::Info(int info, const QString& addinfo)
{
    Q_EMIT OnFtpInfo(this, info, addinfo);
}

void TFtp::RaiseError(int code, const QString& addinfo)
{
    Q_EMIT OnFtpError(this, code, addinfo);
}

// ---------------------------------------------------------------------------------------------
// Completion, errors, the end of a session

// Every way an operation ends. The reply wait after a 426 is over with it; an abort's wait for
// its replies is not (the next command's replies come after them).
void TFtp::EndOperation(TOperationEnd end)
{
    // While an abort still waits for its replies, the final-reply timer keeps running so that wait
    // stays bounded.
    if (!AwaitingAbortSync)
        FinalReplyTimer->stop();
    SetState(rsNone);
    switch (end) {
    case TOperationEnd::oeCompletion:
        PostCompletion(); // Completion raises the pending event
        return;
    case TOperationEnd::oeReady:
        // Ended without its own event: a later completion must not announce it.
        Busy = false;
        op_.PendingOperation = poNone;
        Q_EMIT OnFtpReady(this);
        return;
    case TOperationEnd::oeRawCommand:
        Busy = false;
        Q_EMIT OnRawCommand(this);
        return;
    // Unlike the other ends, this one leaves Busy and the pending operation as they are.
    case TOperationEnd::oeChmod:
        Q_EMIT OnFileCHMOD(this);
        return;
    }
}

void TFtp::PostCompletion()
{
    // Close raises Generation, so a posted call made at generation 7 finds 8 after a Close and
    // does nothing; queued, it runs only after the current handler has returned.
    const quint64 generation = Generation;
    QMetaObject::invokeMethod(
        this, [this, generation] {
            if (generation == Generation)
                Completion();
        },
        Qt::QueuedConnection);
}

void TFtp::PostQuit()
{
    const quint64 generation = Generation;
    QMetaObject::invokeMethod(
        this, [this, generation] {
            if (generation == Generation)
                QuitMessage();
        },
        Qt::QueuedConnection);
}

void TFtp::Completion()
{
    // Busy is cleared and the stream freed before any event, so a handler may start the next
    // operation at once.
    Busy = false;
    FreeStream();
    LoginTimer->stop();
    FinalReplyTimer->stop();
    TransferTimer->stop();
    op_.AbortingTransfer = false;
    if (Aborted) {
        DataSocket->Close();
        ListenSocket->Close();
        // The passive socket is closed only when the session uses PASV.
        if (UsePasv)
            PassiveSocket->Close();
        Aborted = false;
    }
    const TPendingOperation operation = op_.PendingOperation;
    // Cleared before emitting: an operation started from the event handler sets its own pending
    // value, which must not be overwritten afterwards.
    op_.PendingOperation = poNone;
    switch (operation) {
    case poLoggedIn: Q_EMIT OnLoggedIn(this); return;
    case poDirectoryChanged: Q_EMIT OnDirectoryChanged(this); return;
    case poDirectoryCreated: Q_EMIT OnDirectoryCreated(this); return;
    case poDirectoryDeleted: Q_EMIT OnDirectoryDeleted(this); return;
    case poFileDeleted: Q_EMIT OnFileDeleted(this); return;
    case poFileReceived:
        Info(ftpInfoTransferDone, QStringLiteral("Transfer done:"));
        Q_EMIT OnFileReceived(this);
        return;
    case poFileStored:
        Info(ftpInfoTransferDone, QStringLiteral("Transfer done:"));
        Q_EMIT OnFileStored(this);
        return;
    case poListingDone:
        Info(ftpInfoTransferDone, QStringLiteral("Transfer done:"));
        Q_EMIT OnListingDone(this);
        return;
    case poFileRenamed: Q_EMIT OnFileRenamed(this); return;
    case poNone: return;
    }
}

void TFtp::QuitMessage()
{
    Busy = false;
    FreeStream();
    CloseLog();
    CloseDataSockets();
    Q_EMIT OnFtpQuit(this);
}

void TFtp::ReportError(int code, const QString& addinfo)
{
    // Unlike FatalError, this records and announces the error but leaves every connection open.
    Success = false;
    ErrorCode = code;
    RaiseError(code, addinfo);
}

bool TFtp::CheckError()
{
    // A socket error with no FTP error code is not fatal; ErrorCode is reset only when there is no
    // error at all, and otherwise keeps its old value.
    const std::optional<int> code = FtpErrorForSocketError(LastError);
    if (!code) {
        if (LastError == 0)
            ErrorCode = 0;
        return false;
    }
    FatalError(*code);
    return true;
}

void TFtp::FatalError(int code, const QString& addinfo)
{
    DataSocket->Close();
    ListenSocket->Close();
    PassiveSocket->Close();
    // Close raises Generation, so the PostQuit below must come after it: posted earlier, its
    // generation check would drop the quit.
    Close();
    SessionConnected = false;
    Success = false;
    ErrorCode = code;
    // A null addinfo takes the socket error's name; an empty but non-null text is passed on as it
    // is.
    RaiseError(code, addinfo.isNull() ? WinsockErrorName(LastError) : addinfo);
    PostQuit();
}

void TFtp::FreeStream()
{
    // Pointers are set to null after deletion because Completion, QuitMessage and Close all call
    // this, often one after another.
    for (TStarSocket* socket : {DataSocket, PassiveSocket}) {
        delete socket->ReceiveStream;
        socket->ReceiveStream = nullptr;
    }
    op_.DownloadStreamSet = false;
    op_.TruncatePending = false;
    UploadFile.reset();
    op_.UploadChunkSize = 0;
    op_.UploadChunkSent = 0;
}

void TFtp::Close()
{
    ++Generation; // completions and quits posted before this never arrive
    RetryTimer->stop();
    LoginTimer->stop();
    FinalReplyTimer->stop();
    ReplyTimer->stop();
    TransferTimer->stop();
    AddressTimer->stop();
    ReplyLines = 0;
    ReplyBytes = 0;
    InMessage = false;
    CloseLog();
    CloseDataSockets();
    FreeStream();
    Outbox.clear();
    AwaitingAbortSync = false;
    op_.AbortingTransfer = false;
    AwaitingSocksReply = false;
    // With the callbacks cleared, a late socket or TLS event has nothing left to call into the
    // ended session.
    OnDataAvailable = nullptr;
    OnWrite = nullptr;
    OnTlsDone = nullptr;
    DataSocket->OnTlsDone = nullptr;
    PassiveSocket->OnTlsDone = nullptr;
    PassiveSocket->OnHostResolved = nullptr;
    PassiveSocket->Close();
    TStarSocket::Close();
}
