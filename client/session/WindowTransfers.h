#pragma once
// The transfer engine and the queue as the main window composes them: the engine's host over the
// window's concerns (session, panes, status bar, statistics, titles, the end-of-batch choice),
// the TTransferControl the rest of the client calls, and the queue pane's commands (the popup,
// the "&Queue" menu's enabling, in-place edit, drops, load and save).
#include "client/common/SettingsValues.h"
#include "client/common/TransferControl.h"
#include "client/panes/TransferEngine.h"
#include "client/panes/TransferHost.h"
#include "client/panes/TransferQueue.h"
#include "client/panes/TransferRules.h"

#include <QObject>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QWidget;
class TCorvListView;
class TFtp;
class TIniFile;
class TPaintThrottle;
class TPanes;
class TPrompts;
class TStatisticsUpdates;
class TStatusBarController;
class TStatusLog;
class TTransferCompleteChoice;
struct TMainActions;
class TSessionControl;

// What the window hands the transfers when it composes them.
struct TWindowTransferParts {
    TFtp& Ftp;
    TCorvListView& QueueView;
    TPanes& Panes;
    TStatusBarController& Status;
    TStatusLog& Log;
    TStatisticsUpdates& Statistics;
    TTransferCompleteChoice& Choice;
    TMainActions& Actions;
    const TSettings& Settings;
    TPrompts& Prompts;
    QLabel& ModePanel;  // pnlTransferMode
    QWidget& Window;    // painted at a bounded rate while a batch runs
};

// The session's side, reached late: connection control is made after the transfers.
struct TWindowTransferSession {
    std::function<TSessionControl&()> Session;
    std::function<TPendingAction()> PendingAction;
    std::function<void(TPendingAction)> SetPendingAction;
    std::function<QString()> SiteName;
    std::function<bool()> RenameExtensions;
    std::function<QString()> SessionTitle;   // the title the application shows outside a batch
    std::function<void(const QString&)> ShowApplicationTitle;
    std::function<int()> LocalPaneWidth;
    std::function<void(int, const QString&)> PlaySound;
    std::function<void()> StopAntiIdle;
    // The "T&ransfer Complete" choice applied; true when the session ended or the window closes.
    std::function<bool()> ApplyTransferComplete;
};

class TWindowTransfers : public QObject, public TTransferControl, public TTransferHost {
    Q_OBJECT
public:
    TWindowTransfers(const TWindowTransferParts& parts, TWindowTransferSession session, QObject* parent = nullptr);
    ~TWindowTransfers() override;

    TTransferEngine& Engine() { return *engine_; }
    TTransferQueue& Queue() { return queue_; }
    TTransferOptions& Options() { return options_; }
    // The options read again from the settings (at start and after the preferences).
    void LoadOptions(const TSettings& settings, const QStringList& asciiExtensions);

    // The panes' side of transfers: rows dragged between the panes, files dropped from the
    // desktop on the remote pane, a double click on a file (the DoubleClick setting 0).
    void WirePaneCommands();

    // ---- Queue pane commands ----
    void DeleteSelectedEntries();      // "&Delete Files", the Delete key
    // The name column edited in place: the entry's source; false when refused.
    bool EditSource(int row, const QString& text);
    void EditTargetOfSelection();      // "&Edit Target"
    void MoveSelectionUp();            // "Move &Up"
    void MoveSelectionDown();          // "&Move Down"
    void ShowQueueInfo();              // "Queue I&nfo"
    void LoadQueueFromMenu();          // "&Load Queue"
    void SaveQueueFromMenu();          // "&Save Queue"
    void ClearQueueFromMenu();         // "&Clear Queue"
    // Enables the "&Queue" menu's entries (when it opens, and after each change).
    void UpdateQueueCommands();
    // The queue popup at a point of the screen.
    void ShowQueuePopup(const QPoint& globalPos);
    // The pending batch written at close (stored site, entries left); an error is returned.
    QString SavePendingBatchAtClose(TIniFile& settings, const QString& path);
    // The offer accepted: entries read back and appended; an error text when the file was bad.
    QString TakePendingBatchAtStart(TIniFile& settings, const QString& path);
    // Where "&Load Queue" / "&Save Queue" ask for the file (a file dialog; tests replace it).
    std::function<QString(bool save)> ChooseQueueFile;

