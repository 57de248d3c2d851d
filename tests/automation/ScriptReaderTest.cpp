// The script reader: where reading stops, comments, and the outside-input limits (not text, a
// line over 64 KiB, a million lines), each a clear error with its line and never a hang.
#include "client/automation/ScriptReader.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvane::automation;

namespace {

// One row: the input bytes, the expected status, the encoded commands, and the line reported,
// which is 0 when reading succeeds.
struct TReadCase {
    const char* Name;
    QByteArray Bytes;
    TScriptReadStatus Status;
    QStringList Commands;
    int Line;
};

TEST(ReadScript, WhereReadingStopsAndWhatIsSkipped)
{
    // Commands come out as "code$argument", e.g. "CD-R:/pub" as "302$/pub" and "EXIT" as "09$".
    // Later rows show an empty first line yielding nothing, END matching only in upper case, the
    // line of a NUL byte or bad UTF-8 being reported, and an empty file counting as Ok.
    const TReadCase cases[] = {
        {"plain", "CONNECT:host\r\nCD-R:/pub\r\nGET:*.zip\r\nEXIT\r\n", TScriptReadStatus::Ok,
         {"01$host", "302$/pub", "21$*.zip", "09$"}, 0},
        {"LF line ends, no last line end", "CD-R:/pub\nEXIT", TScriptReadStatus::Ok, {"302$/pub", "09$"}, 0},
        {"first line empty runs nothing", "\r\nCONNECT:host\r\n", TScriptReadStatus::Ok, {}, 0},
        {"an empty line ends the script", "CD-R:/a\n\nCD-R:/b\n", TScriptReadStatus::Ok, {"302$/a"}, 0},
        {"END ends it; errors after END are never seen", "CD-R:/a\nEND\nFROB\n", TScriptReadStatus::Ok,
         {"302$/a"}, 0},
        {"end in lower case is a command, and not one", "CD-R:/a\nend\n", TScriptReadStatus::EncodingError, {}, 2},
        {"comments are never encoded", "# FROB\n#\nCD-R:/a\n", TScriptReadStatus::Ok, {"302$/a"}, 0},
        {"the first bad line stops it", "CD-R:/a\nCD:/pub\nEXIT\n", TScriptReadStatus::EncodingError, {}, 2},
        {"a LOOP count that is not a number", "LOOP:many\nENDLOOP\n", TScriptReadStatus::EncodingError, {}, 1},
        {"UTF-8 names", "GET:f\xc3\xbcr.txt\n", TScriptReadStatus::Ok, {QString::fromUtf8("21$f\xc3\xbcr.txt")}, 0},
        {"a NUL byte", QByteArray("CD-R:/a\nGET:a\0b\n", 16), TScriptReadStatus::NotText, {}, 2},
        {"bytes that are not UTF-8", "CD-R:/a\nGET:\xff\xfe\n", TScriptReadStatus::NotText, {}, 2},
        {"empty file", "", TScriptReadStatus::Ok, {}, 0},
    };
    for (const TReadCase& c : cases) {
        // Labels any failing expectation with the case name.
        SCOPED_TRACE(c.Name);
        const TScriptReadResult result = ReadScriptBytes(c.Bytes);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Commands, c.Commands);
        EXPECT_EQ(result.Line, c.Line);
    }
}

TEST(ReadScript, ErrorTextsNameTheLine)
{
    const TScriptReadResult bad = ReadScriptBytes("CONNECT:h\nCD-X:/pub\n");
    EXPECT_EQ(bad.ErrorText(), QStringLiteral("Error in script file (Line 2). Missing local-remote argument"));
    const TScriptReadResult binary = ReadScriptBytes(QByteArray("\x7f" "ELF\0\0", 6));
    EXPECT_EQ(binary.Status, TScriptReadStatus::NotText);
    EXPECT_EQ(binary.ErrorText(), QStringLiteral("Error in script file (Line 1). The script file is not a text file"));
}

TEST(ReadScript, LineLengthLimit)
{
    // Exactly kMaxScriptLineBytes bytes: 4 for "GET:" plus the rest as 'a'. It is still accepted
    // with CRLF after it, so the line end does not count toward the limit.
    const QByteArray atLimit = "GET:" + QByteArray(kMaxScriptLineBytes - 4, 'a');
    const TScriptReadResult fits = ReadScriptBytes(atLimit + "\r\nEXIT\r\n");
    ASSERT_EQ(fits.Status, TScriptReadStatus::Ok);
    EXPECT_EQ(fits.Commands.size(), 2);

    const TScriptReadResult over = ReadScriptBytes("EXIT\n" + atLimit + "a\nEXIT\n");
    EXPECT_EQ(over.Status, TScriptReadStatus::LineTooLong);
    EXPECT_EQ(over.Line, 2);
    EXPECT_TRUE(over.Commands.isEmpty());

    // A huge last line without a line end.
    const TScriptReadResult tail = ReadScriptBytes("EXIT\nGET:" + QByteArray(3 * kMaxScriptLineBytes, 'b'));
    // Even a last line with no line end, three times the limit, is rejected as too long.
    EXPECT_EQ(tail.Status, TScriptReadStatus::LineTooLong);
}

TEST(ReadScript, AMillionLinesIsRefusedNotRun)
{
    QByteArray bytes;
    // Each line is 7 bytes ("ASCII\r\n"); reserving the full size up front avoids growing the
    // buffer a million times.
    bytes.reserve(1000000 * 7);
    for (int i = 0; i < 1000000; ++i)
        bytes += "ASCII\r\n";
    const TScriptReadResult result = ReadScriptBytes(bytes);
    EXPECT_EQ(result.Status, TScriptReadStatus::TooManyLines);
    // The reported line is the first one past the limit, kMaxScriptLines + 1.
    EXPECT_EQ(result.Line, kMaxScriptLines + 1);
    EXPECT_TRUE(result.Commands.isEmpty());

    // The same million lines after an END are never read.
    const TScriptReadResult ended = ReadScriptBytes("EXIT\nEND\n" + bytes);
    EXPECT_TRUE(ended.Ok());
    EXPECT_EQ(ended.Commands, QStringList{QStringLiteral("09$")});
}

TEST(ReadScriptFile, MissingUnreadableAndNotAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(ReadScriptFile(dir.filePath(QStringLiteral("none.txt"))).Status, TScriptReadStatus::Missing);
    // An empty path counts as Missing, like a path that does not exist, while a directory is
    // Unreadable.
    EXPECT_EQ(ReadScriptFile(QString()).Status, TScriptReadStatus::Missing);
    EXPECT_EQ(ReadScriptFile(dir.path()).Status, TScriptReadStatus::Unreadable);
    // A FIFO would block a plain open until some writer came.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Unreadable is returned at once; a blocking open here would hang the test.
    EXPECT_EQ(ReadScriptFile(fifo).Status, TScriptReadStatus::Unreadable);

    const QString good = dir.filePath(QStringLiteral("good.txt"));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# fetch\r\nCONNECT:host\r\nGET:*\r\n");
    file.close();
    const TScriptReadResult read = ReadScriptFile(good);
    EXPECT_TRUE(read.Ok());
    EXPECT_EQ(read.Commands, (QStringList{QStringLiteral("01$host"), QStringLiteral("21$*")}));
    // Missing has no line number in its text, unlike errors inside a script.
    EXPECT_EQ(ReadScriptFile(dir.filePath(QStringLiteral("none.txt"))).ErrorText(),
              QStringLiteral("ERROR: Cant open script file"));
}

} // namespace
