#pragma once
// The console's own log file: which names it accepts and how a line is appended.
#include <QString>

#include <stdexcept>

namespace console {

// The empty name, or a name whose folder part (up to the last separator) exists and whose
// file part is 1..256 characters without / \ ? " * : < > |.
bool IsValidLogFileName(const QString& name);

// Raised when the log file cannot be opened or written.
class TConsoleLogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends one plain line ending in CR LF; the file is created when missing and closed again.
void AppendLogLine(const QString& fileName, const QString& plainLine);

} // namespace console
