#pragma once
// Connection control: turns the quick-connect bar or a stored site into a login, reacts to every
// event of the session's FTP component that concerns the connection, keeps the connection alive,
// aborts, disconnects and reconnects after the server went away during a transfer. It owns the
// session state that every other part of the main window consults.
//
// It drives one TFtp and talks to the window only through TSessionHost.
#include "client/session/ReconnectRule.h"
#include "client/session/SessionHost.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

class TFtp;

namespace corvane::session {

// The settings connection control reads (the window copies them from the settings file).
struct TConnectionOptions {
    QString email = QStringLiteral("guest@example.com");
    bool log = false;
    bool usePasv = true;
    bool antiIdle = true;
    bool restoreState = true;
    bool showHidden = false;
    int delay = 30;
    int retry = 10;
    int retryDelay = 0;
    bool enableProxy = false;
    int proxyMode = 0;
    QString proxyHost;
    bool autoRefresh = true;
    bool showMessages = true;
    bool messageWin = true;
    bool showCps = false;
    int idleTime = 45;
    int connectSound = 0;
    QString connectWav;
};

// What a site's option string changes for one session.
struct TSiteOptionEffects {
    std::optional<int> transferMode;        // 0 ASCII, 1 Binary, 2 Auto
    std::optional<bool> antiIdle, restoreState, logSession, showHidden;
    bool renameExtensions = false;
    std::optional<int> serverType;          // TFTPServerType value
};
TSiteOptionEffects ParseSiteOptions(const QString& options);

// The one argument "&New Session" gives the new process.
QString NewSessionArgument(const QString& siteName, const TQuickConnectFields& fields);

class TConnectionControl : public QObject {
    Q_OBJECT
public:
    TConnectionControl(TFtp& ftp, TSessionHost& host, QObject* parent = nullptr);
    ~TConnectionControl() override;

    TConnectionOptions Options;

    // ---- Session values ----
    TSessionState State = ssStarting;
    TPendingAction PendingAction = paNone;
    QString CurrentSiteName;
    QString SessionTitle;
    bool SessionAntiIdle = false;
    bool SessionRestoreState = false;
    bool SessionRenameExtensions = false;
    int IdleSeconds = 0;
    int RestartTicks = 0;
    QStringList ServerMessageLines;
    QStringList CustomCommandQueue;
    // A password handed over by the process that started this one; used once, for a quick
    // connection whose text carries none.
    QString HandedPassword;   // raw commands of a running custom command, in order

    // ---- Operations shared with the rest of the window ----
    void StartConnection();
    void OpenConnection();
    void ResetToDisconnected();
    void SetBusy();
    void SetReady();
    void ShowStatus(int code);

    // ---- User commands ----
    void btnConnectClick();
    void QuickConnectEnter();          // Enter in one of the four quick-connect fields
    void ServerFieldEdited();          // typing into or choosing from the server field
    void btnDisconnectClick();
    void mnuReconnectClick();
    void btnAbortClick();
    void mnuRawCommandClick();
    void mnuHaltTransferClick(bool* checked);
    void ClipboardChanged(const QString& clipboardText, bool* takeIt);

    // ---- Handlers of the FTP component's events ----
    void FTPInfo(int info, const QString& addinfo);
    void FTPError(int error, const QString& addinfo);
    void FTPLoggedIn();
    void FTPDirectoryChanged();
    void FTPQuit();
    void FTPReady();
    void FTPRawCommand();

    // ---- Timers ----
    QTimer& IdleTimer() { return idleTimer_; }
    QTimer& ReconnectTimer() { return reconnectTimer_; }
    void IdleTimerTick();
    void ReconnectTimerTick();

    bool FirewallUsed() const;
    TFtp& Ftp() { return ftp_; }

private:
    bool PrepareFromSiteOrHost(QString& initialDir, int& mode);
    void PrepareFromAddress(QString& initialDir);
    void CompleteConnection(const QString& initialDir, int mode);
    void ServerMessageEnd(int info, const QString& addinfo);
    TStatusContext StatusContext() const;

    TFtp& ftp_;
    TSessionHost& host_;
    QTimer idleTimer_;
    QTimer reconnectTimer_;
    QString attempt_;
};

} // namespace corvane::session
