#pragma once
// A headless stand-in for the main window around the transfer engine: the real FTP component,
// the real pane controllers on real list views, the queue, scripted prompts, and the event
// routing the window does (the component's events to the panes, the engine and the session).
// The session part is kept to what a batch needs: ready, busy, the state, the pending action,
// and a reconnect after a lost connection.
#include "client/panes/FtpRemoteSource.h"
#include "client/panes/LocalPaneController.h"
#include "client/panes/PaneText.h"
#include "client/panes/RemotePaneController.h"
#include "client/panes/TransferEngine.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/ScriptedPrompts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

bool WaitFor(const std::function<bool()>& done, int ms = 20000);

class TTransferRig : public TPaneHost, public TTransferHost {
public:
    TTransferRig();
    ~TTransferRig() override;

    // ---- What the tests read ----
    QObject owner;            // owns the component and the rig's connections to it
    TFtp* ftp = nullptr;
    TCorvListView localView, remoteView;
    TTransferQueue queue;
    TTransferOptions options;
    TSettings paneSettings;     // the panes' settings, at the program's defaults
    TPaneOptions paneOptions{paneSettings};
    TScriptedPrompts prompts;
    std::unique_ptr<TFtpRemoteSource> source;
    std::unique_ptr<TLocalPaneController> local;
    std::unique_ptr<TRemotePaneController> remote;
    std::unique_ptr<TTransferEngine> engine;

    TSessionState state = ssNotConnected;
    TPendingAction pending = paNone;
    QString siteName;
    bool renameExtensions = false;
    bool siteResumes = false;
    TModePanel modePanel = tmpAuto;
    bool halt = false;
    bool reconnect = false;     // reconnect after a lost connection, as the session does
    int reconnects = 0;         // at most 10, a second apart
    int completionAction = 0;   // 1: disconnect at the end of a batch
    QStringList journal;        // log lines, "ready", "end of batch", "stats down N", ...
    QStringList errors;         // OnFtpError texts
    int readyCount = 0;
    int localReads = 0;
    int batchesEnded = 0;
    double bytesDown = 0, bytesUp = 0;
    int filesDown = 0, filesUp = 0;
    qint64 batchBytes = 0;      // whole files of the batches, quick connection or not
    int batchFiles = 0;

    // Connects and lists the initial directory; true once ready.
    bool Connect(const QString& host, quint16 port, const QString& user, const QString& password,
                 const QString& initialDir = QString(), int ms = 20000);
    bool WaitReady(int ms = 60000);
    void ShowLocal(const QString& dir);
    // Selects the rows with these captions in a pane.
    void Select(TCorvListView& view, const QStringList& captions);
    QStringList Log() const { return journal; }

    // ---- TPaneHost ----
    TSessionState SessionState() const override { return state; }
    void SetSessionState(TSessionState s) override { state = s; }
    void SetBusy() override {}
    void SetReady() override;
    void ShowStatus(int) override {}
    void LogLine(const QString& text, TLogKind) override { journal << text; }
    void RemoteListingFinished() override;

    // ---- TTransferHost ----
    TPendingAction PendingAction() const override { return pending; }
    void SetPendingAction(TPendingAction action) override { pending = action; }
    QString CurrentSiteName() const override { return siteName; }
    bool SessionRenameExtensions() const override { return renameExtensions; }
    bool SiteResumes() const override { return siteResumes; }
    TModePanel ModePanel() const override { return modePanel; }
    bool TakeHaltRequest() override { return std::exchange(halt, false); }
    TPrompts& Prompts() override { return prompts; }
    QString CurrentLocalDir() const override { return local->CurrentLocalDir(); }
    void ShowLocalDirectory(const QString& dir) override { ShowLocal(dir); }
    void ReadLocalDirectory() override;
    std::vector<TPaneRowInfo> LocalRows() const override { return Rows(localView, false); }
    std::vector<TPaneRowInfo> LocalSelection() const override { return Rows(localView, true); }
    void SetLocalPathBoxEnabled(bool) override {}
    QString CurrentRemoteDir() const override { return ftp->SessionConnected ? remote->CurrentRemoteDir() : QString(); }
    std::vector<TPaneRowInfo> RemoteRows() const override { return Rows(remoteView, false); }
    std::vector<TPaneRowInfo> RemoteSelection() const override { return Rows(remoteView, true); }
    void FinishRemoteListing() override { remote->FinishRemoteListing(); }
    void SetUpTransferPanels() override {}
    void ResetTransferStatus() override {}
    void SetTransferStatusText(const QString& text) override { statusText = text; }
    void SetCurrentFileSize(qint64, bool) override {}
    void ShowQueueCounts(const TQueueCounts& c) override { lastCounts = c; }
    void RestoreStatusPanels() override {}
    void PlayEventSound(int, const QString&) override {}
    void BatchFileDone(qint64 bytes) override { batchBytes += bytes, ++batchFiles; }
    void AddDownloadStatistics(double bytes) override { bytesDown += bytes, ++filesDown; }
    void AddUploadStatistics(double bytes) override { bytesUp += bytes, ++filesUp; }
    bool ApplyTransferComplete() override;

    QString statusText;
    TQueueCounts lastCounts;

private:
    static std::vector<TPaneRowInfo> Rows(const TCorvListView& view, bool selectedOnly);
    void Wire();
    void LostConnection();
    QString host_, user_, password_, initialDir_;
    quint16 port_ = 0;
};
