#include "client/automation/CommandLanguage.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace corvane::automation {

namespace {

enum TArgRule : std::uint8_t { argNone, argRequired, argOptional };
enum TContinueRule : std::uint8_t { goAtOnce, goWhenDone, goLocalAtOnce };

struct TCommandRow {
    const char* Word;
    int Code;
    TArgRule Argument;  // argNone: encoded without argument
    bool Sided;
    TContinueRule Continues;
};

// The command table. DIR and PATH keep whatever follows ":" (the argument is ignored), and a
// line without ":" gives them the whole line, so they take an optional argument.
constexpr std::array kCommands{
    TCommandRow{"CONNECT", ccConnect, argRequired, false, goWhenDone},
    TCommandRow{"DISCONNECT", ccDisconnect, argNone, false, goWhenDone},
    TCommandRow{"ABORT", ccAbort, argNone, false, goAtOnce},
    TCommandRow{"HIDE", ccHide, argNone, false, goAtOnce},
    TCommandRow{"UNHIDE", ccUnhide, argNone, false, goAtOnce},
    TCommandRow{"STATUS", ccStatus, argNone, false, goAtOnce},
    TCommandRow{"HANGUP", ccHangup, argNone, false, goAtOnce},
    TCommandRow{"SCRIPT", ccScript, argRequired, false, goAtOnce},
    TCommandRow{"EXIT", ccExit, argNone, false, goAtOnce},
    TCommandRow{"ASCII", ccAscii, argNone, false, goAtOnce},
    TCommandRow{"BINARY", ccBinary, argNone, false, goAtOnce},
    TCommandRow{"AUTO", ccAuto, argNone, false, goAtOnce},
    TCommandRow{"TRANSFER", ccTransfer, argNone, false, goWhenDone},
    TCommandRow{"GET", ccGet, argRequired, false, goWhenDone},
    TCommandRow{"PUT", ccPut, argRequired, false, goWhenDone},
    TCommandRow{"DEL", ccDel, argRequired, true, goLocalAtOnce},
    TCommandRow{"RENAME", ccRename, argRequired, true, goLocalAtOnce},
    TCommandRow{"CHMOD", ccChmod, argRequired, false, goWhenDone},
    TCommandRow{"QUEUE", ccQueue, argRequired, true, goAtOnce},
    TCommandRow{"RAW", ccRaw, argRequired, false, goWhenDone},
    TCommandRow{"CD", ccCd, argRequired, true, goLocalAtOnce},
    TCommandRow{"MD", ccMd, argRequired, true, goLocalAtOnce},
    TCommandRow{"RD", ccRd, argRequired, true, goLocalAtOnce},
    TCommandRow{"DIR", ccDir, argOptional, true, goLocalAtOnce},
    TCommandRow{"PATH", ccPath, argOptional, true, goAtOnce},
    TCommandRow{"FILTER", ccFilter, argRequired, true, goAtOnce},
    TCommandRow{"DDELINK", ccDdeLink, argRequired, false, goAtOnce},
    TCommandRow{"DDEOPEN", ccDdeOpen, argNone, false, goAtOnce},
    TCommandRow{"DDECLOSE", ccDdeClose, argNone, false, goAtOnce},
    TCommandRow{"LOADQUEUE", ccLoadQueue, argRequired, false, goAtOnce},
    TCommandRow{"SAVEQUEUE", ccSaveQueue, argRequired, false, goAtOnce},
    TCommandRow{"CLEARQUEUE", ccClearQueue, argNone, false, goAtOnce},
    TCommandRow{"LOOP", ccLoop, argRequired, false, goAtOnce},
    TCommandRow{"ENDLOOP", ccEndLoop, argNone, false, goAtOnce},
    TCommandRow{"DELAY", ccDelay, argRequired, false, goWhenDone},
    TCommandRow{"IFEXIST", ccIfExist, argRequired, false, goAtOnce},
    TCommandRow{"ENDIF", ccEndIf, argNone, false, goAtOnce},
    TCommandRow{"DIAL", ccDial, argRequired, false, goWhenDone},
};

const TCommandRow* FindWord(const QString& word)
{
    for (const TCommandRow& row : kCommands)
        if (word == QLatin1String(row.Word))
            return &row;
    return nullptr;
}

const TCommandRow* FindCode(int code)
{
    for (const TCommandRow& row : kCommands)
        if (row.Code == code)
            return &row;
    return nullptr;
}

TEncodeResult Failure(const QString& message, int line)
{
    TEncodeResult result;
    result.Error = message;
    result.Line = line;
    return result;
}

bool AllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

std::optional<long long> LoopCount(const QString& argument)
{
    const QString text = argument.trimmed();
    if (!AllDigits(text))
        return std::nullopt;
    // Leading zeros are harmless; the value is bounded before it can overflow.
    long long value = 0;
    for (QChar c : text) {
        value = value * 10 + (c.unicode() - '0');
        if (value > kMaxLoopCount)
            return std::nullopt;
    }
    return value;
}

std::optional<double> DelaySeconds(const QString& argument)
{
    const QString text = argument.trimmed();
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QStringView whole = QStringView(text).left(dot < 0 ? text.size() : dot);
    const QStringView fraction = dot < 0 ? QStringView() : QStringView(text).mid(dot + 1);
    if (!AllDigits(whole) || (dot >= 0 && !AllDigits(fraction)))
        return std::nullopt;
    if (whole.size() > 12)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value > kMaxDelaySeconds)
        return std::nullopt;
    return value;
}

