// The encoder: command text → encoded command or the error, as a table of the language's edge
// cases; then decoding back.
#include "client/automation/CommandLanguage.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvane::automation;

namespace {

struct TEncodeCase {
    const char* Text;
    const char* Encoded;  // empty when the line must not encode
    const char* Error;
};

const TEncodeCase kEncodeCases[] = {
    // Sides, letter case, the argument as it is.
    {"cd-r:/pub", "302$/pub", ""},
    {"CD-L:/home/me/My Files", "301$/home/me/My Files", ""},
    {"Cd-l:relative", "301$relative", ""},
    {"CD:/pub", "", "Missing command argument."},
    {"CD-X:/pub", "", "Missing local-remote argument"},
    {"CD-RR:/pub", "", "Missing local-remote argument"},
    {"CD-:/pub", "", "Missing local-remote argument"},
    {"CD-R:", "", "Missing command argument."},
    // The argument is everything after the first ":".
    {"GET:readme.txt:local.txt", "21$readme.txt:local.txt", ""},
    {"CONNECT:ftp://user:pw@host:21/pub", "01$ftp://user:pw@host:21/pub", ""},
    {"CHMOD:755:*.cgi", "25$755:*.cgi", ""},
    {"RENAME-R:old name:new:name", "242$old name:new:name", ""},
    {"DDELINK:other:topic:say", "40$other:topic:say", ""},
    {"GET:", "", "Missing command argument."},
    {"CONNECT", "", "Missing command argument."},  // no ":" and no "-": the word alone
    {"PUT:a-file.txt", "22$a-file.txt", ""},
    // A "-" but no ":": the whole line is the argument too.
    {"DIR-R", "332$DIR-R", ""},
    {"dir-l", "331$dir-l", ""},
    {"PATH-R", "342$PATH-R", ""},
    {"DIR", "", "Missing command argument."},
    {"DIR-Q", "", "Missing local-remote argument"},
    // Commands without argument encode without it, whatever follows.
    {"DISCONNECT", "02$", ""},
    {"disconnect:now", "02$", ""},
    {"EXIT", "09$", ""},
    {"STATUS", "06$", ""},
    {"TRANSFER", "20$", ""},
    {"ENDLOOP", "51$", ""},
    {"HANGUP", "07$", ""},
    {"ascii", "10$", ""},
    {"BINARY", "11$", ""},
    {"Auto", "12$", ""},
    {"DDEOPEN", "41$", ""},
    {"DDECLOSE", "42$", ""},
    {"CLEARQUEUE", "47$", ""},
    {"ABORT", "03$", ""},
    {"HIDE", "04$", ""},
    {"UNHIDE", "05$", ""},
    // Sided commands need their side.
    {"QUEUE-R:*.zip", "262$*.zip", ""},
    {"QUEUE:*.zip", "", "Missing command argument."},
    {"DEL-L:*.tmp", "231$*.tmp", ""},
    {"MD-R:new", "312$new", ""},
    {"RD-L:old", "321$old", ""},
    {"FILTER-R:*.txt", "352$*.txt", ""},
    // A side on a command without one is dropped with it.
    {"GET-R:x", "21$x", ""},
    // Numbers: LOOP counts and DELAY times.
    {"LOOP:3", "50$3", ""},
    {"LOOP: 3 ", "50$ 3 ", ""},
    {"LOOP:0", "50$0", ""},
    {"LOOP:three", "", "LOOP count is not a number"},
    {"LOOP:3x", "", "LOOP count is not a number"},
    {"LOOP:-3", "", "LOOP count is not a number"},
    {"LOOP:99999999999999999999999", "", "LOOP count is not a number"},
    {"DELAY:2", "52$2", ""},
    {"DELAY:0.5", "52$0.5", ""},
    {"DELAY:soon", "", "DELAY time is not a number"},
    {"DELAY:1e3", "", "DELAY time is not a number"},
    {"DELAY:.5", "", "DELAY time is not a number"},
    {"DELAY:5.", "", "DELAY time is not a number"},
    {"DELAY:99999999", "", "DELAY time is not a number"},
    {"DELAY:nan", "", "DELAY time is not a number"},
    {"DELAY", "", "Missing command argument."},
    // The rest of the table.
    {"SCRIPT:/tmp/other.txt", "08$/tmp/other.txt", ""},
    {"RAW:SITE HELP", "27$SITE HELP", ""},
    {"LOADQUEUE:q.cqf", "45$q.cqf", ""},
    {"SAVEQUEUE:q.cqf", "46$q.cqf", ""},
    {"IFEXIST:x", "53$x", ""},
    {"ENDIF", "54$", ""},
    {"DIAL:Dial-Up ISP", "60$Dial-Up ISP", ""},
    // Unknown words and empty input.
    {"", "", "Invalid command"},
    {"FROB", "", "Invalid command"},
    {"FROB:x", "", "Invalid command"},
    {"FROB-R:x", "", "Invalid command"},
    {":x", "", "Invalid command"},
    {"-", "", "Missing local-remote argument"},
};

TEST(EncodeCommand, TableOfLinesAndErrors)
{
    for (const TEncodeCase& c : kEncodeCases) {
        const TEncodeResult result = EncodeCommand(QString::fromUtf8(c.Text), 7);
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(result.Encoded, QString::fromUtf8(c.Encoded));
        EXPECT_EQ(result.Error, QString::fromUtf8(c.Error));
        EXPECT_EQ(result.Ok(), result.Error.isEmpty());
        EXPECT_EQ(result.Line, 7);
    }
}

TEST(EncodeCommand, ErrorsCarryTheLineTheyCameFrom)
{
    EXPECT_EQ(EncodeCommand(QStringLiteral("LOOP:x"), 12).Line, 12);
    EXPECT_EQ(EncodeCommand(QStringLiteral("LOOP:x"), -1).Line, -1);
    EXPECT_EQ(ScriptLineErrorText(12, LoopCountError()),
              QStringLiteral("Error in script file (Line 12). LOOP count is not a number"));
}

TEST(DecodeCommand, EveryEncodedLineDecodesToItsParts)
{
    for (const TEncodeCase& c : kEncodeCases) {
        if (*c.Encoded == '\0')
            continue;
        SCOPED_TRACE(c.Encoded);
        const std::optional<TCommand> command = DecodeCommand(QString::fromUtf8(c.Encoded));
        ASSERT_TRUE(command);
        EXPECT_EQ(command->Code, QString::fromUtf8(c.Encoded).left(2).toInt());
        EXPECT_EQ(command->Argument, QString::fromUtf8(c.Encoded).section(QLatin1Char('$'), 1));
    }
    const std::optional<TCommand> cd = DecodeCommand(QStringLiteral("301$/x"));
    ASSERT_TRUE(cd);
    EXPECT_EQ(cd->Side, csLocal);
    // Without a side digit the remote side is meant.
    EXPECT_EQ(DecodeCommand(QStringLiteral("21$x"))->Side, csRemote);
}

TEST(DecodeCommand, RefusesWhatTheEncoderNeverMakes)
{
    for (const char* text : {"", "$", "1$x", "0123$x", "99$x", "3a$x", "303$x", "ab$", "21x"})
        EXPECT_FALSE(DecodeCommand(QString::fromUtf8(text))) << text;
}

TEST(CommandNumbers, LoopCountsAndDelayTimes)
{
    EXPECT_EQ(LoopCount(QStringLiteral("007")), 7);
    EXPECT_EQ(LoopCount(QString::number(kMaxLoopCount)), kMaxLoopCount);
    EXPECT_FALSE(LoopCount(QString::number(kMaxLoopCount + 1)));
    EXPECT_FALSE(LoopCount(QString()));
    EXPECT_DOUBLE_EQ(*DelaySeconds(QStringLiteral("1.25")), 1.25);
    EXPECT_DOUBLE_EQ(*DelaySeconds(QStringLiteral("2000000")), 2000000.0);
    EXPECT_FALSE(DelaySeconds(QStringLiteral("2000000.5")));
    EXPECT_FALSE(DelaySeconds(QStringLiteral("1.2.3")));
}

TEST(MaskCommandSecrets, PasswordsOfConnectNeverReachTheLog)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"CONNECT:host:me:secret:21", "CONNECT:host:me:xxxxxx:21"},
        {"connect:host:me:secret", "connect:host:me:xxxxxx"},
        {"CONNECT:host:me", "CONNECT:host:me"},
        {"CONNECT:ftp://me:secret@host/pub", "CONNECT:ftp://me:xxxxxx@host/pub"},
        {"CONNECT:ftp://host/pub", "CONNECT:ftp://host/pub"},
        {"CONNECT:My site", "CONNECT:My site"},
        // An IPv6 host's own colons are no field separators.
        {"CONNECT:[::1]:me:secret:2121", "CONNECT:[::1]:me:xxxxxx:2121"},
        {"CONNECT: [2001:db8::7]:me:secret", "CONNECT: [2001:db8::7]:me:xxxxxx"},
        {"CONNECT:ftp://me:secret@[::1]:2121/pub", "CONNECT:ftp://me:xxxxxx@[::1]:2121/pub"},
        {"GET:a:b:c", "GET:a:b:c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskCommandSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(CommandContinuation, SidedCommandsGoOnAtOnceOnlyLocally)
{
    EXPECT_TRUE(ContinuesAtOnce(ccCd, csLocal));
    EXPECT_FALSE(ContinuesAtOnce(ccCd, csRemote));
    EXPECT_TRUE(ContinuesAtOnce(ccQueue, csRemote));
    EXPECT_FALSE(ContinuesAtOnce(ccGet, csRemote));
    EXPECT_FALSE(ContinuesAtOnce(ccDelay, csNone));
    EXPECT_TRUE(ContinuesAtOnce(ccLoop, csNone));
    EXPECT_FALSE(ContinuesAtOnce(ccDial, csNone));
}

} // namespace
