#pragma once
// Connection control: turns the quick-connect bar or a stored site into a login, reacts to every
// event of the session's FTP component that concerns the connection, keeps the connection alive,
// aborts, disconnects and reconnects after the server went away during a transfer. It owns the
// session state that every other part of the main window consults.
//
// It drives one TFtp and reaches the rest of the window only through the narrow interfaces of
// TConnectionParts, handed to it when the window is composed.
#include "client/common/SessionControl.h"
#include "client/session/ConnectionParts.h"
#include "client/session/ReconnectRule.h"
#include "client/session/SessionTexts.h"
#include "net/TlsContext.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class TFtp;

namespace corvane::session {

// What a site's option string changes for one session.
struct TSiteOptionEffects {
    std::optional<int> transferMode;        // 0 ASCII, 1 Binary, 2 Auto
    std::optional<bool> antiIdle, restoreState, logSession, showHidden;
    bool renameExtensions = false;
    std::optional<int> serverType;          // TFTPServerType value
};
TSiteOptionEffects ParseSiteOptions(const QString& options);

// How "&New Session" starts the next process: its one argument, which never carries a password,
// and the password it is handed apart (over a pipe), empty when there is none.
struct TNewSessionStart {
    QString argument;
    QString password;
};
TNewSessionStart NewSessionStart(const QString& siteName, const TQuickConnectFields& fields);

// A site's Retry or Timeout text: a whole number within [0, highest] is taken, a larger one is
// clamped to highest; anything else is refused (nullopt) and the caller keeps the setting.
std::optional<int> SiteNumber(const QString& text, int highest);
constexpr int MaxSiteRetry = 32000;
constexpr int MaxSiteTimeout = 255;

class TConnectionControl : public QObject, public TSessionControl {
    Q_OBJECT
public:
    explicit TConnectionControl(const TConnectionParts& parts, QObject* parent = nullptr);
    ~TConnectionControl() override;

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
    // Raw commands of a running custom command, in order.
    QStringList CustomCommandQueue;
    // A password handed over by the process that started this one; used once, for a quick
    // connection whose text carries none.
    QString HandedPassword;

    // ---- TSessionControl: the switches shared with the other concerns ----
    TSessionState SessionState() const override { return State; }
    void SetSessionState(TSessionState state) override { State = state; }
    void SetBusy() override;
    void SetReady() override;
    void ShowStatus(int code) override;

    // ---- Operations of the window ----
    void StartConnection();
    void OpenConnection();
    void ResetToDisconnected();

    // ---- User commands ----
    void btnConnectClick();
    void QuickConnectEnter();          // Enter in one of the four quick-connect fields
    void ServerFieldEdited();          // typing into or choosing from the server field
    void btnDisconnectClick();
    void mnuReconnectClick();
    void btnAbortClick();
    void mnuRawCommandClick();
    // "&Halt Transfer": the answer to the question, or nullopt when the batch ended meanwhile.
    std::optional<bool> mnuHaltTransferClick();
    // The clipboard changed: `readText` fetches its text, only when the session could use it.
    // Returns true when the text was taken (the caller empties the clipboard).
    bool ClipboardChanged(const std::function<QString()>& readText);

    // ---- Handlers of the FTP component's events ----
    void FTPInfo(int info, const QString& addinfo);
    void FTPError(int error, const QString& addinfo);
    // The server's certificate is not trusted: the user decides (CertificatePrompt.cpp).
    void FTPTlsCertificate(const TTlsInfo& info, bool* trust);
    void FTPLoggedIn();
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
    void ApplySiteNumbers(const TSessionSite& site);
    // The site's security, trusted certificate and encoding of names.
    void ApplySiteSecurity(const TSessionSite& site);
    TStatusContext StatusContext() const;

    TFtp& ftp_;
    const TSettings& settings_;
    TQuickConnectView& bar_;
    TStatusLog& log_;
    TPaneControl& panes_;
    TTransferControl& transfers_;
    TScriptControl& scripts_;
    TSiteLookup& sites_;
    TPrompts& prompts_;
    TSessionDesktop& desktop_;
    QTimer idleTimer_;
    QTimer reconnectTimer_;
    QString attempt_;
};

} // namespace corvane::session
