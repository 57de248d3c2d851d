#pragma once
// Shared helpers for the engine's tests: an event recorder and bounded waiting.
#include "ftp/Ftp.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <functional>

// The few private facts a test needs to see a fault that leaves no other trace.
class TFtpTestAccess {
public:
    static bool DownloadStreamSet(const TFtp& ftp) { return ftp.op_.DownloadStreamSet; }
    static bool RetryPending(const TFtp& ftp) { return ftp.RetryTimer->isActive(); }
};

// Records every event of a TFtp as a line: the code's name and the text ("ftpInfoMessageStart
// 220-Welcome", "ftpErrProtocol Reply too long"), or the ending event's name ("LoggedIn"), so
// that a failing expectation reads as what happened.
struct TEventLog {
    QStringList lines;
    bool ended = false; // an ending event arrived (anything but info and error)
    QObject context;    // the connections end with the log

    void Attach(TFtp& ftp, bool progress = false)
    {
        QObject::connect(&ftp, &TFtp::OnFtpInfo, &context, [this, progress](TFtp*, int info, const QString& text) {
            if (info == ftpInfoProgress && !progress)
                return;
            lines << FtpInfoName(info) + QLatin1Char(' ') + text;
        });
        QObject::connect(&ftp, &TFtp::OnFtpError, &context, [this](TFtp*, int error, const QString& text) {
            lines << FtpErrorName(error) + QLatin1Char(' ') + text;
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
    // Lines of the given kinds only ("ftpInfoMessageStart", "LoggedIn", ...), in order.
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
