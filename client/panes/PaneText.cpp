#include "client/panes/PaneText.h"

#include <QLocale>

QString FormatByteCount(qint64 bytes)
{
    QLocale locale;
    if (locale.numberOptions() & QLocale::OmitGroupSeparator) // changing the options copies the locale
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(bytes);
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

QString AttribFromListingLine(const QString& line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString token = blank < 0 ? line : line.left(blank);
    return token.size() == 10 ? token : QString();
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
