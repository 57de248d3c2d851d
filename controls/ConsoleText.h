#pragma once
// The console's line text: formatting codes embedded in the text, the plain text without them,
// and the recognition and marking of addresses (web, news, mail, FTP and dotted numeric ones).
#include <QColor>
#include <QString>

#include <cstdint>

namespace console {

// A code character is followed by its hexadecimal digits.
inline constexpr QChar kStyleCode = QChar(1);      // 2 digits: bit set of TStyleBits
inline constexpr QChar kColorCode = QChar(2);      // 6 digits: text colour 0xBBGGRR
inline constexpr QChar kBackgroundCode = QChar(3); // 6 digits: background colour 0xBBGGRR

enum TStyleBits { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Passed for a colour, it means "no colour given".
inline constexpr std::uint32_t kNoColor = 0xFFFBFF;

std::uint32_t ColorRef(const QColor& color);
QColor ColorOfRef(std::uint32_t ref);

QString StyleCode(int style);
QString ColorCode(std::uint32_t ref);
QString BackgroundCode(std::uint32_t ref);

// Number of characters of the code starting at `at` (the code character and its digits, fewer
// at the end of the text), or 0 when the character there is not a code.
qsizetype CodeLength(const QString& text, qsizetype at);
// The value of the code starting at `at` (its digits read as hexadecimal, 0 when unreadable).
std::uint32_t CodeValue(const QString& text, qsizetype at);

// The text with every code and its digits removed.
QString PlainText(const QString& coded);

// A segment as it enters a line: characters below 32 removed, then the codes put in front in
// the order style, background (unless kNoColor), text colour (unless kNoColor). An empty text
// gives an empty segment.
QString BuildSegment(const QString& text, std::uint32_t background, std::uint32_t color, int style);

// Whether one blank-free word is an address the console underlines.
bool IsAddress(const QString& word);

// Marks every address among the blank-separated words of a coded line: the first occurrence of
// each is underlined in `urlColor` and followed by the style and text colour that were in effect
// before it, so the rest of the line keeps its colour (`fontColor` when no colour code precedes
// it). Codes glued to the front of a word are not part of the word.
QString MarkAddresses(const QString& line, std::uint32_t urlColor, std::uint32_t fontColor);

} // namespace console
