/*
 * Reads and updates per-site counters in the statistics ini file through TIniFile. Reads go key by
 * key with defaults of zero; updates run inside FFile.Update so each section's read-modify-write
 * happens in one step of the file. Numbers are written as text by NumberText and parsed back by
 * ParseNumber, which rejects anything not a finite number with a TIniError naming file, site and
 * key. An empty site name makes every method do nothing, and Read then returns zeros.
 */
#include "client/session/Statistics.h"

#include "platform/IniFile.h"

#include <QLocale>

#include <cmath>

QString TStatistics::NumberText(double value)
{
    // Example: 1234.0 gives "1234", 2.5 gives "2.5", and 1e15 fails the bound and comes out as
    // "1e+15".
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

double ParseNumber(const QString& text, const QString& fileName, const QString& siteName, const QString& key)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Non-finite results are refused along with unparsable text, so a count taken from the file is
    // always a finite number.
    if (!ok || !std::isfinite(value))
        throw TIniError(QStringLiteral("'%1' is not a valid number (%2, [%3] %4)").arg(text, fileName, siteName, key));
    return value;
}

} // namespace

double TStatistics::ReadNumber(const QString& siteName, const QString& key) const
{
    // A missing key reads as "0", so an absent counter counts as zero rather than an error.
    return ParseNumber(FFile.ReadString(siteName, key, QStringLiteral("0")), FFile.FileName(), siteName, key);
}

TSiteStatistics TStatistics::Read(const QString& siteName) const
{
    TSiteStatistics s;
    if (siteName.isEmpty())
        return s;
    s.LastConnect = FFile.ReadString(siteName, QStringLiteral("LastConnect"));
    // ConnectCount is read as an integer through ReadInteger, while the byte and file counts are
    // doubles.
    s.ConnectCount = FFile.ReadInteger(siteName, QStringLiteral("ConnectCount"), 0);
    s.BytesUp = ReadNumber(siteName, QStringLiteral("BytesUp"));
    s.FilesUp = ReadNumber(siteName, QStringLiteral("FilesUp"));
    s.BytesDown = ReadNumber(siteName, QStringLiteral("BytesDown"));
    s.FilesDown = ReadNumber(siteName, QStringLiteral("FilesDown"));
    return s;
}

// Each count is read and written back in one locked step of the file: another instance counting
// at the same moment adds to the value this one wrote, never to the value both started from.
void TStatistics::RecordLogin(const QString& siteName, const QDateTime& now)
{
    if (siteName.isEmpty())
        return;
    FFile.Update([&](TIniDocument& doc) {
        const int count = doc.Section(siteName).Integer(QStringLiteral("ConnectCount"), 0);
        doc.SetValue(siteName, QStringLiteral("LastConnect"), QLocale::system().toString(now, QLocale::ShortFormat));
        doc.SetValue(siteName, QStringLiteral("ConnectCount"), QString::number(count + 1));
    });
}

void TStatistics::AddTransfer(const QString& siteName, const QString& bytesKey, const QString& filesKey, double bytes)
{
    if (siteName.isEmpty())
        return;
    FFile.Update([&](TIniDocument& doc) {
        const TIniSection section = doc.Section(siteName);
        const double oldBytes = ParseNumber(section.Value(bytesKey, QStringLiteral("0")), FFile.FileName(), siteName, bytesKey);
        const double oldFiles = ParseNumber(section.Value(filesKey, QStringLiteral("0")), FFile.FileName(), siteName, filesKey);
        // Each call adds the byte count and exactly one file: 1000 bytes over BytesUp "500" and
        // FilesUp "2" write "1500" and "3".
        doc.SetValue(siteName, bytesKey, NumberText(oldBytes + bytes));
        doc.SetValue(siteName, filesKey, NumberText(oldFiles + 1));
    });
}

void TStatistics::AddUploadStatistics(const QString& siteName, double bytes)
{
    AddTransfer(siteName, QStringLiteral("BytesUp"), QStringLiteral("FilesUp"), bytes);
}

void TStatistics::AddDownloadStatistics(const QString& siteName, double bytes)
{
    AddTransfer(siteName, QStringLiteral("BytesDown"), QStringLiteral("FilesDown"), bytes);
}

void TStatistics::Reset(const QString& siteName)
{
    // The whole section goes, LastConnect included.
    if (!siteName.isEmpty())
        FFile.EraseSection(siteName);
}
