#pragma once
// The texts the session shows: connection status codes, the idle counter, the error table of the
// FTP engine and the transfer summary line. Pure functions of their inputs.
#include "client/common/SessionTypes.h"

#include <QString>
#include <optional>

namespace corvane::session {

// What the status texts with a server in them need to know.
struct TStatusContext {
    QString server;    // FtpServer (the proxy's when one is used)
    int port = 21;     // FtpPort
    QString attempt;   // attempt number of the current connect, as text
};

// Text of a connection status code for the first status panel; empty for 12 and unknown codes.
QString ConnectionStatusText(int code, const TStatusContext& ctx = {});

// "Idle (mm:ss)": minutes of the hour and seconds, both two digits.
QString IdleStatusText(int idleSeconds);

// The status bar's security panel while connected: "Encrypted (TLSv1.3)", "Not encrypted", or
// for a server that refused to encrypt data connections "Encrypted (TLSv1.3), data not encrypted".
QString SecurityStatusText(bool encrypted, bool dataEncrypted, const QString& tlsVersion);

// A line for the session log.
struct TLogEntry {
    QString text;
    TLogKind kind = lkInfo;
};

// The log line for an engine error code; nothing for the codes that stay silent, and for a data
// connection failure while the connection was already lost (the reconnect says enough).
std::optional<TLogEntry> FtpErrorLogLine(int code, const QString& addinfo, TSessionState state);

// "Transfer done: N bytes in S secs (R k/sec)" or with cps; an elapsed time of 0 counts as 1 ms.
QString TransferDoneLine(const QString& text, qint64 bytes, qint64 elapsedMs, bool showCps);

} // namespace corvane::session
