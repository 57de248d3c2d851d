// The script reader: any bytes give commands or one error with its line, never more commands
// than lines, and every command it gives decodes.
#include "client/automation/CommandLanguage.h"
#include "client/automation/ScriptReader.h"

#include <QByteArray>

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
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TScriptReadResult result = ReadScriptBytes(bytes);
    if (!result.Ok()) {
        Require(result.Commands.isEmpty());
        Require(result.Line >= 1);
        Require(!result.ErrorText().isEmpty());
        return 0;
    }
    Require(result.Commands.size() <= bytes.count('\n') + 1);
    for (const QString& encoded : result.Commands)
        Require(DecodeCommand(encoded).has_value());
    return 0;
}
