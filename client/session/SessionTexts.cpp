/*
 * Turns numeric codes and counters from the session into display text: status panel lines, the
 * security panel, the idle clock, engine error log lines and the transfer summary. Each function
 * builds its result only from its arguments and keeps no state.
 */
#include "client/session/SessionTexts.h"

namespace corvane::session {

QString ConnectionStatusText(int code, const TStatusContext& ctx)
{
    // Built before the switch even for codes that do not use it; only codes 2 and 3 include
    // "server:port".
    const QString where = ctx.server + QLatin1Char(':') + QString::number(ctx.port);
    switch (code) {
    case 0: return QStringLiteral("Not connected");
    case 1: return QStringLiteral("Resolving ") + ctx.server;
    case 2: return QStringLiteral("Connecting to ") + where + QStringLiteral(" (#") + ctx.attempt + QLatin1Char(')');
    case 3: return QStringLiteral("Connected to ") + where;
    case 4: return QStringLiteral("Logging in");
    case 5: return QStringLiteral("Refreshing directory");
    case 6: return QStringLiteral("Changing directory");
    case 7: return QStringLiteral("Deleting file(s)");
    case 8: return QStringLiteral("Connection attempt timed out");
    case 9: return QStringLiteral("Disconnected from server");
    case 10: return QStringLiteral("Connecting to proxy");
    case 11: return QStringLiteral("Proxy connected: Waiting for server login");
    // Code 13 gives a fixed zero counter; IdleStatusText formats the same shape for other second
    // counts.
    case 13: return QStringLiteral("Idle (00:00)");
    case 14: return QStringLiteral("Server disconnected.");
    case 15: return QStringLiteral("Connection lost.  Waiting 45 secs for external resync");
    case 16: return QStringLiteral("Server disconnected.  Attempting reconnect...");
    // Code 12 has no case, so it lands here along with every unknown code and yields an empty
    // string.
    default: return {};
    }
}

QString SecurityStatusText(bool encrypted, bool dataEncrypted, const QString& tlsVersion)
{
    if (!encrypted)
        return QStringLiteral("Not encrypted");
    const QString text = QStringLiteral("Encrypted (%1)").arg(tlsVersion);
    return dataEncrypted ? text : text + QStringLiteral(", data not encrypted");
}

QString IdleStatusText(int idleSeconds)
{
    // Whole hours are dropped. For example, 3725 seconds gives minutes (3725 % 3600) / 60 = 2 and
    // seconds 5, so "Idle (02:05)".
    const int minutes = (idleSeconds % 3600) / 60;
    const int seconds = idleSeconds % 60;
    return QStringLiteral("Idle (%1:%2)")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

std::optional<TLogEntry> FtpErrorLogLine(int code, const QString& addinfo, TSessionState state)
{
    auto error = [](const QString& text) { return TLogEntry{text, lkError}; };
    switch (code) {
    case 1: return error(QStringLiteral("ERROR: Unable to initalize Winsock"));
    case 2: case 10: case 11: case 18: return error(QStringLiteral("ERROR: Network not found"));
    case 3: case 16: return error(QStringLiteral("ERROR: Unable to resolve host"));
    case 6: case 7: case 17: return error(QStringLiteral("ERROR: Premature Disconnect"));
    case 9: return error(QStringLiteral("ERROR: Out of Sockets"));
    case 12: return error(QStringLiteral("ERROR: Connection Refused"));
    case 13: return error(QStringLiteral("ERROR: Protocol Error"));
    case 14: return error(QStringLiteral("ERROR: Operation Cancelled"));
    case 20: case 23: return error(QStringLiteral("ERROR: Local file does not exist."));
    case 21: return error(QStringLiteral("ERROR: Cannot write to ") + addinfo);
    case 22: return error(QStringLiteral("ERROR: Cannot read from ") + addinfo);
    // Code 27 produces no line while the state is ssConnectionLost. Otherwise its text starts with
    // "ERROR:" but it is logged with kind lkInfo, unlike every other case here, which uses
    // lkError.
    case 27:
        if (state == ssConnectionLost)
            return std::nullopt;
        return TLogEntry{QStringLiteral("ERROR: Data transfer error (") + addinfo + QLatin1Char(')'), lkInfo};
    default: return std::nullopt;
    }
}

QString TransferDoneLine(const QString& text, qint64 bytes, qint64 elapsedMs, bool showCps)
{
    // A zero elapsed time is treated as 1 ms, so neither division below divides by zero.
    const qint64 ms = elapsedMs == 0 ? 1 : elapsedMs;
    const double secs = double(ms) / 1000.0;
    QString line = text + QLatin1Char(' ') + QString::number(bytes) + QStringLiteral(" bytes in ")
        + QString::asprintf("%.3f", secs) + QStringLiteral(" secs (");
    // With showCps, 50000 bytes in 2000 ms gives "2.000 secs (25000.00 cps)". Without it, bytes
    // per millisecond is shown as k/sec, here 25.00.
    if (showCps)
        line += QString::asprintf("%.2f", double(bytes) / secs) + QStringLiteral(" cps)");
    else
        line += QString::asprintf("%.2f", double(bytes) / double(ms)) + QStringLiteral(" k/sec)");
    return line;
}

} // namespace corvane::session
