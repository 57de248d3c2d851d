/*
 * Checks a log file name and appends lines to that file. Each append opens the file, writes one CR
 * LF line in the local 8-bit encoding and closes it when the QFile goes out of scope. Failures
 * throw TConsoleLogError carrying the file name and Qt's error text.
 */
#include "controls/ConsoleLogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace console {

bool IsValidLogFileName(const QString& name)
{
    if (name.isEmpty())
        return true;
    // Either slash counts, and the later one splits the name. "C:\logs/out.txt" gives folder
    // "C:\logs/" and file "out.txt".
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (separator < 0)
        return false; // no folder part: there is no folder that could exist
    const QString folder = name.left(separator + 1);
    const QString file = name.mid(separator + 1);
    if (file.isEmpty() || file.size() > 256)
        return false;
    for (QChar c : file)
        if (QStringLiteral("/\\?\"*:<>|").contains(c))
            return false;
    // Only the folder must exist. The file itself may be missing.
    return QFileInfo(folder).isDir();
}

void AppendLogLine(const QString& fileName, const QString& plainLine)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw TConsoleLogError("cannot open the log file " + fileName.toStdString() + ": "
                               + file.errorString().toStdString());
    // CR LF is added on every platform.
    const QByteArray bytes = plainLine.toLocal8Bit() + "\r\n";
    if (file.write(bytes) != bytes.size())
        throw TConsoleLogError("cannot write the log file " + fileName.toStdString() + ": "
                               + file.errorString().toStdString());
}

} // namespace console
