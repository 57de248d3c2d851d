/*
 * Keeps, for each column, up to kMaxCandidates rows with the widest estimated text, so that only
 * those rows need exact measuring. Estimate sums per-character advances, cached in a 128-entry
 * table for ASCII (filled on the first estimate) and in a map for every other code point; AddCells
 * sums ASCII bytes straight from the table. AddWidth stores a column's candidates in an unordered
 * vector, caches their smallest width once the vector is full, and records in LeftOut the widest
 * width it rejected or evicted. Renumber and Forget drop candidates and use LeftOut to tell the
 * caller whether the rows still kept can be trusted, and Candidates returns those within
 * kMarginPixels of the widest.
 */
#include "controls/WidestTexts.h"

#include <QString>

#include <algorithm>

TWidestTexts::TWidestTexts(TAdvanceOf advanceOf) : advanceOf_(std::move(advanceOf))
{
    // -1 means not asked yet; stored advances are clamped to 0 or more, so -1 never stands for a
    // real advance.
    ascii_.fill(-1);
}

int TWidestTexts::AdvanceOf(char32_t c)
{
    if (c < 128) {
        std::int16_t& known = ascii_[c];
        if (known < 0)
            known = std::int16_t(std::clamp(advanceOf_(c), 0, 0x7fff));
        return known;
    }
    const auto found = other_.find(c);
    if (found != other_.end())
        return found->second;
    // A negative advance counts as 0.
    const int advance = std::max(0, advanceOf_(c));
    other_.emplace(c, advance);
    return advance;
}

int TWidestTexts::Estimate(QStringView text)
{
    if (!asciiKnown_) { // asked once, when the first text comes: most names are mostly ASCII
        for (char32_t c = 0; c < 128; ++c)
            AdvanceOf(c);
        asciiKnown_ = true;
    }
    int width = 0;
    // Walks UTF-16 code units; units below 128 index the ASCII table directly.
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    const std::int16_t* ascii = ascii_.data();
    for (qsizetype i = 0; i < size; ++i) {
        // A run of ASCII in a loop of its own: nothing but the table is read there.
        for (; i < size && units[i] < 128; ++i)
            width += ascii[units[i]];
        if (i == size)
            break;
        const char16_t unit = units[i];
        char32_t c = unit;
        // A surrogate pair becomes one code point; a lone surrogate is measured as it stands.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            c = QChar::surrogateToUcs4(unit, units[++i]);
        width += AdvanceOf(c);
    }
    return width;
}

void TWidestTexts::Add(int row, int column, QStringView text)
{
    // A negative column is ignored.
    if (column >= 0)
        AddWidth(row, column, Estimate(text));
}

void TWidestTexts::AddWidth(int row, int column, int width)
{
    // Columns grow on demand: the first note for column 5 makes six columns.
    if (std::size_t(column) >= columns_.size())
        columns_.resize(std::size_t(column) + 1);
    TColumn& kept = columns_[std::size_t(column)];
    // Most rows are narrower than the narrowest kept one: one comparison each.
    if (kept.Widest.size() == std::size_t(kMaxCandidates) && width <= kept.Narrowest) {
        kept.LeftOut = std::max(kept.LeftOut, width);
        return;
    }
    // Full and wider than the narrowest kept: the narrowest is evicted and its width goes into
    // LeftOut. With kept widths 10 to 80 in steps of 10, a width of 90 evicts 10 and Narrowest
    // becomes 20.
    if (kept.Widest.size() == std::size_t(kMaxCandidates)) {
        auto narrowest = std::min_element(kept.Widest.begin(), kept.Widest.end(),
                                          [](const TCandidate& a, const TCandidate& b) { return a.Width < b.Width; });
        kept.LeftOut = std::max(kept.LeftOut, narrowest->Width);
        *narrowest = TCandidate{width, row};
    } else {
        kept.Widest.push_back(TCandidate{width, row});
    }
    // Narrowest is only read while the vector is full, so it is recomputed only then.
    if (kept.Widest.size() == std::size_t(kMaxCandidates))
        kept.Narrowest = std::min_element(kept.Widest.begin(), kept.Widest.end(), [](const TCandidate& a, const TCandidate& b) {
                             return a.Width < b.Width;
                         })->Width;
}

