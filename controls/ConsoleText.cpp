/*
 * Builds and reads coded console text, in which a code character followed by hex digits sets the
 * style (2 digits), the text color or the background color (6 digits each). Colors are packed as
 * red in the low byte, then green, then blue. BuildSegment prefixes a piece of text with its
 * codes, and PlainText strips them again. MarkAddresses underlines and colors words that look like
 * addresses, then writes the style and color in effect again.
 */
#include "controls/ConsoleText.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace console {

std::uint32_t ColorRef(const QColor& color)
{
    // Example: red 0x12, green 0x34, blue 0x56 packs to 0x563412.
    return std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8 | std::uint32_t(color.blue()) << 16;
}

QColor ColorOfRef(std::uint32_t ref) { return QColor(int(ref & 0xFF), int(ref >> 8 & 0xFF), int(ref >> 16 & 0xFF)); }

namespace {

QString Hex(std::uint32_t value, int digits)
{
    // The value is upper case and zero-padded, and a wider value keeps only its last digits:
    // Hex(5, 2) is "05" and Hex(0x1FF, 2) is "FF".
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0')).right(digits);
}

int DigitsOf(QChar code)
{
    if (code == kStyleCode)
        return 2;
    if (code == kColorCode || code == kBackgroundCode)
        return 6;
    return 0;
}

} // namespace

QString StyleCode(int style) { return kStyleCode + Hex(std::uint32_t(style), 2); }
QString ColorCode(std::uint32_t ref) { return kColorCode + Hex(ref, 6); }
QString BackgroundCode(std::uint32_t ref) { return kBackgroundCode + Hex(ref, 6); }

qsizetype CodeLength(const QString& text, qsizetype at)
{
    const int digits = DigitsOf(text.at(at));
    if (digits == 0)
        return 0;
    // The length is clipped at the end of the text, so a code cut short there is still skipped
    // whole.
    return std::min<qsizetype>(1 + digits, text.size() - at);
}

std::uint32_t CodeValue(const QString& text, qsizetype at)
{
    const qsizetype length = CodeLength(text, at);
    bool ok = false;
    const std::uint32_t value = text.mid(at + 1, length - 1).toUInt(&ok, 16);
    // An empty or non-hex value reads as 0.
    return ok ? value : 0;
}

QString PlainText(const QString& coded)
{
    QString plain;
    plain.reserve(coded.size());
    for (qsizetype i = 0; i < coded.size();) {
        if (const qsizetype code = CodeLength(coded, i)) {
            i += code;
            continue;
        }
        plain += coded.at(i++);
    }
    return plain;
}

QString BuildSegment(const QString& text, std::uint32_t background, std::uint32_t color, int style)
{
    // Control characters would upset the codes that follow; most lines have none, and those
    // share the caller's text as it is.
    const auto control = [](QChar c) { return c.unicode() < 32; };
    QString clean = text;
    if (std::any_of(text.cbegin(), text.cend(), control))
        clean.removeIf(control);
    // A text left empty gets no codes at all.
    if (clean.isEmpty())
        return QString();
    // The style code is always written. A color equal to kNoColor is left out, so the color set
    // before stays in effect.
    QString segment = StyleCode(style);
    if (background != kNoColor)
        segment += BackgroundCode(background);
    if (color != kNoColor)
        segment += ColorCode(color);
    return segment + clean;
}

namespace {

bool StartsWithNoCase(const QString& word, const char* prefix)
{
    return word.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool IsDottedNumber(const QString& word)
{
    const QStringList parts = word.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

bool IsAddress(const QString& word)
{
    const qsizetype n = word.size();
    if (n <= 4 || word.endsWith(QLatin1Char('.')) || word.contains(QLatin1String("..")))
        return false;
    for (QChar c : word)
        if (c < QLatin1Char('!') || c > QLatin1Char('~'))
            return false;
    // Positions below are 0-based: "beyond the k-th character" is an index of k or more, and
    // a dot "more than one character after" the at sign leaves at least two characters between.
    const qsizetype at = word.indexOf(QLatin1Char('@'));
    const qsizetype dot = word.indexOf(QLatin1Char('.'));
    if (StartsWithNoCase(word, "www.") && word.indexOf(QLatin1Char('.'), 4) >= 0 && n > 7)
        return true;
    if (StartsWithNoCase(word, "news:") && n > 7 && word.indexOf(QLatin1Char('.'), 4) >= 0)
        return true;
    // "mailto:" fills indexes 0 to 6, so an at sign at 8 or later leaves at least one character
    // before it.
    if (StartsWithNoCase(word, "mailto:") && n > 12 && at >= 8 && dot >= 10 && dot - at > 2)
        return true;
    if (n > 6 && at >= 1 && dot >= 4 && dot - at > 2)
        return true;
    if (StartsWithNoCase(word, "http://") && n > 10 && dot >= 8)
        return true;
    if (StartsWithNoCase(word, "ftp://") && n > 9 && dot >= 7)
        return true;
    return IsDottedNumber(word);
}

QString MarkAddresses(const QString& line, std::uint32_t urlColor, std::uint32_t fontColor)
{
    QString out;
    out.reserve(line.size());
    // Each address is marked once per line, and a repeat of it stays plain.
    QSet<QString> marked;
    // The style and color start from the line's defaults and follow every code passed, so each
    // mark can restore them. Background codes are copied but not tracked.
    int style = 0;
    std::uint32_t color = fontColor;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        if (line.at(i) == QLatin1Char(' ')) {
            out += line.at(i++);
            continue;
        }
        // Codes in front of the word belong to the text before it.
        while (i < n && CodeLength(line, i) > 0) {
            const qsizetype code = CodeLength(line, i);
            if (line.at(i) == kStyleCode)
                style = int(CodeValue(line, i));
            else if (line.at(i) == kColorCode)
                color = CodeValue(line, i);
            out += line.mid(i, code);
            i += code;
        }
        qsizetype end = i;
        while (end < n && line.at(end) != QLatin1Char(' '))
            ++end;
        const QString word = line.mid(i, end - i);
        if (!word.isEmpty() && IsAddress(word) && !marked.contains(word)) {
            marked.insert(word);
            // After the address, the current style and color are written again, so the text after
            // it looks as before.
            out += StyleCode(fsUnderline) + ColorCode(urlColor) + word + StyleCode(style) + ColorCode(color);
        } else {
            // Codes inside the word still change what is in effect after it.
            for (qsizetype k = i; k < end;) {
                if (const qsizetype code = CodeLength(line, k)) {
                    if (line.at(k) == kStyleCode)
                        style = int(CodeValue(line, k));
                    else if (line.at(k) == kColorCode)
                        color = CodeValue(line, k);
                    k += code;
                } else {
                    ++k;
                }
            }
            out += word;
        }
        i = end;
    }
    return out;
}

} // namespace console
