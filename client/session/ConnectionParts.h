#pragma once
// What connection control is handed when the window is composed: one narrow interface per
// concern it talks to. The concerns shared with the rest of the client (panes, transfers,
// scripts, the log and status bar, the prompts) are declared in client/common and platform; the
// ones only connection control uses are here.
//
// Who implements what:
//   TQuickConnectView  the quick-connect bar and the session's menu entries (TQuickConnectBar)
//   TSiteLookup        the site database and statistics file (TSessionSites)
//   TSessionDesktop    the main window itself: titles, server messages, sounds, dial-up
//   TStatusLog         the console and the status bar (TStatusLogView)
//   TPaneControl       the panes (TPanes)
//   TTransferControl   the queue and the transfer meter (TWindowTransfers)
//   TScriptControl     the scripts (TAutomation, client/session/AutomationLink.h)
//   TPrompts           every modal question
#include "client/common/PaneControl.h"
#include "client/common/ScriptControl.h"
#include "client/common/SettingsValues.h"
#include "client/common/StatusLog.h"
#include "client/common/TransferControl.h"
#include "client/session/QuickConnect.h"
#include "ftp/FtpTypes.h"

#include <QString>
#include <QStringList>
#include <optional>

class TFtp;
class TPrompts;

namespace corvane::session {

// A stored site as connection control uses it (passwords already unscrambled).
struct TSessionSite {
    QString ip, port, user, pass, account;
    QString localDir, remoteDir, localFilter, remoteFilter;
    QString retry, timeout, options;
    TTlsMode security = TTlsMode::tmPlain;
    QString trustedCert;  // the fingerprint always trusted for the site ("AB:01:..."), or empty
    QString encoding;     // of the server's names; empty: UTF-8 with the Latin-1 fallback
};

class TQuickConnectView {
public:
    virtual ~TQuickConnectView() = default;
    virtual TQuickConnectFields Fields() const = 0;
    virtual void SetFields(const TQuickConnectFields& fields) = 0;
    // The login history, top entry first, with the passwords (the list shows them without).
    virtual QStringList& LoginHistory() = 0;
    virtual void LoginHistoryChanged() = 0;
    // The password of the history entry the user chose from the list, if the field still shows it.
    virtual QString ChosenHistoryPassword() const = 0;
    virtual void SetConnectEnabled(bool on) = 0;
    virtual bool ConnectEnabled() const = 0;
    virtual void SetDisconnectEnabled(bool on) = 0;
    virtual int CurrentTransferMode() const = 0;
    virtual void SetTransferModeDisplay(int mode) = 0;
    virtual bool AntiIdleChecked() const = 0;
    virtual void SetAntiIdleChecked(bool on) = 0;
    virtual void SetSiteResumesChecked(bool on) = 0;
};

class TSiteLookup {
public:
    virtual ~TSiteLookup() = default;
    virtual std::optional<TSessionSite> ReadSite(const QString& name) = 0;
    virtual void SaveSiteLogin(const QString& name, const QString& user, const QString& pass) = 0;
    // "Always trust this certificate for this site": its fingerprint ("AB:01:...") is kept.
    virtual void SaveTrustedCertificate(const QString& name, const QString& fingerprint) = 0;
    // LastConnect and ConnectCount of the site's statistics.
    virtual void RecordLogin(const QString& siteName) = 0;
};

class TSessionDesktop {
public:
    virtual ~TSessionDesktop() = default;
    // The window caption and the application title (the task bar and the tray show the latter).
    virtual void SetTitles(const QString& windowCaption, const QString& applicationTitle) = 0;
    virtual void ShowServerMessage(const QString& caption, const QStringList& lines) = 0;
    virtual void PlayEventSound(int kind, const QString& file) = 0;
    virtual bool FindAndConfirmRedialWindow() = 0;
    virtual bool DialUpActive() = 0;
    // The status bar's security panel: "Encrypted (TLSv1.3)", "Not encrypted", or empty.
    virtual void ShowSecurity(const QString& text) = 0;
};

struct TConnectionParts {
    TFtp& Ftp;
    const TSettings& Settings;
    TQuickConnectView& Bar;
    TStatusLog& Log;
    TPaneControl& Panes;
    TTransferControl& Transfers;
    TScriptControl& Scripts;
    TSiteLookup& Sites;
    TPrompts& Prompts;
    TSessionDesktop& Desktop;
};

} // namespace corvane::session
