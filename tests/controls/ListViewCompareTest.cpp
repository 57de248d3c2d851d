// The file list's ordering rules, called without a window.
#include "controls/ListViewCompare.h"

#include "controls/ArrivingNames.h"
#include "controls/CollationKeys.h"

#include "support/QtPrinters.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

const TSortLocale& English()
{
    static const TSortLocale locale = TSortLocale::For(QLocale(QLocale::English, QLocale::UnitedStates));
    return locale;
}

QStringList Captions(const std::vector<TListRow>& rows, const std::vector<int>& order)
{
    QStringList captions;
    for (int i : order)
        captions.append(rows[std::size_t(i)].Caption);
    return captions;
}

// A remote pane: the parent entry, the folders b and A, a link and files, in listing order.
std::vector<TListRow> RemotePane()
{
    return {
        {"zeta.txt", 3, {"1,024", "3/1/24 9:00 AM", "-rw-r--r--"}},
        {"b", 1, {"", "2/1/24 9:00 AM", "drwxr-xr-x"}},
        {"..", 0, {"", "", ""}},
        {"Alpha.doc", 3, {"12", "1/1/24 9:00 AM", "-rw-------"}},
        {"link", 2, {"", "3/1/24 9:00 AM", "lrwxrwxrwx"}},
        {"A", 1, {"", "1/15/24 9:00 AM", "drwxr-xr-x"}},
        {"beta", 3, {"999", "3/1/24 9:00 AM", "-rw-r--r--"}},
    };
}

struct SortCase {
    const char* name;
    int column;
    bool forward;
    bool mixed;
    QStringList expected;
};

