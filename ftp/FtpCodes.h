#pragma once
// Codes carried by OnFtpInfo and OnFtpError, and the mapping of socket errors onto them.
#include <QString>

#include <optional>

// OnFtpInfo(info, addinfo)
enum FtpInfo : int {
    ftpInfoConnected = 0,         // control connection up, greeting awaited; addinfo = server address
    ftpInfoNotConnected = 1,      // refused: not connected; or "Disconnected" after login
    ftpInfoResolving = 2,         // host name
    ftpInfoResolved = 3,          // dotted address
    ftpInfoReply = 4,             // a reply line
    ftpInfoCommand = 5,           // a command sent, secrets masked
    ftpInfoBusy = 6,              // refused: busy
    ftpInfoAllAttemptsFailed = 7,
    ftpInfoProgress = 8,          // read BytesTransferred, ElapsedMs
    ftpInfoTransferDone = 10,     // "Transfer done:"
    ftpInfoListingReady = 11,     // "Listing ready"
    ftpInfoLoggedIn = 12,         // "Logged in"
    ftpInfoSize = 13,             // expected size text
    ftpInfoNoInitialDir = 14,
    ftpInfoListingLine = 15,
    ftpInfoNote = 16,             // a safety note for the session log (a data address not followed)
    ftpInfoCanResume = 20,
    ftpInfoMessageStart = 22,
    ftpInfoMessageEnd = 23,
    ftpInfoMessageLine = 24,
    ftpInfoLoginMessagesDone = 25,
    ftpInfoAttempt = 26,          // attempt number
    ftpInfoWaitingForRetry = 27,
    ftpInfoTls = 28,              // the control connection is encrypted; addinfo = "TLSv1.3, cipher"
};

// OnFtpError(error, addinfo)
enum FtpError : int {
    ftpErrQuitRefused = 0,
    ftpErrWinsock = 1,
    ftpErrNetworkDown = 2,
    ftpErrInvalidAddress = 3,
    ftpErrInternal = 4,
    ftpErrGeneral = 5,
    ftpErrConnectionAborted = 6,
    ftpErrConnectionReset = 7,
    ftpErrTimeOut = 8,
    ftpErrOutOfSockets = 9,
    ftpErrNetworkUnreachable = 10,
    ftpErrAddressNotAvailable = 11,
    ftpErrConnectionRefused = 12,
    ftpErrProtocol = 13,
    ftpErrUnknown = 15,
    ftpErrResolve = 16,
    ftpErrHostUnreachable = 18,
    ftpErrLocalOpen = 20,
    ftpErrLocalWrite = 21,        // the local file of a download cannot be written
    ftpErrLocalRead = 22,
    ftpErrCommandRefused = 24,    // a command argument holds CR, LF or NUL; nothing was sent
    ftpErrDataConnection = 27,
    ftpErrTls = 28,               // a TLS handshake failed; addinfo = why
    ftpErrTlsRequired = 29,       // the site requires TLS and the server refused AUTH TLS: no USER was sent
    ftpErrCertificate = 30,       // the server's certificate is not trusted, and nobody trusted it
};

// The names above, for logs and test output ("ftpInfoMessageStart"); "info N" / "error N" for a
// code without a name.
QString FtpInfoName(int info);
QString FtpErrorName(int error);

// The engine's error code for a socket error (Winsock numbering); nothing for 0 and for 10038
// (an operation on a socket already closed, which the engine expects after its own Close).
std::optional<int> FtpErrorForSocketError(int socketError);