    // ---- TTransferControl ----
    int QueueCount() const override { return queue_.Count(); }
    void AppendUrlDownload(const QString& remotePath) override;
    void AddSelectionToQueue(TTransferSide side, const QString& subfolder = QString()) override;
    void AddRemoteRowsToQueue(const QString& remoteDir, const std::vector<TRemoteRowRef>& rows) override;
    void AddLocalFilesToQueue(const QStringList& paths) override;
    bool ClearQueue() override;
    bool LoadQueueFile(const QString& path, QString* error) override;
    bool SaveQueueFile(const QString& path, QString* error) override;
    void StartDownload(bool addSelection = true, const QString& subfolder = QString()) override;
    void StartUpload(bool addSelection = true, const QString& subfolder = QString()) override;
    bool TransferQueue() override;
    bool BatchRunning() const override { return engine_->BatchRunning(); }
    void Abort() override;
    void BeginBatch() override;
    bool FTPReady() override { return engine_->FTPReady(); }
    bool ContinueAfterListing() override { return engine_->ContinueAfterListing(); }
    bool MeterShown() const override;
    void StopTransferMeter() override;
    void StartMeterTimer() override;
    void ResetTransferMeter() override;
    void ExpectedFileSize(const QString& sizeText) override;
    void ResetCompletionAction(bool clearOnly) override;

    // ---- TTransferHost ----
    TSessionState SessionState() const override;
    void SetSessionState(TSessionState state) override;
    TPendingAction PendingAction() const override { return session_.PendingAction(); }
    void SetPendingAction(TPendingAction action) override { session_.SetPendingAction(action); }
    void SetBusy() override;
    void SetReady() override;
    void LogLine(const QString& text, TLogKind kind) override;
    QString CurrentSiteName() const override { return session_.SiteName(); }
    bool SessionRenameExtensions() const override { return session_.RenameExtensions(); }
    bool SiteResumes() const override;
    TModePanel ModePanel() const override;
    bool TakeHaltRequest() override;
    void StopAntiIdle() override { session_.StopAntiIdle(); }
    TPrompts& Prompts() override { return parts_.Prompts; }
    QString CurrentLocalDir() const override;
    void ShowLocalDirectory(const QString& dir) override;
    void SetCurrentLocalDir(const QString& dir) override;
    void ReadLocalDirectory() override;
    std::vector<TPaneRowInfo> LocalRows() const override;
    std::vector<TPaneRowInfo> LocalSelection() const override;
    void SetLocalPathBoxEnabled(bool enabled) override;
    QString CurrentRemoteDir() const override;
    std::vector<TPaneRowInfo> RemoteRows() const override;
    std::vector<TPaneRowInfo> RemoteSelection() const override;
    void FinishRemoteListing() override;
    void SetUpTransferPanels() override;
    void ResetTransferStatus() override;
    void SetTransferStatusText(const QString& text) override;
    void SetCurrentFileSize(qint64 size, bool known) override;
    void ShowQueueCounts(const TQueueCounts& remaining) override;
    void RestoreStatusPanels() override;
    void FitQueueColumns() override;
    void PlayEventSound(int kind, const QString& file) override { session_.PlaySound(kind, file); }
    void BatchFileDone(qint64 bytes) override;
    void AddDownloadStatistics(double bytes) override;
    void AddUploadStatistics(double bytes) override;
    bool ApplyTransferComplete() override { return session_.ApplyTransferComplete(); }

private:
    void WireQueueView();
    std::vector<int> SelectedQueueRows() const;
    void SelectQueueRow(int row);
    bool ActivePaneHasSelection() const;
    // The caption of the folder row at a point of a pane, or empty.
    static QString FolderRowAt(const TCorvListView& view, int x, int y);

    TWindowTransferParts parts_;
    TWindowTransferSession session_;
    TTransferQueue queue_;
    TTransferOptions options_;
    std::unique_ptr<TTransferEngine> engine_;
    std::unique_ptr<TPaintThrottle> paintThrottle_;
    QMenu* popup_ = nullptr;
};
