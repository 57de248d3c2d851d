// Connection attempts and the login: look-up, connect, SOCKS, time-outs, retries, and the reply
// states of the login and of the single commands.
#include "ftp/Ftp.h"
#include "net/HostPort.h"
#include "net/WinsockErrors.h"

#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

// ---------------------------------------------------------------------------------------------
// Connection attempts

void TFtp::Connect()
{
    // A session still open (or an attempt still running) ends quietly: the new one starts clean.
    if (Handle != -1 || LookupHandle != 0 || RetryTimer->isActive())
        Close();
    FreeStream();
    AttemptCount = 0;
    // One TLS context for the whole session: every attempt and data connection shares its trust.
    tlsContext_ = TlsMode == TTlsMode::tmPlain ? nullptr : std::make_shared<TTlsContext>(TlsSettings);
    OpenLog();
    StartAttempt();
}

void TFtp::StartAttempt()
{
    OnTimeOut = [this](TStarSocket*) { ControlTimedOut(); };
    // Close keeps the error that ended the last connection readable; this attempt must not
    // mistake it for its own.
    LastError = 0;
    // The login is an operation like the others: it ends with OnLoggedIn once SYST is answered.
    // Busy stays as the caller left it: the attempts never refused other calls.
    const bool busy = Busy;
    BeginOperation(poNone);
    Busy = busy;
    LoggedIn = false;
    sessionType_.reset(); // a new connection starts in the server's default type
    protP_ = false;
    Features.Clear();
    epsvRefused_ = false;
    mlsdRefused_ = false;
    addressIndex_ = -1;
    if (tlsContext_)
        tlsContext_->ForgetSession();
    LoginTimer->stop();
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
    attemptClock_.start();
    if (HostName.isEmpty() && IsAddressLiteral(AddressText)) {
        tlsHost_ = AddressText;
        Info(ftpInfoAttempt, QString::number(AttemptCount));
        SetAddress(AddressText);
        SetPort(FtpPort);
        TStarSocket::Connect();
    } else {
        // A name that begins with a digit ("1and1.example") was taken for an address by the
        // FtpServer setter; it still needs a look-up. A name is looked up on every attempt, so
        // a retry walks all of its addresses again; the certificate must name it, not them.
        if (HostName.isEmpty())
            HostName = AddressText;
        tlsHost_ = HostName;
        Info(ftpInfoResolving, HostName);
        ResolveHost(HostName);
    }
    CheckError();
}

void TFtp::HostResolved()
{
    if (LastError != 0 && AttemptCount < Retry) {
        // A failed look-up is one failed attempt like a refused connection: the next one asks again.
        qCDebug(lcFtp) << "look-up failed:" << WinsockErrorName(LastError);
        RetryOrFail(false);
        return;
    }
    if (CheckError())
        return;
    if (ResolvedAddresses.isEmpty()) {
        UseResolvedAddress();
        SetPort(FtpPort);
        AddressText = AddressTextOf();
        Info(ftpInfoResolved, AddressText);
        Info(ftpInfoAttempt, QString::number(AttemptCount));
        TStarSocket::Connect();
    } else {
        ConnectResolvedAddress(0);
    }
    CheckError();
}

void TFtp::ControlConnected()
{
    AddressTimer->stop();
    if (LastError != 0) {
        // The connect notice carries the failure (refused, unreachable): waiting for a greeting
        // that cannot come would only end at the time-out, or never when there is none.
        qCDebug(lcFtp) << "connect failed:" << WinsockErrorName(LastError);
        if (!ConnectNextAddress())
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
        LoginTimer->start(SessionTimeOutMs());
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
        return;
    }
    if (TlsMode == TTlsMode::tmImplicit)
        StartControlTls(); // TLS from the first byte: the greeting comes encrypted
}

