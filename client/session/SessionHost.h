/*
 * Declares the abstract interface through which connection control acts on the window around it,
 * and the site record that connection control reads. Every member is pure virtual, so the
 * implementing window decides what each call does. The grouping comments only sort the calls by
 * the part of the window they touch.
 */
#pragma once
// What connection control needs from the window around it. The main window implements it; the
// concerns behind it (panes, queue, status bar, scripts, sites, prompts) answer each call.
#include "client/session/QuickConnect.h"
#include "client/session/SessionTexts.h"
#include "client/session/SessionTypes.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace corvane::session {

// A stored site as connection control uses it (passwords already unscrambled).
struct TSessionSite {
    // Every field is a QString, including port, retry and timeout, so callers that need numbers
    // convert them themselves.
    QString ip, port, user, pass, account;
    QString localDir, remoteDir, localFilter, remoteFilter;
    QString retry, timeout, options;
};

class TSessionHost {
public:
    // The virtual destructor lets an implementation be destroyed through a TSessionHost pointer.
    virtual ~TSessionHost() = default;

    // ---- Quick-connect bar ----
    virtual TQuickConnectFields QuickConnectFields() const = 0;
    virtual void SetQuickConnectFields(const TQuickConnectFields& fields) = 0;
    // Returns the host's own list by non-const reference, so edits made through it change that
    // list directly. LoginHistoryChanged is a separate call, so the list itself gives no notice
    // when it is edited.
    virtual QStringList& LoginHistory() = 0;
    virtual void LoginHistoryChanged() = 0;
    virtual void SetConnectEnabled(bool on) = 0;
    virtual bool ConnectEnabled() const = 0;
    virtual void SetDisconnectEnabled(bool on) = 0;
    // The transfer mode travels as a plain int in both directions, with no enum to bound its
    // values.
    virtual int CurrentTransferMode() const = 0;
    virtual void SetTransferModeDisplay(int mode) = 0;

    // ---- Session log and status bar ----
    virtual void LogLine(const QString& text, TLogKind kind) = 0;
    virtual void ClearLog() = 0;
    // ShowStatus takes the same code and TStatusContext pair that ConnectionStatusText takes,
    // while SetStatusPanel writes raw text into a panel chosen by index.
    virtual void ShowStatus(int code, const TStatusContext& ctx) = 0;
    virtual void SetStatusPanel(int panel, const QString& text) = 0;
    virtual void SetCaption(const QString& windowCaption, const QString& applicationTitle) = 0;

    // ---- Panes ----
    virtual void ShowBusyLook(bool transferring) = 0;
    virtual void ShowReadyLook() = 0;
    virtual void ShowDisconnectedLook() = 0;
    virtual void FocusLocalPane() = 0;
    virtual void RefreshRemoteListing() = 0;
    virtual void SetCurrentRemoteDir(const QString& dir) = 0;
    virtual bool RemotePaneEmpty() const = 0;
    virtual void RemoteListingLine(const QString& line) = 0;
    virtual void AddRemotePathToBox(const QString& dir) = 0;
    virtual void ClearListingCache() = 0;
    virtual void ClearLinkFollow() = 0;
    virtual void DirectoryChangedBookkeeping() = 0;
    virtual void ApplySiteFilters(const QString& localFilter, const QString& remoteFilter) = 0;
    virtual void ShowLocalDirectory(const QString& dir) = 0;

    // ---- Queue and transfers ----
    virtual int QueueCount() const = 0;
    virtual void AppendUrlDownload(const QString& remotePath) = 0;
    virtual void BeginBatch() = 0;
    virtual void ChangeToUploadTarget() = 0;
    virtual bool MeterShown() const = 0;
    virtual void StopTransferMeter() = 0;
    virtual void StartMeterTimer() = 0;
    virtual void SetFileProgressPercent(int percent) = 0;
    virtual void ExpectedFileSize(const QString& sizeText) = 0;

    // ---- Menu check marks ----
    virtual bool AntiIdleChecked() const = 0;
    virtual void SetAntiIdleChecked(bool on) = 0;
    virtual void SetSiteResumesChecked(bool on) = 0;
    virtual void ResetCompletionAction(bool clearOnly) = 0;

    // ---- Scripts ----
    virtual bool ScriptRunning() const = 0;
    virtual void ContinueScript() = 0;
    virtual void StopScript() = 0;

    // ---- Sites and statistics ----
    virtual std::optional<TSessionSite> ReadSite(const QString& name) = 0;
    virtual void SaveSiteLogin(const QString& name, const QString& user, const QString& pass) = 0;
    virtual void RecordLogin(const QString& siteName) = 0;

    // ---- Questions (through the prompts) ----
    virtual bool ConfirmSaveChangedLogin() = 0;
    // user and pass are non-const references that the prompt may overwrite; the bool tells the
    // caller whether to use them.
    virtual bool AskPassword(QString& user, QString& pass) = 0;
    // An empty optional means no command came back, which is distinct from a command that is an
    // empty string.
    virtual std::optional<QString> AskRawCommand() = 0;
    virtual bool AskHaltTransfer() = 0;

    // ---- Platform odds and ends ----
    virtual void ShowServerMessage(const QString& caption, const QStringList& lines) = 0;
    virtual void PlayEventSound(int kind, const QString& file) = 0;
    virtual bool FindAndConfirmRedialWindow() = 0;
    virtual bool DialUpActive() = 0;
};

} // namespace corvane::session
