/*
 * Turns a script's bytes into a list of encoded commands, or refuses the input with a status, the
 * line number and a message. ReadScript does the work over any QIODevice. ReadScriptBytes wraps
 * bytes in memory in a QBuffer, and ReadScriptFile checks the path before handing an open QFile to
 * ReadScript. Each line is read in pieces, stripped of its line end, checked for size, NUL bytes
 * and UTF-8, and then passed to EncodeCommand. The first refusal returns at once, so a result
 * carries commands only when every line read was accepted.
 */
#include "client/automation/ScriptReader.h"

#include "client/automation/CommandLanguage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace corvane::automation {

namespace {

// Builds a fresh result, so commands gathered before the error are never returned along with it.
TScriptReadResult Refused(TScriptReadStatus status, int line, const QString& message)
{
    TScriptReadResult result;
    result.Status = status;
    result.Line = line;
    result.Message = message;
    return result;
}

} // namespace

// Missing and Unreadable give fixed texts; every other failure is shown with its line and message.
QString TScriptReadResult::ErrorText() const
{
    switch (Status) {
    case TScriptReadStatus::Ok: return QString();
    case TScriptReadStatus::Missing: return CantOpenScriptText();
    case TScriptReadStatus::Unreadable: return ErrorOpeningScriptText();
    case TScriptReadStatus::EncodingError: return ScriptLineErrorText(Line, Message);
    default: return ScriptLineErrorText(Line, Message);
    }
}

TScriptReadResult ReadScript(QIODevice& device)
{
    TScriptReadResult result;
    int lineNumber = 0;
    // Stateless means each line is decoded on its own, so a multi-byte sequence cut off at the
    // line end is reported as an error instead of being carried over.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Lines are read in pieces and never held beyond the limit (plus room for CR LF), so that a
    // line of exactly the limit is told from a longer one without keeping a longer one whole.
    char piece[4096];
    while (!device.atEnd()) {
        // The count rises before the line is read, so the first line beyond kMaxScriptLines is
        // refused and reported with its own number.
        ++lineNumber;
        if (lineNumber > kMaxScriptLines)
            return Refused(TScriptReadStatus::TooManyLines, lineNumber,
                           QStringLiteral("The script has more than %1 lines").arg(kMaxScriptLines));
        QByteArray raw;
        // Pieces are appended until a newline, the end of the data, or more than the limit plus CR
        // LF is held. A very long line therefore stops being read once it passes 65538 bytes and
        // is refused below.
        while (raw.size() <= kMaxScriptLineBytes + 2) {
            const qint64 length = device.readLine(piece, sizeof piece);
            // readLine gives -1 on a read error.
            if (length < 0)
                return Refused(TScriptReadStatus::Unreadable, lineNumber, ErrorOpeningScriptText());
            raw.append(piece, qsizetype(length));
            if (length == 0 || raw.endsWith('\n') || device.atEnd())
                break;
        }
        // Nothing is left after the last newline: the data ended with a line break, not an empty
        // line.
        if (raw.isEmpty() && device.atEnd())
            break;
        const bool complete = raw.endsWith('\n');
        if (complete)
            raw.chop(1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        // The line is either over the limit once its line end is removed, or it was cut short with
        // data still to come. Both mean it exceeds kMaxScriptLineBytes.
        if (raw.size() > kMaxScriptLineBytes || (!complete && !device.atEnd()))
            return Refused(TScriptReadStatus::LineTooLong, lineNumber,
                           QStringLiteral("The line is longer than %1 bytes").arg(kMaxScriptLineBytes));
        // A NUL byte marks the input as binary; it is checked before decoding.
        if (raw.contains('\0'))
            return Refused(TScriptReadStatus::NotText, lineNumber, QStringLiteral("The script file is not a text file"));
        const QString line = decode(raw);
        if (decode.hasError())
            return Refused(TScriptReadStatus::NotText, lineNumber,
                           QStringLiteral("The line is not valid UTF-8 text"));

        // An empty line or exactly "END" ends the script, and the lines after it are never read or
        // checked.
        if (line.isEmpty() || line == QLatin1String("END"))
            break;
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const TEncodeResult encoded = EncodeCommand(line, lineNumber);
        // One line that does not encode refuses the whole script, with the encoder's message.
        if (!encoded.Ok())
            return Refused(TScriptReadStatus::EncodingError, lineNumber, encoded.Error);
        result.Commands.append(encoded.Encoded);
    }
    return result;
}

TScriptReadResult ReadScriptBytes(const QByteArray& bytes)
{
    // QBuffer works on a non-const QByteArray, so it gets a local copy and the caller's bytes stay
    // untouched.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadScript(buffer);
}

TScriptReadResult ReadScriptFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return Refused(TScriptReadStatus::Missing, 0, CantOpenScriptText());
    QFile file(path);
    // A folder, a FIFO or a device is not a script file; opening a FIFO would wait for a writer.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return Refused(TScriptReadStatus::Unreadable, 0, ErrorOpeningScriptText());
    return ReadScript(file);
}

} // namespace corvane::automation