// SOCKS 4 CONNECT on the control connection; the proxy's 8-byte reply is read in raw mode
// before the line reader sees the FTP greeting.
void TFtp::SendSocksRequest(const QString& address)
{
    if (IsIPv6Literal(address)) {
        FatalError(ftpErrInvalidAddress,
                   QStringLiteral("SOCKS 4 cannot reach the IPv6 address %1: it carries IPv4 addresses only").arg(address));
        return;
    }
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
        SessionConnected = false; // this attempt is over: the error is not an operation's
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
    // The socket has closed itself already; the attempt ends as a time-out, not as whatever
    // failed before it (an address refused on the way).
    LastError = Winsock::WSAETIMEDOUT;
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
    if (op_.PendingOperation != poNone || Busy) {
        // The server went away in the middle of an operation: whatever it was, it did not
        // succeed. A download keeps every byte that had already arrived on its data connection.
        Success = false;
        ErrorCode = ftpErrConnectionAborted;
        if (op_.DownloadStreamSet)
            DrainDownload();
        CloseDataSockets();
    }
    FreeStream();
    TStarSocket::Close(); // the peer is gone; free the handle for the next Connect
    if (LoggedIn) {
        SessionConnected = false;
        Info(ftpInfoNotConnected, QStringLiteral("Disconnected"));
        EndOperation(TOperationEnd::oeCompletion);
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
    // A login that got as far as SYST has already chosen OnLoggedIn for its completion; a failed
    // attempt must not raise it.
    op_.PendingOperation = poNone;
    LoggedIn = false;
    if (AttemptCount < Retry) {
        Info(ftpInfoWaitingForRetry, RetryDelay > 0 ? QStringLiteral(" Waiting for retry...") : QString());
        RetryTimer->start(RetryDelay > 0 ? ClampedMs(qint64(RetryDelay) * 1000 + 100) : 100);
    } else {
        Info(ftpInfoAllAttemptsFailed);
        EndOperation(TOperationEnd::oeCompletion);
    }
}

void TFtp::RetryTimerFired()
{
    StartAttempt();
}

// ---------------------------------------------------------------------------------------------
// Login and single-command replies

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
    if (ReplyClass(line) != '2') {
        Fail();
        return;
    }
    const bool explicitTls = TlsMode == TTlsMode::tmExplicitIfOffered || TlsMode == TTlsMode::tmExplicitRequired;
    if (explicitTls && !Encrypted())
        SendCommand(QStringLiteral("AUTH TLS"), rsAuthTls);
    else
        SendCommand(UserCommand(), rsUser);
}

void TFtp::OnUserReply(const QByteArray& line)
{
    switch (ReplyClass(line)) {
    case '2':
        // Let in on the user name alone (anonymous on some servers): as logged in as after PASS.
        AfterLogin();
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
        AfterLogin();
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
        AfterLogin();
    } else {
        Fail();
    }
}

void TFtp::OnSystReply(const QByteArray& line)
{
    Info(ftpInfoLoginMessagesDone);
    op_.PendingOperation = poLoggedIn;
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
    // The folder's name in the session's encoding, remembered like a listed name.
    InitialDirectory = NameCodec.Decode(QuotedBytes(line));
    EndOperation(TOperationEnd::oeCompletion);
}

void TFtp::OnRnfrReply(const QByteArray& line)
{
    if (ReplyClass(line) == '3') {
        SendCommand(QStringLiteral("RNTO ") + op_.RenameTo, rsRnto);
        return;
    }
    Success = false;
    EndOperation(TOperationEnd::oeCompletion);
}

void TFtp::OnRntoReply(const QByteArray& line)
{
    if (ReplyClass(line) != '2')
        Success = false;
    EndOperation(TOperationEnd::oeCompletion);
}

void TFtp::OnMkdRmdReply(const QByteArray& line)
{
    if (ReplyClass(line) == '2') {
        EndOperation(TOperationEnd::oeCompletion);
        return;
    }
    Success = false;
    InitialDirectory = LastDirectory;
    EndOperation(TOperationEnd::oeReady);
}

void TFtp::OnDeleReply(const QByteArray& line)
{
    // OnFileDeleted follows every reply; Success tells a refused DELE from a done one.
    Success = ReplyClass(line) == '2';
    Busy = false;
    EndOperation(TOperationEnd::oeCompletion);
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
    EndOperation(TOperationEnd::oeChmod);
}

void TFtp::OnRawReply(const QByteArray&)
{
    EndOperation(TOperationEnd::oeRawCommand);
}
