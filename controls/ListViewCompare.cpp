#include "controls/ListViewCompare.h"

#include <QDateTime>

#include <algorithm>

QString TListRow::Cell(int column) const
{
    if (column <= 0)
        return Caption;
    return column - 1 < SubItems.size() ? SubItems.at(column - 1) : QString();
}

TSortLocale TSortLocale::For(const QLocale& locale)
{
    TSortLocale result;
    result.Locale = locale;
    result.Collator = QCollator(locale);
    result.Collator.setCaseSensitivity(Qt::CaseInsensitive);
    result.ThousandsSeparator = locale.groupSeparator();
    result.DateTimeFormat =
        locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    return result;
}

const TSortLocale& TSortLocale::System()
{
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

TSortRule RuleForColumn(int column)
{
    if (column == 0 || column == 3)
        return TSortRule::Name;
    if (column == 1)
        return TSortRule::Size;
    return TSortRule::Date;
}

qint64 ParseSizeText(const QString& text, const QString& thousandsSeparator)
{
    QString digits = text;
    if (!thousandsSeparator.isEmpty())
        digits.remove(thousandsSeparator);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

qint64 ParseDateText(const QString& text, const TSortLocale& locale)
{
    if (text.isEmpty())
        return kNoDate;
    const QDateTime when = locale.Locale.toDateTime(text, locale.DateTimeFormat);
    return when.isValid() ? when.toMSecsSinceEpoch() : kNoDate;
}

QString ExtensionOf(const QString& caption)
{
    const qsizetype dot = caption.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : caption.mid(dot);
}

TSortKeys BuildSortKeys(TSortRule rule, int count, const std::function<int(int)>& kindOf,
                        const std::function<QString(int)>& textOf, const TSortLocale& locale)
{
    TSortKeys keys;
    keys.Rule = rule;
    keys.Kinds.reserve(count);
    for (int i = 0; i < count; ++i)
        keys.Kinds.push_back(kindOf(i));
    const bool numeric = rule == TSortRule::Size || rule == TSortRule::Date;
    const bool textual = rule != TSortRule::Size;
    if (numeric)
        keys.Numbers.reserve(count);
    if (textual)
        keys.Texts.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString text = textOf(i);
        if (rule == TSortRule::Size)
            keys.Numbers.push_back(ParseSizeText(text, locale.ThousandsSeparator));
        else if (rule == TSortRule::Date)
            keys.Numbers.push_back(ParseDateText(text, locale));
        if (rule == TSortRule::Extension)
            keys.Texts.push_back(locale.NameKey(ExtensionOf(text)));
        else if (textual)
            keys.Texts.push_back(locale.NameKey(text));
    }
    return keys;
}

namespace {

// The parent entry ("..", kind 0) goes before every other row. Two parent rows are left to the
// rules that follow: answering -1 both ways would make the ordering contradict itself.
int ParentFirst(int kindA, int kindB)
{
    if (kindA == 0 && kindB != 0)
        return -1;
    if (kindB == 0 && kindA != 0)
        return 1;
    return 0;
}

} // namespace

int CompareKeyed(const TSortKeys& keys, std::size_t a, std::size_t b, bool forward, bool mixed)
{
    const int kindA = keys.Kinds[a];
    const int kindB = keys.Kinds[b];
    const int direction = forward ? 1 : -1;
    switch (keys.Rule) {
    case TSortRule::Name:
        if (mixed) {
            if (const int parent = ParentFirst(kindA, kindB))
                return parent;
        } else if (kindA != kindB) {
            return kindA - kindB;
        }
        return direction * keys.Texts[a].compare(keys.Texts[b]);
    case TSortRule::Size:
        if (!mixed) {
            if (const int parent = ParentFirst(kindA, kindB))
                return parent;
            if (kindA != kindB)
                return kindA - kindB;
        }
        if (keys.Numbers[a] == keys.Numbers[b])
            return 0;
        return keys.Numbers[a] < keys.Numbers[b] ? -direction : direction;
    case TSortRule::Date: {
        if (!mixed && kindA != kindB)
            return kindA - kindB;
        // The first direction shows the latest date first.
        const qint64 dateA = keys.Numbers[a];
        const qint64 dateB = keys.Numbers[b];
        if (dateA != dateB)
            return dateA > dateB ? -direction : direction;
        if (mixed)
            return 0;
        return direction * keys.Texts[a].compare(keys.Texts[b]);
    }
    case TSortRule::Extension:
        if (kindA != kindB)
            return kindA - kindB;
        return direction * keys.Texts[a].compare(keys.Texts[b]);
    }
    return 0;
}

void SortOrder(std::vector<int>& order, const TSortKeys& keys, bool forward, bool mixed)
{
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareKeyed(keys, std::size_t(a), std::size_t(b), forward, mixed) < 0;
    });
}

namespace {

TSortKeys KeysOfRows(const std::vector<TListRow>& rows, TSortRule rule, int column, const TSortLocale& locale)
{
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
    const TSortKeys keys = KeysOfRows(rows, RuleForColumn(column), column, locale);
    std::vector<int> order = Identity(rows.size());
    SortOrder(order, keys, forward, mixed);
    return order;
}

std::vector<int> SortedPositionsByExtension(const std::vector<TListRow>& rows, bool ascending,
                                            const TSortLocale& locale)
{
    const TSortKeys keys = KeysOfRows(rows, TSortRule::Extension, 0, locale);
    std::vector<int> order = Identity(rows.size());
    SortOrder(order, keys, ascending, false);
    return order;
}
