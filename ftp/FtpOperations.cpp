// The public operations: their entry checks, the first command each sends, aborts, and the
// two helpers IsNoProxyHost and LocalFileSize.
#include "ftp/Ftp.h"

#include <QFileInfo>
#include <QTimer>

// The common entry check: connected, not busy. Raises info 1 or 6 and returns false when the
// operation may not start; otherwise marks the component busy.
bool TFtp::OperationCheck()
{
    if (!SessionConnected) {
        Info(ftpInfoNotConnected);
        return false;
    }
    if (Busy) {
        Info(ftpInfoBusy);
        return false;
    }
    ErrorCode = 0;
    Busy = true;
    return true;
}

// A new operation: its state starts from nothing, whatever the last one left.
void TFtp::BeginOperation(TPendingOperation operation)
{
    op_ = TOperationState{};
    op_.PendingOperation = operation;
    Success = true;
    ErrorCode = 0;
    Busy = true;
}

void TFtp::Quit()
{
    if (!OperationCheck())
        return;
    BeginOperation(poNone);
    SendCommand(QStringLiteral("QUIT"), rsQuit);
}

void TFtp::Quote(const QString& command)
{
    if (!OperationCheck())
        return;
    BeginOperation(poNone);
    // The user's command may change the type (TYPE, REIN, a SITE command): the next transfer
    // sets it again.
    sessionType_.reset();
    SendCommand(command, rsRaw);
}

// A call refused by the entry check changes nothing of the operation that is running: its
// pending event and its outcome stay its own.
void TFtp::ChangeDir(const QString& dir)
{
    if (!OperationCheck())
        return;
    BeginOperation(poDirectoryChanged);
    if (!IsSafeCommandText(dir)) {
        RefuseCommand(rsCwd);
        return;
    }
    InitialDirectory = dir;
    LastDirectory = dir;
    SendCommand(QStringLiteral("CWD ") + dir, rsCwd);
}

void TFtp::ChangeDirUp()
{
    BeginOperation(poDirectoryChanged);
    SendCommand(QStringLiteral("CDUP"), rsCwd);
}

void TFtp::MakeDir(const QString& dir)
{
    if (!OperationCheck())
        return;
    BeginOperation(poDirectoryCreated);
    SendCommand(QStringLiteral("MKD ") + dir, rsMkdRmd);
}

void TFtp::RemoveDir(const QString& dir)
{
    if (!OperationCheck())
        return;
    BeginOperation(poDirectoryDeleted);
    SendCommand(QStringLiteral("RMD ") + dir, rsMkdRmd);
}

void TFtp::DeleteFile(const QString& file)
{
    if (!OperationCheck())
        return;
    BeginOperation(poFileDeleted);
    SendCommand(QStringLiteral("DELE ") + file, rsDele);
}

void TFtp::RenameFile(const QString& oldName, const QString& newName)
{
    if (!OperationCheck())
        return;
    BeginOperation(poFileRenamed);
    // Both names are checked before RNFR goes out: a refused RNTO would leave the server
    // waiting for it.
    if (!IsSafeCommandText(newName)) {
        RefuseCommand(rsRnfr);
        return;
    }
    op_.RenameTo = newName;
    SendCommand(QStringLiteral("RNFR ") + oldName, rsRnfr);
}

void TFtp::Chmod(const QString& file, const QString& mode)
{
    SendCommand(QStringLiteral("SITE CHMOD ") + mode + QLatin1Char(' ') + file, rsChmod);
}

void TFtp::List()
{
    if (!OperationCheck())
        return;
    BeginOperation(poListingDone);
    // A listing that fails before its data comes leaves no lines of the one before: a reader
    // taking the lines as they arrive would show those as this folder's.
    Listing.clear();
    StartTransferTimer();
    if (sessionType_ == AsciiTransfer)
        StartListData();
    else
        SendType(AsciiTransfer, rsListType);
}