class SortTable : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTable, OrdersTheRemotePane)
{
    const SortCase& c = GetParam();
    const std::vector<TListRow> rows = RemotePane();
    EXPECT_EQ(Captions(rows, SortedPositions(rows, c.column, c.forward, c.mixed, English())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, SortTable,
    ::testing::Values(
        SortCase{"NameKindsFirst", 0, true, false, {"..", "A", "b", "link", "Alpha.doc", "beta", "zeta.txt"}},
        SortCase{"NameKindsFirstZtoA", 0, false, false, {"..", "b", "A", "link", "zeta.txt", "beta", "Alpha.doc"}},
        SortCase{"NameMixed", 0, true, true, {"..", "A", "Alpha.doc", "b", "beta", "link", "zeta.txt"}},
        SortCase{"NameMixedZtoA", 0, false, true, {"..", "zeta.txt", "link", "beta", "b", "Alpha.doc", "A"}},
        // The parent entry stays on top; folders and the link have no size and keep their order.
        SortCase{"SizeSmallest", 1, true, false, {"..", "b", "A", "link", "Alpha.doc", "beta", "zeta.txt"}},
        SortCase{"SizeLargest", 1, false, false, {"..", "b", "A", "link", "zeta.txt", "beta", "Alpha.doc"}},
        // Mixed: no kind rules, so ".." (empty size, 0) sits among the smallest, after b.
        SortCase{"SizeMixed", 1, true, true, {"b", "..", "link", "A", "Alpha.doc", "beta", "zeta.txt"}},
        SortCase{"SizeMixedLargest", 1, false, true, {"zeta.txt", "beta", "Alpha.doc", "b", "..", "link", "A"}},
        // Dates latest first within each kind; equal dates by the date text (equal here: stable).
        SortCase{"DateLatest", 2, true, false, {"..", "b", "A", "link", "zeta.txt", "beta", "Alpha.doc"}},
        SortCase{"DateEarliest", 2, false, false, {"..", "A", "b", "link", "Alpha.doc", "zeta.txt", "beta"}},
        // Mixed: the parent entry has no date and goes where the earliest dates go.
        SortCase{"DateMixedLatest", 2, true, true, {"zeta.txt", "link", "beta", "b", "A", "Alpha.doc", ".."}},
        SortCase{"DateMixedEarliest", 2, false, true, {"..", "Alpha.doc", "A", "b", "zeta.txt", "link", "beta"}},
        // The attribute column sorts like the name column, on its own text.
        SortCase{"AttribKindsFirst", 3, true, false, {"..", "b", "A", "link", "Alpha.doc", "zeta.txt", "beta"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SizeText, ThousandsSeparatorsAreIgnored)
{
    struct {
        const char* text;
        qint64 value;
    } const table[] = {{"1,024", 1024}, {"999", 999}, {"", 0}, {"1,048,576", 1048576}, {"12 KB", 0}, {"-", 0},
                       {"4,294,967,296", 4294967296LL}};
    for (const auto& row : table)
        EXPECT_EQ(ParseSizeText(row.text, ","), row.value) << row.text;
}

TEST(SizeText, AThousandWithSeparatorSortsAfterNineHundredNinetyNine)
{
    const TListRow big{"big", 3, {"1,024"}};
    const TListRow small{"small", 3, {"999"}};
    EXPECT_GT(CompareRows(big, small, 1, true, false, English()), 0);
    EXPECT_LT(CompareRows(big, small, 1, false, false, English()), 0);
    EXPECT_GT(CompareRows(big, small, 1, true, true, English()), 0);
}

TEST(Comparer, KindsFirstGivesTheDifferenceOfIconIndexesInBothDirections)
{
    const TListRow folder{"zz", 1, {}};
    const TListRow file{"aa", 3, {}};
    EXPECT_EQ(CompareRows(folder, file, 0, true, false, English()), -2);
    EXPECT_EQ(CompareRows(folder, file, 0, false, false, English()), -2);
    EXPECT_EQ(CompareRows(file, folder, 2, true, false, English()), 2);
}

TEST(Comparer, NamesIgnoreLetterCase)
{
    const TListRow lower{"readme", 3, {}};
    const TListRow upper{"README", 3, {}};
    EXPECT_EQ(CompareRows(lower, upper, 0, true, false, English()), 0);
    EXPECT_EQ(CompareRows(lower, upper, 0, true, false, TSortLocale::For(QLocale::c())), 0);
    EXPECT_LT(CompareRows({"a", 3, {}}, {"B", 3, {}}, 0, true, false, TSortLocale::For(QLocale::c())), 0);
}

TEST(Comparer, TwoParentEntriesAreNotBothFirst)
{
    const TListRow one{"..", 0, {"", ""}};
    const TListRow two{"..", 0, {"5", ""}};
    EXPECT_EQ(CompareRows(one, one, 0, true, true, English()), 0);
    EXPECT_LT(CompareRows(one, two, 1, true, false, English()), 0);
    EXPECT_GT(CompareRows(two, one, 1, true, false, English()), 0);
}

TEST(Comparer, EqualDatesFallBackToTheTextOnlyWhenNotMixed)
{
    // Neither text is a date: both read as "no date", so the text decides without mixing.
    const TListRow a{"a", 3, {"", "Jan 05 12:34"}};
    const TListRow b{"b", 3, {"", "Feb 01 2020"}};
    EXPECT_GT(CompareRows(a, b, 2, true, false, English()), 0);
    EXPECT_LT(CompareRows(a, b, 2, false, false, English()), 0);
    EXPECT_EQ(CompareRows(a, b, 2, true, true, English()), 0);
}

TEST(Extension, SortsBAndCDocAndATxt)
{
    const std::vector<TListRow> rows{{"a.txt", 3, {}}, {"b", 3, {}}, {"c.DOC", 3, {}}};
    EXPECT_EQ(Captions(rows, SortedPositionsByExtension(rows, true, English())), (QStringList{"b", "c.DOC", "a.txt"}));
    EXPECT_EQ(Captions(rows, SortedPositionsByExtension(rows, false, English())), (QStringList{"a.txt", "c.DOC", "b"}));
}

TEST(Extension, KeepsKindsApartAndIgnoresCase)
{
    const std::vector<TListRow> rows{{"x.TXT", 3, {}}, {"dir.zip", 1, {}}, {"y.txt", 3, {}}, {"..", 0, {}},
                                     {"archive.tar.gz", 3, {}}};
    EXPECT_EQ(Captions(rows, SortedPositionsByExtension(rows, true, English())),
              (QStringList{"..", "dir.zip", "archive.tar.gz", "x.TXT", "y.txt"}));
    EXPECT_EQ(ExtensionOf("archive.tar.gz"), ".gz");
    EXPECT_EQ(ExtensionOf("Makefile"), "");
    EXPECT_EQ(ExtensionOf(".profile"), ".profile");
}

} // namespace

namespace {

// The quick date reader must agree with the locale's own parser on texts written in the
// panes' date format, in locales with numeric, named-month and 12-hour formats.
TEST(DateText, FastReaderAgreesWithTheLocaleParser)
{
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c(),
                               QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
                               QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::Japanese, QLocale::Japan)};
    const QDateTime samples[] = {QDateTime(QDate(2024, 3, 1), QTime(9, 5)), QDateTime(QDate(1999, 12, 31), QTime(23, 59)),
                                 QDateTime(QDate(2023, 7, 4), QTime(0, 0)), QDateTime(QDate(2023, 1, 15), QTime(12, 30))};
    for (const QLocale& locale : locales) {
        const TSortLocale sort = TSortLocale::For(locale);
        std::vector<qint64> values;
        for (const QDateTime& when : samples) {
            const QString text = locale.toString(when, sort.DateTimeFormat);
            const QDateTime expected = locale.toDateTime(text, sort.DateTimeFormat);
            ASSERT_TRUE(expected.isValid()) << text.toStdString();
            const qint64 value = ParseDateText(text, sort);
            EXPECT_NE(value, kNoDate) << locale.name().toStdString() << " " << text.toStdString();
            // Two-digit years are read in 1971..2070, where the locale's parser reads 19xx.
            QDate date = expected.date();
            if (!sort.DateTimeFormat.contains("yyyy"))
                date = QDate(when.date().year(), date.month(), date.day());
            EXPECT_EQ(value, date.toJulianDay() * 86400000 + expected.time().msecsSinceStartOfDay())
                << locale.name().toStdString() << " " << text.toStdString();
            values.push_back(value);
        }
        EXPECT_LT(values[1], values[3]);
        EXPECT_LT(values[3], values[2]);
        EXPECT_LT(values[2], values[0]);
        EXPECT_EQ(ParseDateText("", sort), kNoDate);
        EXPECT_EQ(ParseDateText("Jan 05 12:34", sort), kNoDate);
    }
}

TEST(DateText, ImpossibleDatesAreNoDates)
{
    const TSortLocale& sort = English(); // M/d/yy h:mm AP
    EXPECT_NE(ParseDateText("2/28/24 9:00 AM", sort), kNoDate);
    EXPECT_EQ(ParseDateText("2/30/24 9:00 AM", sort), kNoDate);
    EXPECT_EQ(ParseDateText("13/1/24 9:00 AM", sort), kNoDate);
    EXPECT_EQ(ParseDateText("1/1/24 13:00 PM", sort), kNoDate);
    EXPECT_EQ(ParseDateText("1/1/24 9:00 AM extra", sort), kNoDate);
    EXPECT_LT(ParseDateText("1/1/24 12:00 AM", sort), ParseDateText("1/1/24 1:00 AM", sort));
    EXPECT_LT(ParseDateText("1/1/24 11:59 AM", sort), ParseDateText("1/1/24 12:00 PM", sort));
    EXPECT_LT(ParseDateText("12/31/99 9:00 AM", sort), ParseDateText("1/1/00 9:00 AM", sort));
    EXPECT_LT(ParseDateText("1/1/71 9:00 AM", sort), ParseDateText("12/31/70 9:00 AM", sort));
}

} // namespace

namespace {

// Names that collate differently in different ways: case, accents, digits, punctuation,
// full-width and supplementary characters, an empty name.
const QStringList kTrickyNames = {
    "", "a", "A", "b", "B.txt", "a.txt", "A.TXT", "file10", "file9", "file009", "_x", "-x", ".hidden", "..",
    "\u00e9t\u00e9", "Ete", "\u00c9TA", "stra\u00dfe", "STRASSE", "\uff21bc", "\U0001F600smile", "\ue000private",
    "\u4e2d\u6587", "z", "Z", "e\u0301t\u00e9", "\u0131", "I", "\u0130", "\u0e01 \u0e02", "\u0e01-\u0e02", "a b", "a-b",
};

int Sign(int value) { return (value > 0) - (value < 0); }

// The ranks the collation keys give: the order every faster path must reproduce.
std::vector<std::int32_t> KeyRanks(const QStringList& names, const TSortLocale& locale)
{
    std::vector<int> order(std::size_t(names.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::vector<QCollatorSortKey> keys;
    for (const QString& name : names)
        keys.push_back(locale.NameKey(name));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<std::int32_t> ranks(order.size());
    std::int32_t rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}

const std::vector<QLocale> kCollationLocales = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                                QLocale(QLocale::German, QLocale::Germany),
                                                QLocale(QLocale::Swedish, QLocale::Sweden),
                                                QLocale(QLocale::Thai, QLocale::Thailand),
                                                QLocale(QLocale::Turkish, QLocale::Turkey)};

} // namespace

// The direct comparison and the key buffer both stand in for the collator's keys.
TEST(NameComparison, AgreesWithTheCollationKeysInEveryLocale)
{
    for (const QLocale& qlocale : kCollationLocales) {
        const TSortLocale locale = TSortLocale::For(qlocale);
        TCollationKeys buffer(locale);
        ASSERT_TRUE(buffer.Usable()) << qPrintable(qlocale.name());
        for (const QString& name : kTrickyNames)
            buffer.Add(name);
        for (qsizetype a = 0; a < kTrickyNames.size(); ++a) {
            for (qsizetype b = 0; b < kTrickyNames.size(); ++b) {
                const int expected = Sign(locale.NameKey(kTrickyNames[a]).compare(locale.NameKey(kTrickyNames[b])));
                ASSERT_EQ(Sign(locale.CompareNames(kTrickyNames[a], kTrickyNames[b])), expected)
                    << qPrintable(qlocale.name()) << ": " << qPrintable(kTrickyNames[a]) << " vs "
                    << qPrintable(kTrickyNames[b]);
                ASSERT_EQ(Sign(buffer.Compare(a, b)), expected)
                    << qPrintable(qlocale.name()) << " keys: " << qPrintable(kTrickyNames[a]) << " vs "
                    << qPrintable(kTrickyNames[b]);
            }
        }
    }
}

// Name ranks come from direct comparison when the rows are nearly in order and from collation
// keys otherwise; both must give the keys' order, duplicates sharing a rank.
TEST(NameComparison, RanksMatchTheKeysWhetherTheRowsArriveSortedOrNot)
{
    for (const QLocale& qlocale : kCollationLocales) {
        const TSortLocale locale = TSortLocale::For(qlocale);
        QStringList sorted = kTrickyNames;
        std::sort(sorted.begin(), sorted.end(),
                  [&](const QString& a, const QString& b) { return locale.NameKey(a).compare(locale.NameKey(b)) < 0; });
        QStringList shuffled = kTrickyNames;
        std::reverse(shuffled.begin(), shuffled.end());
        std::swap(shuffled[3], shuffled[17]);
        const QStringList inputs[] = {
            sorted,                                        // one run
            sorted + QStringList{".."},                    // the parent row added last
            sorted.mid(10) + sorted.mid(0, 10) + sorted.mid(5, 3), // three runs with duplicates
            shuffled,                                      // too many runs: keys
        };
        for (const QStringList& names : inputs) {
            const TSortKeys keys = BuildSortKeys(
                TSortRule::Name, int(names.size()), [](int) { return 3; }, [&](int i) { return names[i]; }, locale);
            EXPECT_EQ(keys.TextRanks, KeyRanks(names, locale)) << qPrintable(qlocale.name()) << ": "
                                                                << qPrintable(names.join(QLatin1Char('|')));
        }
    }
}

// A listing's names taken batch by batch while they arrive must rank exactly as the keys rank
// the whole list: in order, nearly in order (a few set in at the end), and out of order (the
// switch to keys part-way), whatever the batch size.
TEST(NameComparison, NamesGatheredInBatchesRankLikeTheWholeList)
{
    for (const QLocale& qlocale : kCollationLocales) {
        const TSortLocale locale = TSortLocale::For(qlocale);
        QStringList sorted = kTrickyNames;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
            return locale.NameKey(a).compare(locale.NameKey(b)) < 0;
        });
        QStringList many; // more names out of place than the in-order mode keeps
        for (int i = 0; i < 300; ++i)
            many.append(kTrickyNames[(i * 7) % kTrickyNames.size()] + QString::number((i * 37) % 101));
        const QStringList inputs[] = {
            sorted,
            sorted + QStringList{".."},
            sorted.mid(10) + sorted.mid(0, 10) + sorted.mid(5, 3),
            many,
            sorted + many,
        };
        for (const QStringList& names : inputs) {
            for (const int batch : {1, 5, 64, 1000}) {
                TArrivingNameOrder gathered(locale);
                const auto textOf = [&](int i) { return names[i]; };
                for (int count = 0; count < names.size(); count = std::min<int>(count + batch, int(names.size())))
                    gathered.Add(std::min<int>(count + batch, int(names.size())), textOf);
                EXPECT_EQ(gathered.Ranks(textOf), KeyRanks(names, locale))
                    << qPrintable(qlocale.name()) << ", batches of " << batch << ": "
                    << qPrintable(names.mid(0, 40).join(QLatin1Char('|')));
            }
        }
    }
}

// Sorting by name ranks counts the rows instead of comparing them; the result must be the stable
// sort with the comparer, for every direction, with and without mixing, ties and all kinds.
TEST(Comparer, RankCountingSortIsTheStableSortOfTheComparer)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 20; ++round) {
        const int count = 1 + int(next(400));
        TSortKeys keys;
        keys.Rule = TSortRule::Name;
        for (int i = 0; i < count; ++i) {
            keys.Kinds.push_back(round % 5 == 0 ? 3 : int(next(4)) - (round % 7 == 0 ? 1 : 0));
            keys.TextRanks.push_back(std::int32_t(next(std::uint32_t(count / 3 + 1)))); // with ties
        }
        std::vector<int> start; // every row, not in row order
        for (int i = 0; i < count; ++i)
            start.push_back(i);
        for (int i = count - 1; i > 0; --i)
            std::swap(start[std::size_t(i)], start[next(std::uint32_t(i + 1))]);
        for (const bool forward : {true, false}) {
            for (const bool mixed : {true, false}) {
                std::vector<int> expected = start;
                std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                    return CompareKeyed(keys, std::size_t(a), std::size_t(b), forward, mixed) < 0;
                });
                std::vector<int> order = start;
                SortOrder(order, keys, forward, mixed);
                EXPECT_EQ(order, expected) << "round " << round << " forward " << forward << " mixed " << mixed;
            }
        }
    }
}
