#pragma once
// The queue, the transfer engine and the transfer meter as the rest of the client reaches them:
// connection control (the session's events), the automation (script commands), the file
// operations and the server browser. The main window implements it over the real engine; none of
// these calls needs the window to be shown.
#include <QString>
#include <QStringList>

#include <vector>

// Which pane's selection a command takes.
enum class TTransferSide { Remote, Local };

// A row of a remote directory that is not the remote pane's (the server browser's list).
struct TRemoteRowRef {
    QString Name;
    bool Folder = false;
    QString SizeText;  // as shown; digits only count
};

class TTransferControl {
public:
    virtual ~TTransferControl() = default;

    // ---- The queue ----
    virtual int QueueCount() const = 0;
    // An ftp:// address named a file: a download entry into the current local directory (the
    // name goes through the same safe-name check as a listing's names).
    virtual void AppendUrlDownload(const QString& remotePath) = 0;
    // The selection of a pane, appended as entries (folders as folder entries); `subfolder` is
    // a folder row of the other pane the entries go into (empty: its current directory).
    virtual void AddSelectionToQueue(TTransferSide side, const QString& subfolder = QString()) = 0;
    // Rows of a remote directory that is not the one the pane shows, into the local directory
    // the batch starts in.
    virtual void AddRemoteRowsToQueue(const QString& remoteDir, const std::vector<TRemoteRowRef>& rows) = 0;
    // Files or folders of the local file system, queued for upload into the remote directory.
    virtual void AddLocalFilesToQueue(const QStringList& paths) = 0;
    // Every entry but the one in transfer; false when a batch protects the head.
    virtual bool ClearQueue() = 0;
    // A queue file (*.cqf) appended / the queue written to one. False with `error` set on failure;
    // entries read before a bad line stay appended.
    virtual bool LoadQueueFile(const QString& path, QString* error) = 0;
    virtual bool SaveQueueFile(const QString& path, QString* error) = 0;

    // ---- Transfers (each starts only while the session is ready) ----
    // The pane's selection (or nothing) added, then the whole queue run.
    virtual void StartDownload(bool addSelection = true, const QString& subfolder = QString()) = 0;
    virtual void StartUpload(bool addSelection = true, const QString& subfolder = QString()) = 0;
    // Runs the queue as it stands; false when not ready or the queue is empty.
    virtual bool TransferQueue() = 0;
    virtual bool BatchRunning() const = 0;
    // Abort: the entry in transfer stays queued; the batch ends.
    virtual void Abort() = 0;

    // ---- The session's events that a batch continues from ----
    // After a login that must run the queue (the remote pane already listed).
    virtual void BeginBatch() = 0;
    // OnFtpReady (a command refused); false when no batch runs and the session takes it.
    virtual bool FTPReady() = 0;
    // The end of a remote listing; false when the batch has nothing to do with it.
    virtual bool ContinueAfterListing() = 0;

    // ---- The meter ----
    virtual bool MeterShown() const = 0;
    virtual void StopTransferMeter() = 0;
    // The first progress event of a file starts the meter's timer.
    virtual void StartMeterTimer() = 0;
    // A new connection: the meter's per-file values start again.
    virtual void ResetTransferMeter() = 0;
    // The server announced the size of the file it sends (info 13).
    virtual void ExpectedFileSize(const QString& sizeText) = 0;
    // The "T&ransfer Complete" choice back to the XferOption setting (or none).
    virtual void ResetCompletionAction(bool clearOnly) = 0;
};
