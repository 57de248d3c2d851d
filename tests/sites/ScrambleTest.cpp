// Stored-password form and the per-site option string.
#include "client/sites/Scramble.h"
#include "client/sites/SiteRecord.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(Scramble, PasswordsRoundTrip)
{
    // The cases cover an empty password, the characters an ini line treats specially, Latin-1
    // codes near 255, text beyond 8 bits and a run of 511 letters.
    const QString passwords[] = {
        QString(),
        QStringLiteral("secret"),
        QStringLiteral("a:b=c [d] ;e"),
        QString::fromLatin1("\xfd\xfe\xff"),                 // codes near 255
        QString::fromUtf8("\xe2\x82\xac uro \xf0\x9f\x94\x91"),  // beyond 8 bits
        QString(511, u'x'),
    };
    for (const QString& p : passwords) {
        const QString stored = ScramblePassword(p);
        EXPECT_EQ(stored.front(), PasswordMarker);
        EXPECT_EQ(UnscramblePassword(stored), p);
        // The stored form must never hold a line break or NUL, so it can be written as a single
        // value line.
        EXPECT_FALSE(stored.contains(u'\r') || stored.contains(u'\n') || stored.contains(QChar(0)));
        if (!p.isEmpty()) {
            // Only non-empty passwords are checked here, since every string contains the empty
            // string.
            EXPECT_FALSE(stored.contains(p));
        }
    }
}

TEST(Scramble, FillersAreRandomAndInRange)
{
    const QString a = ScramblePassword("password"), b = ScramblePassword("password");
    // The fillers are drawn at random, so two scrambles of the same text differ.
    EXPECT_NE(a, b);
    // One marker, then a code and a filler for each of the 8 characters: 1 + 2 * 8 = 17.
    ASSERT_EQ(a.size(), 1 + 2 * 8);
    // Fillers sit at the even positions 2, 4, ... 16, each between 50 and 99 inclusive.
    for (qsizetype i = 2; i < a.size(); i += 2) {
        EXPECT_GE(a[i].unicode(), 50);
        EXPECT_LE(a[i].unicode(), 99);
    }
}

TEST(Scramble, OffsetWrapsModulo256)
{
    // Stored by an older version from 8-bit text: 0xFE plus the offset wrapped round to 1.
    const QString stored = QString(PasswordMarker) + QChar(1) + QChar(u'5') + QChar(0x44) + QChar(u'c');
    // Both codes decode by the same difference of 3: 0x44 gives 0x41, and 1 minus 3 wraps round to
    // 0xFE.
    EXPECT_EQ(UnscramblePassword(stored), QString::fromLatin1("\xfe" "A"));
    EXPECT_EQ(UnscramblePassword(QString(PasswordMarker)), QString());
}

TEST(SiteOptionsTest, ParsesByLength)
{
    const struct {
        const char* text;
        SiteOptions expected;
    } rows[] = {
        {"", SiteOptions{}},
        {"0112", SiteOptions{}},  // 4 characters or fewer: ignored
        {"01121", SiteOptions{0, 1, 1, 2, true, 0, 0}},
        {"112100000", SiteOptions{1, 1, 2, 1, false, 0, 0}},  // 9: positions 6-8 ignored
        {"3000000000", SiteOptions{}},
        {"2121111503", SiteOptions{2, 1, 2, 1, true, 1, 15}},
        {"2121211503", SiteOptions{2, 1, 2, 1, false, 1, 15}},  // rename only with "1"
        {"9x7a000000", SiteOptions{3, 0, 0, 0, false, 0, 0}},
        {"0000002500", SiteOptions{0, 0, 0, 0, false, 0, 0}},  // no server type 25
        {"01210119000", SiteOptions{0, 1, 2, 1, false, 0, 0}}, // 11 characters: only 1-5
    };
    // Only exactly 10 characters set the last two fields; lengths 5 to 9 and 11 take just the
    // first five, and shorter strings give the defaults.
    for (const auto& r : rows) {
        EXPECT_EQ(SiteOptions::Parse(QString::fromLatin1(r.text)), r.expected) << r.text;
    }
    EXPECT_EQ(SiteOptions{}.ToString(), DefaultSiteOptions);
    // The value 19 is written as two digits in positions 7-8, followed by 00.
    const SiteOptions o{2, 1, 2, 1, true, 1, 19};
    EXPECT_EQ(o.ToString(), "2121111900");
    EXPECT_EQ(SiteOptions::Parse(o.ToString()), o);
}

TEST(ServerTypes, IndexPlusOneIsTheServerKind)
{
    const auto list = ServerTypeList();
    ASSERT_EQ(list.size(), 20u);
    // Each entry's Type equals its position plus one, so a list index turns straight into a server
    // kind.
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(int(list[i].Type), int(i) + 1) << list[i].Name;
    EXPECT_STREQ(list[0].Name, "Auto-Detect");
    EXPECT_STREQ(list[4].Name, "Corvaned");
    EXPECT_STREQ(list[19].Name, "WarFTPD");
}

}  // namespace