// Servers keep the representation type for the session, so TYPE goes out only when it changes:
// on a batch of small files that is one round trip fewer per file. The type is forgotten until
// the server confirms the new one (and on every new connection and raw command).
void TFtp::SendType(TTransferType type, TReplyState nextState)
{
    sessionType_.reset();
    SendCommand(type == AsciiTransfer ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I"), nextState);
}

void TFtp::Download(bool resume)
{
    if (!OperationCheck())
        return;
    BeginOperation(poFileReceived);
    ResumePos = resume ? LocalFileSize(LocalFile) : 0;
    if (!IsSafeCommandText(RemoteFile)) {
        RefuseCommand(rsRetrType);
        return;
    }
    // Opened without truncating: an existing file is replaced only once the server has accepted
    // the transfer (TruncateAccepted), so a refusal or a lost connection leaves the user's copy.
    auto file = std::make_unique<QFile>(LocalFile);
    const bool opened = file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)
        && (ResumePos == 0 || file->seek(ResumePos));
    if (!opened) {
        ReportError(ftpErrLocalOpen);
        EndOperation(TOperationEnd::oeCompletion);
        return;
    }
    FreeStream();
    ModeSocket()->ReceiveStream = file.release();
    ModeSocket()->ZeroCopy = ZeroCopyUsable();
    op_.DownloadStreamSet = true;
    op_.TruncatePending = ResumePos == 0;
    op_.DownloadStartPos = ResumePos;
    StartTransferTimer();
    if (sessionType_ == TransferMode)
        AfterRetrType();
    else
        SendType(TransferMode, rsRetrType);
}

void TFtp::Upload()
{
    if (!SessionConnected) {
        // Ends with OnFileStored like every upload, reporting the failure.
        op_.PendingOperation = poFileStored;
        Success = false;
        ErrorCode = 0;
        Info(ftpInfoNotConnected);
        EndOperation(TOperationEnd::oeCompletion);
        return;
    }
    if (Busy) {
        Info(ftpInfoBusy);
        return;
    }
    BeginOperation(poFileStored);
    if (!IsSafeCommandText(RemoteFile)) {
        RefuseCommand(rsStorType);
        return;
    }
    FreeStream();
    auto file = std::make_unique<QFile>(LocalFile);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered) || (ResumePos > 0 && !file->seek(ResumePos))) {
        ReportError(ftpErrLocalOpen);
        EndOperation(TOperationEnd::oeCompletion);
        return;
    }
    UploadFile = std::move(file);
    StartTransferTimer();
    if (sessionType_ == TransferMode)
        AfterStorType();
    else
        SendType(TransferMode, rsStorType);
}

// RFC 959 section 4.1.3: Telnet IP, then the Telnet Synch (IAC DM with DM as urgent data) so
// that a server busy sending reads the control connection at once, then ABOR. The data
// connection is closed at once as well: a server that does not look at its control connection
// while it sends only notices the abort when its writes fail.
void TFtp::Abort()
{
    if (Aborted)
        return;
    Aborted = true;
    const bool transfer = Busy && IsDataOperation(op_.PendingOperation) && !(op_.DataDone && op_.ReplyDone);
    op_.AbortingTransfer = transfer;
    static const char ip[] = {'\xff', '\xf4'};
    static const char dm[] = {'\xff', '\xf2'};
    // Urgent data cannot go through TLS; an encrypted session sends ABOR alone.
    if (!TlsActive() && (!WriteRaw(QByteArray(ip, 2), false) || !WriteRaw(QByteArray(dm, 2), true)))
        return;
    if (!WriteCommand(QStringLiteral("ABOR")) || !WriteCommand(QStringLiteral("NOOP")))
        return;
    AwaitingAbortSync = true; // see AbortReply
    FinalReplyTimer->start(FinalReplyWaitMs);
    if (!transfer)
        return;
    op_.ReplyDone = false; // the reply side now ends with the reply to ABOR
    StopUpload();
    UpdateElapsed();
    if (TStarSocket* socket = ModeSocket(); socket->ReceiveStream && op_.DownloadStreamSet && !socket->ReceiveStream->isSequential())
        BytesTransferred = socket->ReceiveStream->pos() - op_.DownloadStartPos;
    CloseDataSockets();
    DataSideDone();
}

void TFtp::AbortTransfer()
{
    WriteCommand(QStringLiteral("ABOR"));
    WriteCommand(QStringLiteral("NOOP"));
    Aborted = true;
    AwaitingAbortSync = true; // see AbortReply
    op_.AbortingTransfer = false; // completed below, without waiting for the replies
    FinalReplyTimer->start(FinalReplyWaitMs);
    StopUpload();
    CloseDataSockets();
    Success = false;
    EndOperation(TOperationEnd::oeCompletion);
}

bool TFtp::IsNoProxyHost(const QString& host)
{
    for (const QString& entry : NoProxyHost) {
        bool match = entry == host;
        if (!match && entry.startsWith(QLatin1Char('*')))
            match = host.contains(entry.mid(1));
        if (!match) {
            const qsizetype star = entry.indexOf(QLatin1Char('*'), 1);
            match = star > 0 && host.left(star) == entry.left(star);
        }
        if (match) {
            FirewallType = fwNone;
            return true;
        }
    }
    return false;
}

qint64 TFtp::LocalFileSize(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.size() : 0;
}
