#include "client/session/ConnectionControl.h"

#include "client/common/ProductInfo.h"
#include "ftp/Ftp.h"
#include "ftp/FtpReply.h"
#include "platform/Prompts.h"

namespace corvane::session {

namespace {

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

// Reads a site's option string position by position. For "1121000005": mode 1, anti-idle on,
// restore off, logging on, no renaming, show-hidden left at default, and server type 1 when
// ftpstCount exceeds 1.
TSiteOptionEffects ParseSiteOptions(const QString& options)
{
    TSiteOptionEffects out;
    // At least five characters are needed; a shorter string leaves every effect unset.
    if (options.size() <= 4)
        return out;
    const QChar mode = options[0];
    // '3' maps to mode 2 and '0' to '2' to their own value; any other character leaves the mode
    // unset.
    if (mode == QLatin1Char('3'))
        out.transferMode = 2;
    else if (mode >= QLatin1Char('0') && mode <= QLatin1Char('2'))
        out.transferMode = mode.digitValue();
    out.antiIdle = ThreeValued(options[1]);
    out.restoreState = ThreeValued(options[2]);
    out.logSession = ThreeValued(options[3]);
    out.renameExtensions = options[4] == QLatin1Char('1');
    // Show-hidden and server type exist only in the ten-character form. The type is the two-digit
    // index plus one, e.g. "04" gives 5, and is accepted only while below ftpstCount.
    if (options.size() == 10) {
        out.showHidden = ThreeValued(options[5]);
        bool ok = false;
        const int index = options.mid(6, 2).toInt(&ok, 10);
        if (ok && index >= 0 && index + 1 < ftpstCount)
            out.serverType = index + 1;
    }
    return out;
}

// A site name is returned unchanged with no password. Otherwise the login inside the server text
// is split out, so the argument carries host, directory, user and port, and the password is
// returned separately.
TNewSessionStart NewSessionStart(const QString& siteName, const TQuickConnectFields& fields)
{
    if (!siteName.isEmpty())
        return {siteName, QString()};
    // The server text may still hold a login ("host:user:pass:port" or an ftp:// address with
    // "user:pass@"): take it apart first, so the password goes over the pipe and nowhere else.
    TQuickConnectFields split = fields;
    QString dir;
    if (IsFtpAddress(split.server)) {
        const TFtpAddress address = ParseFtpAddress(split.server);
        split.server = address.host;
        split.user = address.user.value_or(QString());
        split.password = address.password.value_or(QString());
        if (address.port)
            split.port = *address.port;
        dir = address.initialDir.value_or(QString());
    } else if (const std::optional<QString> start = SplitQuickConnect(split)) {
        dir = *start;
    }
    const QString password = split.password;
    // The directory goes back onto the host the way the quick-connect bar reads it.
    const QString host = dir.isEmpty() ? HostText(split.server) : HostText(split.server) + QLatin1Char('|') + dir;
    // The forms the quick-connect bar splits back into the same fields, the password left empty.
    QString argument = host;
    // The password slot stays empty: user joe with port 2121 gives "host:joe::2121", without a
    // port "host:joe:", and with a port but no user "host:2121".
    if (!split.user.isEmpty())
        argument += QLatin1Char(':') + split.user + QLatin1Char(':') + (split.port.isEmpty() ? QString() : QLatin1Char(':') + split.port);
    else if (!split.port.isEmpty())
        argument += QLatin1Char(':') + split.port;
    return {argument, password};
}

// Only digits, with surrounding blanks trimmed, are accepted. With highest 100: " 42 " gives 42,
// "250" gives 100, and "-5" or "" gives no value.
std::optional<int> SiteNumber(const QString& text, int highest)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (QChar c : trimmed)
        if (!c.isDigit())
            return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    // Digits beyond what a 64-bit number holds are still "very large".
    if (!ok || value > highest)
        return highest;
    return int(value);
}

TConnectionControl::TConnectionControl(const TConnectionParts& parts, QObject* parent)
    : QObject(parent), ftp_(parts.Ftp), settings_(parts.Settings), bar_(parts.Bar), log_(parts.Log),
      panes_(parts.Panes), transfers_(parts.Transfers), scripts_(parts.Scripts), sites_(parts.Sites),
      prompts_(parts.Prompts), desktop_(parts.Desktop)
{
    // The idle timer ticks once a second; the reconnect timer starts at the self interval, which
    // FTPQuit may change.
    idleTimer_.setInterval(1000);
    reconnectTimer_.setInterval(ReconnectSelfInterval);
    connect(&idleTimer_, &QTimer::timeout, this, &TConnectionControl::IdleTimerTick);
    connect(&reconnectTimer_, &QTimer::timeout, this, &TConnectionControl::ReconnectTimerTick);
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
    log_.SetStatusPanel(0, ConnectionStatusText(code, StatusContext()));
}

// ---------------------------------------------------------------------------------------------
// Preparing a connection

void TConnectionControl::StartConnection()
{
    // An empty server field starts nothing and changes no state.
    if (bar_.Fields().server.isEmpty())
        return;

    SetBusy();
    panes_.StartConnection();
    ftp_.LogSession = settings_.Log;
    ftp_.UsePasv = settings_.UsePasv;
    ftp_.FirewallType = fwNone;
    // Plain unless the address asks for TLS: sites stored before TLS keep their plain logins.
    ftp_.TlsMode = TTlsMode::tmPlain;
    ftp_.TlsSettings = {};
    ftp_.NameCodec = TNameCodec();
    bar_.SetDisconnectEnabled(true);
    SessionRenameExtensions = false;
    transfers_.ResetTransferMeter();
    // The log is kept while a script runs, so the script's earlier output stays.
    if (!scripts_.ScriptRunning())
        log_.ClearLog();

    QString initialDir;
    // A command-line start keeps the engine's initial directory and becomes paRunQueue when
    // entries are queued, so the queue runs after login. Other starts use that directory only for
    // a current site or a pending action, and they reset the completion action.
    if (PendingAction == paCommandLine) {
        PendingAction = transfers_.QueueCount() > 0 ? paRunQueue : paNone;
        initialDir = ftp_.InitialDirectory;
    } else {
        if (!CurrentSiteName.isEmpty() || PendingAction != paNone)
            initialDir = ftp_.InitialDirectory;
        transfers_.ResetCompletionAction(false);
    }

    // Per-session copies of the settings, which a stored site's options may override below.
    SessionAntiIdle = settings_.Antiidle;
    SessionRestoreState = settings_.RestoreState;
    ftp_.ShowHiddenFiles = settings_.ShowHidden;
    ftp_.LogSession = settings_.Log;
    ftp_.TimeOutConnect = settings_.Delay;
    ftp_.ServerDetect = true;
    ftp_.Retry = settings_.Retry;
    ftp_.RetryDelay = settings_.RetryDelay;
    int mode = bar_.CurrentTransferMode();

    if (IsFtpAddress(bar_.Fields().server)) {
        PrepareFromAddress(initialDir);
    } else if (!PrepareFromSiteOrHost(initialDir, mode)) {
        return; // the password prompt was cancelled
    }
    CompleteConnection(initialDir, mode);
}

// Returns false when the connection must not go on: a password prompt was cancelled, or the
// session changed while a modal question was open. Three cases are handled: a stored site named by
// the server text, the host of the current site, and a typed host.
bool TConnectionControl::PrepareFromSiteOrHost(QString& initialDir, int& mode)
{
    TQuickConnectFields fields = bar_.Fields();
    const QString siteName = SiteNameCandidate(fields.server);
    const std::optional<TSessionSite> site = siteName.isEmpty() ? std::nullopt : sites_.ReadSite(siteName);

    if (!site) {
        if (!CurrentSiteName.isEmpty()) {
            // The field holds the host of the current site: offer to keep a changed login.
            const std::optional<TSessionSite> stored = sites_.ReadSite(CurrentSiteName);
            // Connecting again to the site's host: still the site's security (never plain by
            // omission) and encoding.
            if (stored)
                ApplySiteSecurity(*stored);
            const bool same = stored && fields.user == stored->user && fields.password == stored->pass;
            // Anonymous logins and unchanged logins never ask about saving.
            if (same || fields.user == QLatin1String("anonymous"))
                return true;
            const TSessionState asked = State;
            const QString site = CurrentSiteName;
            const bool save = prompts_.MessageBox(
                                  TMessageKind::Confirmation,
                                  QStringLiteral("The username or password for this site does not match the site "
                                                 "database.  Do you want to save the changes ?"),
                                  QString(), TMessageButtons::YesNo)
                == prYes;
            // The question is modal but events still run under it: when the session moved on
            // meanwhile, the answer belongs to a connection that is no longer being made.
            if (State != asked || CurrentSiteName != site)
                return false;
            if (save)
                sites_.SaveSiteLogin(site, fields.user, fields.password);
            return true;
        }
        if (const std::optional<QString> dir = SplitQuickConnect(fields))
            initialDir = *dir;
        // HandedPassword fills an empty password once and is cleared either way.
        if (fields.password.isEmpty() && !HandedPassword.isEmpty())
            fields.password = HandedPassword;
        HandedPassword.clear();
        // An entry chosen from the login history shows no password; the item carries it.
        if (fields.password.isEmpty())
            fields.password = bar_.ChosenHistoryPassword();
        bar_.SetFields(fields);
        if (AddLoginHistory(bar_.LoginHistory(), fields.server, LoginHistoryEntry(fields)))
            bar_.LoginHistoryChanged();
        return true;
    }

    // A stored site.
    CurrentSiteName = siteName;
    fields.server = site->ip;
    // A site with no port connects on 21.
    fields.port = site->port.isEmpty() ? QStringLiteral("21") : site->port;
    fields.user = site->user;
    fields.password = site->pass;
    // A site with neither user nor password uses the e-mail setting as password;
    // CompleteConnection then makes the user anonymous.
    if (fields.password.isEmpty() && fields.user.isEmpty())
        fields.password = settings_.Email;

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
        // A server type beyond auto-detect switches detection off.
        if (*effects.serverType > ftpstAutoDetect)
            ftp_.ServerDetect = false;
    }
    ApplySiteNumbers(*site);
    ApplySiteSecurity(*site);
    ftp_.UserAccount = site->account;
    panes_.ApplySiteFilters(site->localFilter.isEmpty() ? QStringLiteral("*.*") : site->localFilter,
                           site->remoteFilter.isEmpty() ? QStringLiteral("*.*") : site->remoteFilter);
    if (!site->localDir.isEmpty())
        panes_.ShowLocalDirectory(site->localDir);
    // The site's remote directory applies only when no pending action brings its own.
    if (PendingAction == paNone)
        initialDir = site->remoteDir;
    bar_.SetFields(fields);

