// The command language: any text either encodes or gives one of the encoder's errors; what
// encodes decodes back to a known command with the same argument, and encoding is stable.
#include "client/automation/CommandLanguage.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    using namespace corvane::automation;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TEncodeResult result = EncodeCommand(text, 3);
    Require(result.Line == 3);
    if (!result.Ok()) {
        Require(result.Encoded.isEmpty());
        Require(result.Error == MissingSideError() || result.Error == MissingArgumentError()
                || result.Error == InvalidCommandError() || result.Error == LoopCountError()
                || result.Error == DelayTimeError());
        return 0;
    }
    const std::optional<TCommand> command = DecodeCommand(result.Encoded);
    Require(command.has_value());
    Require(result.Encoded.startsWith(QStringLiteral("%1").arg(command->Code, 2, 10, QLatin1Char('0'))));
    // The argument is carried unchanged: everything after the first ":" (or the whole line).
    if (!command->Argument.isEmpty()) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        Require(command->Argument == (colon >= 0 ? text.mid(colon + 1) : text));
    }
    if (command->Code == ccLoop)
        Require(LoopCount(command->Argument).has_value());
    if (command->Code == ccDelay)
        Require(DelaySeconds(command->Argument).value_or(-1) >= 0);
    (void)ContinuesAtOnce(command->Code, command->Side);
    return 0;
}
