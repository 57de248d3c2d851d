#pragma once
// When the session writes stats.dat: each login to a stored site, each file stored, each file
// received in a download batch (not the downloads for viewing or editing). Quick connections have
// no site and are not counted. A value in the file that is not a number goes to the crash report.
#include <QDateTime>
#include <QString>

#include <functional>

class TIniFile;

class TStatisticsUpdates {
public:
    TStatisticsUpdates(TIniFile& file, std::function<void(const QString&)> reportError);

    // `siteName` is the session's CurrentSiteName (empty for a quick connection).
    void LoggedIn(const QString& siteName, const QDateTime& now);
    void AddUploadStatistics(const QString& siteName, double bytes);
    void AddDownloadStatistics(const QString& siteName, double bytes, bool forViewingOrEditing = false);

private:
    void Guarded(const std::function<void()>& update);

    TIniFile& file_;
    std::function<void(const QString&)> reportError_;
};
