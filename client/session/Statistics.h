#pragma once
// stats.dat: per-site statistics, one section per site name.
//
//   LastConnect   date and time of the last login (system's short date-time text)
//   ConnectCount  logins
//   BytesUp, FilesUp, BytesDown, FilesDown   decimal numbers as text
//
// Only sessions with a stored site are counted: an empty site name changes nothing.
#include <QDateTime>
#include <QString>

class TIniFile;

struct TSiteStatistics {
    QString LastConnect;
    int ConnectCount = 0;
    double BytesUp = 0, FilesUp = 0, BytesDown = 0, FilesDown = 0;
};

class TStatistics {
public:
    explicit TStatistics(TIniFile& file) : FFile(file) {}

    // A value that is not a number raises TIniError naming the file, site and key; the file is
    // left as it is (it is only ever edited by hand).
    TSiteStatistics Read(const QString& siteName) const;
    void RecordLogin(const QString& siteName, const QDateTime& now);
    void AddUploadStatistics(const QString& siteName, double bytes);
    void AddDownloadStatistics(const QString& siteName, double bytes);
    void Reset(const QString& siteName);

    // The shortest decimal text of a count, without an exponent for whole numbers below 10^15.
    static QString NumberText(double value);

private:
    double ReadNumber(const QString& siteName, const QString& key) const;
    void AddTransfer(const QString& siteName, const QString& bytesKey, const QString& filesKey, double bytes);

    TIniFile& FFile;
};

inline constexpr const char* StatisticsFileName = "stats.dat";
