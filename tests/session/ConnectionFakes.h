/*
 * Implements each interface that TConnectionControl is built from with plain public fields and
 * counters that a test sets or reads. A prompts class can also run one callback while a question
 * is open. TConnectionRig builds all of them next to a real TFtp, passes them to the control in
 * one brace list, and closes the FTP component when the rig is destroyed.
 */
#pragma once
// Small fakes of the interfaces connection control is handed, so it runs without a window: each
// records what it was told and answers from fields the test sets.
#include "client/session/ConnectionControl.h"
#include "ftp/Ftp.h"
#include "platform/ScriptedPrompts.h"

#include <QList>
#include <QObject>
#include <functional>
#include <map>

namespace corvane::test {

class TFakeBar : public corvane::session::TQuickConnectView {
public:
    // All fields start empty except the port, which is 21.
    corvane::session::TQuickConnectFields Current{{}, {}, {}, QStringLiteral("21")};
    QStringList History;
    QString HistoryPassword;
    bool ConnectOn = false, DisconnectOn = false, AntiIdle = false, SiteResumes = false;
    int Mode = 2;

    corvane::session::TQuickConnectFields Fields() const override { return Current; }
    void SetFields(const corvane::session::TQuickConnectFields& fields) override { Current = fields; }
    // Returns a reference, so the control edits History in place; LoginHistoryChanged does
    // nothing.
    QStringList& LoginHistory() override { return History; }
    void LoginHistoryChanged() override {}
    QString ChosenHistoryPassword() const override { return HistoryPassword; }
    void SetConnectEnabled(bool on) override { ConnectOn = on; }
    bool ConnectEnabled() const override { return ConnectOn; }
    void SetDisconnectEnabled(bool on) override { DisconnectOn = on; }
    int CurrentTransferMode() const override { return Mode; }
    void SetTransferModeDisplay(int mode) override { Mode = mode; }
    bool AntiIdleChecked() const override { return AntiIdle; }
    void SetAntiIdleChecked(bool on) override { AntiIdle = on; }
    void SetSiteResumesChecked(bool on) override { SiteResumes = on; }
};

class TFakeLog : public TStatusLog {
public:
    struct TLine {
        QString text;
        TLogKind kind;
    };
    QList<TLine> Lines;
    // There are two status panels, and SetStatusPanel drops any index outside 0 and 1.
    QString Panels[2];

    void LogLine(const QString& text, TLogKind kind) override { Lines.append({text, kind}); }
    void ClearLog() override { Lines.clear(); }
    void SetStatusPanel(int panel, const QString& text) override
    {
        if (panel >= 0 && panel < 2)
            Panels[panel] = text;
    }
    bool Has(const QString& text) const
    {
        // Has matches the whole text of a line; HasStarting matches a prefix and also requires the
        // kind.
        return std::any_of(Lines.cbegin(), Lines.cend(), [&](const TLine& l) { return l.text == text; });
    }
    bool HasStarting(const QString& prefix, TLogKind kind) const
    {
        return std::any_of(Lines.cbegin(), Lines.cend(),
                           [&](const TLine& l) { return l.kind == kind && l.text.startsWith(prefix); });
    }
};

class TFakePanes : public TPaneControl {
public:
    // Each counter counts calls, so a test can compare the values before and after an action.
    int Busy = 0, Ready = 0, Disconnected = 0, Refreshes = 0, Starts = 0;
    bool Empty = true;
    // CurrentLocalDir answers with this value, and ShowLocalDirectory replaces it.
    QString LocalDir = QStringLiteral("/tmp/");
    QString LocalFilter, RemoteFilter;

    void ShowBusyLook(bool) override { ++Busy; }
    void ShowReadyLook() override { ++Ready; }
    void ShowDisconnectedLook() override { ++Disconnected; }
    void FocusLocalPane() override {}
    void RefreshRemoteListing() override { ++Refreshes; }
    bool RemotePaneEmpty() const override { return Empty; }
    void StartConnection() override { ++Starts; }
    void ApplySiteFilters(const QString& local, const QString& remote) override
    {
        LocalFilter = local;
        RemoteFilter = remote;
    }
    void ShowLocalDirectory(const QString& dir) override { LocalDir = dir; }
    QString CurrentLocalDir() const override { return LocalDir; }
};

class TFakeTransfers : public TTransferControl {
public:
    // Only URL downloads and local-file adds reach Queue. The other queue calls do nothing,
    // ClearQueue always reports success, and loading or saving a queue file always fails.
    QStringList Queue;
    bool Meter = false;
    int Batches = 0;

