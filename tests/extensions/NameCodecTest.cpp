// Names from the server are shown decoded and go back as exactly the bytes they came as.
#include "ftp/NameCodec.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(NameCodec, ShownAndSentBackByteExact)
{
    struct Case {
        const char* Why;
        QByteArray Raw;
        QString Shown;
    };
    const std::vector<Case> Cases = {
        {"ASCII", "hello.txt", "hello.txt"},
        {"UTF-8", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt", QString::fromUtf8("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt")},
        {"Latin-1 (not UTF-8)", "M\xfcller r\xe9sum\xe9.txt", QString::fromUtf8("M\xc3\xbcller r\xc3\xa9sum\xc3\xa9.txt")},
        {"Latin-1 bytes that are partly UTF-8 sequences", "\xc3\xa9\xfc", QString::fromUtf8("\xc3\x83\xc2\xa9\xc3\xbc")},
        {"a byte-order mark is part of the name", "\xef\xbb\xbfname", QChar(0xfeff) + QStringLiteral("name")},
        {"overlong UTF-8 is not UTF-8", "\xc0\xaf", QString::fromUtf8("\xc3\x80\xc2\xaf")},
        {"an encoded surrogate is not UTF-8", "\xed\xa0\x80", QString::fromUtf8("\xc3\xad\xc2\xa0\xc2\x80")},
        {"truncated sequence at the end", "abc\xe6\x97", QString::fromUtf8("abc\xc3\xa6\xc2\x97")},
        {"control characters", "a\x01" "b", QString::fromLatin1("a\x01" "b")},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Why);
        TNameCodec Codec;
        const QString Shown = Codec.Decode(C.Raw);
        EXPECT_EQ(Shown, C.Shown);
        EXPECT_EQ(DecodeUtf8OrLatin1(C.Raw), C.Shown);
        bool Ok = false;
        EXPECT_EQ(Codec.Encode(Shown, &Ok), C.Raw);
        EXPECT_TRUE(Ok);
    }
}

TEST(NameCodec, PathsMixNamesOfBothEncodings)
{
    TNameCodec Codec;
    // A UTF-8 folder holding a Latin-1 name (as PWD or a listing path gives it).
    const QByteArray Raw = "/home/caf\xc3\xa9/r\xe9sum\xe9.txt";
    const QString Shown = Codec.Decode(Raw);
    EXPECT_EQ(Shown, QString::fromUtf8("/home/caf\xc3\xa9/r\xc3\xa9sum\xc3\xa9.txt"));
    EXPECT_EQ(Codec.Encode(Shown), Raw);
    // The name alone, as a later command sends it, and inside another path.
    const QString Name = QString::fromUtf8("r\xc3\xa9sum\xc3\xa9.txt");
    EXPECT_EQ(Codec.Encode(Name), QByteArray("r\xe9sum\xe9.txt"));
    EXPECT_EQ(Codec.Encode(QStringLiteral("backup/") + Name), QByteArray("backup/r\xe9sum\xe9.txt"));
    // A name typed by the user goes out in UTF-8.
    EXPECT_EQ(Codec.Encode(QString::fromUtf8("new \xc3\xa9t\xc3\xa9")), QByteArray("new \xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(Codec.Remembered(), 1);
    // Listed later in its UTF-8 form, the same text goes back in that form.
    Codec.Decode(QByteArray("r\xc3\xa9sum\xc3\xa9.txt"));
    EXPECT_EQ(Codec.Encode(Name), QByteArray("r\xc3\xa9sum\xc3\xa9.txt"));
    EXPECT_EQ(Codec.Remembered(), 0);
}

// A command line: the word stays, the argument (a name with blanks, a path) goes through the
// codec, so the listed bytes come back whatever else the line holds.
TEST(NameCodec, CommandLinesCarryTheListedBytesOfTheirArgument)
{
    TNameCodec Codec;
    const QString Name = Codec.Decode(QByteArray("r\xe9sum\xe9 final.txt"));
    const struct {
        QString Line;
        QByteArray Wire;
    } Cases[] = {
        {"RETR " + Name, "RETR r\xe9sum\xe9 final.txt"},
        {"CWD docs/" + Name, "CWD docs/r\xe9sum\xe9 final.txt"},
        {"RNTO " + QString::fromUtf8("n\xc3\xa9w"), "RNTO n\xc3\xa9w"},
        {QStringLiteral("PWD"), "PWD"},
        {QStringLiteral("LIST -al"), "LIST -al"},
    };
    for (const auto& C : Cases) {
        bool Ok = false;
        EXPECT_EQ(Codec.EncodeCommand(C.Line, &Ok), C.Wire) << C.Line.toStdString();
        EXPECT_TRUE(Ok);
    }
    TNameCodec Latin(QStringLiteral("ISO-8859-1"));
    bool Ok = true;
    Latin.EncodeCommand(QStringLiteral("DELE \u20ac.txt"), &Ok);
    EXPECT_FALSE(Ok);
}

TEST(NameCodec, SiteEncodings)
{
    struct Case {
        const char* Encoding;
        QByteArray Raw;
        QString Shown;
    };
    const std::vector<Case> Cases = {
        {"ISO-8859-1", "caf\xe9", QString::fromUtf8("caf\xc3\xa9")},
        // Valid UTF-8 bytes are Latin-1 text on a Latin-1 site.
        {"ISO-8859-1", "caf\xc3\xa9", QString::fromUtf8("caf\xc3\x83\xc2\xa9")},
        {"windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2", QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82")},
        {"Shift_JIS", "\x93\xfa\x96\x7b", QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac")},
        // Bytes the site's encoding cannot decode still go back as they came.
        {"Shift_JIS", "\x85\x40\xff", QString()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Encoding);
        TNameCodec Codec{QString::fromLatin1(C.Encoding)};
        ASSERT_TRUE(Codec.Valid());
        EXPECT_FALSE(Codec.IsUtf8());
        const QString Shown = Codec.Decode(C.Raw);
        if (!C.Shown.isNull()) {
            EXPECT_EQ(Shown, C.Shown);
        }
        EXPECT_EQ(Codec.Encode(Shown), C.Raw);
    }
}

TEST(NameCodec, TextTheEncodingCannotCarryIsReported)
{
    TNameCodec Latin(QStringLiteral("ISO-8859-1"));
    bool Ok = true;
    Latin.Encode(QString::fromUtf8("\xe6\x97\xa5.txt"), &Ok);
    EXPECT_FALSE(Ok);
    Ok = false;
    EXPECT_EQ(Latin.Encode(QString::fromUtf8("caf\xc3\xa9"), &Ok), QByteArray("caf\xe9"));
    EXPECT_TRUE(Ok);

    TNameCodec Utf8;
    Ok = true;
    Utf8.Encode(QString(QChar(0xd800)), &Ok); // a lone surrogate
    EXPECT_FALSE(Ok);

    TNameCodec Unknown(QStringLiteral("no-such-encoding"));
    EXPECT_FALSE(Unknown.Valid());
    EXPECT_TRUE(Unknown.IsUtf8());
    EXPECT_EQ(Unknown.Decode(QByteArray("caf\xe9")), QString::fromUtf8("caf\xc3\xa9"));
}

} // namespace
