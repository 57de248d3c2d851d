#pragma once
// The command language shared by script files, the Script Command box and the local command
// endpoint. A command line ("CD-R:/pub") is first encoded into its compact form ("302$/pub"):
// a two-digit command number, for sided commands a side digit (1 local, 2 remote), "$" and the
// argument. The executor only ever sees encoded commands.
//
// Pure functions: no window, no files; the command table is data (CommandLanguage.cpp).
#include <QString>

#include <optional>

namespace corvane::automation {

enum TCommandCode : int {
    ccConnect = 1,
    ccDisconnect = 2,
    ccAbort = 3,
    ccHide = 4,
    ccUnhide = 5,
    ccStatus = 6,
    ccHangup = 7,
    ccScript = 8,
    ccExit = 9,
    ccAscii = 10,
    ccBinary = 11,
    ccAuto = 12,
    ccTransfer = 20,
    ccGet = 21,
    ccPut = 22,
    ccDel = 23,
    ccRename = 24,
    ccChmod = 25,
    ccQueue = 26,
    ccRaw = 27,
    ccCd = 30,
    ccMd = 31,
    ccRd = 32,
    ccDir = 33,
    ccPath = 34,
    ccFilter = 35,
    ccDdeLink = 40,
    ccDdeOpen = 41,
    ccDdeClose = 42,
    ccLoadQueue = 45,
    ccSaveQueue = 46,
    ccClearQueue = 47,
    ccLoop = 50,
    ccEndLoop = 51,
    ccDelay = 52,
    ccIfExist = 53,
    ccEndIf = 54,
    ccDial = 60,
};

// The side a sided command acts on; csNone for the others (the remote side is meant).
enum TCommandSide : int { csNone = 0, csLocal = 1, csRemote = 2 };

// The error texts of the encoder.
inline QString MissingSideError() { return QStringLiteral("Missing local-remote argument"); }
inline QString MissingArgumentError() { return QStringLiteral("Missing command argument."); }
inline QString InvalidSiteError() { return QStringLiteral("Invalid site name"); }
inline QString InvalidCommandError() { return QStringLiteral("Invalid command"); }
inline QString LoopCountError() { return QStringLiteral("LOOP count is not a number"); }
inline QString DelayTimeError() { return QStringLiteral("DELAY time is not a number"); }

// The outcome of EncodeCommand: the encoded text, or the error message (and the line it was on).
struct TEncodeResult {
    QString Encoded;
    QString Error;
    int Line = -1;
    bool Ok() const { return Error.isEmpty(); }
};

// `line`: the script line (from 1), or -1 for a command from the Script Command box or the
// endpoint.
TEncodeResult EncodeCommand(const QString& text, int line);

// An encoded command taken apart again.
struct TCommand {
    int Code = 0;
    TCommandSide Side = csNone;
    QString Argument;
};

// Reads an encoded command: "NN$arg" or "NNS$arg"; nullopt for anything else (empty included).
std::optional<TCommand> DecodeCommand(const QString& encoded);

// The box a script line that does not encode shows: "Error in script file (Line N). message".
QString ScriptLineErrorText(int line, const QString& message);

// The number arguments. The whole (trimmed) argument must be the number; nullopt otherwise.
// LOOP: decimal digits, at most kMaxLoopCount. DELAY: seconds, decimal digits with an optional
// fraction, at most kMaxDelaySeconds (the timer counts milliseconds in an int).
constexpr long long kMaxLoopCount = 1000000000LL;
constexpr double kMaxDelaySeconds = 2000000.0;
std::optional<long long> LoopCount(const QString& argument);
std::optional<double> DelaySeconds(const QString& argument);

// A command line as the log may show it: the password of a CONNECT's server text
// ("host:user:password:port", "ftp://user:password@host") replaced by "xxxxxx"; other lines as
// they are.
QString MaskCommandSecrets(const QString& text);

// Whether a command of this code goes on at once (for the local side when the rule differs by
// side) rather than waiting for the operation it started.
bool ContinuesAtOnce(int code, TCommandSide side);

} // namespace corvane::automation