    int QueueCount() const override { return int(Queue.size()); }
    void AppendUrlDownload(const QString& path) override { Queue << path; }
    void AddSelectionToQueue(TTransferSide, const QString&) override {}
    void AddRemoteRowsToQueue(const QString&, const std::vector<TRemoteRowRef>&) override {}
    void AddLocalFilesToQueue(const QStringList& paths) override { Queue << paths; }
    bool ClearQueue() override
    {
        Queue.clear();
        return true;
    }
    bool LoadQueueFile(const QString&, QString*) override { return false; }
    bool SaveQueueFile(const QString&, QString*) override { return false; }
    void StartDownload(bool, const QString&) override {}
    void StartUpload(bool, const QString&) override {}
    bool TransferQueue() override { return false; }
    bool BatchRunning() const override { return false; }
    void Abort() override {}
    void BeginBatch() override { ++Batches; }
    // FTPReady and ContinueAfterListing always answer false.
    bool FTPReady() override { return false; }
    bool ContinueAfterListing() override { return false; }
    bool MeterShown() const override { return Meter; }
    void StopTransferMeter() override { Meter = false; }
    void StartMeterTimer() override {}
    void ResetTransferMeter() override {}
    void ExpectedFileSize(const QString&) override {}
    void ResetCompletionAction(bool) override {}
};

class TFakeSites : public corvane::session::TSiteLookup {
public:
    // Lookups use the exact name as the key. An unknown name gives nullopt, and a known one gives
    // a copy of the stored site.
    std::map<QString, corvane::session::TSessionSite> Sites;
    QList<QStringList> SavedLogins;
    QList<QStringList> TrustedCertificates;

    std::optional<corvane::session::TSessionSite> ReadSite(const QString& name) override
    {
        const auto it = Sites.find(name);
        return it == Sites.end() ? std::nullopt : std::optional(it->second);
    }
    // Each save is recorded as a three-item list: name, user, password.
    void SaveSiteLogin(const QString& name, const QString& user, const QString& pass) override
    {
        SavedLogins.append({name, user, pass});
    }
    void SaveTrustedCertificate(const QString& name, const QString& fingerprint) override
    {
        TrustedCertificates.append({name, fingerprint});
    }
    void RecordLogin(const QString&) override {}
};

class TFakeDesktop : public corvane::session::TSessionDesktop {
public:
    QString Caption, Title;
    QStringList Messages;
    QString Security;

    void SetTitles(const QString& caption, const QString& title) override
    {
        Caption = caption;
        Title = title;
    }
    void ShowServerMessage(const QString& caption, const QStringList&) override { Messages << caption; }
    void PlayEventSound(int, const QString&) override {}
    // These always report no redial window and no active dial-up.
    bool FindAndConfirmRedialWindow() override { return false; }
    bool DialUpActive() override { return false; }
    void ShowSecurity(const QString& text) override { Security = text; }
};

// Scripted answers, with something that happens while a question is open (a modal box runs the
// event loop: the connection may drop, another command may start).
class TInterruptedPrompts : public TScriptedPrompts {
public:
    std::function<void()> WhileAsking;
    // The callback runs before the scripted answer is taken, just as it would while a real dialog
    // is open.
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override
    {
        Interrupt();
        return TScriptedPrompts::InputBox(caption, prompt, value);
    }
    bool EnterPassword(QString& user, QString& password) override
    {
        Interrupt();
        return TScriptedPrompts::EnterPassword(user, password);
    }
    TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                             TMessageButtons buttons) override
    {
        Interrupt();
        return TScriptedPrompts::MessageBox(kind, text, caption, buttons);
    }

private:
    void Interrupt()
    {
        // std::exchange empties WhileAsking before calling it, so the callback runs for the first
        // question only, even if it asks another question itself.
        if (WhileAsking)
            std::exchange(WhileAsking, nullptr)();
    }
};

// Connection control over the fakes and a real, unconnected FTP component.
struct TConnectionRig {
    QObject owner;
    // owner is declared first and so destroyed last; the TFtp it deletes therefore outlives the
    // control that refers to it.
    TFtp* ftp = new TFtp(&owner);
    TSettings settings;
    TFakeBar bar;
    TFakeLog log;
    TFakePanes panes;
    TFakeTransfers transfers;
    TNoScripts scripts;
    TFakeSites sites;
    TInterruptedPrompts prompts;
    TFakeDesktop desktop;
    // Declared last so that every object named in its braces already exists when it is built.
    corvane::session::TConnectionControl control{
        {*ftp, settings, bar, log, panes, transfers, scripts, sites, prompts, desktop}};

    // The state is set to ssNotConnected right after construction, so each test starts
    // disconnected.
    TConnectionRig() { control.State = ssNotConnected; }
    ~TConnectionRig()
    {
        // Nothing reaches a server: the attempt a test started is dropped.
        ftp->Close();
    }
};

} // namespace corvane::test
