#pragma once
// Script files: read line by line, each line encoded. Reading stops at the end of the file, at
// the first empty line, at a line that is exactly "END" and at the first line that does not
// encode; lines beginning with "#" are comments and are never encoded.
//
// Outside input is bounded here: a file that is not text (a NUL byte, bytes that are not UTF-8),
// a line longer than kMaxScriptLineBytes, or more than kMaxScriptLines lines read is refused
// with its own error and the line it was found on, before anything runs.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace corvane::automation {

constexpr qsizetype kMaxScriptLineBytes = 64 * 1024;
constexpr int kMaxScriptLines = 100000;

enum class TScriptReadStatus {
    Ok,
    Missing,       // no such file: "ERROR: Cant open script file" is logged, nothing else happens
    Unreadable,    // the file exists but cannot be read: "Error opening script file."
    NotText,
    LineTooLong,
    TooManyLines,
    EncodingError, // a line that is not a command
};

struct TScriptReadResult {
    TScriptReadStatus Status = TScriptReadStatus::Ok;
    QStringList Commands;  // the encoded commands; empty unless Status is Ok
    int Line = 0;          // the line of the error (from 1)
    QString Message;       // the error's text (the encoder's message for EncodingError)
    bool Ok() const { return Status == TScriptReadStatus::Ok; }
    // The text for the user: the box of an encoding error, or the message of the others.
    QString ErrorText() const;
};

// Reads a script from a device positioned at its start.
TScriptReadResult ReadScript(QIODevice& device);
// Reads a script held in memory (tests and the fuzz target).
TScriptReadResult ReadScriptBytes(const QByteArray& bytes);
// Reads the script file at `path`.
TScriptReadResult ReadScriptFile(const QString& path);

// The texts.
inline QString CantOpenScriptText() { return QStringLiteral("ERROR: Cant open script file"); }
inline QString ErrorOpeningScriptText() { return QStringLiteral("Error opening script file."); }

} // namespace corvane::automation
