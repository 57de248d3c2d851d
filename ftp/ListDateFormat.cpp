/*
 * Writes a date and time as text in a QLocale's date and time formats by compiling each format
 * once into a list of pieces and then walking those pieces for every call. The constructor runs
 * CompileAll, which caches the locale's month and weekday names, compiles the date format, adds a
 * single-space literal and compiles the time format. It then checks the compiled output against
 * QLocale on fixed sample dates. An unknown field, a possible overlong result or any mismatch sets
 * m_fallback, and Format then calls QLocale for every value. Literal pieces index m_literals, and
 * an AmPm piece indexes two neighbouring entries: the morning text, then the afternoon text.
 */
#include "ftp/ListDateFormat.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <iterator>

namespace {

// Dates that exercise every piece: one and two digit days, months and hours, morning and
// afternoon, midnight and noon, a leap day, both centuries, every weekday.
const ListDateTime kCheckDates[] = {
    {2026, 12, 15, 0, 5, 0},  {1999, 1, 5, 12, 30, 0}, {2070, 7, 31, 13, 59, 7},
    {1971, 2, 28, 23, 0, 0},  {2024, 2, 29, 11, 11, 0}, {2001, 10, 3, 9, 1, 0},
    {2002, 3, 9, 12, 5, 0},   {1980, 6, 14, 21, 45, 0}, {2005, 11, 20, 1, 0, 0},
    {2026, 4, 1, 17, 20, 0},  {2026, 5, 22, 6, 6, 0},   {2026, 8, 13, 18, 0, 0},
    {2026, 9, 17, 22, 9, 0},
};

// Collects digits lowest first, pads with zeros up to minDigits and then writes them in reverse,
// so value 5 with minDigits 2 gives "05". At most 11 digits are written, which is what MaxLength
// reserves for each number piece.
void AppendNumber(char16_t*& p, int value, int minDigits)
{
    char16_t digits[12];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 11);
    while (n < minDigits)
        digits[n++] = u'0';
    while (n > 0)
        *p++ = digits[--n];
}

// Copies the UTF-16 units with no bounds check; Format relies on MaxLength having bounded the
// total.
void AppendText(char16_t*& p, const QString& text)
{
    const qsizetype n = text.size();
    std::copy_n(reinterpret_cast<const char16_t*>(text.constData()), n, p);
    p += n;
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// True when the time format shows AM/PM, which turns h and hh into the 12-hour clock.
bool ShowsAmPm(const QString& format)
{
    // Each quote flips the state, so a doubled quote flips it twice and leaves it unchanged; an
    // "a" inside quoted text such as "'at'" does not count as AM/PM.
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A'))
            return true;
    }
    return false;
}

} // namespace

// In the C locale this writes {1999, 1, 5, 12, 30, 0} as "5 Jan 1999 12:30".
ListDateFormat::ListDateFormat() : ListDateFormat(QLocale::c(), QStringLiteral("d MMM yyyy"), QStringLiteral("HH:mm")) {}

ListDateFormat::ListDateFormat(const QLocale& locale, const QString& dateFormat, const QString& timeFormat)
    : m_locale(locale), m_dateFormat(dateFormat), m_timeFormat(timeFormat)
{
    CompileAll();
}

ListDateFormat ListDateFormat::FromLocale(const QLocale& locale)
{
    return ListDateFormat(locale, locale.dateFormat(QLocale::ShortFormat), locale.timeFormat(QLocale::ShortFormat));
}

void ListDateFormat::CompileAll()
{
    for (int m = 1; m <= 12; ++m) {
        // Day 1 of 2001 is valid in every month; only the month name is wanted.
        const QDate first(2001, m, 1);
        m_monthNames[m - 1] = m_locale.toString(first, QStringLiteral("MMM"));
        m_longMonthNames[m - 1] = m_locale.toString(first, QStringLiteral("MMMM"));
    }
    for (int d = 1; d <= 7; ++d) {  // 1 January 2001 was a Monday
        // Index d - 1 matches QDate::dayOfWeek, where Monday is 1, which Format uses to pick the
        // name.
        const QDate day(2001, 1, d);
        m_dayNames[d - 1] = m_locale.toString(day, QStringLiteral("ddd"));
        m_longDayNames[d - 1] = m_locale.toString(day, QStringLiteral("dddd"));
    }

    // Literal pieces store positions in m_literals, so both lists must be reset together.
    m_pieces.clear();
    m_literals.clear();
    bool ok = Compile(m_dateFormat, false);
    // The single space between date and time matches the one FormatFallback inserts.
    m_literals.append(QStringLiteral(" "));
    m_pieces.push_back({PieceKind::Literal, int(m_literals.size() - 1)});
    // If the date format fails, the time format is not compiled at all.
    ok = ok && Compile(m_timeFormat, true);
    // Keeping MaxLength within kMaxLength is what lets Format write into a fixed stack buffer. The
    // default formats need at most 51 units.
    m_fallback = !ok || MaxLength() > kMaxLength;
    if (m_fallback)
        return;

    // The compiled form must write exactly what QLocale writes; anything it cannot reproduce
    // (other digits, other calendars, other rules) makes this format use QLocale itself.
    QString compiled;
    QString reference;
    for (const ListDateTime& when : kCheckDates) {
        // m_fallback is still false here, so Format takes the compiled path being tested.
        Format(when, compiled);
        FormatFallback(when, reference);
        if (compiled != reference) {
            m_fallback = true;
            return;
        }
    }
}