    // A stored user without a stored password is asked for one; cancelling the prompt disconnects.
    if (!fields.user.isEmpty() && fields.password.isEmpty()) {
        QString user = fields.user;
        QString pass;
        const TSessionState asked = State;
        const bool ok = prompts_.EnterPassword(user, pass);
        if (State != asked || CurrentSiteName != siteName)
            return false; // the session moved on while the dialog was open
        if (!ok) {
            ResetToDisconnected();
            return false;
        }
        fields.user = user;
        fields.password = pass;
        bar_.SetFields(fields);
    }
    return true;
}

void TConnectionControl::ApplySiteNumbers(const TSessionSite& site)
{
    // The site manager stores whole numbers in range; a hand-edited file may hold anything. A
    // value that is not a whole number is reported and the setting used; a huge one is clamped,
    // so the timer arithmetic built on it cannot overflow.
    const auto apply = [this](const QString& text, const char* key, int highest, int fallback, auto assign) {
        if (text.isEmpty())
            return;
        if (const std::optional<int> value = SiteNumber(text, highest)) {
            assign(*value);
            return;
        }
        log_.LogLine(QStringLiteral("The site's %1 value \"%2\" is not a whole number; using %3")
                         .arg(QLatin1String(key), text, QString::number(fallback)),
                     lkError);
    };
    // With MaxSiteRetry as the cap, a retry value above it is clamped to it, and "abc" is logged
    // with the Retry setting kept.
    apply(site.retry, "Retry", MaxSiteRetry, settings_.Retry, [this](int v) { ftp_.Retry = v; });
    apply(site.timeout, "Timeout", MaxSiteTimeout, settings_.Delay, [this](int v) { ftp_.TimeOutConnect = v; });
}

