/*
 * Turns a size text into a number, or into the bare digits that a queue entry stores.
 */
#include "client/panes/QueueEntry.h"

std::optional<qint64> QueueSizeValue(const QString& sizeText)
{
    if (sizeText.isEmpty())
        return std::nullopt;
    // Signs and spaces are refused here, so toLongLong then fails only on digit runs too large for
    // qint64.
    for (const QChar c : sizeText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = sizeText.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString PlainSizeText(const QString& cell)
{
    QString digits;
    digits.reserve(cell.size());
    for (const QChar c : cell) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}
