/*
 * Splits coded console lines into visual rows and measures characters for that. WrapPositions
 * walks the text once, skipping formatting codes while following the style they set, and backs up
 * to the last blank when a row overflows. TWrapThread supplies the widths from sixteen prebuilt
 * fonts, one per combination of the four style bits, and caches Latin-1 widths as they are first
 * asked for.
 */
#include "controls/ConsoleWrap.h"

#include "controls/ConsoleText.h"

namespace console {

// Worked example, each character 10 wide, clientWidth 30, startX 0, text "a bcd": 'a' reaches 10,
// the blank 20 and 'b' 30, so the scan returns to just after the blank and records 2. Then 'b',
// 'c' and 'd' reach 30 with no blank, so 4 is recorded before 'd', and the end adds 5, giving {2,
// 4, 5}.
std::vector<int> WrapPositions(const QString& text, int clientWidth, int startX, const TCharWidth& width)
{
    std::vector<int> positions;
    const qsizetype n = text.size();
    int x = startX;
    int style = 0;
    qsizetype lastBlank = -1; // in the current row
    int styleAfterBlank = 0;
    bool rowHasText = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (const qsizetype code = CodeLength(text, i)) {
            if (c == kStyleCode)
                style = int(CodeValue(text, i));
            i += code;
            continue;
        }
        x += width(c, style);
        // Requiring rowHasText means the first character of a row is never pushed on to the next
        // row, which would otherwise record the same position without end.
        if (x >= clientWidth && rowHasText) {
            if (lastBlank >= 0) {
                // The characters after the blank are measured again on the new row, starting from
                // the style in force at the blank.
                i = lastBlank + 1;
                style = styleAfterBlank;
            }
            positions.push_back(int(i));
            x = startX;
            lastBlank = -1;
            rowHasText = false;
            continue;
        }
        rowHasText = true;
        if (c == QLatin1Char(' ')) {
            lastBlank = i;
            styleAfterBlank = style;
        }
        ++i;
        if (x >= clientWidth && i < n) {
            // A character wider than the whole row: it keeps a row to itself.
            positions.push_back(int(i));
            x = startX;
            lastBlank = -1;
            rowHasText = false;
        }
    }
    positions.push_back(int(n));
    return positions;
}

namespace {
QFont StyledFont(const QFont& base, int style)
{
    QFont font = base;
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    return font;
}
} // namespace

// Style values are masked to 0..15 on lookup, so every combination of the four bits has its own
// font and metrics, built once here.
TWrapThread::TWrapThread(const QFont& font)
{
    for (int style = 0; style < 16; ++style) {
        m_fonts[style] = StyledFont(font, style);
        m_metrics[style].emplace(m_fonts[style]);
        m_latin1Widths[style].fill(-1);
    }
    m_rowHeight = m_metrics[0]->height();
}

const QFont& TWrapThread::FontFor(int style) const { return m_fonts[style & 15]; }
const QFontMetrics& TWrapThread::MetricsFor(int style) const { return *m_metrics[style & 15]; }

int TWrapThread::CharWidth(QChar c, int style) const
{
    style &= 15;
    if (c.unicode() < 256) {
        // A width of -1 marks one not measured yet; it is filled on first use, which the mutable
        // cache allows even in this const method.
        short& cached = m_latin1Widths[style][c.unicode()];
        if (cached < 0)
            cached = short(m_metrics[style]->horizontalAdvance(c));
        return cached;
    }
    return m_metrics[style]->horizontalAdvance(c);
}

std::vector<int> TWrapThread::Wrap(const QString& text, int clientWidth, int startX) const
{
    return WrapPositions(text, clientWidth, startX, [this](QChar c, int style) { return CharWidth(c, style); });
}

} // namespace console