// Fingerprints are replaced, not added to: a site without a readable trusted fingerprint clears
// any previously trusted one.
void TConnectionControl::ApplySiteSecurity(const TSessionSite& site)
{
    ftp_.NameCodec = TNameCodec(site.encoding);
    ftp_.TlsMode = site.security;
    ftp_.TlsSettings.TrustedFingerprints.clear();
    if (const QByteArray trusted = FingerprintFromText(site.trustedCert); !trusted.isEmpty())
        ftp_.TlsSettings.TrustedFingerprints = {trusted};
}

// User and password are cleared first, so an address without a login does not inherit the bar's
// earlier values. An address naming a file queues it as a URL download.
void TConnectionControl::PrepareFromAddress(QString& initialDir)
{
    TQuickConnectFields fields = bar_.Fields();
    fields.user.clear();
    fields.password.clear();
    const TFtpAddress address = ParseFtpAddress(fields.server);
    if (address.initialDir)
        initialDir = *address.initialDir;
    if (address.filePath) {
        PendingAction = paUrlDownload;
        transfers_.AppendUrlDownload(*address.filePath);
    }
    if (address.user)
        fields.user = *address.user;
    if (address.password)
        fields.password = *address.password;
    if (address.port)
        fields.port = *address.port;
    ftp_.TlsMode = address.tlsMode;
    fields.server = address.host;
    bar_.SetFields(fields);
}

