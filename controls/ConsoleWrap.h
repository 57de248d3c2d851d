#pragma once
// Wrapping console lines at word boundaries to the width of the view.
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace console {

// Width in pixels of one character drawn in the given style (bit set of TStyleBits).
using TCharWidth = std::function<int(QChar c, int style)>;

// The wrap positions of a coded line: the character offsets where each visual row ends, the
// last being the text length. A row starts at `startX`; a character that takes x to
// `clientWidth` or beyond ends the row after the last blank seen in it (the next row starts
// after that blank) or, without a blank, before that character. A single character wider than
// the whole row stays on a row of its own.
std::vector<int> WrapPositions(const QString& text, int clientWidth, int startX, const TCharWidth& width);

// The console's wrapper: measures characters in the console's font and its four style variants.
// It never runs as a thread of its own; the console calls it directly when a line is added and
// when the view is resized.
class TWrapThread {
public:
    explicit TWrapThread(const QFont& font);

    const QFont& FontFor(int style) const;
    const QFontMetrics& MetricsFor(int style) const;
    int RowHeight() const { return m_rowHeight; }
    int CharWidth(QChar c, int style) const;

    std::vector<int> Wrap(const QString& text, int clientWidth, int startX) const;

private:
    std::array<QFont, 16> m_fonts;
    std::array<std::optional<QFontMetrics>, 16> m_metrics;
    mutable std::array<std::array<short, 256>, 16> m_latin1Widths; // -1 = not measured yet
    int m_rowHeight = 0;
};

} // namespace console
