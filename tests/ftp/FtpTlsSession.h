#pragma once
// One TFtp session over TLS for the engine's TLS tests, with its event log, a local folder and
// the commands it sent (as the session log shows them: the password masked).
#include "FtpTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

inline constexpr int kTlsOperationMs = 30000;

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TTlsSession {
    QObject ftpOwner; // a TFtp lives under an owner
    TFtp& ftp = *new TFtp(&ftpOwner);
    TEventLog log;
    QTemporaryDir local;

    // CaFile: the server's certificate, trusted as its own authority.
    TTlsSession(const QString& host, quint16 port, const QString& caFile, TTlsMode mode,
                const QString& user = QStringLiteral("anonymous"),
                const QString& password = QStringLiteral("guest@example.org"))
    {
        log.Attach(ftp);
        ftp.SetFtpServer(host);
        ftp.FtpPort = port;
        ftp.UserName = user;
        ftp.UserPassword = password;
        ftp.TimeOutConnect = 20;
        ftp.TlsMode = mode;
        ftp.TlsSettings.CaFile = caFile;
    }
    bool Run(const std::function<void()>& op)
    {
        log.ended = false;
        op();
        return WaitUntil([this] { return log.ended; }, kTlsOperationMs);
    }
    // Connects and waits for the session's end (a refused login ends with FtpQuit).
    bool RunUntilQuit()
    {
        ftp.Connect();
        return WaitUntil([this] { return log.Has(QStringLiteral("FtpQuit")); }, kTlsOperationMs);
    }
    QStringList Commands() const
    {
        QStringList out;
        for (const QString& line : log.Only({"ftpInfoCommand "}))
            out << line.mid(int(qstrlen("ftpInfoCommand ")));
        return out;
    }
    QString Why() const { return log.lines.join(QStringLiteral(" | ")); }
};
