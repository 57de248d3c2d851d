/*
 * Orders list-view rows by a column rule: name or extension text, a size number or a localized
 * date. BuildSortKeys turns each row into a kind, a number and/or a dense text rank. SortOrder
 * then either counts rows into rank slots (name rule) or stable-sorts with CompareKeyed. The
 * public entry points build keys from rows through KeysOfRows and return row indices in display
 * order. TSortLocale carries the collator, the thousands separator and a shared date reader built
 * once per locale.
 */
#include "controls/ListViewCompare.h"

#include "controls/CollationKeys.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

// Column 0 is the caption and column k is SubItems[k-1]; a column past the sub-items gives an
// empty text.
QString TListRow::Cell(int column) const
{
    if (column <= 0)
        return Caption;
    return column - 1 < SubItems.size() ? SubItems.at(column - 1) : QString();
}

// The date reader is held by shared_ptr, so copies of this locale share one parsed format instead
// of parsing it again.
TSortLocale TSortLocale::For(const QLocale& locale)
{
    TSortLocale result;
    result.Locale = locale;
    result.Collator = QCollator(locale);
    result.Collator.setCaseSensitivity(Qt::CaseInsensitive);
    result.ThousandsSeparator = locale.groupSeparator();
    result.DateTimeFormat =
        locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    result.DateReader = std::make_shared<TDateTimeReader>(locale, result.DateTimeFormat);
    return result;
}

const TSortLocale& TSortLocale::System()
{
    // Built on the first call only; later changes to the system locale are not picked up.
    static const TSortLocale system = For(QLocale::system());
    return system;
}

QCollatorSortKey TSortLocale::NameKey(const QString& text) const
{
    // The "C" locale's collation keys are the raw code points and ignore the case setting,
    // so fold the case first there; other locales' keys already honour it.
    if (Locale.language() == QLocale::C)
        return Collator.sortKey(text.toCaseFolded());
    return Collator.sortKey(text);
}

