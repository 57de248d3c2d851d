#pragma once
// The transfer meter's arithmetic: what the status bar, the application title and the tray tip
// show each second of a batch. No widgets here; TStatusBar draws what this computes.
#include <QString>

#include <cstdint>

// "hh:mm:ss" of a number of seconds, the hours counted modulo 24 (a day-long batch starts at 00
// again). Negative counts show as 00:00:00.
QString MeterClock(std::int64_t seconds);

// "FTP : folders-files : hh:mm:ss", or "... : --:--:--" while no estimate is known.
QString MeterTitle(int folderCount, int fileCount, const QString& remaining);
QString MeterTitleUnknown(int folderCount, int fileCount);

// The progress panel's yellow bar: round(width × percent ÷ 100) pixels.
int ProgressBarWidth(int panelWidth, int percent);

// The tray tooltip holds at most 63 characters of the title.
QString TrayToolTip(const QString& title);

// The size a server announces for the file it starts to send: a whole number, else the digits of
// the text, else 0.
std::int64_t AnnouncedSize(const QString& text);

// The batch as a whole, counted as each file arrives whole: a batch of small files shows its
// progress here, since none of its files lasts the second the per-file panels need.
struct TBatchProgress {
    int Files = 0;
    std::int64_t Bytes = 0;
};

// "Batch: 12 files (48,213 bytes) done, 188 queued"; `bytes` already formatted for the user.
QString BatchProgressText(int files, const QString& bytes, int queuedFiles);

// What one tick changes. Texts left empty and flags false mean "leave as it is".
struct TMeterTick {
    QString ElapsedText;  // panel 2
    QString RemainText;   // panel 3, set only when an estimate is known
    QString Title;        // the application title (and the tray tip), empty when rate is 0
};

class TTransferMeter {
public:
    // ---- Values kept up to date by the transfer engine and the queue ----
    std::int64_t FileSize = 0;  // expected size of the current file
    double BatchBytes = 0;      // sizes of the file entries still queued
    int FolderCount = 0;        // folder entries in the queue
    int FileCount = 0;          // file entries, without the current one
    bool ShowCps = false;       // rates in bytes per second instead of k/sec
    TBatchProgress Batch;       // done in this batch (since the meter took the bar)

    // ---- What the meter shows ----
    int ElapsedSeconds() const { return elapsed_; }
    int Percent() const { return percent_; }
    QString MeterText() const { return meterText_; }
    // The progress panel draws its bar only once a tick has happened.
    bool Ticked() const { return elapsed_ > 0; }

    // Before each file: nothing elapsed, nothing done.
    void Reset();

    // One second of transfer: `bytesMoved` in this file so far, `resumeOffset` where it resumed.
    TMeterTick Tick(std::int64_t bytesMoved, std::int64_t resumeOffset);

    // The server announced the file's size: a larger size replaces the expected one (the batch
    // total is not changed).
    void SizeAnnounced(const QString& text);

private:
    int elapsed_ = 0;
    int percent_ = 0;
    QString meterText_;
};
