#pragma once
// TTransferEngine: moves files and folder trees through the transfer queue. A batch always works
// on the head entry: it enters the entry's directory, transfers the file, removes the entry and
// goes on; a folder entry is replaced at the head by the folder's contents, so trees go depth
// first in pane order.
//
// The engine is a chain of steps driven by the FTP component's events. It listens itself to
// OnFileReceived, OnFileStored, OnDirectoryCreated and OnFtpQuit; the session passes it the two
// events whose meaning depends on more than a batch: OnFtpReady (FTPReady, a refused command)
// and the remote pane's post-listing step (ContinueAfterListing). Everything else the engine
// needs from the window goes through TTransferHost.
#include "client/panes/QueueExpansion.h"
#include "client/panes/TransferHost.h"
#include "client/panes/TransferQueue.h"
#include "client/panes/TransferRules.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class TFtp;

class TTransferEngine : public QObject {
    Q_OBJECT
public:
    TTransferEngine(TFtp& ftp, TTransferQueue& queue, TTransferHost& host, const TTransferOptions& options,
                    QObject* parent = nullptr);

    // ---- Starting ----
    // `subfolder`: the caption of the folder row a drop landed on (empty: none).
    void StartDownload(bool addSelection, const QString& subfolder = QString());
    void StartUpload(bool addSelection, const QString& subfolder = QString());
    // Runs the queue as it stands; only when ready with a non-empty queue.
    bool TransferQueue();
    // Files dropped from the desktop on the remote pane: queued and uploaded.
    void RemoteFileDrop(const QStringList& files);
    // Files dropped from the desktop on the queue: queued only.
    void QueueFileDrop(const QStringList& files);
    // Appends the selected rows of a pane. The server browser gives its rows and directory.
    void AddSelectionToQueue(TQueueSource source, const QString& subfolder = QString());
    void AddSelectionToQueue(TQueueSource source, const std::vector<TPaneRowInfo>& rows,
                             const QString& subfolder, const QString& browserDir = QString());
    // An interrupted batch taken up again after the login, when the remote pane already shows
    // the directory (otherwise the listing's ContinueAfterListing does it).
    void ResumeBatch();

    // ---- The steps ----
    void BeginBatch();
    void ProcessNextQueueEntry();
    void DownloadHeadFile();
    void UploadHeadFile();
    void ExpandRemoteFolder();
    void ExpandLocalFolder();
    void SkipHeadEntry(int code);
    void RemoveHeadEntry();
    void RecountQueue();
    void EndBatch();
    // Abort: the entry in transfer stays queued; the completion event ends the batch.
    void Abort();

    // ---- Events routed here ----
    // OnFileReceived / OnFileStored; false when the state belongs to someone else (view, edit).
    bool FTPFileReceived();
    bool FTPFileStored();
    // OnDirectoryCreated while uploading: enters the folder. False in other states.
    bool FTPDirectoryCreated();
    // OnFtpReady (a command was refused) during a batch: a folder that exists already is entered,
    // anything else stops the batch with the entry still queued. False when no batch runs.
    bool FTPReady();
    // The post-listing step's continuation; false when the engine has nothing to do with it.
    bool ContinueAfterListing();
    // OnFtpQuit: the session ended (or was lost, to be taken up again by ResumeBatch after the
    // reconnect). The queue keeps its entries.
    void FTPQuit();

    // ---- State ----
    bool BatchRunning() const { return batch_; }
    TBatchAnswer BatchAnswer() const { return batchAnswer_; }
    QString BatchStartLocalDir() const { return batchStartLocalDir_; }
    QString BatchStartRemoteDir() const { return batchStartRemoteDir_; }
    QString UploadTargetDirectory() const { return uploadTarget_; }
    // How long ReceiveRefresh waits at least to gather the refreshes of files that arrive close
    // together; nine times the last re-read's duration when that is longer.
    int RefreshDelayMs = 400;

private:
    // What the last command the engine sent was for, so a refusal is understood.
    enum class TAwaiting : std::uint8_t { Nothing, EnterDirectory, MakeUploadFolder, EnterUploadFolder, Transfer };

    void StartWithSelection(TSessionState state, TQueueSource source, bool addSelection, const QString& subfolder);
    void RunBatch();
    void ChangeDir(const QString& dir);
    void StopBatch(const QString& reason);
    void FinishBatchBookkeeping();
    QString ExpandHome(const QString& remotePath) const;
    bool ArrivedWhereExpected(const QString& expectedDir);
    void LogRefused(const QStringList& names);
    std::optional<TPaneRowInfo> RemoteRowNamed(const QString& name) const;
    // The facts the existing-file rules decide on, for a target that does or does not exist.
    TExistingTarget ExistingTarget(bool exists, int mode) const;
    TFileDecision AskFileExists(TTransferDirection direction, const std::optional<TPaneRowInfo>& remoteRow,
                                QString& localFile, QString& remoteName);
    void PreserveDate(const QString& localFile);
    void RequestLocalRefresh();
    void FlushLocalRefresh();
    void TimedLocalRefresh();
    std::vector<QueueEntry> DroppedEntries(const QStringList& files, const QString& targetBase) const;

    TFtp& ftp_;
    TTransferQueue& queue_;
    TTransferHost& host_;
    const TTransferOptions& options_;

    bool batch_ = false;
    TBatchAnswer batchAnswer_ = baNone;
    QString batchStartLocalDir_;
    QString batchStartRemoteDir_;
    QString uploadTarget_;
    TAwaiting awaiting_ = TAwaiting::Nothing;
    bool downloadCreatesFile_ = false;  // no local file was there before this download
    QString dirBeforeChange_;
    QString expectedDir_;
    // A folder entered by a download whose rows the local pane has not read yet.
    void ReadEnteredLocalFolder();
    bool localReadPending_ = false;
    QTimer refreshTimer_;
    qint64 lastRefreshMs_ = 0;  // how long the last gathered re-read of the local pane took
};