TEncodeResult EncodeCommand(const QString& text, int line)
{
    QString word;
    QString argument;
    TCommandSide side = csNone;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0 || text.contains(QLatin1Char('-'))) {
        word = (colon >= 0 ? text.left(colon) : text).toUpper();
        argument = colon >= 0 ? text.mid(colon + 1) : text;
        const qsizetype dash = word.indexOf(QLatin1Char('-'));
        if (dash >= 0) {
            const QString letter = word.mid(dash + 1);
            if (letter == QLatin1String("L"))
                side = csLocal;
            else if (letter == QLatin1String("R"))
                side = csRemote;
            else
                return Failure(MissingSideError(), line);
            word.chop(2);
        }
    } else {
        word = text.toUpper();
    }

    const TCommandRow* row = FindWord(word);
    if (!row)
        return Failure(InvalidCommandError(), line);
    if (row->Argument == argRequired && argument.isEmpty())
        return Failure(MissingArgumentError(), line);
    if (row->Sided && side == csNone)
        return Failure(MissingArgumentError(), line);
    if (row->Code == ccLoop && !LoopCount(argument))
        return Failure(LoopCountError(), line);
    if (row->Code == ccDelay && !DelaySeconds(argument))
        return Failure(DelayTimeError(), line);

    TEncodeResult result;
    result.Line = line;
    result.Encoded = QStringLiteral("%1").arg(row->Code, 2, 10, QLatin1Char('0'));
    if (row->Sided)
        result.Encoded += QString::number(int(side));
    result.Encoded += QLatin1Char('$');
    if (row->Argument != argNone)
        result.Encoded += argument;
    return result;
}

std::optional<TCommand> DecodeCommand(const QString& encoded)
{
    const qsizetype dollar = encoded.indexOf(QLatin1Char('$'));
    if (dollar != 2 && dollar != 3)
        return std::nullopt;
    const QStringView number = QStringView(encoded).left(dollar);
    if (!AllDigits(number))
        return std::nullopt;
    TCommand command;
    command.Code = number.left(2).toInt();
    command.Side = csRemote;
    if (dollar == 3) {
        const int side = number.mid(2).toInt();
        if (side != csLocal && side != csRemote)
            return std::nullopt;
        command.Side = static_cast<TCommandSide>(side);
    }
    if (!FindCode(command.Code))
        return std::nullopt;
    command.Argument = encoded.mid(dollar + 1);
    return command;
}

QString ScriptLineErrorText(int line, const QString& message)
{
    return QStringLiteral("Error in script file (Line ") + QString::number(line) + QStringLiteral("). ") + message;
}

namespace {

QString MaskServerText(const QString& text)
{
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const qsizetype at = text.indexOf(QLatin1Char('@'), scheme);
        const qsizetype colon = text.indexOf(QLatin1Char(':'), scheme + 3);
        if (at < 0 || colon < 0 || colon > at)
            return text;
        return text.left(colon + 1) + QStringLiteral("xxxxxx") + text.mid(at);
    }
    // A bracketed IPv6 host ("[::1]:me:secret") has colons of its own: the fields start after it.
    qsizetype hostEnd = 0;
    qsizetype first = 0;
    while (first < text.size() && text.at(first).isSpace())
        ++first;
    if (first < text.size() && text.at(first) == QLatin1Char('[')) {
        if (const qsizetype close = text.indexOf(QLatin1Char(']'), first); close > first)
            hostEnd = close + 1;
    }
    QStringList parts = text.mid(hostEnd).split(QLatin1Char(':'));
    if (parts.size() >= 3 && !parts[2].isEmpty())
        parts[2] = QStringLiteral("xxxxxx");
    return text.left(hostEnd) + parts.join(QLatin1Char(':'));
}

} // namespace

QString MaskCommandSecrets(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0 || text.left(colon).trimmed().toUpper() != QLatin1String("CONNECT"))
        return text;
    return text.left(colon + 1) + MaskServerText(text.mid(colon + 1));
}

bool ContinuesAtOnce(int code, TCommandSide side)
{
    const TCommandRow* row = FindCode(code);
    if (!row)
        return true;
    switch (row->Continues) {
    case goAtOnce: return true;
    case goWhenDone: return false;
    case goLocalAtOnce: return side == csLocal;
    }
    return true;
}

} // namespace corvane::automation