void TConnectionControl::CompleteConnection(const QString& initialDir, int mode)
{
    TQuickConnectFields fields = bar_.Fields();
    // Empty fields fall back to anonymous, the e-mail setting as password, and port 21.
    if (fields.user.isEmpty())
        fields.user = QStringLiteral("anonymous");
    if (fields.password.isEmpty())
        fields.password = settings_.Email;
    if (fields.port.isEmpty())
        fields.port = QStringLiteral("21");
    bar_.SetFields(fields);
    if (SessionAntiIdle)
        bar_.SetAntiIdleChecked(true);

    ftp_.InitialDirectory = initialDir;
    ftp_.UserPassword = fields.password;
    ftp_.UserName = fields.user;
    const quint16 port = PortFromField(fields.port);

    // Through a proxy, the real host and port go into SocksHost and SocksPort, and the component
    // connects to the proxy host and ProxyPort. Modes other than 0, 2 and 3 keep fwNone from
    // StartConnection.
    if (settings_.EnableProxy && !ftp_.IsNoProxyHost(fields.server)) {
        switch (settings_.ProxyMode) {
        case 0: ftp_.FirewallType = fwUserHost; break;
        case 2: ftp_.FirewallType = fwSocks; break;
        case 3: ftp_.FirewallType = fwSite; break;
        default: break; // "USER login" logs in at the proxy like a direct connection
        }
        ftp_.SocksHost = fields.server;
        ftp_.SocksPort = port;
        ftp_.FtpPort = static_cast<std::uint16_t>(ftp_.ProxyPort);
        ftp_.SetFtpServer(settings_.ProxyHost.trimmed());
    } else {
        ftp_.SetFtpServer(fields.server.trimmed());
        ftp_.FtpPort = port;
    }
    bar_.SetTransferModeDisplay(mode);
    OpenConnection();
}

