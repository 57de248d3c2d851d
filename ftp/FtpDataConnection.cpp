// Data connections: PORT and PASV set-up, SOCKS on passive connections, the data side of
// listings, downloads and uploads, and the two-sided completion of a transfer.
#include "ftp/Ftp.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

namespace {
// An upload sends at most this many blocks per write notice, so that a fast peer cannot keep
// the event loop from other work.
constexpr int kUploadBlocksPerNotice = 16;
// A download takes up to this many moves per read notice while each brings at least a whole
// block (more is then likely waiting): a trip through the event loop per move would cost a poll
// each time, and the bound keeps a fast server from holding the loop.
constexpr int kDownloadMovesPerNotice = 16;
constexpr int kSocksDataTimeOutSeconds = 30;
} // namespace

TStarSocket* TFtp::ModeSocket() const
{
    return UsePasv ? PassiveSocket : DataSocket;
}

void TFtp::CloseDataSockets()
{
    DataSocket->WatchWrite(false);
    PassiveSocket->WatchWrite(false);
    DataSocket->Close();
    ListenSocket->Close();
    PassiveSocket->Close();
}

void TFtp::Note(const QString& text)
{
    LogLine(text);
    Info(ftpInfoNote, text);
}

void TFtp::BeginDataConnection()
{
    BytesTransferred = 0;
    Success = true;
    StartTick.start();
    ElapsedMs = 0;
    Aborted = false;
}

void TFtp::UpdateElapsed(qint64 extra)
{
    ElapsedMs = StartTick.isValid() ? StartTick.elapsed() + extra : 0;
}

// ---------------------------------------------------------------------------------------------
// Active mode

// Opens the listener on the control connection's local address (port chosen by the system) and
// returns the PORT (IPv4) or EPRT (IPv6) command, or an empty text after a fatal error. The
// listener's accept step is armed here, before the command goes out: some servers connect as soon
// as they read it.
QString TFtp::OpenListener(TStarSocket::TNotifyEvent acceptStep)
{
    ListenSocket->Close();
    DataSocket->Close();
    // A new data connection: its transfer command is still to come.
    op_.TransferCommandSent = op_.AcceptedBeforeCommand = false;
    op_.AcceptedThen = nullptr;
    ListenSocket->CreateSocket();
    ListenSocket->SetAddress(LocalAddressText());
    ListenSocket->SetPort(0);
    ListenSocket->OnAccept = std::move(acceptStep);
    if (ListenSocket->LastError == 0)
        ListenSocket->Listen();
    if (ListenSocket->LastError != 0 || ListenSocket->Handle == -1) {
        LastError = ListenSocket->LastError;
        FatalError(ftpErrDataConnection);
        return {};
    }
    return ActiveCommand(ListenSocket->LocalAddressText(), ListenSocket->LocalPort());
}

