#include "controls/ConsoleLines.h"

#include <algorithm>

namespace console {

bool TLines::SetMaxLines(int value)
{
    if (value < 1 || value > kMaxLinesLimit)
        return false;
    m_maxLines = value;
    return true;
}

bool TLines::SetMaxRemove(int value)
{
    if (value < 1 || value > kMaxLinesLimit || value > m_maxLines)
        return false;
    m_maxRemove = value;
    return true;
}

TAddOutcome TLines::Append(TTextPack&& line, int viewHeight, bool scrollOnAdd)
{
    TAddOutcome outcome;
    const bool atBottom = AtBottom();
    // Trimming. Normally the list holds MaxLines + 1 lines here and MaxRemove go; after
    // MaxLines was lowered it may hold more, and then enough go to come back within bounds.
    const int count = Count();
    if (count >= m_maxLines + 1 && count >= m_maxRemove + 1) {
        const int remove = std::max(m_maxRemove, count - m_maxLines);
        std::int64_t removedHeight = 0;
        for (int i = 0; i < remove; ++i) {
            removedHeight += m_lines.front().Height;
            m_lines.pop_front();
        }
        m_total -= removedHeight;
        outcome.RemovedLines = remove;
        if (atBottom) {
            m_scroll = m_total;
        } else {
            // Scrolled back: keep showing the same lines, which moved up with the removal.
            const std::int64_t before = m_scroll;
            m_scroll = std::max<std::int64_t>(0, m_scroll - removedHeight);
            outcome.ViewChanged = before - removedHeight != m_scroll;
        }
        if (m_total < viewHeight)
            outcome.ViewChanged = true; // the area above the content must be cleared
    }
    const int height = line.Height;
    m_lines.push_back(std::move(line));
    m_total += height;
    if (atBottom && (m_total <= viewHeight || scrollOnAdd)) {
        m_scroll = m_total;
        outcome.Followed = true;
    }
    return outcome;
}

void TLines::ScrollTo(std::int64_t position) { m_scroll = std::clamp<std::int64_t>(position, 0, m_total); }

void TLines::Clear()
{
    m_lines.clear();
    m_total = 0;
    m_scroll = 0;
}

void TLines::RecomputeTotal()
{
    m_total = 0;
    for (const TTextPack& line : m_lines)
        m_total += line.Height;
}

void TLines::HeightsChanged()
{
    const std::int64_t oldTotal = m_total;
    const bool atBottom = AtBottom();
    const double fraction = oldTotal > 0 ? double(m_scroll) / double(oldTotal) : 1.0;
    RecomputeTotal();
    m_scroll = atBottom ? m_total : std::clamp<std::int64_t>(std::int64_t(fraction * double(m_total) + 0.5), 0, m_total);
}

int TLines::LineAt(std::int64_t position, std::int64_t* top) const
{
    if (m_lines.empty() || position <= 0 || position > m_total)
        return -1;
    // Walk from the nearer end: at the bottom (the usual case) this is the newest line.
    if (m_total - position <= position) {
        std::int64_t bottom = m_total;
        for (int i = Count() - 1; i >= 0; --i) {
            const std::int64_t lineTop = bottom - m_lines[std::size_t(i)].Height;
            if (lineTop < position) {
                *top = lineTop;
                return i;
            }
            bottom = lineTop;
        }
    } else {
        std::int64_t lineTop = 0;
        for (int i = 0; i < Count(); ++i) {
            const std::int64_t bottom = lineTop + m_lines[std::size_t(i)].Height;
            if (position <= bottom) {
                *top = lineTop;
                return i;
            }
            lineTop = bottom;
        }
    }
    return -1;
}

} // namespace console