void TConnectionControl::OpenConnection()
{
    // The connect button stays disabled until ResetToDisconnected enables it again.
    State = ssConnecting;
    bar_.SetConnectEnabled(false);
    ServerMessageLines.clear();
    ftp_.Connect();
}

// ---------------------------------------------------------------------------------------------
// Shared switches

void TConnectionControl::SetBusy()
{
    // The idle timer stops while busy, so no NOOP is sent in the middle of a command.
    idleTimer_.stop();
    panes_.ShowBusyLook(IsTransferring(State));
}

// The only place the idle count restarts; a running script is told to go on with its next command.
void TConnectionControl::SetReady()
{
    IdleSeconds = 0;
    idleTimer_.start();
    panes_.ShowReadyLook();
    log_.SetStatusPanel(1, QString());
    State = ssReady;
    ShowStatus(13);
    if (scripts_.ScriptRunning())
        scripts_.ContinueScript();
}

// Closes the component, clears titles, security and meter, and lets a running script continue with
// its next command.
void TConnectionControl::ResetToDisconnected()
{
    State = ssNotConnected;
    idleTimer_.stop();
    // A reconnect still pending would log in again behind the user's back.
    reconnectTimer_.stop();
    desktop_.SetTitles(corvane::ProductTitle(), corvane::ProductTitle());
    desktop_.ShowSecurity(QString());
    ftp_.Close();
    if (transfers_.MeterShown())
        transfers_.StopTransferMeter();
    ShowStatus(0);
    panes_.ShowDisconnectedLook();
    log_.SetStatusPanel(1, QString());
    bar_.SetAntiIdleChecked(false);
    bar_.SetConnectEnabled(!bar_.Fields().server.isEmpty());
    bar_.SetDisconnectEnabled(false);
    if (scripts_.ScriptRunning())
        scripts_.ContinueScript();
}

// ---------------------------------------------------------------------------------------------
// User commands

void TConnectionControl::btnConnectClick()
{
    if (bar_.Fields().server.isEmpty())
        return;
    PendingAction = paNone;
    State = ssLoggingIn;
    panes_.FocusLocalPane();
    StartConnection();
}

void TConnectionControl::QuickConnectEnter()
{
    if (bar_.Fields().server.isEmpty())
        return;
    // A session that is not disconnected is dropped first.
    if (State != ssNotConnected)
        ResetToDisconnected();
    CurrentSiteName.clear();
    btnConnectClick();
}

// Editing the server drops the site and its login and resets the port to 21, so stale credentials
// never go to a new host.
void TConnectionControl::ServerFieldEdited()
{
    CurrentSiteName.clear();
    TQuickConnectFields fields = bar_.Fields();
    fields.user.clear();
    fields.password.clear();
    fields.port = QStringLiteral("21");
    bar_.SetFields(fields);
    if (State == ssNotConnected)
        bar_.SetConnectEnabled(!fields.server.isEmpty());
}

void TConnectionControl::btnDisconnectClick()
{
    // Relies on the state order: only states after ssLoggingIn, other than ssStarting, have a
    // server to send QUIT to.
    if (State > ssLoggingIn && State != ssStarting)
        ftp_.Quote(QStringLiteral("QUIT"));
    log_.LogLine(QStringLiteral("Disconnected from server."), lkInfo);
    ResetToDisconnected();
}

// Reopens with the component's existing server and login; StartConnection is not run again.
void TConnectionControl::mnuReconnectClick()
{
    idleTimer_.stop();
    ResetToDisconnected();
    OpenConnection();
}

