#pragma once
// The queue, the transfer engine and the transfer meter as connection control reaches them.
#include <QString>

class TTransferControl {
public:
    virtual ~TTransferControl() = default;
    virtual int QueueCount() const = 0;
    // An ftp:// address named a file: a download entry into the current local directory.
    virtual void AppendUrlDownload(const QString& remotePath) = 0;
    // After a login that must run the queue (the remote pane already listed).
    virtual void BeginBatch() = 0;
    // OnFtpReady while uploading: go to the upload target directory.
    virtual void ChangeToUploadTarget() = 0;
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
