// The console's line text: codes, plain text, address recognition and marking, wrapping.
#include "controls/ConsoleText.h"
#include "controls/ConsoleWrap.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace console;

namespace {

TEST(ConsoleSegment, CodesComeStyleThenBackgroundThenColourThenText)
{
    // BuildSegment takes the text, background, font colour and style. A kNoColor colour writes no
    // code for it, and fsBold with fsUnderline adds up to style 05.
    EXPECT_EQ(BuildSegment("hello", kNoColor, 0x0000FF, 0), QString("\x01" "00" "\x02" "0000FF" "hello"));
    EXPECT_EQ(BuildSegment("x", 0xE0FFFF, 0x800000, fsBold | fsUnderline),
              QString("\x01" "05" "\x03" "E0FFFF" "\x02" "800000" "x"));
    EXPECT_EQ(BuildSegment("plain", kNoColor, kNoColor, 0), QString("\x01" "00" "plain"));
    // Empty text gives an empty string with no codes at all, and so does text made only of control
    // characters.
    EXPECT_EQ(BuildSegment("", kNoColor, 0, 0), QString());
    // Control characters are removed; one made only of them is empty.
    EXPECT_EQ(BuildSegment("a\tb\r\n", kNoColor, kNoColor, 0), QString("\x01" "00" "ab"));
    EXPECT_EQ(BuildSegment("\r\n", kNoColor, kNoColor, 0), QString());
}

TEST(ConsoleSegment, PlainTextDropsCodesAndTheirDigits)
{
    const QString coded = BuildSegment("220 ready ", kNoColor, 0x800000, 0)
                        + BuildSegment("now", 0xFFFFFF, 0x0000FF, fsItalic);
    // PlainText removes each code together with its digits, so two coded segments read as their
    // texts joined.
    EXPECT_EQ(PlainText(coded), "220 ready now");
    EXPECT_EQ(PlainText(QString("tail\x02" "12")), "tail"); // a code cut short at the end
    // ColorRef keeps red in the lowest byte: pure red gives 0x0000FF, and 0x800000 reads back as
    // blue 128.
    EXPECT_EQ(ColorRef(QColor(255, 0, 0)), 0x0000FFu);
    EXPECT_EQ(ColorOfRef(0x800000), QColor(0, 0, 128));
}

struct AddressCase {
    const char* word;
    bool address;
};

class AddressTable : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTable, Recognizes)
{
    EXPECT_EQ(IsAddress(GetParam().word), GetParam().address) << GetParam().word;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AddressTable,
    ::testing::Values(
        // common conditions
        AddressCase{"a.bc", false}, AddressCase{"www.example.com.", false}, AddressCase{"www.exa..com", false},
        AddressCase{"www.exämple.com", false},
        // www.: longer than 7, a further "."
        AddressCase{"www.a.b", false}, AddressCase{"www.ab.cd", true}, AddressCase{"www.abcde", false},
        AddressCase{"WWW.ab.cd", true},
        // news: longer than 7, "." after the fourth character
        AddressCase{"news:a.b", true}, AddressCase{"news:a", false}, AddressCase{"news:abc", false},
        // mailto: longer than 12, "@" beyond 8, "." beyond 10, at least two characters between
        AddressCase{"mailto:ab@cd.ef", true}, AddressCase{"mailto:a@cd.ef", true},
        AddressCase{"mailto:ab@c.def", false}, AddressCase{"mailto:a@b.c", false},
        // plain mail: longer than 6, "@" after the first character, "." beyond 4, two between
        AddressCase{"ab@cd.ef", true}, AddressCase{"ab@c.def", false}, AddressCase{"@abc.def", false},
        AddressCase{"a@bc.de", true}, AddressCase{"a@b.cde", false}, AddressCase{"ab@cdef", false}, AddressCase{"j.doe@example.com", false},
        // http:// longer than 10, first "." beyond 8
        AddressCase{"http://a.bc", true}, AddressCase{"http://.abc", false}, AddressCase{"http://a.b", false},
        AddressCase{"http://ab.c", true}, AddressCase{"HTTP://host.org/x", true},
        AddressCase{"http://abc", false},
        // ftp:// longer than 9, first "." beyond 7
        AddressCase{"ftp://a.bc", true}, AddressCase{"ftp://.abc", false}, AddressCase{"ftp://a.b", false},
        AddressCase{"ftp://ab.c", true}, AddressCase{"ftp://abc", false},
        // four decimal parts of 1-3 digits, each at most 255
        AddressCase{"192.168.1.20", true}, AddressCase{"255.255.255.255", true}, AddressCase{"0.0.0.0", true},
        AddressCase{"256.1.1.1", false}, AddressCase{"1.2.3", false}, AddressCase{"1.2.3.4.5", false},
        AddressCase{"1.2.3.0255", false}, AddressCase{"1.2.3.x", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ConsoleMarking, KeepsTheSurroundingColourAndStyle)
{
    const QString line = BuildSegment("see http://www.example.com/x now", kNoColor, 0x0000FF, fsBold);
    const QString marked = MarkAddresses(line, 0xFF0000, 0x000000);
    // The address is wrapped in style 04 and colour FF0000. Afterwards the segment's style 01 and
    // colour 0000FF are written again, so the text around the address keeps its look and the plain
    // text is unchanged.
    EXPECT_EQ(marked, QString("\x01" "01" "\x02" "0000FF" "see "
                              "\x01" "04" "\x02" "FF0000" "http://www.example.com/x" "\x01" "01" "\x02" "0000FF"
                              " now"));
    EXPECT_EQ(PlainText(marked), PlainText(line));
}

TEST(ConsoleMarking, FirstWordOfASegmentAndRepeatsAreMarkedOnce)
{
    const QString line = BuildSegment("192.168.1.20 answers, 192.168.1.20 again", kNoColor, 0x800000, 0);
    const QString marked = MarkAddresses(line, 0xFF0000, 0x000000);
    // The address that opens the segment is marked right after the segment's own codes, while its
    // repeat later in the line stays unmarked.
    EXPECT_EQ(marked, QString("\x01" "00" "\x02" "800000"
                              "\x01" "04" "\x02" "FF0000" "192.168.1.20" "\x01" "00" "\x02" "800000"
                              " answers, 192.168.1.20 again"));
}

TEST(ConsoleMarking, WithoutColourCodesTheFontColourIsRestored)
{
    // With no colour code in the line, the font colour passed in, 0x123456, is the one restored
    // after the address, along with style 00. A line with no address comes back unchanged.
    EXPECT_EQ(MarkAddresses("mail ab@cd.ef", 0xFF0000, 0x123456),
              QString("mail \x01" "04" "\x02" "FF0000" "ab@cd.ef" "\x01" "00" "\x02" "123456"));
    EXPECT_EQ(MarkAddresses("nothing here", 0xFF0000, 0), "nothing here");
}

// Every character 10 pixels wide, 20 when bold.
int FixedWidth(QChar, int style) { return style & fsBold ? 20 : 10; }

struct WrapCase {
    const char* name;
    QString text;
    int width;
    int startX;
    std::vector<int> positions;
};

class WrapTable : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTable, EndsRowsAt)
{
    const WrapCase& c = GetParam();
    EXPECT_EQ(WrapPositions(c.text, c.width, c.startX, FixedWidth), c.positions);
}

// The same rule in other cases: "aaaa bbbb cccc" fits nine characters per row, so the first row
// ends after the blank at 5 and the rest fits. With startX 35 only six characters fit. Bold
// characters are 20 wide, so "aaa " reaches 81 and the next "b" would reach 101; that row ends at
// 3 code characters plus 4.
INSTANTIATE_TEST_SUITE_P(
    Rows, WrapTable,
    ::testing::Values(
        // x starts at 1: nine characters reach 91, the tenth 101 >= 100.
        WrapCase{"FitsInOneRow", "aaaa bbbb", 100, 1, {9}},
        WrapCase{"EndsAfterTheLastBlank", "aaaa bbbb cccc", 100, 1, {5, 14}},
        WrapCase{"SeveralRows", "aa bb cc dd ee ff gg hh", 100, 1, {9, 18, 23}},
        WrapCase{"LongWordBrokenBeforeTheCharacterThatDoesNotFit", "abcdefghijklmnop", 100, 1, {9, 16}},
        WrapCase{"ReachingTheWidthExactlyEndsTheRow", "aaaaaaaaa", 91, 1, {8, 9}},
        WrapCase{"IconMovesTheStart", "aaaa bbbb", 100, 35, {5, 9}},
        WrapCase{"CodesTakeNoWidth", QString("\x01" "00" "\x02" "0000FF" "aaaa bbbb cccc"), 100, 1, {15, 24}},
        WrapCase{"BoldIsWider", QString("\x01" "01" "aaa bbbb"), 100, 1, {7, 11}},
        WrapCase{"EmptyLine", "", 100, 1, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleWrap, ACharacterWiderThanTheRowKeepsARowOfItsOwn)
{
    // A character wider than the row still goes in, alone, so each of the three characters ends a
    // row of its own.
    EXPECT_EQ(WrapPositions("abc", 100, 1, [](QChar, int) { return 150; }), (std::vector<int>{1, 2, 3}));
}

} // namespace
