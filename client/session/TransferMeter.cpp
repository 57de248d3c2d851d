/*
 * Formatting and per-second arithmetic for the transfer meter. The free functions build the clock,
 * the title, the bar width and the batch text. TTransferMeter keeps the current file's elapsed
 * seconds, percent and rate text between Tick calls. The engine fills the public fields, and Reset
 * zeroes only the shown values, not FileSize or the batch counts.
 */
#include "client/session/TransferMeter.h"

#include <algorithm>
#include <cmath>

QString MeterClock(std::int64_t seconds)
{
    seconds = std::max<std::int64_t>(seconds, 0);
    // For example, 90061 seconds is 25 h 1 min 1 s and shows as 01:01:01.
    const std::int64_t hours = (seconds / 3600) % 24;
    const std::int64_t minutes = (seconds / 60) % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString MeterTitle(int folderCount, int fileCount, const QString& remaining)
{
    return QStringLiteral("FTP : %1-%2 : %3").arg(folderCount).arg(fileCount).arg(remaining);
}

QString MeterTitleUnknown(int folderCount, int fileCount)
{
    return MeterTitle(folderCount, fileCount, QStringLiteral("--:--:--"));
}

int ProgressBarWidth(int panelWidth, int percent)
{
    percent = std::clamp(percent, 0, 100);
    // Adding 50 rounds halves up: a 150-pixel panel at 33 percent gives (4950 + 50) / 100 = 50
    // pixels.
    return (panelWidth * percent + 50) / 100;
}

QString TrayToolTip(const QString& title)
{
    return title.left(63);
}

std::int64_t AnnouncedSize(const QString& text)
{
    bool ok = false;
    const qlonglong whole = text.trimmed().toLongLong(&ok);
    if (ok)
        return whole;
    // A text such as "(1234 bytes)" fails the whole-number parse and yields 1234 from its digits.
    // No digits, or too many to fit, give 0.
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    const qlonglong fromDigits = digits.toLongLong(&ok);
    return ok ? fromDigits : 0;
}

QString BatchProgressText(int files, const QString& bytes, int queuedFiles)
{
    return QStringLiteral("Batch: %1 %2 (%3 bytes) done, %4 queued")
        .arg(files)
        .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"), bytes)
        .arg(queuedFiles);
}

void TTransferMeter::Reset()
{
    elapsed_ = 0;
    percent_ = 0;
    meterText_.clear();
}

void TTransferMeter::SizeAnnounced(const QString& text)
{
    const std::int64_t size = AnnouncedSize(text);
    if (size > FileSize)
        FileSize = size;
}

TMeterTick TTransferMeter::Tick(std::int64_t bytesMoved, std::int64_t resumeOffset)
{
    TMeterTick tick;
    // elapsed_ is raised before the division, so the first tick divides by 1, never by 0.
    ++elapsed_;
    tick.ElapsedText = QStringLiteral("Elapsed: ") + MeterClock(elapsed_);

    // The rate counts only what moved in this session, not the part resumed from.
    const double rate = double(bytesMoved) / elapsed_;
    if (rate <= 0) {
        percent_ = 0;
        meterText_.clear();
        return tick;
    }

    const std::int64_t done = bytesMoved + resumeOffset;
    // Example: FileSize 10000, with 2000 bytes moved after a 3000-byte resume in 4 s, gives a rate
    // of 500 and (10000 - 5000) / 500 = 10 s left.
    const std::int64_t fileRemaining = std::llround(double(FileSize - done) / rate);
    const std::int64_t batchRemaining = std::llround((BatchBytes - double(bytesMoved) - double(resumeOffset)) / rate);

    if (ShowCps)
        meterText_ = QStringLiteral("%1 (%2 cps)").arg(done).arg(rate, 0, 'f', 2);
    else
        meterText_ = QStringLiteral("%1 (%2 k/sec)").arg(done).arg(rate / 1000, 0, 'f', 2);

    // When the batch total no longer exceeds what is done, or the size is 0, percent and panel 3
    // keep their last values and the title shows --:--:--.
    if (batchRemaining >= 1 && FileSize >= 1) {
        // A file that grew past its expected size stays at 100.
        percent_ = int(std::min<std::int64_t>(std::llround(double(done) / double(FileSize) * 100), 100));
        tick.RemainText = QStringLiteral("Remain: ") + MeterClock(fileRemaining);
        tick.Title = MeterTitle(FolderCount, FileCount, MeterClock(batchRemaining));
    } else {
        tick.Title = MeterTitleUnknown(FolderCount, FileCount);
    }
    return tick;
}
