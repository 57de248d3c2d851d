#pragma once
// The file list's ordering rules, usable without a window: the comparer of every column kind
// (names, sizes, dates, extensions) with the row-kind rules, and a stable sort of row positions
// over keys computed once per row.
#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One row as the program hands it to the list: caption, icon index (which is also the row's kind:
// 0 parent "..", 1 folder, 2 link, 3 file in the file panes) and the sub-items of columns 1, 2, ...
struct TListRow {
    QString Caption;
    int ImageIndex = -1;
    QStringList SubItems;

    // Column 0 is the caption, column k the sub-item k-1 (empty when the row has fewer).
    QString Cell(int column) const;
};

class TDateTimeReader;

// What a comparison needs from the locale: the name comparison, the thousands separator of size
// texts and the format of date texts.
struct TSortLocale {
    QCollator Collator;           // case-insensitive
    QString ThousandsSeparator;   // removed from size texts before reading the number
    QString DateTimeFormat;       // short date, a blank, short time: the panes' date format
    QLocale Locale;
    std::shared_ptr<const TDateTimeReader> DateReader;

    static TSortLocale For(const QLocale& locale);
    static const TSortLocale& System();

    // A key that orders texts like a case-insensitive, locale-aware comparison.
    QCollatorSortKey NameKey(const QString& text) const;
    // The comparison those keys make, without building them: negative, 0 or positive.
    int CompareNames(const QString& a, const QString& b) const;
};

enum class TSortRule : std::uint8_t { Name, Size, Date, Extension };

// Columns 0 and 3 sort by name, 1 by size, 2 and every other column by date.
TSortRule RuleForColumn(int column);

// A size text with every thousands separator removed, read as a whole number; an empty text
// and a text that is not a whole number both read as 0.
qint64 ParseSizeText(const QString& text, const QString& thousandsSeparator);

// A date text read in the locale's format as a number that orders like the local date and
// time it names (two-digit years in 1971..2070); a text that is no valid date and time reads as kNoDate, which orders before
// every real date.
constexpr qint64 kNoDate = INT64_MIN;
qint64 ParseDateText(const QString& text, const TSortLocale& locale);

// Reads texts written in one date-time format of a locale (the fields d, M, y, h, H, m, s, z,
// AP and literal text) much faster than the locale's general parser, which a sort by date
// would otherwise call for every row. Formats with other fields are handed to that parser.
class TDateTimeReader {
public:
    TDateTimeReader(const QLocale& locale, const QString& format);
    qint64 Read(QStringView text) const;

private:
    struct TField {
        char Kind = 0;     // d M y h H m s z a (am/pm), D (day name), N (month name), or 0: literal
        int Length = 0;    // letters in the format (dd = 2)
        QString Literal;
    };
    bool ReadFast(QStringView text, qint64* value) const;
    QLocale m_locale;
    QString m_format;
    std::vector<TField> m_fields;
    bool m_fast = true;
    QStringList m_dayNames[2];   // short, long
    QStringList m_monthNames[2]; // short, long; the standalone forms follow the others
};

// The text from the last "." on, or empty without one.
QString ExtensionOf(const QString& caption);

// Keys for one sort rule over all rows, indexed like the rows they came from.
struct TSortKeys {
    TSortRule Rule = TSortRule::Name;
    std::vector<std::int32_t> Kinds;     // icon index of each row
    std::vector<qint64> Numbers;         // size or date (Size, Date)
    // Name, extension or the date column's text as its rank among all rows' texts (equal
    // texts share a rank): comparing two ranks gives the comparison of the texts, cheaply.
    std::vector<std::int32_t> TextRanks;

    std::size_t size() const { return Kinds.size(); }
};

// Builds the keys of `rule` for `count` rows; `kindOf(i)` gives row i's icon index and
// `textOf(i)` the text the rule reads (the column's text, or the caption for extensions).
TSortKeys BuildSortKeys(TSortRule rule, int count, const std::function<int(int)>& kindOf,
                        const std::function<QString(int)>& textOf, const TSortLocale& locale);

// The comparer of rows a and b under the rule: negative when a goes first, positive when b
// does, 0 when they are equal. `forward` is the first direction; `mixed` mixes folders and files
// (ignored by the extension rule).
int CompareKeyed(const TSortKeys& keys, std::size_t a, std::size_t b, bool forward, bool mixed);

// Stable sort of `order` (row indexes into `keys`) with the comparer above.
void SortOrder(std::vector<int>& order, const TSortKeys& keys, bool forward, bool mixed);

// Convenience forms over whole rows, for callers holding TListRow values.
int CompareRows(const TListRow& a, const TListRow& b, int column, bool forward, bool mixed,
                const TSortLocale& locale = TSortLocale::System());
int CompareRowsByExtension(const TListRow& a, const TListRow& b, bool ascending,
                           const TSortLocale& locale = TSortLocale::System());
// The positions of `rows` in sorted order (a stable sort).
std::vector<int> SortedPositions(const std::vector<TListRow>& rows, int column, bool forward, bool mixed,
                                 const TSortLocale& locale = TSortLocale::System());
std::vector<int> SortedPositionsByExtension(const std::vector<TListRow>& rows, bool ascending,
                                            const TSortLocale& locale = TSortLocale::System());
