// The session log file: every command (secrets masked) and reply line of a session, between an
// "opened" and a "closed" line. Write failures are ignored: the log is simply not written.
#include "ftp/Ftp.h"

#include <QDateTime>
#include <QLocale>

static QString LogTimeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), QLocale::LongFormat);
}

void TFtp::OpenLog()
{
    if (!LogSession || LogOpen || LogFile.isEmpty())
        return;
    LogText.setFileName(LogFile);
    if (!LogText.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    LogOpen = true;
    LogLine(QString());
    LogLine(QStringLiteral("*** Log Opened: ") + LogTimeStamp());
}

void TFtp::SetLogging(bool on, const QString& file)
{
    if (LogOpen && (!on || file != LogFile))
        CloseLog();
    LogSession = on;
    LogFile = file;
    if (SessionConnected)
        OpenLog();
}

void TFtp::CloseLog()
{
    if (!LogOpen)
        return;
    LogLine(QStringLiteral("*** Log Closed: ") + LogTimeStamp());
    LogText.close();
    LogOpen = false;
}

void TFtp::LogLine(const QString& line)
{
    if (!LogOpen)
        return;
    LogText.write(ToWire(line) + "\r\n");
    LogText.flush();
}