qsizetype ListDateFormat::MaxLength() const
{
    // Names vary in length, so each name piece reserves room for the longest of its set.
    auto longest = [](const QString* names, int count) {
        qsizetype n = 0;
        for (int i = 0; i < count; ++i)
            n = std::max(n, names[i].size());
        return n;
    };
    qsizetype total = 0;
    for (const Piece& piece : m_pieces) {
        switch (piece.Kind) {
        case PieceKind::Literal: total += m_literals.at(piece.LiteralIndex).size(); break;
        case PieceKind::DayName: total += longest(m_dayNames, 7); break;
        case PieceKind::LongDayName: total += longest(m_longDayNames, 7); break;
        case PieceKind::MonthName: total += longest(m_monthNames, 12); break;
        case PieceKind::LongMonthName: total += longest(m_longMonthNames, 12); break;
        case PieceKind::AmPm:
            // An AmPm piece may write either of its two texts, so it reserves the longer one.
            total += std::max(m_literals.at(piece.LiteralIndex).size(), m_literals.at(piece.LiteralIndex + 1).size());
            break;
        default: total += 11; break;  // any int in decimal
        }
    }
    return total;
}

bool ListDateFormat::Compile(const QString& format, bool isTime)
{
    // The whole format is scanned first, so an "h" that comes before the AP marker is still read
    // as a 12-hour field.
    const bool twelveHour = isTime && ShowsAmPm(format);
    const qsizetype n = format.size();
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            m_literals.append(literal);
            m_pieces.push_back({PieceKind::Literal, int(m_literals.size() - 1)});
            literal.clear();
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        // Text inside quotes is literal, and a doubled quote stands for one quote: "'o''clock'"
        // gives o'clock. If the closing quote is missing, j reaches n and the rest of the format
        // becomes literal text.
        if (c == u'\'') {
            // Quoted text; two quotes in a row stand for one quote.
            if (i + 1 < n && format.at(i + 1) == u'\'') {
                literal += u'\'';
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n) {
                if (format.at(j) == u'\'') {
                    if (j + 1 < n && format.at(j + 1) == u'\'') {
                        literal += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal += format.at(j);
                ++j;
            }
            i = j + 1;
            continue;
        }
        // Outside quotes, only ASCII letters are fields; every other character is literal text.
        if (!IsAsciiLetter(c)) {
            literal += c;
            ++i;
            continue;
        }
        // The field is chosen by the letter and its run length: "yyy" gives repeat 3, which no
        // branch accepts, so the format falls back to QLocale.
        qsizetype repeat = 1;
        while (i + repeat < n && format.at(i + repeat) == c)
            ++repeat;
        // Pending literal text is flushed before the field, so pieces keep the format's order.
        flushLiteral();
        PieceKind kind;
        const char16_t letter = c.unicode();
        if (letter == u'd' && repeat <= 4) {
            // The table is indexed by repeat - 1: d gives Day, dd gives Day2, ddd gives DayName
            // and dddd gives LongDayName.
            const PieceKind kinds[] = {PieceKind::Day, PieceKind::Day2, PieceKind::DayName, PieceKind::LongDayName};
            kind = kinds[repeat - 1];
        } else if (letter == u'M' && repeat <= 4) {
            const PieceKind kinds[] = {PieceKind::Month, PieceKind::Month2, PieceKind::MonthName, PieceKind::LongMonthName};
            kind = kinds[repeat - 1];
        } else if (letter == u'y' && (repeat == 2 || repeat == 4)) {
            kind = repeat == 2 ? PieceKind::Year2 : PieceKind::Year4;
        } else if (isTime && letter == u'h' && repeat <= 2) {
            // Lowercase h uses the 12-hour clock only when the format shows AM/PM; H always uses
            // the 24-hour clock.
            kind = twelveHour ? (repeat == 1 ? PieceKind::Hour12 : PieceKind::Hour12_2)
                              : (repeat == 1 ? PieceKind::Hour : PieceKind::Hour2);
        } else if (isTime && letter == u'H' && repeat <= 2) {
            kind = repeat == 1 ? PieceKind::Hour : PieceKind::Hour2;
        } else if (isTime && letter == u'm' && repeat <= 2) {
            kind = repeat == 1 ? PieceKind::Minute : PieceKind::Minute2;
        } else if (isTime && letter == u's' && repeat <= 2) {
            kind = repeat == 1 ? PieceKind::Second : PieceKind::Second2;
        } else if (isTime && (letter == u'A' || letter == u'a') && repeat == 1) {
            // "AP", "ap", "A" or "a": take QLocale's own morning and afternoon texts for it.
            qsizetype len = 1;
            // In "AP", P is a different letter from A, so the run length of A stays 1; "AA" has a
            // run length of 2 and is rejected.
            if (i + 1 < n && (format.at(i + 1) == u'P' || format.at(i + 1) == u'p'))
                len = 2;
            const QString token = format.mid(i, len);
            // The texts are stored as morning then afternoon, at indices size - 2 and size - 1.
            // The piece records the first of the two.
            m_literals.append(m_locale.toString(QTime(1, 0), token));
            m_literals.append(m_locale.toString(QTime(13, 0), token));
            m_pieces.push_back({PieceKind::AmPm, int(m_literals.size() - 2)});
            i += len;
            continue;
        } else {
            return false;  // time zones, milliseconds, other calendars' fields: QLocale handles them
        }
        // Field pieces carry no literal index.
        m_pieces.push_back({kind, -1});
        i += repeat;
    }
    // Literal text after the last field, such as a trailing suffix, still becomes a piece.
    flushLiteral();
    return true;
}

void ListDateFormat::Format(const ListDateTime& when, QString& out) const
{
    if (m_fallback) {
        FormatFallback(when, out);
        return;
    }
    char16_t buffer[kMaxLength];  // CompileAll made sure the pieces fit
    char16_t* p = buffer;
    for (const Piece& piece : m_pieces) {
        switch (piece.Kind) {
        case PieceKind::Literal: AppendText(p, m_literals.at(piece.LiteralIndex)); break;
        case PieceKind::Day: AppendNumber(p, when.Day, 1); break;
        case PieceKind::Day2: AppendNumber(p, when.Day, 2); break;
        case PieceKind::DayName:
        case PieceKind::LongDayName: {
            // dayOfWeek returns 1 to 7, starting with Monday, matching the name arrays; the date
            // must be valid.
            const int weekday = QDate(when.Year, when.Month, when.Day).dayOfWeek();
            AppendText(p, (piece.Kind == PieceKind::DayName ? m_dayNames : m_longDayNames)[weekday - 1]);
            break;
        }
        case PieceKind::Month: AppendNumber(p, when.Month, 1); break;
        case PieceKind::Month2: AppendNumber(p, when.Month, 2); break;
        case PieceKind::MonthName: AppendText(p, m_monthNames[when.Month - 1]); break;
        case PieceKind::LongMonthName: AppendText(p, m_longMonthNames[when.Month - 1]); break;
        // Gives the last two digits: 1999 becomes "99" and 2005 becomes "05".
        case PieceKind::Year2: AppendNumber(p, when.Year % 100, 2); break;
        // Years below 1000 are zero-padded: 999 becomes "0999".
        case PieceKind::Year4: AppendNumber(p, when.Year, 4); break;
        case PieceKind::Hour: AppendNumber(p, when.Hour, 1); break;
        case PieceKind::Hour2: AppendNumber(p, when.Hour, 2); break;
        case PieceKind::Hour12:
        case PieceKind::Hour12_2: {
            // Hour 0 becomes 12, 12 stays 12 and 13 becomes 1.
            const int hour = when.Hour % 12 == 0 ? 12 : when.Hour % 12;
            AppendNumber(p, hour, piece.Kind == PieceKind::Hour12 ? 1 : 2);
            break;
        }
        case PieceKind::Minute: AppendNumber(p, when.Minute, 1); break;
        case PieceKind::Minute2: AppendNumber(p, when.Minute, 2); break;
        case PieceKind::Second: AppendNumber(p, when.Second, 1); break;
        case PieceKind::Second2: AppendNumber(p, when.Second, 2); break;
        // Hours 0 to 11 take the morning text and 12 to 23 take the afternoon text.
        case PieceKind::AmPm: AppendText(p, m_literals.at(piece.LiteralIndex + (when.Hour < 12 ? 0 : 1))); break;
        }
    }
    const qsizetype length = p - buffer;
    out.resize(length);  // reuses the buffer the string already owns
    std::copy_n(buffer, length, reinterpret_cast<char16_t*>(out.data()));
}

void ListDateFormat::FormatFallback(const ListDateTime& when, QString& out) const
{
    // This is the output CompileAll compares against. Its date, space, time shape must stay the
    // same as the compiled pieces.
    out = m_locale.toString(QDate(when.Year, when.Month, when.Day), m_dateFormat) + u' '
        + m_locale.toString(QTime(when.Hour, when.Minute, when.Second), m_timeFormat);
}
