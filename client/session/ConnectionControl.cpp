#include "client/session/ConnectionControl.h"

#include "ftp/Ftp.h"

namespace corvane::session {

namespace {

const QString kProductTitle = QStringLiteral("Corvane 2.50");

QString WithTrailingSlash(const QString& dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// "1" on, "2" off, anything else: the default stays.
std::optional<bool> ThreeValued(QChar c)
{
    if (c == QLatin1Char('1'))
        return true;
    if (c == QLatin1Char('2'))
        return false;
    return std::nullopt;
}

} // namespace

TSiteOptionEffects ParseSiteOptions(const QString& options)
{
    TSiteOptionEffects out;
    if (options.size() <= 4)
        return out;
    const QChar mode = options[0];
    if (mode == QLatin1Char('3'))
        out.transferMode = 2;
    else if (mode >= QLatin1Char('0') && mode <= QLatin1Char('2'))
        out.transferMode = mode.digitValue();
    out.antiIdle = ThreeValued(options[1]);
    out.restoreState = ThreeValued(options[2]);
    out.logSession = ThreeValued(options[3]);
    out.renameExtensions = options[4] == QLatin1Char('1');
    if (options.size() == 10) {
        out.showHidden = ThreeValued(options[5]);
        bool ok = false;
        const int index = options.mid(6, 2).toInt(&ok, 10);
        if (ok && index >= 0 && index + 1 < ftpstCount)
            out.serverType = index + 1;
    }
    return out;
}

QString NewSessionArgument(const QString& siteName, const TQuickConnectFields& fields)
{
    if (!siteName.isEmpty())
        return siteName;
    return QStringList{fields.server, fields.user, fields.password, fields.port}.join(QLatin1Char(':'));
}

TConnectionControl::TConnectionControl(TFtp& ftp, TSessionHost& host, QObject* parent)
    : QObject(parent), ftp_(ftp), host_(host)
{
    idleTimer_.setInterval(1000);
    reconnectTimer_.setInterval(ReconnectSelfInterval);
    connect(&idleTimer_, &QTimer::timeout, this, &TConnectionControl::IdleTimerTick);
    connect(&reconnectTimer_, &QTimer::timeout, this, &TConnectionControl::ReconnectTimerTick);

    // The connections end with this object: nothing reaches it once it is gone.
    connect(&ftp_, &TFtp::OnFtpInfo, this, [this](TFtp*, int info, const QString& text) { FTPInfo(info, text); });
    connect(&ftp_, &TFtp::OnFtpError, this, [this](TFtp*, int error, const QString& text) { FTPError(error, text); });
    connect(&ftp_, &TFtp::OnLoggedIn, this, [this] { FTPLoggedIn(); });
    connect(&ftp_, &TFtp::OnDirectoryChanged, this, [this] { FTPDirectoryChanged(); });
    connect(&ftp_, &TFtp::OnFtpQuit, this, [this] { FTPQuit(); });
    connect(&ftp_, &TFtp::OnFtpReady, this, [this] { FTPReady(); });
    connect(&ftp_, &TFtp::OnRawCommand, this, [this] { FTPRawCommand(); });
}

TConnectionControl::~TConnectionControl() = default;

bool TConnectionControl::FirewallUsed() const
{
    return ftp_.FirewallType != fwNone;
}

TStatusContext TConnectionControl::StatusContext() const
{
    return TStatusContext{ftp_.FtpServer, ftp_.FtpPort, attempt_};
}

void TConnectionControl::ShowStatus(int code)
{
    host_.ShowStatus(code, StatusContext());
}

// ---------------------------------------------------------------------------------------------
// Preparing a connection

void TConnectionControl::StartConnection()
{
    if (host_.QuickConnectFields().server.isEmpty())
        return;

    SetBusy();
    host_.ClearLinkFollow();
    ftp_.LogSession = Options.log;
    ftp_.UsePasv = Options.usePasv;
    ftp_.FirewallType = fwNone;
    host_.SetDisconnectEnabled(true);
    SessionRenameExtensions = false;
    host_.SetFileProgressPercent(0);
    host_.ClearListingCache();
    if (!host_.ScriptRunning())
        host_.ClearLog();

    QString initialDir;
    if (PendingAction == paCommandLine) {
        PendingAction = host_.QueueCount() > 0 ? paRunQueue : paNone;
        initialDir = ftp_.InitialDirectory;
    } else {
        if (!CurrentSiteName.isEmpty() || PendingAction != paNone)
            initialDir = ftp_.InitialDirectory;
        host_.ResetCompletionAction(false);
    }

    SessionAntiIdle = Options.antiIdle;
    SessionRestoreState = Options.restoreState;
    ftp_.ShowHiddenFiles = Options.showHidden;
    ftp_.LogSession = Options.log;
    ftp_.TimeOutConnect = Options.delay;
    ftp_.ServerDetect = true;
    ftp_.Retry = Options.retry;
    ftp_.RetryDelay = Options.retryDelay;
    int mode = host_.CurrentTransferMode();

    if (IsFtpAddress(host_.QuickConnectFields().server)) {
        PrepareFromAddress(initialDir);
    } else if (!PrepareFromSiteOrHost(initialDir, mode)) {
        return; // the password prompt was cancelled
    }
    CompleteConnection(initialDir, mode);
}

bool TConnectionControl::PrepareFromSiteOrHost(QString& initialDir, int& mode)
{
    TQuickConnectFields fields = host_.QuickConnectFields();
    const QString siteName = SiteNameCandidate(fields.server);
    const std::optional<TSessionSite> site = siteName.isEmpty() ? std::nullopt : host_.ReadSite(siteName);

    if (!site) {
        if (!CurrentSiteName.isEmpty()) {
            // The field holds the host of the current site: offer to keep a changed login.
            const std::optional<TSessionSite> stored = host_.ReadSite(CurrentSiteName);
            const bool same = stored && fields.user == stored->user && fields.password == stored->pass;
            if (!same && fields.user != QLatin1String("anonymous") && host_.ConfirmSaveChangedLogin())
                host_.SaveSiteLogin(CurrentSiteName, fields.user, fields.password);
            return true;
        }
        if (const std::optional<QString> dir = SplitQuickConnect(fields))
            initialDir = *dir;
        if (fields.password.isEmpty() && !HandedPassword.isEmpty())
            fields.password = HandedPassword;
        HandedPassword.clear();
        host_.SetQuickConnectFields(fields);
        if (AddLoginHistory(host_.LoginHistory(), fields.server, LoginHistoryEntry(fields)))
            host_.LoginHistoryChanged();
        return true;
    }

    // A stored site.
    CurrentSiteName = siteName;
    fields.server = site->ip;
    fields.port = site->port.isEmpty() ? QStringLiteral("21") : site->port;
    fields.user = site->user;
    fields.password = site->pass;
    if (fields.password.isEmpty() && fields.user.isEmpty())
        fields.password = Options.email;

    const TSiteOptionEffects effects = ParseSiteOptions(site->options);
    if (effects.transferMode)
        mode = *effects.transferMode;
    if (effects.antiIdle)
        SessionAntiIdle = *effects.antiIdle;
    if (effects.restoreState)
        SessionRestoreState = *effects.restoreState;
    if (effects.logSession)
        ftp_.LogSession = *effects.logSession;
    SessionRenameExtensions = effects.renameExtensions;
    if (effects.showHidden)
        ftp_.ShowHiddenFiles = *effects.showHidden;
    if (effects.serverType) {
        ftp_.ServerType = static_cast<TFTPServerType>(*effects.serverType);
        if (*effects.serverType > ftpstAutoDetect)
            ftp_.ServerDetect = false;
    }
    // The site manager only stores numbers here; a hand-edited file may not.
    if (!site->retry.isEmpty()) {
        bool ok = false;
        const int retry = site->retry.toInt(&ok);
        if (ok)
            ftp_.Retry = retry;
    }
    if (!site->timeout.isEmpty()) {
        bool ok = false;
        const int timeout = site->timeout.toInt(&ok);
        if (ok)
            ftp_.TimeOutConnect = timeout;
    }
    ftp_.UserAccount = site->account;
    host_.ApplySiteFilters(site->localFilter.isEmpty() ? QStringLiteral("*.*") : site->localFilter,
                           site->remoteFilter.isEmpty() ? QStringLiteral("*.*") : site->remoteFilter);
    if (!site->localDir.isEmpty())
        host_.ShowLocalDirectory(site->localDir);
    if (PendingAction == paNone)
        initialDir = site->remoteDir;
    host_.SetQuickConnectFields(fields);

    if (!fields.user.isEmpty() && fields.password.isEmpty()) {
        QString user = fields.user;
        QString pass;
        if (!host_.AskPassword(user, pass)) {
            ResetToDisconnected();
            return false;
        }
        fields.user = user;
        fields.password = pass;
        host_.SetQuickConnectFields(fields);
    }
    return true;
}

void TConnectionControl::PrepareFromAddress(QString& initialDir)
{
    TQuickConnectFields fields = host_.QuickConnectFields();
    fields.user.clear();
    fields.password.clear();
    const TFtpAddress address = ParseFtpAddress(fields.server);
    if (address.initialDir)
        initialDir = *address.initialDir;
    if (address.filePath) {
        PendingAction = paUrlDownload;
        host_.AppendUrlDownload(*address.filePath);
    }
    if (address.user)
        fields.user = *address.user;
    if (address.password)
        fields.password = *address.password;
    if (address.port)
        fields.port = *address.port;
    fields.server = address.host;
    host_.SetQuickConnectFields(fields);
}

void TConnectionControl::CompleteConnection(const QString& initialDir, int mode)
{
    TQuickConnectFields fields = host_.QuickConnectFields();
    if (fields.user.isEmpty())
        fields.user = QStringLiteral("anonymous");
    if (fields.password.isEmpty())
        fields.password = Options.email;
    if (fields.port.isEmpty())
        fields.port = QStringLiteral("21");
    host_.SetQuickConnectFields(fields);
    if (SessionAntiIdle)
        host_.SetAntiIdleChecked(true);

    ftp_.InitialDirectory = initialDir;
    ftp_.UserPassword = fields.password;
    ftp_.UserName = fields.user;
    const quint16 port = PortFromField(fields.port);

    if (Options.enableProxy && !ftp_.IsNoProxyHost(fields.server)) {
        switch (Options.proxyMode) {
        case 0: ftp_.FirewallType = fwUserHost; break;
        case 2: ftp_.FirewallType = fwSocks; break;
        case 3: ftp_.FirewallType = fwSite; break;
        default: break; // "USER login" logs in at the proxy like a direct connection
        }
        ftp_.SocksHost = fields.server;
        ftp_.SocksPort = port;
        ftp_.FtpPort = static_cast<std::uint16_t>(ftp_.ProxyPort);
        ftp_.SetFtpServer(Options.proxyHost.trimmed());
    } else {
        ftp_.SetFtpServer(fields.server.trimmed());
        ftp_.FtpPort = port;
    }
    host_.SetTransferModeDisplay(mode);
    OpenConnection();
}

void TConnectionControl::OpenConnection()
{
    State = ssConnecting;
    host_.SetConnectEnabled(false);
    ServerMessageLines.clear();
    ftp_.Connect();
}

// ---------------------------------------------------------------------------------------------
// Shared switches

void TConnectionControl::SetBusy()
{
    idleTimer_.stop();
    host_.ShowBusyLook(IsTransferring(State));
}

void TConnectionControl::SetReady()
{
    IdleSeconds = 0;
    idleTimer_.start();
    host_.ShowReadyLook();
    host_.SetStatusPanel(1, QString());
    State = ssReady;
    ShowStatus(13);
    if (host_.ScriptRunning())
        host_.ContinueScript();
}

void TConnectionControl::ResetToDisconnected()
{
    State = ssNotConnected;
    idleTimer_.stop();
    // A reconnect still pending would log in again behind the user's back.
    reconnectTimer_.stop();
    host_.ClearListingCache();
    host_.SetCaption(kProductTitle, kProductTitle);
    ftp_.Close();
    if (host_.MeterShown())
        host_.StopTransferMeter();
    ShowStatus(0);
    host_.ShowDisconnectedLook();
    host_.SetStatusPanel(1, QString());
    host_.SetAntiIdleChecked(false);
    host_.SetConnectEnabled(!host_.QuickConnectFields().server.isEmpty());
    host_.SetDisconnectEnabled(false);
    if (host_.ScriptRunning())
        host_.ContinueScript();
}

// ---------------------------------------------------------------------------------------------
// User commands

void TConnectionControl::btnConnectClick()
{
    if (host_.QuickConnectFields().server.isEmpty())
        return;
    PendingAction = paNone;
    State = ssLoggingIn;
    host_.FocusLocalPane();
    StartConnection();
}

void TConnectionControl::QuickConnectEnter()
{
    if (host_.QuickConnectFields().server.isEmpty())
        return;
    if (State != ssNotConnected)
        ResetToDisconnected();
    CurrentSiteName.clear();
    btnConnectClick();
}

void TConnectionControl::ServerFieldEdited()
{
    CurrentSiteName.clear();
    TQuickConnectFields fields = host_.QuickConnectFields();
    fields.user.clear();
    fields.password.clear();
    fields.port = QStringLiteral("21");
    host_.SetQuickConnectFields(fields);
    if (State == ssNotConnected)
        host_.SetConnectEnabled(!fields.server.isEmpty());
}

void TConnectionControl::btnDisconnectClick()
{
    if (State > ssLoggingIn && State != ssStarting)
        ftp_.Quote(QStringLiteral("QUIT"));
    host_.LogLine(QStringLiteral("Disconnected from server."), lkInfo);
    ResetToDisconnected();
}

void TConnectionControl::mnuReconnectClick()
{
    idleTimer_.stop();
    ResetToDisconnected();
    OpenConnection();
}

void TConnectionControl::btnAbortClick()
{
    if (State == ssConnectionLost) {
        reconnectTimer_.stop();
        host_.LogLine(QStringLiteral("Reconnect aborted"), lkInfo);
        return;
    }
    if (State == ssConnecting || State == ssLoggingIn) {
        ResetToDisconnected();
        return;
    }
    if (State <= ssLoggingIn || State == ssStarting)
        return;
    host_.LogLine(QStringLiteral("Aborting operation"), lkInfo);
    if (host_.ScriptRunning()) {
        host_.StopScript();
    } else if (IsTransferring(State)) {
        State = ssAborting;
        if (ftp_.ServerType == ftpstWarFTPD)
            ftp_.AbortTransfer();
        else
            ftp_.Abort();
    } else if (State == ssDeletingTree) {
        host_.SetStatusPanel(0, QStringLiteral("Aborting"));
    } else {
        ftp_.Quote(QStringLiteral("ABOR"));
    }
}

void TConnectionControl::mnuRawCommandClick()
{
    if (State != ssReady)
        return;
    const std::optional<QString> command = host_.AskRawCommand();
    if (!command || command->isEmpty())
        return;
    SetBusy();
    State = ssCommand;
    ftp_.Quote(*command);
}

void TConnectionControl::mnuHaltTransferClick(bool* checked)
{
    *checked = host_.AskHaltTransfer();
}

void TConnectionControl::ClipboardChanged(const QString& clipboardText, bool* takeIt)
{
    *takeIt = false;
    if (State == ssStarting)
        return;
    const QString text = clipboardText.left(256);
    if (!IsFtpAddress(text) || State != ssNotConnected)
        return;
    *takeIt = true; // the caller empties the clipboard
    TQuickConnectFields fields = host_.QuickConnectFields();
    fields.server = text;
    host_.SetQuickConnectFields(fields);
    StartConnection();
}

// ---------------------------------------------------------------------------------------------
// Events of the FTP component

void TConnectionControl::FTPInfo(int info, const QString& text)
{
    switch (info) {
    case ftpInfoConnected:
        if (FirewallUsed()) {
            host_.LogLine(QStringLiteral("Connected to proxy.  Waiting for server login."), lkInfo);
            ShowStatus(11);
        } else {
            host_.LogLine(QStringLiteral("Connected.  Waiting for response."), lkInfo);
            ShowStatus(3);
        }
        break;
    case ftpInfoNotConnected:
        if (IsTransferring(State))
            State = ssConnectionLost;
        host_.LogLine(QStringLiteral("Server disconnected."), lkInfo);
        break;
    case ftpInfoResolving:
        ShowStatus(1);
        break;
    case ftpInfoResolved:
        host_.LogLine(QStringLiteral("Resolved host as: ") + text, lkInfo);
        ShowStatus(2);
        break;
    case ftpInfoReply:
        host_.LogLine(text, lkReply);
        break;
    case ftpInfoCommand:
        // The engine masks the password already; a second guard costs nothing.
        if (text.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
            host_.LogLine(QStringLiteral("PASS xxxxxx"), lkCommand);
        else
            host_.LogLine(text, lkCommand);
        break;
    case ftpInfoAllAttemptsFailed:
        host_.LogLine(QStringLiteral("Connect attempt failed."), lkInfo);
        ResetToDisconnected();
        break;
    case ftpInfoProgress:
        if (IsTransferring(State))
            host_.StartMeterTimer();
        else
            host_.SetStatusPanel(1, QString::number(ftp_.BytesTransferred) + QStringLiteral(" bytes received"));
        break;
    case ftpInfoTransferDone:
        host_.LogLine(TransferDoneLine(text, ftp_.BytesTransferred, ftp_.ElapsedMs, Options.showCps), lkInfo);
        break;
    case ftpInfoSize:
        host_.ExpectedFileSize(text);
        break;
    case ftpInfoListingLine:
        host_.RemoteListingLine(text);
        break;
    case ftpInfoCanResume:
        host_.SetSiteResumesChecked(true);
        break;
    case ftpInfoMessageStart:
    case ftpInfoMessageLine:
        if (!host_.ScriptRunning() && !IsTransferring(State))
            ServerMessageLines.append(text);
        break;
    case ftpInfoMessageEnd:
    case ftpInfoLoginMessagesDone:
        ServerMessageEnd(info, text);
        break;
    case ftpInfoAttempt:
        attempt_ = text;
        if (FirewallUsed()) {
            host_.LogLine(QStringLiteral("Connecting to Proxy server (") + ftp_.ProxyHost + QLatin1Char(':')
                              + QString::number(ftp_.ProxyPort) + QLatin1Char(')'),
                          lkInfo);
            ShowStatus(10);
        } else {
            ShowStatus(2);
            host_.LogLine(QStringLiteral("Connecting to ") + ftp_.FtpServer + QStringLiteral(", Port ")
                              + QString::number(ftp_.FtpPort) + QStringLiteral(" (#") + text + QStringLiteral(") "),
                          lkInfo);
        }
        break;
    case ftpInfoWaitingForRetry:
        host_.LogLine(QStringLiteral("Connection attempt failed.") + text, lkInfo);
        break;
    default:
        break;
    }
}

void TConnectionControl::ServerMessageEnd(int info, const QString& text)
{
    if (!host_.ScriptRunning() && !IsTransferring(State)) {
        const bool wanted = info == ftpInfoLoginMessagesDone
            ? Options.showMessages
            : (!AwaitsLoginReply(ftp_.ReplyState) && Options.messageWin);
        if (wanted) {
            if (info == ftpInfoMessageEnd)
                ServerMessageLines.append(text);
            // A login without any message text opens no empty window.
            const bool hasText = std::any_of(ServerMessageLines.cbegin(), ServerMessageLines.cend(),
                                             [](const QString& l) { return !l.trimmed().isEmpty(); });
            if (hasText)
                host_.ShowServerMessage(info == ftpInfoLoginMessagesDone ? QStringLiteral("Server Message")
                                                                         : QStringLiteral("Directory Message"),
                                        ServerMessageLines);
        }
    }
    ServerMessageLines.clear();
}

void TConnectionControl::FTPError(int error, const QString& text)
{
    idleTimer_.stop();
    if (const std::optional<TLogEntry> entry = FtpErrorLogLine(error, text, State))
        host_.LogLine(entry->text, entry->kind);
    // A data connection that broke because the server went away belongs to the lost connection:
    // the reconnect that follows must still happen.
    if (error == ftpErrDataConnection && State == ssConnectionLost)
        return;
    State = ssNotConnected;
}

void TConnectionControl::FTPLoggedIn()
{
    State = ssLoggingIn;
    host_.FocusLocalPane();
    host_.SetDisconnectEnabled(true);
    if (!CurrentSiteName.isEmpty()) {
        SessionTitle = CurrentSiteName;
        host_.RecordLogin(CurrentSiteName);
    } else {
        SessionTitle = ftp_.FtpServer;
    }
    host_.SetCaption(kProductTitle + QStringLiteral(" - ") + ftp_.FtpServer, SessionTitle);
    host_.PlayEventSound(Options.connectSound, Options.connectWav);
    if (host_.QueueCount() > 0 && PendingAction == paRunQueue) {
        host_.SetCurrentRemoteDir(WithTrailingSlash(ftp_.InitialDirectory));
        if (host_.RemotePaneEmpty())
            host_.RefreshRemoteListing();
        else
            host_.BeginBatch();
        return;
    }
    host_.RefreshRemoteListing();
}

void TConnectionControl::FTPDirectoryChanged()
{
    host_.AddRemotePathToBox(WithTrailingSlash(ftp_.InitialDirectory));
    host_.DirectoryChangedBookkeeping();
    host_.RefreshRemoteListing();
}

void TConnectionControl::FTPQuit()
{
    if (State != ssConnectionLost) {
        ResetToDisconnected();
        return;
    }
    // The server went away during a transfer: wait, then log in again and finish the queue.
    idleTimer_.stop();
    ftp_.Close();
    host_.SetCaption(kProductTitle, kProductTitle);
    host_.StopTransferMeter();
    PendingAction = paRunQueue;
    ShowStatus(14);
    RestartTicks = 0;
    if (SessionRestoreState) {
        ShowStatus(15);
        reconnectTimer_.setInterval(ReconnectExternalInterval);
    } else {
        ShowStatus(16);
        reconnectTimer_.setInterval(ReconnectSelfInterval);
    }
    reconnectTimer_.start();
}

void TConnectionControl::FTPReady()
{
    if (State == ssUploading)
        host_.ChangeToUploadTarget();
    else
        SetReady();
}

void TConnectionControl::FTPRawCommand()
{
    if (host_.ScriptRunning()) {
        host_.ContinueScript();
    } else if (State == ssCustomCommands && !CustomCommandQueue.isEmpty()) {
        ftp_.Quote(CustomCommandQueue.takeFirst());
    } else {
        SetReady();
    }
}

// ---------------------------------------------------------------------------------------------
// Timers

void TConnectionControl::IdleTimerTick()
{
    ++IdleSeconds;
    host_.SetStatusPanel(0, IdleStatusText(IdleSeconds));
    if (host_.AntiIdleChecked() && IdleSeconds >= Options.idleTime && State == ssReady) {
        IdleSeconds = 0;
        ftp_.Quote(QStringLiteral("NOOP"));
        ShowStatus(13);
    }
}

void TConnectionControl::ReconnectTimerTick()
{
    ++RestartTicks;
    const int interval = reconnectTimer_.interval();
    const bool redialWindow = interval == ReconnectSelfInterval && RestartTicks > 1
        && host_.FindAndConfirmRedialWindow();
    const bool dialUp = interval == ReconnectSelfInterval && RestartTicks > 1 && !redialWindow
        && host_.DialUpActive();
    switch (ReconnectTick(interval, RestartTicks, redialWindow, dialUp)) {
    case TReconnectStep::Wait:
        break;
    case TReconnectStep::ConfirmRedialWindow:
        reconnectTimer_.setInterval(ReconnectExternalInterval);
        break;
    case TReconnectStep::Reconnect:
        reconnectTimer_.stop();
        OpenConnection();
        break;
    }
}

} // namespace corvane::session
