// The control connection: connection attempts, the line layer, reply classification, the login
// states, completion, errors and the end of a session.
#include "ftp/Ftp.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcFtp, "corvane.ftp", QtWarningMsg)

namespace {
constexpr int kCompletionMessage = 1028; // WM_USER+4 in the component's own numbering
constexpr int kQuitMessage = 1026;       // WM_USER+2
} // namespace

TFtp::TFtp(QObject* owner)
    : TStarSocket(owner)
{
    FtpPort = 21;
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
// Connection attempts

void TFtp::Connect()
{
    FreeStream();
    AttemptCount = 0;
    PendingOperation = poNone;
    OpenLog();
    StartAttempt();
}

void TFtp::StartAttempt()
{
    OnTimeOut = [this](TStarSocket*) { ControlTimedOut(); };
    ErrorCode = 0;
    Success = true;
    LoggedIn = false;
    if (!StartWinsock()) {
        ReportError(ftpErrWinsock);
        return;
    }
    if (FtpPort == 0)
        FtpPort = 21;
    InMessage = false;
    LastDirectory.clear();
    Outbox.clear();
    AwaitingSocksReply = false;
    ReceiveMode = 0;
    OnConnect = [this](TStarSocket*) { ControlConnected(); };
    OnReadLine = [this](TStarSocket*, const QByteArray& line) { ControlLine(line); };
    OnClose = [this](TStarSocket*) { ControlClosed(); };
    OnDataAvailable = nullptr;
    OnWrite = nullptr;
    CreateSocket();
    if (CheckError())
        return;
    ++AttemptCount;
    if (!AddressText.isEmpty() && IsNumericAddressText(AddressText)) {
        Info(ftpInfoAttempt, QString::number(AttemptCount));
        SetAddress(AddressText);
        SetPort(FtpPort);
        TStarSocket::Connect();
    } else {
        // A name that begins with a digit ("1and1.example") was taken for an address by the
        // FtpServer setter; it still needs a look-up.
        if (!AddressText.isEmpty())
            HostName = AddressText;
        Info(ftpInfoResolving, HostName);
        ResolveHost(HostName);
    }
    CheckError();
}

void TFtp::HostResolved()
{
    if (CheckError())
        return;
    UseResolvedAddress();
    SetPort(FtpPort);
    AddressText = AddressTextOf();
    Info(ftpInfoResolved, AddressText);
    Info(ftpInfoAttempt, QString::number(AttemptCount));
    TStarSocket::Connect();
    CheckError();
}

void TFtp::ControlConnected()
{
    if (LastError != 0) {
        // The connect notice carries the failure (refused, unreachable): waiting for a greeting
        // that cannot come would only end at the time-out, or never when there is none.
        qCDebug(lcFtp) << "connect failed:" << WinsockErrorName(LastError);
        RetryOrFail(false);
        return;
    }
    SetState(FirewallType == fwSite ? rsProxyGreeting : rsGreeting);
    ServerAddress = AddressTextOf();
    Info(ftpInfoConnected, AddressText);
    LocalHost = LocalAddressText();
    if (TimeOutConnect > 0) {
        StartTimeOut(TimeOutConnect);
        // The socket's countdown stops at the first notice; a greeting dripped without its line
        // end would keep the login waiting for ever. This one runs until a whole line is in.
        LoginTimer->start(TimeOutConnect * TimeOutTickMs);
    }
    SessionConnected = true;
    if (FirewallType == fwSocks) {
        UsePasv = true; // data connections through a SOCKS proxy can only go out
        if (IsNumericAddressText(SocksHost)) {
            SendSocksRequest(SocksHost);
        } else {
            PassiveSocket->SetFtpServer(SocksHost);
            PassiveSocket->OnHostResolved = [this](TStarSocket* s) {
                s->OnHostResolved = nullptr;
                if (s->LastError != 0) {
                    LastError = s->LastError;
                    FatalError(ftpErrResolve);
                    return;
                }
                s->UseResolvedAddress();
                SendSocksRequest(s->AddressTextOf());
            };
            PassiveSocket->ResolveHost(SocksHost);
        }
    }
}

// SOCKS 4 CONNECT on the control connection; the proxy's 8-byte reply is read in raw mode
// before the line reader sees the FTP greeting.
void TFtp::SendSocksRequest(const QString& address)
{
    const QByteArray request = Socks4ConnectRequest(address, quint16(SocksPort));
    if (request.isEmpty()) {
        FatalError(ftpErrInvalidAddress, QStringLiteral("Invalid SOCKS target address: %1").arg(address));
        return;
    }
    ServerAddress = address; // the data connections must go to the real server
    SocksReply.clear();
    AwaitingSocksReply = true;
    ReceiveMode = 2;
    OnDataAvailable = [this](TStarSocket*) { ReadSocksReply(); };
    WriteRaw(request, false);
}

void TFtp::ReadSocksReply()
{
    char buffer[kSocks4ReplySize];
    const int got = Receive(buffer, kSocks4ReplySize - int(SocksReply.size()));
    if (got <= 0) {
        CheckError();
        return;
    }
    SocksReply.append(buffer, got);
    if (SocksReply.size() < kSocks4ReplySize)
        return;
    AwaitingSocksReply = false;
    OnDataAvailable = nullptr;
    ReceiveMode = 0;
    if (!Socks4Granted(SocksReply)) {
        ErrorCode = ftpErrConnectionRefused;
        Success = false;
        const QString why = QStringLiteral("SOCKS proxy refused the connection to %1:%2 (status %3)")
                                .arg(SocksHost)
                                .arg(SocksPort)
                                .arg(uchar(SocksReply.at(1)));
        RaiseError(ftpErrConnectionRefused, why);
        if (!RetryTimer->isActive())
            RetryOrFail(false);
    }
}

void TFtp::ControlTimedOut()
{
    // The socket has closed itself already.
    SetState(rsNone);
    if (!RetryTimer->isActive())
        RetryOrFail(false);
}

void TFtp::LoginTimedOut()
{
    qCDebug(lcFtp) << "no complete reply line in time during the login";
    TStarSocket::Close();
    ControlTimedOut();
}

void TFtp::ControlClosed()
{
    FreeStream();
    TStarSocket::Close(); // the peer is gone; free the handle for the next Connect
    if (LoggedIn) {
        SessionConnected = false;
        Info(ftpInfoNotConnected, QStringLiteral("Disconnected"));
        PostCompletion();
        PostQuit();
        return;
    }
    // Closed before the login finished (a refused greeting, a proxy that could not reach the
    // server): this attempt is over.
    if (!RetryTimer->isActive())
        RetryOrFail(false);
}

void TFtp::RetryOrFail(bool sendQuit)
{
    if (sendQuit && SessionConnected)
        WriteCommand(QStringLiteral("QUIT"));
    Close();
    SessionConnected = false;
    Busy = false;
    if (AttemptCount < Retry) {
        Info(ftpInfoWaitingForRetry, RetryDelay > 0 ? QStringLiteral(" Waiting for retry...") : QString());
        RetryTimer->start(RetryDelay > 0 ? RetryDelay * 1000 + 100 : 100);
    } else {
        Info(ftpInfoAllAttemptsFailed);
        PostCompletion();
    }
}

void TFtp::RetryTimerFired()
{
    StartAttempt();
}

// ---------------------------------------------------------------------------------------------
// Line layer

void TFtp::SetState(TReplyState state, const QByteArray& reason)
{
    if (state != ReplyState)
        qCDebug(lcFtp).noquote() << ReplyStateName(ReplyState) << "->" << ReplyStateName(state) << reason;
    ReplyState = state;
}

bool TFtp::SendCommand(const QString& line, TReplyState nextState)
{
    if (!IsSafeCommandText(line)) {
        RefuseCommand(nextState);
        return false;
    }
    SetState(nextState);
    if (line.isEmpty())
        return true;
    return WriteCommand(line);
}

bool TFtp::WriteCommand(const QString& line)
{
    if (!IsSafeCommandText(line))
        return false;
    const QString shown = MaskedCommand(line);
    LogLine(shown);
    Info(ftpInfoCommand, shown);
    return WriteRaw(ToWire(line) + "\r\n", false);
}

// Sends bytes on the control connection. What the socket cannot take now waits in Outbox and
// goes when the socket reports it can take more, so a full send buffer never blocks or spins.
bool TFtp::WriteRaw(const QByteArray& bytes, bool urgent)
{
    if (urgent) {
        const int sent = SendUrgent(bytes);
        if (sent < bytes.size() && CheckError())
            return false;
        return true;
    }
    Outbox.append(bytes);
    return FlushOutbox();
}

bool TFtp::FlushOutbox()
{
    while (!Outbox.isEmpty()) {
        const int sent = Send(Outbox);
        if (sent <= 0) {
            if (CheckError())
                return false;
            if (Handle == -1) { // nothing to send on any more
                Outbox.clear();
                return true;
            }
            OnWrite = [this](TStarSocket*) { FlushOutbox(); };
            return true;
        }
        Outbox.remove(0, sent);
    }
    return true;
}

// A command whose argument holds CR, LF or NUL would let outside text add commands of its own:
// nothing is sent, the caller gets error 24 and the operation's usual ending.
void TFtp::RefuseCommand(TReplyState nextState)
{
    static const QString why = QStringLiteral("Command not sent: its argument holds a line break or NUL");
    switch (nextState) {
    case rsProxyGreeting: case rsProxyUser: case rsProxyPass:
    case rsGreeting: case rsUser: case rsPass: case rsAcct:
        // A login that cannot be sent cannot succeed on another attempt either.
        FatalError(ftpErrCommandRefused, why);
        return;
    default:
        break;
    }
    Success = false;
    ErrorCode = ftpErrCommandRefused;
    SetState(rsNone);
    RaiseError(ftpErrCommandRefused, why);
    switch (nextState) {
    case rsRaw:
        Busy = false;
        Q_EMIT OnRawCommand(this);
        return;
    case rsChmod:
        Q_EMIT OnFileCHMOD(this);
        return;
    case rsMkdRmd:
        InitialDirectory = LastDirectory;
        Busy = false;
        PendingOperation = poNone;
        Q_EMIT OnFtpReady(this);
        return;
    default:
        CloseDataSockets();
        PostCompletion();
        return;
    }
}

void TFtp::ControlLine(const QByteArray& line)
{
    const QString text = FromWire(line);
    LogLine(text);
    Info(ftpInfoReply, text);
    if (LoginTimer->isActive())
        LoginTimer->start(TimeOutConnect * TimeOutTickMs);
    if (line.size() >= kMaxLineLength) {
        // The socket cut a line this long; no server sends a reply like it.
        qCDebug(lcFtp) << "over-long reply line";
        if (LoggedIn)
            FatalError(ftpErrProtocol, QStringLiteral("Reply line too long"));
        else if (!RetryTimer->isActive())
            RetryOrFail(false);
        return;
    }
    const TReplyLineKind kind = ClassifyReplyLine(line, InMessage);
    if (AbortReplies > 0 && (kind == TReplyLineKind::Reply || kind == TReplyLineKind::MessageEnd)) {
        if (kind == TReplyLineKind::MessageEnd)
            Info(ftpInfoMessageEnd, text);
        AbortReply(line);
        return;
    }
    switch (kind) {
    case TReplyLineKind::Empty:
        return;
    case TReplyLineKind::MessageLine:
        Info(ftpInfoMessageLine, text);
        return;
    case TReplyLineKind::MessageStart:
        // A 2xx block once the user name is out means the server let us in; the proxy's own
        // banner (SITE-style login) does not.
        if (ReplyState > rsUser && ReplyState < rsRest100)
            LoggedIn = true;
        Info(ftpInfoMessageStart, text);
        return;
    case TReplyLineKind::MessageEnd:
        Info(ftpInfoMessageEnd, text);
        DispatchReply(line);
        return;
    case TReplyLineKind::ServiceClosing:
        if (!LoggedIn && !RetryTimer->isActive())
            RetryOrFail(false);
        return;
    case TReplyLineKind::Reply:
        DispatchReply(line);
        return;
    }
}

// A reply read while an abort is under way: the aborted command's final reply and the reply to
// ABOR. The last of them ends the reply side of the aborted transfer.
void TFtp::AbortReply(const QByteArray& line)
{
    if (ReplyClass(line) == '1')
        return;
    Success = false;
    if (--AbortReplies > 0)
        return;
    FinalReplyTimer->stop();
    if (AbortingTransfer)
        ReplySideDone();
}

// ---------------------------------------------------------------------------------------------
// Reply state machine

void TFtp::DispatchReply(const QByteArray& line)
{
    switch (ReplyState) {
    case rsProxyGreeting: SendCommand(QStringLiteral("USER ") + ProxyUser, rsProxyUser); return;
    case rsProxyUser: SendCommand(QStringLiteral("PASS ") + ProxyPass, rsProxyPass); return;
    case rsProxyPass: SendCommand(QStringLiteral("SITE ") + SocksHost, rsGreeting); return;
    case rsGreeting: OnGreetingReply(line); return;
    case rsUser: OnUserReply(line); return;
    case rsPass: OnPassReply(line); return;
    case rsAcct: OnAcctReply(line); return;
    case rsSyst: OnSystReply(line); return;
    case rsRest100: OnRest100Reply(line); return;
    case rsRest0: EnterInitialDirectory(); return;
    case rsLoginCwd: OnLoginCwdReply(line); return;
    case rsCwd: SendCommand(QStringLiteral("PWD"), rsPwd); return;
    case rsPwd: OnPwdReply(line); return;
    case rsRnfr: OnRnfrReply(line); return;
    case rsRnto: OnRntoReply(line); return;
    case rsMkdRmd: OnMkdRmdReply(line); return;
    case rsDele: OnDeleReply(line); return;
    case rsQuit: OnQuitReply(line); return;
    case rsChmod: OnChmodReply(line); return;
    case rsRaw: OnRawReply(line); return;
    case rsListType: OnListTypeReply(line); return;
    case rsListPort: OnListPortReply(line); return;
    case rsListPasv: OnListPasvReply(line); return;
    case rsListActive: case rsListPassive: OnListReply(line); return;
    case rsRetrType: OnRetrTypeReply(line); return;
    case rsRetrPort: OnRetrPortReply(line); return;
    case rsRetrRestActive: OnRetrRestActiveReply(line); return;
    case rsRetrPasv: OnRetrPasvReply(line); return;
    case rsRetrRestPassive: OnRetrRestPassiveReply(line); return;
    case rsRetrActive: case rsRetrPassive: OnRetrReply(line); return;
    case rsStorType: OnStorTypeReply(line); return;
    case rsStorPort: OnStorPortReply(line); return;
    case rsStorPasv: OnStorPasvReply(line); return;
    case rsStorActive: case rsStorPassive: OnStorReply(line); return;
    default: return; // rsNone and states without a reply to wait for
    }
}

// A refused login step: this attempt is over.
void TFtp::Fail()
{
    if (!RetryTimer->isActive())
        RetryOrFail(true);
    SetState(rsNone);
}

QString TFtp::UserCommand() const
{
    if (FirewallType == fwUserHost) {
        QString user = QStringLiteral("USER ") + UserName + QLatin1Char('@') + SocksHost;
        if (SocksPort != 21)
            user += QLatin1Char(':') + QString::number(SocksPort);
        return user;
    }
    return QStringLiteral("USER ") + UserName;
}

void TFtp::OnGreetingReply(const QByteArray& line)
{
    if (ReplyClass(line) == '2')
        SendCommand(UserCommand(), rsUser);
    else
        Fail();
}

void TFtp::OnUserReply(const QByteArray& line)
{
    switch (ReplyClass(line)) {
    case '2':
        // Let in on the user name alone (anonymous on some servers): as logged in as after PASS.
        LoggedIn = true;
        SendCommand(QStringLiteral("SYST"), rsSyst);
        return;
    case '3':
        SendCommand(QStringLiteral("PASS ") + UserPassword, rsPass);
        return;
    default:
        Fail();
    }
}

void TFtp::OnPassReply(const QByteArray& line)
{
    switch (ReplyClass(line)) {
    case '2':
        LoggedIn = true;
        SendCommand(QStringLiteral("SYST"), rsSyst);
        return;
    case '3':
        SendCommand(QStringLiteral("ACCT ") + UserAccount, rsAcct);
        return;
    default:
        // A multi-line refusal ("530-...") is read line by line; only its last line counts.
        if (line.size() >= 4 && line.at(3) == '-')
            return;
        Fail();
    }
}

void TFtp::OnAcctReply(const QByteArray& line)
{
    if (ReplyClass(line) == '2') {
        LoggedIn = true;
        SendCommand(QStringLiteral("SYST"), rsSyst);
    } else {
        Fail();
    }
}

void TFtp::OnSystReply(const QByteArray& line)
{
    Info(ftpInfoLoginMessagesDone);
    PendingOperation = poLoggedIn;
    if (ReplyClass(line) == '5') {
        ServerType = ftpstDefault;
    } else if (ServerDetect) {
        SystemText = FromWire(line.mid(4)).left(99).toUpper();
        ServerType = DetectServerType(SystemText);
    }
    Info(ftpInfoLoggedIn, QStringLiteral("Logged in"));
    SendCommand(QStringLiteral("REST 100"), rsRest100);
}

void TFtp::OnRest100Reply(const QByteArray& line)
{
    // 502 (not implemented) and the like: no resume. 504 means "not for this argument", so the
    // command itself is there.
    if (ReplyClass(line) == '5' && !ReplyCodeIs(line, "504")) {
        EnterInitialDirectory();
        return;
    }
    Info(ftpInfoCanResume);
    SendCommand(QStringLiteral("REST 0"), rsRest0);
}

void TFtp::EnterInitialDirectory()
{
    if (InitialDirectory.isEmpty())
        SendCommand(QStringLiteral("PWD"), rsPwd);
    else
        SendCommand(QStringLiteral("CWD ") + InitialDirectory, rsLoginCwd);
}

void TFtp::OnLoginCwdReply(const QByteArray& line)
{
    if (ReplyClass(line) != '2')
        Info(ftpInfoNoInitialDir);
    Info(ftpInfoLoggedIn, QStringLiteral("Logged in"));
    SendCommand(QStringLiteral("PWD"), rsPwd);
}

void TFtp::OnPwdReply(const QByteArray& line)
{
    InitialDirectory = QuotedText(line);
    SetState(rsNone);
    PostCompletion();
}

void TFtp::OnRnfrReply(const QByteArray& line)
{
    if (ReplyClass(line) == '3') {
        SendCommand(QStringLiteral("RNTO ") + RenameTo, rsRnto);
        return;
    }
    Success = false;
    SetState(rsNone);
    PostCompletion();
}

void TFtp::OnRntoReply(const QByteArray& line)
{
    if (ReplyClass(line) != '2')
        Success = false;
    SetState(rsNone);
    PostCompletion();
}

void TFtp::OnMkdRmdReply(const QByteArray& line)
{
    SetState(rsNone);
    if (ReplyClass(line) == '2') {
        PostCompletion();
        return;
    }
    Success = false;
    InitialDirectory = LastDirectory;
    Busy = false;
    PendingOperation = poNone; // a later completion must not announce the refused directory
    Q_EMIT OnFtpReady(this);
}

void TFtp::OnDeleReply(const QByteArray& line)
{
    // OnFileDeleted follows every reply; Success tells a refused DELE from a done one.
    Success = ReplyClass(line) == '2';
    Busy = false;
    SetState(rsNone);
    PostCompletion();
}

void TFtp::OnQuitReply(const QByteArray& line)
{
    if (ReplyClass(line) != '2') {
        FatalError(ftpErrQuitRefused);
        return;
    }
    SetState(rsNone);
}

void TFtp::OnChmodReply(const QByteArray& line)
{
    Success = ReplyClass(line) == '2';
    SetState(rsNone);
    Q_EMIT OnFileCHMOD(this);
}

void TFtp::OnRawReply(const QByteArray&)
{
    Busy = false;
    SetState(rsNone);
    Q_EMIT OnRawCommand(this);
}

// ---------------------------------------------------------------------------------------------
// Completion, errors, the end of a session

void TFtp::PostCompletion()
{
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
    Busy = false;
    FreeStream();
    LoginTimer->stop();
    FinalReplyTimer->stop();
    AbortingTransfer = false;
    if (Aborted) {
        DataSocket->Close();
        ListenSocket->Close();
        if (UsePasv)
            PassiveSocket->Close();
        Aborted = false;
    }
    const TPendingOperation operation = PendingOperation;
    PendingOperation = poNone;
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
    Success = false;
    ErrorCode = code;
    RaiseError(code, addinfo);
}

bool TFtp::CheckError()
{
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
    Close();
    SessionConnected = false;
    Success = false;
    ErrorCode = code;
    RaiseError(code, addinfo.isNull() ? WinsockErrorName(LastError) : addinfo);
    PostQuit();
}

void TFtp::FreeStream()
{
    for (TStarSocket* socket : {DataSocket, PassiveSocket}) {
        delete socket->ReceiveStream;
        socket->ReceiveStream = nullptr;
    }
    UploadFile.reset();
    UploadChunkSize = 0;
    UploadChunkSent = 0;
}

void TFtp::Close()
{
    ++Generation; // completions and quits posted before this never arrive
    RetryTimer->stop();
    LoginTimer->stop();
    FinalReplyTimer->stop();
    CloseLog();
    CloseDataSockets();
    FreeStream();
    Outbox.clear();
    AbortReplies = 0;
    AbortingTransfer = false;
    AwaitingSocksReply = false;
    OnDataAvailable = nullptr;
    OnWrite = nullptr;
    PassiveSocket->OnHostResolved = nullptr;
    PassiveSocket->Close();
    TStarSocket::Close();
}