namespace {

bool IsAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// UTF-16 compared in code point order (the order of the UTF-8 bytes): code units from the
// surrogate range sort above the rest of the Basic Multilingual Plane.
int CompareCodePoints(QStringView a, QStringView b)
{
    // Example: x = 0xD800 (a surrogate) against y = 0xE000 maps to 0xF800 against 0xD800, so the
    // surrogate sorts higher. Only pairs where both units are at or above 0xD800 are remapped;
    // below that, unit order and code point order already agree.
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    // Equal up to the shorter length: the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int TSortLocale::CompareNames(const QString& a, const QString& b) const
{
    if (Locale.language() != QLocale::C)
        return Collator.compare(a, b);
    // The "C" keys are the UTF-8 bytes of the case-folded text (see NameKey).
    if (IsAscii(a) && IsAscii(b)) {
        const qsizetype common = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < common; ++i) {
            char16_t x = a[i].unicode();
            char16_t y = b[i].unicode();
            x = x >= 'A' && x <= 'Z' ? char16_t(x + 32) : x;
            y = y >= 'A' && y <= 'Z' ? char16_t(y + 32) : y;
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    return CompareCodePoints(a.toCaseFolded(), b.toCaseFolded());
}

// Columns 0 and 3 sort by name, column 1 by size, and every other column, negatives included, by
// date.
TSortRule RuleForColumn(int column)
{
    if (column == 0 || column == 3)
        return TSortRule::Name;
    if (column == 1)
        return TSortRule::Size;
    return TSortRule::Date;
}

// Example with separator ",": "1,234" gives 1234. Empty or non-numeric text gives 0, so such rows
// sort with zero-sized ones.
qint64 ParseSizeText(const QString& text, const QString& thousandsSeparator)
{
    QString digits = text;
    if (!thousandsSeparator.isEmpty())
        digits.remove(thousandsSeparator);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

namespace {

constexpr qint64 kMSecsPerDay = 86400000;

// Milliseconds counted from the Julian day epoch in wall-clock time, with no time zone, so each
// later day adds 86400000. An invalid date or time gives kNoDate.
qint64 WallClockValue(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return kNoDate;
    return date.toJulianDay() * kMSecsPerDay + time.msecsSinceStartOfDay();
}

// The panes write years with two digits when the locale does; they are read back in the window
// 1971..2070 (as the listing parser reads two-digit DOS years), so files from 1999 and 2024
// keep their order.
int TwoDigitYear(int yy) { return yy <= 70 ? 2000 + yy : 1900 + yy; }

// Reads `count` digits exactly, or 1..2 when `flexible`; returns -1 when there are none.
int ReadNumber(QStringView text, qsizetype& at, int count, bool flexible)
{
    int value = 0;
    int read = 0;
    // isDigit also accepts digits of other scripts; the check below 128 keeps only ASCII ones,
    // whose value is c - '0'. Example: "7:" with count 2 gives 7 when flexible and -1 otherwise.
    while (at < text.size() && read < count && text[at].isDigit() && text[at].unicode() < 128) {
        value = value * 10 + (text[at].unicode() - '0');
        ++at;
        ++read;
    }
    if (read == 0 || (!flexible && read != count))
        return -1;
    return value;
}

// The longest of `names` found at `at` (case ignored): its 1-based index, or 0.
int ReadName(QStringView text, qsizetype& at, const QStringList& names)
{
    // Longest match wins, so a long name is not cut off by a shorter one that is its prefix. With
    // no match, `at` stays where it was.
    int best = 0;
    qsizetype bestLength = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (!name.isEmpty() && name.size() > bestLength
            && text.mid(at).startsWith(name, Qt::CaseInsensitive)) {
            best = i + 1;
            bestLength = name.size();
        }
    }
    at += bestLength;
    return best;
}

} // namespace

TDateTimeReader::TDateTimeReader(const QLocale& locale, const QString& format) : m_locale(locale), m_format(format)
{
    // Form 0 holds short names and form 1 long ones. Each month list holds 24 entries, the 12
    // format names followed by the 12 standalone names.
    for (int form = 0; form < 2; ++form) {
        const auto type = form == 0 ? QLocale::ShortFormat : QLocale::LongFormat;
        for (int d = 1; d <= 7; ++d)
            m_dayNames[form] << locale.dayName(d, type);
        for (int m = 1; m <= 12; ++m)
            m_monthNames[form] << locale.monthName(m, type);
        for (int m = 1; m <= 12; ++m)
            m_monthNames[form] << locale.standaloneMonthName(m, type);
    }
    static const QString kFieldLetters = QStringLiteral("dMyhHmszAa");
    for (qsizetype i = 0; i < format.size();) {
        // The format is turned into fields: Kind 0 for literal text, otherwise the format letter
        // with its run length.
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text; two quotes stand for one.
            TField literal;
            // An unterminated quote takes the rest of the format as literal, and i then moves past
            // the end, which ends the loop.
            qsizetype j = i + 1;
            while (j < format.size()) {
                if (format[j] == QLatin1Char('\'')) {
                    if (j + 1 < format.size() && format[j + 1] == QLatin1Char('\'')) {
                        literal.Literal += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal.Literal += format[j++];
            }
            // A pair of quotes right at `i` stands for one quote character.
            if (i + 1 < format.size() && format[i + 1] == QLatin1Char('\''))
                literal.Literal = QStringLiteral("'");
            m_fields.push_back(literal);
            i = j + 1;
            continue;
        }
        // Only the letters in kFieldLetters can be read fast. Any other letter turns the fast path
        // off, and the fields gathered so far are not used.
        if (c.isLetter() && !kFieldLetters.contains(c)) {
            m_fast = false; // time zones and anything else: the locale's own parser
            return;
        }
        if (!kFieldLetters.contains(c)) {
            // Other non-letters join the preceding literal field, so "dd.MM" gives day, ".",
            // month.
            if (m_fields.empty() || m_fields.back().Kind != 0)
                m_fields.push_back(TField{});
            m_fields.back().Literal += c;
            ++i;
            continue;
        }
        // Example: "MMMM" gives Kind 'N' with Length 4 (long month names), "ddd" gives 'D' with
        // Length 3 (short day names), and "AP" or "ap" becomes one 'a' field, with the P consumed.
        qsizetype j = i;
        while (j < format.size() && format[j] == c)
            ++j;
        TField field;
        field.Kind = char(c.toLatin1());
        field.Length = int(j - i);
        if (field.Kind == 'A' || field.Kind == 'a') {
            field.Kind = 'a';
            if (j < format.size() && (format[j] == QLatin1Char('P') || format[j] == QLatin1Char('p')))
                ++j;
        } else if (field.Kind == 'd' && field.Length >= 3) {
            field.Kind = 'D';
        } else if (field.Kind == 'M' && field.Length >= 3) {
            field.Kind = 'N';
        }
        m_fields.push_back(field);
        i = j;
    }
}

qint64 TDateTimeReader::Read(QStringView text) const
{
    qint64 value = kNoDate;
    // When the fast reader applies but fails, the result is kNoDate; the locale's parser is tried
    // only for formats with letters the fast reader does not know.
    if (m_fast && ReadFast(text, &value))
        return value;
    if (m_fast)
        return kNoDate;
    const QDateTime when = m_locale.toDateTime(text.toString(), m_format);
    if (!when.isValid())
        return kNoDate;
    QDate date = when.date();
    // Two-digit years read by the locale fall in the 1900s and are moved into the same window as
    // the fast path. Example: "24" read as 1924 becomes 2024, while 1999 stays.
    if (!m_format.contains(QLatin1String("yyyy")) && date.year() >= 1900 && date.year() < 2000)
        date = date.addYears(TwoDigitYear(date.year() - 1900) - date.year());
    return WallClockValue(date, when.time());
}

bool TDateTimeReader::ReadFast(QStringView text, qint64* value) const
{
    // Fields the format lacks keep these defaults, so a date-only format yields midnight.
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
    int ampm = 0; // 1 am, 2 pm
    qsizetype at = 0;
    for (const TField& field : m_fields) {
        int number = 0;
        switch (field.Kind) {
        case 0:
            if (!text.mid(at).startsWith(field.Literal))
                return false;
            at += field.Literal.size();
            continue;
        case 'D':
            // Day names are only checked and skipped; the date comes from the numeric fields.
            if (!ReadName(text, at, m_dayNames[field.Length == 3 ? 0 : 1]))
                return false;
            continue;
        case 'N': {
            const int found = ReadName(text, at, m_monthNames[field.Length == 3 ? 0 : 1]);
            if (!found)
                return false;
            // Standalone names sit 12 places after the format names, so either form gives the same
            // month. Example: found 14 gives (13 % 12) + 1 = 2.
            month = (found - 1) % 12 + 1;
            continue;
        }
        case 'a':
            if (text.mid(at).startsWith(m_locale.amText(), Qt::CaseInsensitive)) {
                at += m_locale.amText().size();
                ampm = 1;
            } else if (text.mid(at).startsWith(m_locale.pmText(), Qt::CaseInsensitive)) {
                at += m_locale.pmText().size();
                ampm = 2;
            } else {
                return false;
            }
            continue;
        case 'y':
            // "yyyy" needs exactly four digits; "yy" needs exactly two, which are mapped into
            // 1971..2070.
            number = ReadNumber(text, at, field.Length >= 4 ? 4 : 2, false);
            if (number < 0)
                return false;
            year = field.Length >= 4 ? number : TwoDigitYear(number);
            continue;
        case 'z':
            // A single 'z' reads one to three digits; longer runs need exactly as many digits as
            // letters.
            number = ReadNumber(text, at, field.Length == 1 ? 3 : field.Length, field.Length == 1);
            if (number < 0)
                return false;
            msec = number;
            continue;
        default:
            // Remaining kinds (d, M, h, H, m, s) read exactly two digits, or one or two when the
            // letter stands alone.
            number = ReadNumber(text, at, 2, field.Length == 1);
            if (number < 0)
                return false;
            break;
        }
        switch (field.Kind) {
        case 'd': day = number; break;
        case 'M': month = number; break;
        case 'h':
        case 'H': hour = number; break;
        case 'm': minute = number; break;
        case 's': second = number; break;
        default: break;
        }
    }
    // Text left over after the last field rejects the whole value.
    if (at != text.size())
        return false;
    if (ampm != 0) {
        // With am/pm, hour 12 am becomes 0, 12 pm stays 12 and 3 pm becomes 15; an hour outside
        // 1..12 is rejected.
        if (hour < 1 || hour > 12)
            return false;
        hour = (hour % 12) + (ampm == 2 ? 12 : 0);
    }
    *value = WallClockValue(QDate(year, month, day), QTime(hour, minute, second, msec));
    return true;
}

qint64 ParseDateText(const QString& text, const TSortLocale& locale)
{
    if (text.isEmpty())
        return kNoDate;
    // Without a shared reader, the format is parsed again on every call.
    if (locale.DateReader)
        return locale.DateReader->Read(text);
    return TDateTimeReader(locale.Locale, locale.DateTimeFormat).Read(text);
}

QString ExtensionOf(const QString& caption)
{
    // The extension keeps its dot and starts at the last one: "a.tar.gz" gives ".gz", and a
    // caption without a dot gives an empty text.
    const qsizetype dot = caption.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : caption.mid(dot);
}

namespace {

// The rank of every text in the order of its collation key; equal texts get equal ranks.
// `compare(a, b)` compares the keys of texts a and b.
template <class Compare>
std::vector<std::int32_t> RankByKeys(std::size_t count, Compare compare)
{
    // Indices are sorted by key, then given dense ranks. Example: keys b, a, b give the order 1,
    // 0, 2 and the ranks {1, 0, 1}; ranks run from 0 to the number of distinct keys minus one.
    std::vector<int> order(count);
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    std::vector<std::int32_t> ranks(count);
    std::int32_t rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}

std::vector<std::int32_t> RankTexts(const std::vector<QCollatorSortKey>& texts)
{
    return RankByKeys(texts.size(), [&](int a, int b) { return texts[a].compare(texts[b]); });
}

// Listings usually arrive already in name order (most servers sort them), and the pane adds its
// ".." row last. Ranking such texts by direct comparison is several times cheaper than building
// a collation key per row: the texts are split into ascending runs and, when there are only a
// few, the runs are merged. Nothing when the texts are not nearly in order.
constexpr std::size_t kMaxNearlySortedRuns = 4;

std::optional<std::vector<std::int32_t>> RankNearlySortedTexts(int count, const std::function<QString(int)>& textOf,
                                                               const TSortLocale& locale)
{
    // A new run starts at every step where the text goes down. Finding a fifth run start gives up,
    // so at most four runs are ever merged.
    std::vector<int> runStarts{0};
    QString previous = count > 0 ? textOf(0) : QString();
    for (int i = 1; i < count; ++i) {
        QString current = textOf(i);
        if (locale.CompareNames(previous, current) > 0) {
            if (runStarts.size() == kMaxNearlySortedRuns)
                return std::nullopt;
            runStarts.push_back(i);
        }
        previous = std::move(current);
    }
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    // Each merge joins the next run onto the prefix that is already sorted. inplace_merge is
    // stable, so equal texts keep their row order.
    for (std::size_t r = 1; r < runStarts.size(); ++r) {
        const int end = r + 1 < runStarts.size() ? runStarts[r + 1] : count;
        std::inplace_merge(order.begin(), order.begin() + runStarts[r], order.begin() + end,
                           [&](int a, int b) { return locale.CompareNames(textOf(a), textOf(b)) < 0; });
    }
    std::vector<std::int32_t> ranks(count);
    std::int32_t rank = 0;
    // Neighbours in sorted order that compare equal share a rank, which gives the same dense ranks
    // as RankByKeys.
    for (int i = 0; i < count; ++i) {
        QString current = textOf(order[i]);
        if (i > 0 && locale.CompareNames(previous, current) != 0)
            ++rank;
        ranks[order[i]] = rank;
        previous = std::move(current);
    }
    return ranks;
}

} // namespace

namespace {

// Ranks for the date rule's tie-break: the texts only matter between rows of equal dates, so
// they are compared only within such groups (normally just the rows without a date).
std::vector<std::int32_t> RankTextsWithinEqualNumbers(const std::vector<QString>& texts,
                                                      const std::vector<qint64>& numbers, const TSortLocale& locale)
{
    std::vector<std::int32_t> ranks(texts.size(), 0);
    std::vector<int> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Rows are grouped by equal number; the order of rows within a group does not affect the
    // result, because each group is ranked as a whole below.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return numbers[a] < numbers[b]; });
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        bool sameText = true;
        while (end < order.size() && numbers[order[end]] == numbers[order[start]]) {
            sameText = sameText && texts[order[end]] == texts[order[start]];
            ++end;
        }
        // Groups of a single row, or of rows whose texts are all identical, keep rank 0 without
        // building any collation key. Ranks only count within their group, and CompareKeyed reads
        // them only between rows with equal dates.
        if (!sameText) {
            std::vector<QCollatorSortKey> keys;
            keys.reserve(end - start);
            for (std::size_t i = start; i < end; ++i)
                keys.push_back(locale.NameKey(texts[order[i]]));
            const std::vector<std::int32_t> groupRanks = RankTexts(keys);
            for (std::size_t i = start; i < end; ++i)
                ranks[order[i]] = groupRanks[i - start];
        }
        start = end;
    }
    return ranks;
}

} // namespace

TSortKeys BuildSortKeys(TSortRule rule, int count, const std::function<int(int)>& kindOf,
                        const std::function<QString(int)>& textOf, const TSortLocale& locale)
{
    TSortKeys keys;
    keys.Rule = rule;
    keys.Kinds.reserve(count);
    for (int i = 0; i < count; ++i)
        keys.Kinds.push_back(kindOf(i));
    switch (rule) {
    case TSortRule::Size:
        keys.Numbers.reserve(count);
        for (int i = 0; i < count; ++i)
            keys.Numbers.push_back(ParseSizeText(textOf(i), locale.ThousandsSeparator));
        break;
    case TSortRule::Date: {
        std::vector<QString> texts;
        texts.reserve(count);
        keys.Numbers.reserve(count);
        for (int i = 0; i < count; ++i) {
            texts.push_back(textOf(i));
            keys.Numbers.push_back(ParseDateText(texts.back(), locale));
        }
        keys.TextRanks = RankTextsWithinEqualNumbers(texts, keys.Numbers, locale);
        break;
    }
    case TSortRule::Name:
    case TSortRule::Extension: {
        auto ruleText = [&](int i) { return rule == TSortRule::Extension ? ExtensionOf(textOf(i)) : textOf(i); };
        // Three ways to rank texts are tried in turn: direct comparison when the texts are nearly
        // in order, then TCollationKeys when usable, then one QCollatorSortKey per row.
        if (auto ranks = RankNearlySortedTexts(count, ruleText, locale)) {
            keys.TextRanks = std::move(*ranks);
            break;
        }
        TCollationKeys collation(locale);
        if (collation.Usable()) {
            collation.Reserve(std::size_t(count));
            for (int i = 0; i < count; ++i)
                collation.Add(ruleText(i));
            keys.TextRanks = RankByKeys(collation.size(), [&](int a, int b) { return collation.Compare(a, b); });
            break;
        }
        std::vector<QCollatorSortKey> texts;
        texts.reserve(count);
        for (int i = 0; i < count; ++i)
            texts.push_back(locale.NameKey(ruleText(i)));
        keys.TextRanks = RankTexts(texts);
        break;
    }
    }
    return keys;
}

namespace {

// The parent entry ("..", kind 0) goes before every other row. Two parent rows are left to the
// rules that follow: answering -1 both ways would make the ordering contradict itself.
int CompareRanks(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int ParentFirst(int kindA, int kindB)
{
    if (kindA == 0 && kindB != 0)
        return -1;
    if (kindB == 0 && kindA != 0)
        return 1;
    return 0;
}

} // namespace

// Returns below 0 when row a goes first. The direction flips only the value comparison; the kind
// and parent ordering stays the same both ways. `mixed` chooses whether kinds are grouped apart.
int CompareKeyed(const TSortKeys& keys, std::size_t a, std::size_t b, bool forward, bool mixed)
{
    const int kindA = keys.Kinds[a];
    const int kindB = keys.Kinds[b];
    const int direction = forward ? 1 : -1;
    switch (keys.Rule) {
    case TSortRule::Name:
        // Mixed name sorting keeps only the parent row apart. Otherwise kinds are grouped in
        // ascending order before the text.
        if (mixed) {
            if (const int parent = ParentFirst(kindA, kindB))
                return parent;
        } else if (kindA != kindB) {
            return kindA - kindB;
        }
        return direction * CompareRanks(keys.TextRanks[a], keys.TextRanks[b]);
    case TSortRule::Size:
        // When mixed, sizes alone decide, so the parent row sorts among the others by its parsed
        // size.
        if (!mixed) {
            if (const int parent = ParentFirst(kindA, kindB))
                return parent;
            if (kindA != kindB)
                return kindA - kindB;
        }
        if (keys.Numbers[a] == keys.Numbers[b])
            return 0;
        // Forward puts the smaller size first; equal sizes give 0, so the stable sort keeps their
        // present order.
        return keys.Numbers[a] < keys.Numbers[b] ? -direction : direction;
    case TSortRule::Date: {
        if (!mixed && kindA != kindB)
            return kindA - kindB;
        // The first direction shows the latest date first.
        const qint64 dateA = keys.Numbers[a];
        const qint64 dateB = keys.Numbers[b];
        if (dateA != dateB)
            return dateA > dateB ? -direction : direction;
        // When mixed, rows with equal dates keep their present order instead of being ordered by
        // text.
        if (mixed)
            return 0;
        return direction * CompareRanks(keys.TextRanks[a], keys.TextRanks[b]);
    }
    case TSortRule::Extension:
        // The extension rule ignores `mixed` and always groups by kind first.
        if (kindA != kindB)
            return kindA - kindB;
        return direction * CompareRanks(keys.TextRanks[a], keys.TextRanks[b]);
    }
    // Reached only for a rule value outside the four handled.
    return 0;
}

namespace {

constexpr std::size_t kMaxCountedClasses = 8;

// The name rule orders by the row's class (the parent first when mixed, else the kinds in
// ascending order), then by rank, equal rows in their present order: the same order as the
// stable sort with CompareKeyed, reached with two counting passes instead of n log n comparisons.
void SortByRanks(std::vector<int>& order, const TSortKeys& keys, bool forward, bool mixed)
{
    // Dense ranks are below the row count, so rankCount slots hold every rank. Backwards, rank r
    // goes to slot rankCount - 1 - r. Example: ranks {0, 1, 2} with rankCount 4 land in slots 3,
    // 2, 1, giving rows 2, 1, 0.
    const std::size_t rankCount = keys.TextRanks.size() + 1;
    std::vector<int> starts(rankCount + 1, 0);
    auto slotOf = [&](int row) {
        const std::int32_t rank = keys.TextRanks[std::size_t(row)];
        return std::size_t(forward ? rank : std::int32_t(rankCount - 1) - rank);
    };
    for (int row : order)
        ++starts[slotOf(row) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    std::vector<int> byRank(order.size());
    // The counting pass is stable, so rows with equal ranks keep their present order, which
    // matches a CompareKeyed result of 0.
    for (int row : order)
        byRank[std::size_t(starts[slotOf(row)]++)] = row;
    auto classOf = [&](int row) {
        const int kind = keys.Kinds[std::size_t(row)];
        return mixed ? (kind == 0 ? 0 : 1) : kind;
    };
    std::vector<int> classes;
    for (int row : byRank) {
        const int c = classOf(row);
        if (std::find(classes.begin(), classes.end(), c) == classes.end())
            classes.push_back(c);
        // With more than eight classes, a stable sort by class replaces the per-class passes
        // below.
        if (classes.size() > kMaxCountedClasses) { // not a file list's few kinds
            std::stable_sort(byRank.begin(), byRank.end(), [&](int a, int b) { return classOf(a) < classOf(b); });
            order = std::move(byRank);
            return;
        }
    }
    std::sort(classes.begin(), classes.end());
    if (classes.size() <= 1) {
        order = std::move(byRank);
        return;
    }
    std::size_t at = 0;
    // One pass over byRank per class in ascending class order; each pass keeps rank order, so the
    // result is ordered by class, then rank.
    for (int c : classes) {
        for (int row : byRank) {
            if (classOf(row) == c)
                order[at++] = row;
        }
    }
}

} // namespace

void SortOrder(std::vector<int>& order, const TSortKeys& keys, bool forward, bool mixed)
{
    // The counting path needs a rank for every row and every index in range; anything else,
    // including the other rules, falls back to the stable sort.
    const bool ranked = keys.Rule == TSortRule::Name && keys.TextRanks.size() == keys.Kinds.size();
    if (ranked && std::all_of(order.begin(), order.end(), [&](int row) {
            return row >= 0 && std::size_t(row) < keys.TextRanks.size() && keys.TextRanks[std::size_t(row)] >= 0;
        })) {
        SortByRanks(order, keys, forward, mixed);
        return;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareKeyed(keys, std::size_t(a), std::size_t(b), forward, mixed) < 0;
    });
}

namespace {

TSortKeys KeysOfRows(const std::vector<TListRow>& rows, TSortRule rule, int column, const TSortLocale& locale)
{
    // The row's ImageIndex is its kind, and the column's cell is its text.
    return BuildSortKeys(
        rule, int(rows.size()), [&](int i) { return rows[i].ImageIndex; },
        [&](int i) { return rows[i].Cell(column); }, locale);
}

std::vector<int> Identity(std::size_t count)
{
    std::vector<int> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = int(i);
    return order;
}

} // namespace

int CompareRows(const TListRow& a, const TListRow& b, int column, bool forward, bool mixed,
                const TSortLocale& locale)
{
    // Keys are built from only these two rows, so their ranks and parsed values are worked out
    // again on every call.
    const TSortKeys keys = KeysOfRows({a, b}, RuleForColumn(column), column, locale);
    return CompareKeyed(keys, 0, 1, forward, mixed);
}

int CompareRowsByExtension(const TListRow& a, const TListRow& b, bool ascending, const TSortLocale& locale)
{
    const TSortKeys keys = KeysOfRows({a, b}, TSortRule::Extension, 0, locale);
    return CompareKeyed(keys, 0, 1, ascending, false);
}

std::vector<int> SortedPositions(const std::vector<TListRow>& rows, int column, bool forward, bool mixed,
                                 const TSortLocale& locale)
{
    // order[k] is the index in `rows` of the row shown at position k.
    const TSortKeys keys = KeysOfRows(rows, RuleForColumn(column), column, locale);
    std::vector<int> order = Identity(rows.size());
    SortOrder(order, keys, forward, mixed);
    return order;
}

std::vector<int> SortedPositionsByExtension(const std::vector<TListRow>& rows, bool ascending,
                                            const TSortLocale& locale)
{
    // The extension is always taken from the caption, column 0, and kinds are always grouped
    // apart.
    const TSortKeys keys = KeysOfRows(rows, TSortRule::Extension, 0, locale);
    std::vector<int> order = Identity(rows.size());
    SortOrder(order, keys, ascending, false);
    return order;
}
