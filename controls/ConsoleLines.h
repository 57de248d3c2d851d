#pragma once
// The console's lines and its vertical geometry, without a window: the bounded list of lines,
// the running total height, the scroll position (content coordinate of the view's bottom edge),
// trimming and the rule that keeps the view on the newest line.
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace console {

// One line: the coded text, where its visual rows end, its height and its icon.
struct TTextPack {
    QString Text;
    std::vector<int> WrapPositions; // the last one is the text length
    int Height = 0;
    int ImageIndex = -1;
};

inline constexpr int kMaxLinesLimit = 30000;

// What adding a line did to the view.
struct TAddOutcome {
    int RemovedLines = 0;
    bool Followed = false;      // the view moved down by the new line's height
    bool ViewChanged = false;   // what the view shows changed other than by following
};

class TLines {
public:
    int MaxLines() const { return m_maxLines; }
    int MaxRemove() const { return m_maxRemove; }
    // Accept 1..30,000 (MaxRemove also at most MaxLines); other values are ignored.
    bool SetMaxLines(int value);
    bool SetMaxRemove(int value);

    int Count() const { return int(m_lines.size()); }
    const TTextPack& Line(int index) const { return m_lines[std::size_t(index)]; }
    TTextPack& Line(int index) { return m_lines[std::size_t(index)]; }
    std::int64_t TotalHeight() const { return m_total; }
    std::int64_t ScrollPosition() const { return m_scroll; }
    bool AtBottom() const { return m_scroll == m_total; }

    // Appends a wrapped line: trims the oldest lines first, then follows the new line when the
    // view was at the bottom and either everything fits in `viewHeight` or `scrollOnAdd` is on.
    TAddOutcome Append(TTextPack&& line, int viewHeight, bool scrollOnAdd);

    // Sets the scroll position, kept within 0..total.
    void ScrollTo(std::int64_t position);
    void Clear();

    // After every line's height changed (a new width): the total is summed again and the
    // scroll position kept at the same fraction of it.
    void HeightsChanged();
    void RecomputeTotal();

    // The line whose extent contains the scroll position `position` (top < position <= bottom)
    // and that line's top, or -1 when there is none.
    int LineAt(std::int64_t position, std::int64_t* top) const;

private:
    std::deque<TTextPack> m_lines;
    std::int64_t m_total = 0;
    std::int64_t m_scroll = 0;
    int m_maxLines = 200;
    int m_maxRemove = 1;
};

} // namespace console
