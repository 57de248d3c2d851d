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

void TFtp::Quit()
{
    if (OperationCheck())
        SendCommand(QStringLiteral("QUIT"), rsQuit);
}

void TFtp::Quote(const QString& command)
{
    if (OperationCheck())
        SendCommand(command, rsRaw);
}

void TFtp::ChangeDir(const QString& dir)
{
    Success = true;
    PendingOperation = poDirectoryChanged;
    if (!OperationCheck())
        return;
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
    Busy = true;
    Success = true;
    PendingOperation = poDirectoryChanged;
    SendCommand(QStringLiteral("CDUP"), rsCwd);
}

void TFtp::MakeDir(const QString& dir)
{
    Success = true;
    PendingOperation = poDirectoryCreated;
    if (OperationCheck())
        SendCommand(QStringLiteral("MKD ") + dir, rsMkdRmd);
}

void TFtp::RemoveDir(const QString& dir)
{
    Success = true;
    PendingOperation = poDirectoryDeleted;
    if (OperationCheck())
        SendCommand(QStringLiteral("RMD ") + dir, rsMkdRmd);
}

void TFtp::DeleteFile(const QString& file)
{
    Success = true;
    PendingOperation = poFileDeleted;
    if (OperationCheck())
        SendCommand(QStringLiteral("DELE ") + file, rsDele);
}

void TFtp::RenameFile(const QString& oldName, const QString& newName)
{
    Success = true;
    if (!OperationCheck())
        return;
    PendingOperation = poFileRenamed;
    // Both names are checked before RNFR goes out: a refused RNTO would leave the server
    // waiting for it.
    if (!IsSafeCommandText(newName)) {
        RefuseCommand(rsRnfr);
        return;
    }
    RenameTo = newName;
    SendCommand(QStringLiteral("RNFR ") + oldName, rsRnfr);
}

void TFtp::Chmod(const QString& file, const QString& mode)
{
    SendCommand(QStringLiteral("SITE CHMOD ") + mode + QLatin1Char(' ') + file, rsChmod);
}

void TFtp::List()
{
    PendingOperation = poListingDone;
    if (OperationCheck())
        SendCommand(QStringLiteral("TYPE A"), rsListType);
}

QString TFtp::TypeCommand() const
{
    return TransferMode == AsciiTransfer ? QStringLiteral("TYPE A") : QStringLiteral("TYPE I");
}

void TFtp::Download(bool resume)
{
    Success = true;
    if (!SessionConnected) {
        Info(ftpInfoNotConnected);
        return;
    }
    PendingOperation = poFileReceived;
    ErrorCode = 0;
    Busy = true;
    ResumePos = resume ? LocalFileSize(LocalFile) : 0;
    LocalWriteFailed = false;
    if (!IsSafeCommandText(RemoteFile)) {
        RefuseCommand(rsRetrType);
        return;
    }
    auto file = std::make_unique<QFile>(LocalFile);
    bool opened;
    if (ResumePos > 0)
        opened = file->open(QIODevice::ReadWrite | QIODevice::Unbuffered) && file->seek(ResumePos);
    else
        opened = file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    if (!opened) {
        ReportError(ftpErrLocalOpen);
        PostCompletion();
        return;
    }
    FreeStream();
    ModeSocket()->ReceiveStream = file.release();
    DownloadStreamSet = true;
    DownloadStartPos = ResumePos;
    DataDone = false;
    ReplyDone = false;
    SendCommand(TypeCommand(), rsRetrType);
}

void TFtp::Upload()
{
    PendingOperation = poFileStored;
    Success = true;
    ErrorCode = 0;
    if (!SessionConnected) {
        Info(ftpInfoNotConnected);
        PostCompletion();
        return;
    }
    if (Busy) {
        Info(ftpInfoBusy);
        return;
    }
    Busy = true;
    if (!IsSafeCommandText(RemoteFile)) {
        RefuseCommand(rsStorType);
        return;
    }
    FreeStream();
    auto file = std::make_unique<QFile>(LocalFile);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered) || (ResumePos > 0 && !file->seek(ResumePos))) {
        ReportError(ftpErrLocalOpen);
        PostCompletion();
        return;
    }
    UploadFile = std::move(file);
    Uploading = false;
    SendCommand(TypeCommand(), rsStorType);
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
    const bool transfer = Busy && IsDataOperation(PendingOperation) && !(DataDone && ReplyDone);
    // The aborted command's own final reply (when still due) and the reply to ABOR are both
    // read here, so that neither is taken for the reply to a later command.
    AbortReplies = IsTransferReplyState(ReplyState) ? 2 : 1;
    AbortingTransfer = transfer;
    static const char ip[] = {'\xff', '\xf4'};
    static const char dm[] = {'\xff', '\xf2'};
    if (!WriteRaw(QByteArray(ip, 2), false) || !WriteRaw(QByteArray(dm, 2), true)
        || !WriteCommand(QStringLiteral("ABOR")))
        return;
    FinalReplyTimer->start(FinalReplyWaitMs);
    if (!transfer)
        return;
    ReplyDone = false; // the reply side now ends with the reply to ABOR
    StopUpload();
    UpdateElapsed();
    if (TStarSocket* socket = ModeSocket(); socket->ReceiveStream && DownloadStreamSet)
        BytesTransferred = socket->ReceiveStream->pos() - DownloadStartPos;
    CloseDataSockets();
    DataSideDone();
}

void TFtp::AbortTransfer()
{
    const int replies = IsTransferReplyState(ReplyState) ? 2 : 1;
    WriteCommand(QStringLiteral("ABOR"));
    Aborted = true;
    AbortReplies = replies;
    AbortingTransfer = false; // completed below, without waiting for the replies
    FinalReplyTimer->start(FinalReplyWaitMs);
    StopUpload();
    CloseDataSockets();
    Success = false;
    SetState(rsNone);
    PostCompletion();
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
