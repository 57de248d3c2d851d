#pragma once
// TWidestTexts: for each column of a list that grows row by row, the few rows whose text is
// likely the widest, so that fitting a column to its content measures those rows instead of
// laying out the text of every row (or of a sample of rows near the top, which misses a long
// name further down).
//
// A text's width is estimated as the sum of its characters' advances in the list's font (the
// advance of each character asked once); shaping and kerning can make the real width differ a
// little, so every row within a small margin of the widest estimate stays a candidate, up to
// a bound. The view then measures the candidates exactly.
#include <QByteArrayView>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class TWidestTexts {
public:
    // The advance of one character (a Unicode code point) in the font the texts are shown in.
    using TAdvanceOf = std::function<int(char32_t)>;

    explicit TWidestTexts(TAdvanceOf advanceOf);

    // Notes the text of `column` in row `row` (any number that names the row to the caller).
    void Add(int row, int column, QStringView text);
    // Notes every cell of a row stored as UTF-8 cells separated by `separator` (column 0 first).
    void AddCells(int row, QByteArrayView cells, char separator);
    // Forgets every row; the characters' advances are kept.
    void Clear() { columns_.clear(); }
    // Rows removed or renumbered: `renumbered[row]` is the row's new number, or -1 for a row
    // that is gone. Returns false when a kept row went away from a column that had left rows
    // out nearly as wide as the widest one still kept: the rows noted no longer tell which are
    // the widest, and the caller notes them all again.
    bool Renumber(const std::vector<int>& renumbered);
    // Forgets a row whose texts are about to change (noted again with Add); returns false as
    // Renumber does.
    bool Forget(int row);
    // The rows noted for `column` whose estimate is within the margin of the widest, widest
    // first; empty when no row was noted.
    std::vector<int> Candidates(int column) const;
    // The estimated width of a text.
    int Estimate(QStringView text);

    // Rows kept per column, and how far (in pixels) below the widest estimate a row still counts.
    static constexpr int kMaxCandidates = 8;
    static constexpr int kMarginPixels = 4;

private:
    struct TCandidate {
        int Width = 0;
        int Row = 0;
    };
    struct TColumn {
        std::vector<TCandidate> Widest; // at most kMaxCandidates, any order
        int Narrowest = 0;               // the smallest width in Widest once it is full
        int LeftOut = -1;                // the widest estimate of a row not (or no longer) in Widest
    };
    int AdvanceOf(char32_t c);
    void AddWidth(int row, int column, int width);
    // After kept rows went away: whether what is left still names the widest rows.
    static bool StillHolds(const TColumn& column);

    TAdvanceOf advanceOf_;
    std::array<std::int16_t, 128> ascii_;  // -1 until asked
    bool asciiKnown_ = false;              // every entry of ascii_ asked
    std::unordered_map<char32_t, int> other_;
    std::vector<TColumn> columns_;
};
