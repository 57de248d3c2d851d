#include "client/panes/PaneText.h"

#include "ftp/MlsdParser.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// How the current default locale writes whole numbers: when it uses ASCII digits in groups of
// three, the size column's texts are written here, several times faster than the locale's
// general formatter (a 100,000-entry listing formats 100,000 sizes while it arrives).
struct TByteCountFormat {
    QLocale Source;        // the default locale this was made for
    QLocale Locale;        // the same with the group separator switched on
    bool ThreeDigitGroups = false;
    QString Separator;
    QString Minus;
};

const TByteCountFormat& ByteCountFormat()
{
    static thread_local std::optional<TByteCountFormat> format;
    const QLocale current;
    if (format && format->Source == current)
        return *format;
    TByteCountFormat f;
    f.Source = current;
    f.Locale = current;
    if (f.Locale.numberOptions() & QLocale::OmitGroupSeparator) // changing the options copies the locale
        f.Locale.setNumberOptions(f.Locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    f.Separator = f.Locale.groupSeparator();
    f.Minus = f.Locale.negativeSign();
    const QString sep = f.Separator;
    f.ThreeDigitGroups = f.Locale.toString(qint64(1234567)) == QStringLiteral("1") + sep + QStringLiteral("234") + sep + QStringLiteral("567")
        && f.Locale.toString(qint64(-1234)) == f.Minus + QStringLiteral("1") + sep + QStringLiteral("234")
        && f.Locale.toString(qint64(999)) == QStringLiteral("999")
        && f.Separator.size() <= 2 && f.Minus.size() <= 4; // the longest text then fits FormatByteCount's buffer
    format = std::move(f);
    return *format;
}

} // namespace

QString FormatByteCount(qint64 bytes)
{
    const TByteCountFormat& format = ByteCountFormat();
    if (!format.ThreeDigitGroups || bytes == std::numeric_limits<qint64>::min())
        return format.Locale.toString(bytes);
    char digits[24];
    int count = 0;
    quint64 value = quint64(bytes < 0 ? -bytes : bytes);
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // Written into a buffer first: the text is then allocated once, at its length.
    char16_t units[64];
    char16_t* out = units;
    if (bytes < 0)
        out = std::copy_n(reinterpret_cast<const char16_t*>(format.Minus.utf16()), format.Minus.size(), out);
    const auto* separator = reinterpret_cast<const char16_t*>(format.Separator.utf16());
    const qsizetype separatorSize = format.Separator.size();
    for (int i = count - 1; i >= 0; --i) {
        *out++ = char16_t(digits[i]);
        if (i > 0 && i % 3 == 0)
            out = std::copy_n(separator, separatorSize, out);
    }
    return QString(reinterpret_cast<const QChar*>(units), out - units);
}

qint64 SizeTextToNumber(const QString& text)
{
    bool ok = false;
    qint64 value = text.toLongLong(&ok);
    if (ok)
        return value;
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

qint64 SizeCellToNumber(const QString& cell)
{
    QString plain = cell;
    plain.remove(QLocale().groupSeparator());
    bool ok = false;
    const qint64 value = plain.toLongLong(&ok);
    return ok ? value : 0;
}

QString PaneDateFormat()
{
    const QLocale locale;
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.timeFormat(QLocale::ShortFormat);
}

QString FormatLocalDate(const QDateTime& time)
{
    if (!time.isValid())
        return QString();
    return QLocale().toString(time.toLocalTime(), PaneDateFormat());
}

QString AttribFromListingLine(QByteArrayView line)
{
    const qsizetype blank = line.indexOf(' ');
    const QByteArrayView token = blank < 0 ? line : line.first(blank);
    // An MLSD line states the mode as a fact ("UNIX.mode=0644"); its facts word is no attribute
    // text even when it happens to be ten characters long ("type=file;").
    if (token.endsWith(';') && token.contains('=')) {
        const std::optional<TMlsdEntry> entry = ParseMlsdLine(line);
        return entry ? UnixAttributes(*entry) : QString();
    }
    // Ten characters, not ten bytes: a token of other letters is measured as the text it shows.
    if (token.size() < 10 || token.size() > 40)
        return QString();
    const QString text = QString::fromUtf8(token);
    return text.size() == 10 ? text : QString();
}

QString ListedCountsText(int folders, int files, const QString& mask)
{
    return QStringLiteral("%1 folder(s), %2 file(s) listed [%3]").arg(folders).arg(files).arg(mask);
}

QString SelectionSummaryText(int folders, int files, qint64 bytes)
{
    return QStringLiteral("%1 folder(s), %2 file(s) selected [%3 bytes]")
        .arg(folders)
        .arg(files)
        .arg(FormatByteCount(bytes));
}