std::vector<int> TWidestTexts::Candidates(int column) const
{
    std::vector<int> rows;
    if (column < 0 || std::size_t(column) >= columns_.size() || columns_[std::size_t(column)].Widest.empty())
        return rows;
    // A copy is sorted, leaving the stored order alone.
    std::vector<TCandidate> widest = columns_[std::size_t(column)].Widest;
    std::sort(widest.begin(), widest.end(), [](const TCandidate& a, const TCandidate& b) { return a.Width > b.Width; });
    for (const TCandidate& candidate : widest)
        if (candidate.Width >= widest.front().Width - kMarginPixels)
            rows.push_back(candidate.Row);
    return rows;
}

void TWidestTexts::AddCells(int row, QByteArrayView cells, char separator)
{
    int column = 0;
    qsizetype start = 0;
    while (true) {
        qsizetype end = cells.indexOf(separator, start);
        if (end < 0)
            end = cells.size();
        // The last cell runs to the end of the row; two separators in a row give an empty cell of
        // width 0.
        const QByteArrayView cell = cells.sliced(start, end - start);
        // Names are mostly ASCII: their bytes are their characters, summed without decoding.
        Estimate(QStringView()); // asks the ASCII advances once
        int width = 0;
        bool ascii = true;
        for (char c : cell) {
            const auto unit = static_cast<unsigned char>(c);
            // From the first byte of 128 or more nothing more is summed, and the whole cell is
            // decoded and estimated instead.
            ascii = ascii && unit < 128;
            width += ascii ? ascii_[unit] : 0;
        }
        AddWidth(row, column, ascii ? width : Estimate(QString::fromUtf8(cell)));
        if (end == cells.size())
            break;
        start = end + 1;
        ++column;
    }
}

// With a widest kept width of 200 and a margin of 4, a LeftOut of 190 still holds, while 197 does
// not: that row would have been a candidate.
bool TWidestTexts::StillHolds(const TColumn& column)
{
    if (column.LeftOut < 0)
        return true; // every row noted is still kept
    if (column.Widest.empty())
        return false;
    const int widest = std::max_element(column.Widest.begin(), column.Widest.end(), [](const TCandidate& a, const TCandidate& b) {
                           return a.Width < b.Width;
                       })->Width;
    // A row left out within the margin of the widest kept one would have been a candidate.
    return column.LeftOut < widest - kMarginPixels;
}

bool TWidestTexts::Renumber(const std::vector<int>& renumbered)
{
    bool holds = true;
    for (TColumn& column : columns_) {
        const std::size_t before = column.Widest.size();
        std::erase_if(column.Widest, [&](TCandidate& candidate) {
            // A row number outside renumbered counts as gone.
            const int now = candidate.Row >= 0 && std::size_t(candidate.Row) < renumbered.size() ? renumbered[std::size_t(candidate.Row)] : -1;
            candidate.Row = now;
            return now < 0;
        });
        if (column.Widest.size() != before) {
            // Only columns that lost a candidate are checked.
            holds = holds && StillHolds(column);
            // Narrowest follows the widths left; it is only consulted once the vector is full
            // again.
            if (!column.Widest.empty())
                column.Narrowest = std::min_element(column.Widest.begin(), column.Widest.end(), [](const TCandidate& a, const TCandidate& b) {
                                       return a.Width < b.Width;
                                   })->Width;
        }
    }
    return holds;
}

bool TWidestTexts::Forget(int row)
{
    bool holds = true;
    for (TColumn& column : columns_) {
        const std::size_t before = column.Widest.size();
        // Removes the row from every column; LeftOut stays as it was.
        std::erase_if(column.Widest, [row](const TCandidate& candidate) { return candidate.Row == row; });
        if (column.Widest.size() != before)
            holds = holds && StillHolds(column);
    }
    return holds;
}
