#pragma once
// What the transfer engine needs from the window around it, and nothing more: the session state,
// the two panes as rows and directories, the status bar and meter, statistics, the end-of-batch
// choice and the prompts. The main window implements it over its concerns; tests implement it
// over real pane controllers without a window.
#include "client/panes/QueueExpansion.h"
#include "client/panes/TransferQueue.h"
#include "client/panes/TransferRules.h"
#include "client/common/SessionTypes.h"

#include <QString>

#include <vector>

class TPrompts;

class TTransferHost {
public:
    virtual ~TTransferHost() = default;

    // ---- Session (connection control owns these) ----
    virtual TSessionState SessionState() const = 0;
    virtual void SetSessionState(TSessionState state) = 0;
    virtual TPendingAction PendingAction() const = 0;
    virtual void SetPendingAction(TPendingAction action) = 0;
    virtual void SetBusy() = 0;
    virtual void SetReady() = 0;
    virtual void LogLine(const QString& text, TLogKind kind) = 0;
    virtual QString CurrentSiteName() const = 0;
    virtual bool SessionRenameExtensions() const = 0;
    virtual bool SiteResumes() const = 0;      // "Site R&esumes"
    virtual TModePanel ModePanel() const = 0;  // pnlTransferMode
    // "&Halt Transfer": true when it was checked; it is unchecked by the call.
    virtual bool TakeHaltRequest() = 0;
    virtual void StopAntiIdle() {}
    virtual bool ScriptRunning() const { return false; }
    virtual void ContinueScript() {}
    virtual TPrompts& Prompts() = 0;

    // ---- Local pane ----
    virtual QString CurrentLocalDir() const = 0;  // with its separator
    // CurrentLocalDir := dir, then ReadLocalDirectory.
    virtual void ShowLocalDirectory(const QString& dir) = 0;
    // CurrentLocalDir := dir; the caller reads the folder (ReadLocalDirectory) soon after.
    virtual void SetCurrentLocalDir(const QString& dir) = 0;
    virtual void ReadLocalDirectory() = 0;
    virtual std::vector<TPaneRowInfo> LocalRows() const = 0;
    virtual std::vector<TPaneRowInfo> LocalSelection() const = 0;
    virtual void SetLocalPathBoxEnabled(bool enabled) = 0;

    // ---- Remote pane ----
    virtual QString CurrentRemoteDir() const = 0;  // with "/"; empty while not connected
    virtual std::vector<TPaneRowInfo> RemoteRows() const = 0;
    virtual std::vector<TPaneRowInfo> RemoteSelection() const = 0;
    // The post-listing step over the rows shown (the end of a batch that stayed where it began).
    virtual void FinishRemoteListing() = 0;

    // ---- Status bar, meter, title, tray ----
    virtual void SetUpTransferPanels() = 0;
    // Before each entry: meter stopped, counters and panels 1 to 3 cleared.
    virtual void ResetTransferStatus() = 0;
    virtual void SetTransferStatusText(const QString& text) = 0;  // panel 0
    virtual void SetCurrentFileSize(qint64 size, bool known) = 0;
    // The queue's remaining work: the meter's totals and the title "FTP : d-f : --:--:--".
    virtual void ShowQueueCounts(const TQueueCounts& remaining) = 0;
    // The normal panels, the application title and the tray tip back.
    virtual void RestoreStatusPanels() = 0;
    virtual void FitQueueColumns() {}
    virtual void PlayEventSound(int kind, const QString& file) = 0;
    // A file of the batch arrived whole (the batch's progress, for quick connections too).
    virtual void BatchFileDone(qint64 /*bytes*/) {}

    // ---- Statistics of the stored site (nothing for quick connections) ----
    virtual void AddDownloadStatistics(double bytes) = 0;
    virtual void AddUploadStatistics(double bytes) = 0;

    // ---- The end of a batch ----
    // The "T&ransfer Complete" choice; true when the session ended or the window closes.
    virtual bool ApplyTransferComplete() = 0;
};
