/*
 * Wraps each statistics write in Guarded, which builds a fresh TStatistics over the shared file
 * and turns a TIniError into a call to reportError_, so a bad value never escapes to the session.
 * With no reporter set the error is dropped. Downloads flagged for viewing or editing return
 * before the file is touched.
 */
#include "client/session/StatisticsUpdates.h"

#include "client/session/Statistics.h"
#include "platform/IniFile.h"

TStatisticsUpdates::TStatisticsUpdates(TIniFile& file, std::function<void(const QString&)> reportError)
    : file_(file), reportError_(std::move(reportError))
{
}

void TStatisticsUpdates::Guarded(const std::function<void()>& update)
{
    try {
        update();
    } catch (const TIniError& e) {
        if (reportError_)
            reportError_(e.Message());
    }
}

void TStatisticsUpdates::LoggedIn(const QString& siteName, const QDateTime& now)
{
    Guarded([&] { TStatistics(file_).RecordLogin(siteName, now); });
}

void TStatisticsUpdates::AddUploadStatistics(const QString& siteName, double bytes)
{
    Guarded([&] { TStatistics(file_).AddUploadStatistics(siteName, bytes); });
}

void TStatisticsUpdates::AddDownloadStatistics(const QString& siteName, double bytes, bool forViewingOrEditing)
{
    if (forViewingOrEditing)
        return;
    Guarded([&] { TStatistics(file_).AddDownloadStatistics(siteName, bytes); });
}
