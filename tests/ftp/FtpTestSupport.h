#pragma once
// Shared helpers for the engine's tests: an event recorder and bounded waiting.
#include "ftp/Ftp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringList>
#include <functional>

// Runs the event loop until `done` holds or `ms` have passed; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// Runs the event loop for `ms` milliseconds (to show that nothing more happens).
inline void Settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Records every event of a TFtp as a line: "info N text", "error N text", or the event's name.
struct TEventLog {
    QStringList lines;
    bool ended = false; // an ending event arrived (anything but info and error)
    QObject context;    // the connections end with the log

    void Attach(TFtp& ftp, bool progress = false)
    {
        QObject::connect(&ftp, &TFtp::OnFtpInfo, &context, [this, progress](TFtp*, int info, const QString& text) {
            if (info == ftpInfoProgress && !progress)
                return;
            lines << QStringLiteral("info %1 %2").arg(info).arg(text);
        });
        QObject::connect(&ftp, &TFtp::OnFtpError, &context, [this](TFtp*, int error, const QString& text) {
            lines << QStringLiteral("error %1 %2").arg(error).arg(text);
        });
        auto end = [this](const char* name) {
            return [this, name] {
                lines << QString::fromLatin1(name);
                ended = true;
            };
        };
        QObject::connect(&ftp, &TFtp::OnFtpReady, &context, end("FtpReady"));
        QObject::connect(&ftp, &TFtp::OnLoggedIn, &context, end("LoggedIn"));
        QObject::connect(&ftp, &TFtp::OnDirectoryChanged, &context, end("DirectoryChanged"));
        QObject::connect(&ftp, &TFtp::OnDirectoryCreated, &context, end("DirectoryCreated"));
        QObject::connect(&ftp, &TFtp::OnDirectoryDeleted, &context, end("DirectoryDeleted"));
        QObject::connect(&ftp, &TFtp::OnFileDeleted, &context, end("FileDeleted"));
        QObject::connect(&ftp, &TFtp::OnFileReceived, &context, end("FileReceived"));
        QObject::connect(&ftp, &TFtp::OnFileStored, &context, end("FileStored"));
        QObject::connect(&ftp, &TFtp::OnListingDone, &context, end("ListingDone"));
        QObject::connect(&ftp, &TFtp::OnFileRenamed, &context, end("FileRenamed"));
        QObject::connect(&ftp, &TFtp::OnRawCommand, &context, end("RawCommand"));
        QObject::connect(&ftp, &TFtp::OnFtpQuit, &context, end("FtpQuit"));
        QObject::connect(&ftp, &TFtp::OnFileCHMOD, &context, end("FileCHMOD"));
    }
    bool Has(const QString& line) const { return lines.contains(line); }
    bool HasPrefix(const QString& prefix) const
    {
        for (const QString& l : lines)
            if (l.startsWith(prefix))
                return true;
        return false;
    }
    // Lines of the given kinds only ("info 22", "LoggedIn", ...), in order.
    QStringList Only(const QStringList& prefixes) const
    {
        QStringList out;
        for (const QString& l : lines)
            for (const QString& p : prefixes)
                if (l.startsWith(p)) {
                    out << l;
                    break;
                }
        return out;
    }
};