// Takes a waiting connection into DataSocket. A connection from any address but the server's
// is refused and the listener keeps waiting: nobody else may feed or read our data. The first
// connection from the server is the only one: the listener closes then, and nothing that
// arrives later can touch the transfer.
bool TFtp::AcceptData()
{
    if (DataSocket->Handle != -1 && DataSocket->Connected)
        return false; // the transfer has its connection already
    DataSocket->Close();
    DataSocket->Accept(ListenSocket);
    if (DataSocket->LastError != 0 || DataSocket->Handle == -1) {
        if (!Aborted) {
            LastError = DataSocket->LastError;
            FatalError(ftpErrDataConnection);
        }
        return false;
    }
    const QString peer = DataSocket->AddressTextOf();
    if (peer != ServerAddress) {
        DataSocket->Close();
        Note(QStringLiteral("Refused a data connection from %1: the server is %2").arg(peer, ServerAddress));
        return false;
    }
    ListenSocket->Close();
    BeginDataConnection();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Passive mode

// The address of a 227 reply, held to the server we talk to: a reply naming another host (a
// server behind NAT, or one that wants to bounce our connection elsewhere) is not followed.
std::optional<TPasvTarget> TFtp::UsablePasvTarget(const QByteArray& line)
{
    std::optional<TPasvTarget> target = ParsePasvReply(line);
    if (!target)
        return std::nullopt;
    if (target->address != ServerAddress) {
        Note(QStringLiteral("PASV named %1; connecting to the server's address %2 instead")
                 .arg(target->address, ServerAddress));
        target->address = ServerAddress;
    }
    return target;
}

void TFtp::PreparePassive(const TPasvTarget& target, std::uint8_t mode, TStarSocket::TNotifyEvent onData,
                          TStarSocket::TNotifyEvent onClose, std::function<void()> ready)
{
    PassiveSocket->Close();
    PassiveSocket->WatchWrite(false);
    PassiveSocket->CreateSocket();
    if (FirewallType == fwSocks) {
        op_.SocksTargetAddress = target.address;
        op_.SocksTargetPort = target.port;
        PassiveSocket->SetAddress(AddressText);
        PassiveSocket->SetPort(FtpPort);
    } else {
        PassiveSocket->SetAddress(target.address);
        PassiveSocket->SetPort(target.port);
    }
    PassiveSocket->ReceiveMode = mode;
    PassiveSocket->OnReadLine = nullptr;
    PassiveSocket->OnReadLineBytes = nullptr;
    PassiveSocket->OnLinesRead = nullptr;
    PassiveSocket->OnDataAvailable = std::move(onData);
    PassiveSocket->OnClose = std::move(onClose);
    PassiveSocket->OnWrite = nullptr;
    PassiveSocket->OnTimeOut = nullptr;
    op_.DataReady = std::move(ready);
    PassiveSocket->OnConnect = [this](TStarSocket*) { PassiveConnected(); };
}

void TFtp::ConnectPassive()
{
    PassiveSocket->Connect();
    if (PassiveSocket->LastError != 0 && PassiveSocket->Handle == -1) {
        LastError = PassiveSocket->LastError;
        FatalError(ftpErrDataConnection);
    }
}

void TFtp::PassiveConnected()
{
    if (const int error = PassiveSocket->LastError; error != 0) {
        if (Aborted)
            return;
        // A server that refuses the command may close its passive port before its refusal
        // arrives; the reply decides how the operation ends, within a bounded wait.
        PassiveSocket->Close();
        Success = false;
        ErrorCode = ftpErrDataConnection;
        FinalReplyTimer->start(FinalReplyWaitMs);
        RaiseError(ftpErrDataConnection, WinsockErrorName(error));
        DataSideDone();
        return;
    }
    if (FirewallType != fwSocks) {
        BeginDataConnection();
        SecureData(PassiveSocket, op_.DataReady);
        return;
    }
    // SOCKS 4 CONNECT to the server's data port; the proxy's 8-byte reply comes before the data.
    const QByteArray request = Socks4ConnectRequest(op_.SocksTargetAddress, quint16(op_.SocksTargetPort));
    op_.SavedMode = PassiveSocket->ReceiveMode;
    op_.SavedOnData = PassiveSocket->OnDataAvailable;
    op_.SavedOnClose = PassiveSocket->OnClose;
    SocksReply.clear();
    PassiveSocket->ReceiveMode = 2;
    PassiveSocket->OnDataAvailable = [this](TStarSocket*) { PassiveSocksReply(); };
    PassiveSocket->OnClose = [this](TStarSocket*) {
        FatalError(ftpErrDataConnection, QStringLiteral("SOCKS proxy closed the data connection"));
    };
    PassiveSocket->OnTimeOut = [this](TStarSocket*) {
        FatalError(ftpErrDataConnection, QStringLiteral("SOCKS proxy did not answer on the data connection"));
    };
    PassiveSocket->StartTimeOut(kSocksDataTimeOutSeconds);
    if (PassiveSocket->Send(request) != request.size()) {
        LastError = PassiveSocket->LastError;
        FatalError(ftpErrDataConnection);
    }
}

void TFtp::PassiveSocksReply()
{
    char buffer[kSocks4ReplySize];
    const int got = PassiveSocket->Receive(buffer, kSocks4ReplySize - int(SocksReply.size()));
    if (got <= 0)
        return;
    SocksReply.append(buffer, got);
    if (SocksReply.size() < kSocks4ReplySize) {
        PassiveSocket->StartTimeOut(kSocksDataTimeOutSeconds);
        return;
    }
    PassiveSocket->StartTimeOut(0);
    PassiveSocket->OnTimeOut = nullptr;
    if (!Socks4Granted(SocksReply)) {
        FatalError(ftpErrDataConnection,
                   QStringLiteral("SOCKS proxy refused the data connection (status %1)").arg(uchar(SocksReply.at(1))));
        return;
    }
    PassiveSocket->ReceiveMode = op_.SavedMode;
    PassiveSocket->OnDataAvailable = op_.SavedOnData;
    PassiveSocket->OnClose = op_.SavedOnClose;
    BeginDataConnection();
    SecureData(PassiveSocket, op_.DataReady);
}

// ---------------------------------------------------------------------------------------------
// Two-sided completion: the data side and the final reply finish in either order; whichever is
// second completes the operation.

void TFtp::DataSideDone()
{
    if (op_.DataDone)
        return;
    op_.DataDone = true;
    if (op_.ReplyDone)
        EndOperation(TOperationEnd::oeCompletion);
}

void TFtp::ReplySideDone()
{
    FinalReplyTimer->stop();
    SetState(rsNone);
    if (op_.ReplyDone)
        return;
    op_.ReplyDone = true;
    if (op_.DataDone)
        EndOperation(TOperationEnd::oeCompletion);
}

// Ends a data operation that cannot go on (an unusable PASV reply, no reply after a 426): the
// caller gets the error and the operation's usual completion with Success false.
void TFtp::EndTransfer(int error, const QString& addinfo)
{
    CloseDataSockets();
    ReportError(error, addinfo);
    EndOperation(TOperationEnd::oeCompletion);
}

void TFtp::ArmFinalReplyWait()
{
    FinalReplyTimer->start(FinalReplyWaitMs);
}

void TFtp::FinalReplyMissing()
{
    if (AwaitingAbortSync) {
        // Not even the reply to NOOP came.
        AwaitingAbortSync = false;
        if (op_.AbortingTransfer)
            EndTransfer(ftpErrProtocol, QStringLiteral("No reply to ABOR"));
        return;
    }
    if (op_.DataCutShort) {
        EndTransfer(ftpErrDataConnection, CutShortText());
        return;
    }
    EndTransfer(ftpErrProtocol, QStringLiteral("No final reply from the server"));
}

// The session's time-out covers data operations too: a data connection that neither sends nor
// closes (and a server that then says nothing) ends the session with error 8 instead of holding
// it for ever. Every sign of life (data, a reply line) only marks the operation alive, which
// costs nothing per block; the timer looks at the mark once per time-out, so a stall is noticed
// after one to two time-outs.
void TFtp::StartTransferTimer()
{
    op_.TransferSeen = false;
    if (const int ms = SessionTimeOutMs(); ms > 0)
        TransferTimer->start(ms);
}

void TFtp::TransferAlive()
{
    op_.TransferSeen = true;
}

void TFtp::TransferStalled()
{
    if (op_.TransferSeen) {
        op_.TransferSeen = false;
        return;
    }
    FatalError(ftpErrTimeOut, QStringLiteral("No data for %1 s").arg(TimeOutConnect));
}

bool TFtp::IsDataOperation(TPendingOperation operation)
{
    return operation == poFileReceived || operation == poFileStored || operation == poListingDone;
}

// A refused transfer command: the data side ends with it.
void TFtp::TransferRefused()
{
    CloseDataSockets();
    FreeStream();
    Success = false;
    EndOperation(TOperationEnd::oeCompletion);
}

// ---------------------------------------------------------------------------------------------
// Listing

void TFtp::ListingLine(QByteArrayView line)
{
    if (line.isEmpty())
        return;
    BytesTransferred += line.size();
    try {
        Listing.Append(line);
        if (ReportListingLines)
            Info(ftpInfoListingLine, FromWire(line.toByteArray()));
    } catch (...) {
        // A handler that fails on one line costs that line, not the listing or the session.
    }
}

// Progress of a listing once per received block, not per line: a 100,000-line listing would
// otherwise raise as many progress events as lines.
void TFtp::ListingBlock()
{
    TransferAlive();
    UpdateElapsed(1);
    Info(ftpInfoProgress);
}

// A data connection that ended with a reset (or another read error) did not deliver the whole
// listing or file, whatever the server's final reply says.
void TFtp::CheckDataClose(TStarSocket* socket)
{
    const int error = socket->LastError;
    if (error == 0 || Aborted)
        return;
    ReportError(ftpErrDataConnection, WinsockErrorName(error));
}

// A TLS data connection that ends without close_notify may have been cut anywhere (a relay, a
// broken server, an attacker who closed the TCP connection): only the server's final 2xx reply
// says the data is whole. Until it comes the wait is bounded, so a server that then says nothing
// cannot hold the session; without it the transfer fails (FinalReplyMissing, or the refusal).
void TFtp::CheckCutShort(TStarSocket* socket)
{
    if (!socket->TlsUncleanClose() || op_.ReplyDone || Aborted)
        return;
    op_.DataCutShort = true;
    ArmFinalReplyWait();
}

QString TFtp::CutShortText()
{
    return QStringLiteral("The data connection ended without TLS close_notify and the server did not confirm "
                          "the transfer: it was cut short");
}

void TFtp::ReportCutShort()
{
    ReportError(ftpErrDataConnection, CutShortText());
}

void TFtp::ListingDone()
{
    UpdateElapsed();
    CheckDataClose(ModeSocket());
    CheckCutShort(ModeSocket());
    DataSocket->Close();
    ListenSocket->Close();
    PassiveSocket->Close();
    Info(ftpInfoListingReady, QStringLiteral("Listing ready"));
    DataSideDone();
}

void TFtp::OnListTypeReply(const QByteArray& line)
{
    if (ReplyClass(line) != '2') {
        FatalError(ftpErrProtocol);
        return;
    }
    sessionType_ = AsciiTransfer;
    StartListData();
}

// The data connection of a listing, passive or active (once the session is in ASCII; once more
// after a refused MLSD).
void TFtp::StartListData()
{
    op_.DataDone = false;
    op_.ReplyDone = false;
    if (UsePasv) {
        SendCommand(PassiveCommand(), rsListPasv);
        return;
    }
    DataSocket->ReceiveMode = 0;
    DataSocket->OnReadLineBytes = [this](TStarSocket*, QByteArrayView l) { ListingLine(l); };
    DataSocket->OnLinesRead = [this](TStarSocket*) { ListingBlock(); };
    DataSocket->OnClose = [this](TStarSocket*) { ListingDone(); };
    DataSocket->OnDataAvailable = nullptr;
    DataSocket->OnWrite = nullptr;
    const QString port = OpenListener([this](TStarSocket*) {
        if (AcceptData())
            SecureAcceptedData(nullptr);
    });
    if (!port.isEmpty())
        SendCommand(port, rsListPort);
}

void TFtp::OnListPortReply(const QByteArray& line)
{
    if (ReplyClass(line) != '2') {
        FatalError(ftpErrProtocol);
        return;
    }
    Listing.clear();
    if (SendCommand(ListCommand(), rsListActive))
        ActiveTransferCommandSent();
}

void TFtp::OnListPasvReply(const QByteArray& line)
{
    const std::optional<TPasvTarget> target = PassiveTarget(line);
    if (!target)
        return;
    PreparePassive(*target, 0, nullptr, [this](TStarSocket*) { ListingDone(); }, nullptr);
    PassiveSocket->OnReadLineBytes = [this](TStarSocket*, QByteArrayView l) { ListingLine(l); };
    PassiveSocket->OnLinesRead = [this](TStarSocket*) { ListingBlock(); };
    Listing.clear();
    if (SendCommand(ListCommand(), rsListPassive))
        ConnectPassive();
}

void TFtp::OnListReply(const QByteArray& line)
{
    const char replyClass = ReplyClass(line);
    if (replyClass == '1')
        return;
    if (replyClass == '2') {
        ReplySideDone();
        return;
    }
    if (MlsdRefused(line))
        return;
    if (replyClass == '5' && ShowHiddenFiles) {
        // Some servers take no options after LIST; ask again without them.
        ShowHiddenFiles = false;
        SendCommand(QStringLiteral("LIST"), ReplyState);
        return;
    }
    if (ReplyState == rsListActive) {
        CloseDataSockets();
        FatalError(ftpErrProtocol);
        Success = false;
        return;
    }
    if (op_.DataCutShort)
        ReportCutShort();
    TransferRefused();
}

// ---------------------------------------------------------------------------------------------
// Download

// The server has accepted the download (a 1xx or 2xx reply to RETR, or data on the connection):
// an overwriting download may now empty the local file.
void TFtp::TruncateAccepted()
{
    if (!op_.TruncatePending)
        return;
    op_.TruncatePending = false;
    // A device (a pipe, /dev/null) has nothing to truncate, and neither has a new file: emptying an
    // empty file makes some file systems write it out on close (their guard for files replaced by
    // truncation), a disk write per downloaded file.
    if (QFile* file = ModeSocket()->ReceiveStream;
        file && !file->isSequential() && file->size() > 0 && !file->resize(0))
        LocalWriteFailure();
}

void TFtp::DownloadStep()
{
    TStarSocket* socket = ModeSocket();
    if (Aborted) {
        DataSideDone();
        return;
    }
    // Only bytes on the connection count as the server's acceptance: a server that refuses the
    // file may close the data connection before its 550 arrives, and that end must leave the
    // user's copy as it was. Until something has arrived nothing is read, so no byte can reach
    // the file ahead of the truncation.
    if (op_.TruncatePending) {
        const int arrival = socket->PeekArrival();
        if (arrival < 0)
            return;
        if (arrival > 0)
            TruncateAccepted();
    }
    for (int move = 0; move < kDownloadMovesPerNotice; ++move) {
        const int got = socket->ReceiveToStream();
        if (got < 0) {
            LocalWriteFailure();
            return;
        }
        if (got == 0 || socket->LastError != 0)
            return;
        TransferAlive();
        // One progress event per block of up to kFileBlockSize, however much one move brought:
        // the meter and the handlers see the same steps whether the bytes were copied or spliced.
        for (qint64 left = got; left > 0;) {
            const qint64 block = std::min<qint64>(left, kFileBlockSize);
            BytesTransferred += block;
            left -= block;
            if (!Aborted) {
                UpdateElapsed();
                Info(ftpInfoProgress);
            }
        }
        // A handler may have aborted the transfer or closed the connection; a short move means
        // the connection had no more for now.
        if (Aborted || got < kFileBlockSize || socket->Handle == -1 || !socket->ReceiveStream)
            return;
    }
}

// The local file cannot take the data (disk full, quota, a removed medium): the transfer ends
// here and is reported as failed, never as a short file that looks complete.
void TFtp::LocalWriteFailure()
{
    if (op_.LocalWriteFailed)
        return;
    op_.LocalWriteFailed = true;
    UpdateElapsed();
    CloseDataSockets();
    FreeStream();
    ReportError(ftpErrLocalWrite, LocalFile); // the window words the message
    Success = false;
    // The server may have sent the whole file into the connection's buffers before it was cut
    // and then say nothing more: the wait for its final reply is bounded like after a cut.
    if (!op_.ReplyDone)
        ArmFinalReplyWait();
    DataSideDone();
}

// Writes what the download's data connection has already received into the local file, without
// waiting for more (bounded: a peer that keeps sending cannot hold the engine here).
void TFtp::DrainDownload()
{
    TStarSocket* socket = ModeSocket();
    if (socket->BytesAvailable() == 0)
        return; // nothing arrived: the server never accepted, the local file stays as it was
    TruncateAccepted();
    // Bounded in bytes: one spliced move may bring many blocks.
    constexpr qint64 kMaxDrainBytes = 1024 * qint64(kFileBlockSize);
    for (qint64 drained = 0; drained < kMaxDrainBytes && socket->Handle != -1 && socket->ReceiveStream;) {
        const int got = socket->ReceiveToStream();
        if (got <= 0)
            break;
        BytesTransferred += got;
        drained += got;
    }
}

void TFtp::FileDone()
{
    TStarSocket* socket = ModeSocket();
    UpdateElapsed();
    CheckDataClose(socket);
    CheckCutShort(socket);
    // The close sequence drained the rest of the data into the file; count it from the file
    // (a device or pipe has no position: its running count stands).
    if (socket->ReceiveStream) {
        if (!socket->ReceiveStream->isSequential())
            BytesTransferred = socket->ReceiveStream->pos() - op_.DownloadStartPos;
    } else if (op_.DownloadStreamSet && !op_.LocalWriteFailed) {
        LocalWriteFailure(); // the drain could not write the last blocks
        return;
    }
    op_.DownloadStreamSet = false;
    StopUpload();
    CloseDataSockets();
    delete DataSocket->ReceiveStream;
    DataSocket->ReceiveStream = nullptr;
    delete PassiveSocket->ReceiveStream;
    PassiveSocket->ReceiveStream = nullptr;
    DataSideDone();
}

void TFtp::SetUpDownloadSocket(TStarSocket* socket)
{
    socket->ReceiveMode = 1;
    socket->OnReadLine = nullptr;
    socket->OnReadLineBytes = nullptr;
    socket->OnLinesRead = nullptr;
    socket->OnDataAvailable = [this](TStarSocket*) { DownloadStep(); };
    socket->OnClose = [this](TStarSocket*) { FileDone(); };
    socket->OnWrite = nullptr;
}

void TFtp::OnRetrTypeReply(const QByteArray& line)
{
    if (ReplyClass(line) != '2') {
        FatalError(ftpErrProtocol);
        return;
    }
    sessionType_ = TransferMode;
    AfterRetrType();
}

// The session is in the download's type: its data connection comes next.
void TFtp::AfterRetrType()
{
    if (UsePasv) {
        SendCommand(PassiveCommand(), rsRetrPasv);
        return;
    }
    SetUpDownloadSocket(DataSocket);
    const QString port = OpenListener([this](TStarSocket*) {
        if (AcceptData())
            SecureAcceptedData(nullptr);
    });
    if (!port.isEmpty())
        SendCommand(port, rsRetrPort);
}

void TFtp::OnRetrPortReply(const QByteArray& line)
{
    if (ReplyClass(line) != '2') {
        FatalError(ftpErrProtocol);
        return;
    }
    if (ResumePos < 1) {
        if (SendCommand(QStringLiteral("RETR ") + RemoteFile, rsRetrActive))
            ActiveTransferCommandSent();
    } else
        SendCommand(QStringLiteral("REST ") + QString::number(ResumePos), rsRetrRestActive);
}

// REST refused: the server would send the file from its start, which must not be appended at
// ResumePos. The download ends with OnFtpReady and Success false.
void TFtp::RestRefused()
{
    CloseDataSockets();
    FreeStream();
    Success = false;
    EndOperation(TOperationEnd::oeReady);
}

void TFtp::OnRetrRestActiveReply(const QByteArray& line)
{
    switch (ReplyClass(line)) {
    case '3':
        if (SendCommand(QStringLiteral("RETR ") + RemoteFile, rsRetrActive))
            ActiveTransferCommandSent();
        return;
    case '2':
        // Not a restart marker: nothing was transferred.
        Success = false;
        CloseDataSockets();
        EndOperation(TOperationEnd::oeCompletion);
        return;
    default:
        RestRefused();
    }
}

void TFtp::OnRetrPasvReply(const QByteArray& line)
{
    const std::optional<TPasvTarget> target = PassiveTarget(line);
    if (!target)
        return;
    PreparePassive(*target, 1, [this](TStarSocket*) { DownloadStep(); }, [this](TStarSocket*) { FileDone(); },
                   nullptr);
    if (ResumePos < 1) {
        if (SendCommand(QStringLiteral("RETR ") + RemoteFile, rsRetrPassive))
            ConnectPassive();
    } else {
        SendCommand(QStringLiteral("REST ") + QString::number(ResumePos), rsRetrRestPassive);
    }
}

void TFtp::OnRetrRestPassiveReply(const QByteArray& line)
{
    if (ReplyClass(line) != '3') {
        RestRefused();
        return;
    }
    if (SendCommand(QStringLiteral("RETR ") + RemoteFile, rsRetrPassive))
        ConnectPassive();
}

void TFtp::OnRetrReply(const QByteArray& line)
{
    const char replyClass = ReplyClass(line);
    if (replyClass == '1' || replyClass == '2')
        TruncateAccepted();
    if (replyClass == '1') {
        if (const std::optional<QString> size = AnnouncedSize(line))
            Info(ftpInfoSize, *size);
        return;
    }
    if (replyClass == '2') {
        ReplySideDone();
        return;
    }
    if (ReplyCodeIs(line, "426")) {
        FinalReply426();
        return;
    }
    if (op_.DataCutShort)
        ReportCutShort();
    TransferRefused();
}

// 426: the transfer was cut. After an abort the server follows it with the reply to ABOR; after
// our own failure to write nothing follows. Otherwise wait a bounded time for a final reply.
void TFtp::FinalReply426()
{
    Success = false;
    if (op_.LocalWriteFailed) {
        ReplySideDone();
        return;
    }
    ArmFinalReplyWait();
}

// ---------------------------------------------------------------------------------------------
// Upload

QString TFtp::StoreCommand() const
{
    return (ResumePos < 1 ? QStringLiteral("STOR ") : QStringLiteral("APPE ")) + RemoteFile;
}

void TFtp::OnStorTypeReply(const QByteArray& line)
{
    if (ReplyClass(line) != '2') {
        FatalError(ftpErrProtocol);
        return;
    }
    sessionType_ = TransferMode;
    AfterStorType();
}

// The session is in the upload's type: its data connection comes next.
void TFtp::AfterStorType()
{
    op_.DataDone = false;
    op_.ReplyDone = false;
    if (UsePasv) {
        SendCommand(PassiveCommand(), rsStorPasv);
        return;
    }
    op_.UploadAccepted = false;
    DataSocket->ReceiveMode = 0;
    DataSocket->OnReadLine = nullptr;
    DataSocket->OnReadLineBytes = nullptr;
    DataSocket->OnLinesRead = nullptr;
    DataSocket->OnDataAvailable = nullptr;
    DataSocket->OnWrite = nullptr;
    DataSocket->OnClose = [this](TStarSocket*) { FileDone(); };
    const QString port = OpenListener([this](TStarSocket*) {
        if (!AcceptData())
            return;
        SecureAcceptedData([this] {
            op_.UploadAccepted = true;
            if (ReplyState == rsStorActive) // STOR is out: the server expects the data now
                StartUpload(DataSocket);
        });
    });
    if (!port.isEmpty())
        SendCommand(port, rsStorPort);
}

void TFtp::OnStorPortReply(const QByteArray& line)
{
    if (ReplyClass(line) == '5') {
        FatalError(ftpErrProtocol);
        Success = false;
        return;
    }
    if (!SendCommand(StoreCommand(), rsStorActive))
        return;
    ActiveTransferCommandSent();
    if (op_.UploadAccepted) // a server that connected as soon as it read PORT
        StartUpload(DataSocket);
}

void TFtp::OnStorPasvReply(const QByteArray& line)
{
    const std::optional<TPasvTarget> target = PassiveTarget(line);
    if (!target)
        return;
    PreparePassive(*target, 0, nullptr, [this](TStarSocket*) { FileDone(); },
                   [this] { StartUpload(PassiveSocket); });
    if (SendCommand(StoreCommand(), rsStorPassive))
        ConnectPassive();
}

void TFtp::OnStorReply(const QByteArray& line)
{
    const char replyClass = ReplyClass(line);
    if (replyClass == '1')
        return;
    if (replyClass == '2') {
        ReplySideDone();
        return;
    }
    if (ReplyCodeIs(line, "426")) {
        FinalReply426();
        return;
    }
    StopUpload();
    TransferRefused();
}

// The upload sender: the socket says when it can take data; each notice sends blocks of the
// local file until the socket would block. Nothing waits and nothing spins.
void TFtp::StartUpload(TStarSocket* socket)
{
    if (op_.Uploading)
        return;
    Aborted = false;
    StartTick.start();
    ElapsedMs = 0;
    BytesTransferred = 0;
    if (!Success)
        return;
    op_.Uploading = true;
    op_.UploadChunkSize = 0;
    op_.UploadChunkSent = 0;
    op_.UploadZeroCopy = ZeroCopyUsable() && UploadFile && UploadFile->handle() != -1 && !UploadFile->isSequential();
    op_.UploadOffset = UploadFile ? UploadFile->pos() : 0;
    socket->OnWrite = [this](TStarSocket* s) { UploadStep(s); };
    socket->WatchWrite(true);
    UploadStep(socket);
}

void TFtp::StopUpload()
{
    if (!op_.Uploading)
        return;
    op_.Uploading = false;
    DataSocket->WatchWrite(false);
    PassiveSocket->WatchWrite(false);
    DataSocket->OnWrite = nullptr;
    PassiveSocket->OnWrite = nullptr;
}

void TFtp::UploadStep(TStarSocket* socket)
{
    if (!op_.Uploading)
        return;
    if (op_.UploadZeroCopy) {
        UploadStepZeroCopy(socket);
        return;
    }
    for (int block = 0; block < kUploadBlocksPerNotice; ++block) {
        if (Aborted) {
            StopUpload();
            return;
        }
        if (op_.UploadChunkSent == op_.UploadChunkSize) {
            if (!UploadFile) {
                StopUpload();
                return;
            }
            // One buffer for the whole upload: fresh memory per block would cost a page fault
            // per page on every read.
            if (UploadBuffer.empty())
                UploadBuffer.resize(kFileBlockSize);
            const qint64 got = UploadFile->read(UploadBuffer.data(), kFileBlockSize);
            if (got < 0) {
                UploadReadFailed();
                return;
            }
            if (got == 0) {
                UploadFinished();
                return;
            }
            op_.UploadChunkSize = got;
            op_.UploadChunkSent = 0;
            BytesTransferred += got;
        }
        const int sent = socket->Send(UploadBuffer.data() + op_.UploadChunkSent, int(op_.UploadChunkSize - op_.UploadChunkSent));
        if (sent <= 0) {
            UploadSendFailed(socket);
            return; // would block: the next write notice continues
        }
        op_.UploadChunkSent += sent;
        TransferAlive();
        if (op_.UploadChunkSent == op_.UploadChunkSize) {
            UpdateElapsed();
            Info(ftpInfoProgress);
        }
    }
}

// A send that took nothing: would block (the next write notice continues) or failed.
void TFtp::UploadSendFailed(TStarSocket* socket)
{
    if (socket->LastError == 0)
        return;
    StopUpload();
    // In passive mode the failure is ours to report; in active mode the server's reply tells.
    // Either way it is the upload's failure, not the session's: a server that refuses the
    // command may reset the data connection before its refusal arrives, and that refusal (or a
    // bounded wait) ends the operation.
    if (UsePasv && PassiveSocket->Connected && !Aborted) {
        const int error = socket->LastError;
        CloseDataSockets();
        ReportError(ftpErrDataConnection, WinsockErrorName(error));
        ArmFinalReplyWait();
        DataSideDone();
    }
}

void TFtp::UploadReadFailed()
{
    StopUpload();
    UploadFile.reset();
    CloseDataSockets();
    ReportError(ftpErrLocalRead);
    Success = false;
    DataSideDone();
}

void TFtp::UploadFinished()
{
    StopUpload();
    UploadFile.reset();
    // Closing the data connection tells the server that the file is complete (stream mode).
    DataSocket->Close();
    ListenSocket->Close();
    PassiveSocket->Close();
    UpdateElapsed();
    DataSideDone();
}