void TConnectionControl::btnAbortClick()
{
    // While waiting to reconnect, Abort only cancels the pending reconnect.
    if (State == ssConnectionLost) {
        reconnectTimer_.stop();
        log_.LogLine(QStringLiteral("Reconnect aborted"), lkInfo);
        return;
    }
    if (State == ssConnecting || State == ssLoggingIn) {
        ResetToDisconnected();
        return;
    }
    // States before login, or ssStarting, have nothing to abort.
    if (State <= ssLoggingIn || State == ssStarting)
        return;
    log_.LogLine(QStringLiteral("Aborting operation"), lkInfo);
    if (scripts_.ScriptRunning()) {
        scripts_.StopScript();
    } else if (IsTransferring(State)) {
        State = ssAborting;
        // WarFTPD gets the component's AbortTransfer; other servers get Abort.
        if (ftp_.ServerType == ftpstWarFTPD)
            ftp_.AbortTransfer();
        else
            ftp_.Abort();
    } else if (State == ssDeletingTree) {
        // A tree deletion only shows the status text here.
        log_.SetStatusPanel(0, QStringLiteral("Aborting"));
    } else {
        ftp_.Quote(QStringLiteral("ABOR"));
    }
}

void TConnectionControl::mnuRawCommandClick()
{
    if (State != ssReady)
        return;
    QString command;
    if (!prompts_.InputBox(QStringLiteral("Raw Command"), QStringLiteral("Enter Raw Command"), command))
        return;
    // The connection may have gone (or another command started) while the box was open.
    if (command.isEmpty() || State != ssReady)
        return;
    // Text with a line break would carry a second command, so it is refused.
    if (!IsSafeCommandText(command)) {
        log_.LogLine(QStringLiteral("Not sent: the command holds a line break"), lkError);
        return;
    }
    SetBusy();
    State = ssCommand;
    ftp_.Quote(command);
}

// Returns no value when nothing is left to halt; otherwise returns the user's yes or no.
std::optional<bool> TConnectionControl::mnuHaltTransferClick()
{
    const bool halt = prompts_.MessageBox(TMessageKind::Information,
                                          QStringLiteral("Stop transfer after current file has finished ?"),
                                          QString(), TMessageButtons::YesNo)
        == prYes;
    // A batch that ended while the question was open has nothing left to halt.
    if (!IsTransferring(State))
        return std::nullopt;
    return halt;
}

