#pragma once
// Shared helpers for the engine's tests: an event recorder and bounded waiting.
#include "ftp/Ftp.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringList>
#include <functional>

// Records every event of a TFtp as a line: "info N text", "error N text", or the event's name.
struct TEventLog {
    QStringList lines;
    bool ended = false; // an ending event arrived (anything but info and error)

    void Attach(TFtp& ftp, bool progress = false)
    {
        ftp.OnFtpInfo = [this, progress](TFtp*, int info, const QString& text) {
            if (info == ftpInfoProgress && !progress)
                return;
            lines << QStringLiteral("info %1 %2").arg(info).arg(text);
        };
        ftp.OnFtpError = [this](TFtp*, int error, const QString& text) {
            lines << QStringLiteral("error %1 %2").arg(error).arg(text);
        };
        auto end = [this](const char* name) {
            return [this, name](TFtp*) {
                lines << QString::fromLatin1(name);
                ended = true;
            };
        };
        ftp.OnFtpReady = end("FtpReady");
        ftp.OnLoggedIn = end("LoggedIn");
        ftp.OnDirectoryChanged = end("DirectoryChanged");
        ftp.OnDirectoryCreated = end("DirectoryCreated");
        ftp.OnDirectoryDeleted = end("DirectoryDeleted");
        ftp.OnFileDeleted = end("FileDeleted");
        ftp.OnFileReceived = end("FileReceived");
        ftp.OnFileStored = end("FileStored");
        ftp.OnListingDone = end("ListingDone");
        ftp.OnFileRenamed = end("FileRenamed");
        ftp.OnRawCommand = end("RawCommand");
        ftp.OnFtpQuit = end("FtpQuit");
        ftp.OnFileCHMOD = end("FileCHMOD");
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
