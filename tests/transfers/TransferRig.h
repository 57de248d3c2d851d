#pragma once
// A headless stand-in for the main window around the transfer engine: the shared pane rig (the
// real FTP component, the real pane controllers on real list views, scripted prompts, the routing
// of the component's events to the remote pane) with the engine, the queue, and the session's
// part of a batch: ready, busy, the state, the pending action, and a reconnect after a lost
// connection.
#include "client/panes/PaneText.h"
#include "client/panes/TransferEngine.h"
#include "support/PaneRig.h"

#include <QStringList>

#include <memory>

class TTransferRig : public TPaneRig, public TTransferHost {
public:
    TTransferRig();
    ~TTransferRig() override;

    // ---- What the tests read (and the shared rig's members) ----
    TTransferQueue queue;
    TTransferOptions options;
    std::unique_ptr<TTransferEngine> engine;

    TPendingAction pending = paNone;
    QString siteName;
    bool renameExtensions = false;
    bool siteResumes = false;
    TModePanel modePanel = tmpAuto;
    bool halt = false;
    bool reconnect = false;     // reconnect after a lost connection, as the session does
    int reconnects = 0;         // at most 10, a second apart
    int completionAction = 0;   // 1: disconnect at the end of a batch
    // journal: log lines, "ready", "end of batch", "reconnecting"
    int localReads = 0;
    int batchesEnded = 0;
    double bytesDown = 0, bytesUp = 0;
    int filesDown = 0, filesUp = 0;
    qint64 batchBytes = 0;      // whole files of the batches, quick connection or not
    int batchFiles = 0;

    bool WaitReady(int ms = 60000);
    void ShowLocal(const QString& dir);
    QStringList Log() const { return journal; }

    // ---- TPaneHost and TTransferHost: the session's part ----
    TSessionState SessionState() const override { return state; }
    void SetSessionState(TSessionState s) override { state = s; }
    void SetBusy() override {}
    void SetReady() override { TPaneRig::SetReady(); }
    void LogLine(const QString& text, TLogKind kind) override { TPaneRig::LogLine(text, kind); }
    void RemoteListingFinished() override;

    // ---- TTransferHost ----
    TPendingAction PendingAction() const override { return pending; }
    void SetPendingAction(TPendingAction action) override { pending = action; }
    QString CurrentSiteName() const override { return siteName; }
    bool SessionRenameExtensions() const override { return renameExtensions; }
    bool SiteResumes() const override { return siteResumes; }
    TModePanel ModePanel() const override { return modePanel; }
    bool TakeHaltRequest() override { return std::exchange(halt, false); }
    TPrompts* askWith = nullptr; // questions go here instead of to `prompts` when set
    TPrompts& Prompts() override { return askWith ? *askWith : prompts; }
    QString CurrentLocalDir() const override { return local->CurrentLocalDir(); }
    void ShowLocalDirectory(const QString& dir) override { ShowLocal(dir); }
    void SetCurrentLocalDir(const QString& dir) override { local->SetCurrentLocalDir(dir); }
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
};