bool TConnectionControl::ClipboardChanged(const std::function<QString()>& readText)
{
    // Only a session that is not connected takes an address; in every other state the clipboard
    // is not even read.
    if (State != ssNotConnected)
        return false;
    const QString text = readText().left(256);
    if (!IsFtpAddress(text))
        return false;
    TQuickConnectFields fields = bar_.Fields();
    fields.server = text;
    bar_.SetFields(fields);
    StartConnection();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Events of the FTP component

void TConnectionControl::FTPInfo(int info, const QString& text)
{
    switch (info) {
    case ftpInfoConnected:
        if (FirewallUsed()) {
            log_.LogLine(QStringLiteral("Connected to proxy.  Waiting for server login."), lkInfo);
            ShowStatus(11);
        } else {
            log_.LogLine(QStringLiteral("Connected.  Waiting for response."), lkInfo);
            ShowStatus(3);
        }
        break;
    case ftpInfoNotConnected:
        // A drop during a transfer becomes ssConnectionLost, which FTPQuit turns into a wait and
        // reconnect.
        if (IsTransferring(State))
            State = ssConnectionLost;
        log_.LogLine(QStringLiteral("Server disconnected."), lkInfo);
        break;
    case ftpInfoResolving:
        ShowStatus(1);
        break;
    case ftpInfoResolved:
        log_.LogLine(QStringLiteral("Resolved host as: ") + text, lkInfo);
        ShowStatus(2);
        break;
    case ftpInfoReply:
        log_.LogLine(text, lkReply);
        break;
    case ftpInfoTls:
        log_.LogLine(QStringLiteral("Encrypted session: ") + text, lkInfo);
        // Data connections are not settled yet (PROT P follows the login): the login says.
        desktop_.ShowSecurity(SecurityStatusText(true, true, text.section(QLatin1Char(','), 0, 0)));
        break;
    case ftpInfoCommand:
        // The engine masks the password already; a second guard costs nothing.
        if (text.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
            log_.LogLine(QStringLiteral("PASS xxxxxx"), lkCommand);
        else
            log_.LogLine(text, lkCommand);
        break;
    case ftpInfoAllAttemptsFailed:
        log_.LogLine(QStringLiteral("Connect attempt failed."), lkInfo);
        ResetToDisconnected();
        break;
    case ftpInfoProgress:
        if (IsTransferring(State))
            transfers_.StartMeterTimer();
        else
            log_.SetStatusPanel(1, QString::number(ftp_.BytesTransferred) + QStringLiteral(" bytes received"));
        break;
    case ftpInfoTransferDone:
        log_.LogLine(TransferDoneLine(text, ftp_.BytesTransferred, ftp_.ElapsedMs, settings_.ShowCps), lkInfo);
        break;
    case ftpInfoSize:
        transfers_.ExpectedFileSize(text);
        break;
    case ftpInfoListingLine:
        break; // the remote pane takes the lines from the engine itself
    case ftpInfoNote:
        // Safety notes of the engine (a data address it did not follow) belong in the log.
        log_.LogLine(text, lkInfo);
        break;
    case ftpInfoCanResume:
        bar_.SetSiteResumesChecked(true);
        break;
    case ftpInfoMessageStart:
    case ftpInfoMessageLine:
        // Message lines are gathered only outside scripts and transfers; ServerMessageEnd clears
        // them in every case.
        if (!scripts_.ScriptRunning() && !IsTransferring(State))
            ServerMessageLines.append(text);
        break;
    case ftpInfoMessageEnd:
    case ftpInfoLoginMessagesDone:
        ServerMessageEnd(info, text);
        break;
    case ftpInfoAttempt:
        attempt_ = text;
        if (FirewallUsed()) {
            log_.LogLine(QStringLiteral("Connecting to Proxy server (") + ftp_.ProxyHost + QLatin1Char(':')
                              + QString::number(ftp_.ProxyPort) + QLatin1Char(')'),
                          lkInfo);
            ShowStatus(10);
        } else {
            ShowStatus(2);
            log_.LogLine(QStringLiteral("Connecting to ") + ftp_.FtpServer + QStringLiteral(", Port ")
                              + QString::number(ftp_.FtpPort) + QStringLiteral(" (#") + text + QStringLiteral(") "),
                          lkInfo);
        }
        break;
    case ftpInfoWaitingForRetry:
        log_.LogLine(QStringLiteral("Connection attempt failed.") + text, lkInfo);
        break;
    default:
        break;
    }
}

// Login messages follow ShowMessages. Directory messages follow MessageWin, but only while the
// component is not waiting for a login reply.
void TConnectionControl::ServerMessageEnd(int info, const QString& text)
{
    if (!scripts_.ScriptRunning() && !IsTransferring(State)) {
        const bool wanted = info == ftpInfoLoginMessagesDone
            ? settings_.ShowMessages
            : (!AwaitsLoginReply(ftp_.ReplyState) && settings_.MessageWin);
        if (wanted) {
            if (info == ftpInfoMessageEnd)
                ServerMessageLines.append(text);
            // A login without any message text opens no empty window.
            const bool hasText = std::any_of(ServerMessageLines.cbegin(), ServerMessageLines.cend(),
                                             [](const QString& l) { return !l.trimmed().isEmpty(); });
            if (hasText)
                desktop_.ShowServerMessage(info == ftpInfoLoginMessagesDone ? QStringLiteral("Server Message")
                                                                         : QStringLiteral("Directory Message"),
                                        ServerMessageLines);
        }
    }
    ServerMessageLines.clear();
}

void TConnectionControl::FTPError(int error, const QString& text)
{
    if (const std::optional<TLogEntry> entry = FtpErrorLogLine(error, text, State))
        log_.LogLine(entry->text, entry->kind);
    // Raised while the session stays up, the error belongs to the running operation, which still
    // ends with its own event: the window stays connected (the component's rule, ftp/Ftp.h).
    if (ftp_.SessionConnected)
        return;
    idleTimer_.stop();
    // A data connection that broke because the server went away belongs to the lost connection:
    // the reconnect that follows must still happen.
    if (error == ftpErrDataConnection && State == ssConnectionLost)
        return;
    State = ssNotConnected;
}

// State stays ssLoggingIn until the listing that follows makes the session ready. For a queue run,
// an empty remote pane is listed first; otherwise the batch starts at once.
void TConnectionControl::FTPLoggedIn()
{
    State = ssLoggingIn;
    panes_.FocusLocalPane();
    bar_.SetDisconnectEnabled(true);
    desktop_.ShowSecurity(SecurityStatusText(ftp_.Encrypted(), ftp_.DataEncrypted(), ftp_.TlsInfo().Version));
    if (!CurrentSiteName.isEmpty()) {
        SessionTitle = CurrentSiteName;
        sites_.RecordLogin(CurrentSiteName);
    } else {
        SessionTitle = ftp_.FtpServer;
    }
    desktop_.SetTitles(corvane::ProductTitle() + QStringLiteral(" - ") + ftp_.FtpServer, SessionTitle);
    desktop_.PlayEventSound(settings_.ConnectSound, settings_.ConnectWav);
    if (transfers_.QueueCount() > 0 && PendingAction == paRunQueue) {
        if (panes_.RemotePaneEmpty())
            panes_.RefreshRemoteListing();
        else
            transfers_.BeginBatch();
        return;
    }
    panes_.RefreshRemoteListing();
}

// Any other quit disconnects. After a lost connection, the restore-state setting picks the
// external or self interval for the reconnect timer, and RestartTicks counts its ticks from zero.
void TConnectionControl::FTPQuit()
{
    if (State != ssConnectionLost) {
        ResetToDisconnected();
        return;
    }
    // The server went away during a transfer: wait, then log in again and finish the queue.
    idleTimer_.stop();
    ftp_.Close();
    desktop_.SetTitles(corvane::ProductTitle(), corvane::ProductTitle());
    desktop_.ShowSecurity(QString());
    transfers_.StopTransferMeter();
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
    // A refused command inside a batch is the batch's to judge (a folder that exists already is
    // entered; anything else stops the batch with the entry still queued).
    if (!transfers_.FTPReady())
        SetReady();
}

// In ssCustomCommands, each reply sends the next queued command; when the queue is empty, the
// session becomes ready.
void TConnectionControl::FTPRawCommand()
{
    if (scripts_.ScriptRunning()) {
        scripts_.ContinueScript();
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
    log_.SetStatusPanel(0, IdleStatusText(IdleSeconds));
    // With anti-idle checked and IdleTime 60, the 60th tick sends NOOP and restarts the count; no
    // NOOP is sent unless the state is ssReady.
    if (bar_.AntiIdleChecked() && IdleSeconds >= settings_.IdleTime && State == ssReady) {
        IdleSeconds = 0;
        ftp_.Quote(QStringLiteral("NOOP"));
        ShowStatus(13);
    }
}

void TConnectionControl::ReconnectTimerTick()
{
    ++RestartTicks;
    const int interval = reconnectTimer_.interval();
    // The redial-window and dial-up checks run only on the self interval and only from the second
    // tick on; ReconnectTick decides from these results whether to wait, switch interval or
    // reconnect.
    const bool redialWindow = interval == ReconnectSelfInterval && RestartTicks > 1
        && desktop_.FindAndConfirmRedialWindow();
    const bool dialUp = interval == ReconnectSelfInterval && RestartTicks > 1 && !redialWindow
        && desktop_.DialUpActive();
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
