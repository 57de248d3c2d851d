/*
 * Turns socket error numbers into the engine's error codes, and gives the engine's info and error
 * codes readable names for logs. A caller passes a socket error to FtpErrorForSocketError and,
 * when it yields a code, can log that code with FtpErrorName; FtpInfoName does the same for
 * OnFtpInfo codes. None of the three functions keeps any state.
 */
#include "ftp/FtpCodes.h"


std::optional<int> FtpErrorForSocketError(int socketError)
{
    // Each socket error has exactly one outcome: an empty optional, one named code, or
    // ftpErrUnknown for any number not listed here, so no socket error goes unreported. For
    // example, 10061 returns ftpErrConnectionRefused, which is 12.
    switch (socketError) {
    // 0 means no error at all. An empty optional, rather than a code, lets the caller tell
    // "nothing to report" apart from every FtpError value, including ftpErrQuitRefused, which is
    // itself 0.
    case 0:
    case 10038: // WSAENOTSOCK: the socket was closed under the operation, which is no failure here
        return std::nullopt;
    // All of these numbers map to ftpErrInternal, and 10052, 10055 and 10058 below map to
    // ftpErrGeneral, so the user sees one code for each group instead of the socket's own number.
    case 10004: case 10014: case 10022: case 10036: case 10040:
    case 10045: case 10047: case 10048: case 10056: case 10057:
        return ftpErrInternal;
    case 10013: return ftpErrInvalidAddress;
    case 10024: return ftpErrOutOfSockets;
    case 10049: return ftpErrAddressNotAvailable;
    case 10050: return ftpErrNetworkDown;
    case 10051: return ftpErrNetworkUnreachable;
    case 10052: case 10055: case 10058:
        return ftpErrGeneral;
    case 10053: return ftpErrConnectionAborted;
    case 10054: return ftpErrConnectionReset;
    case 10060: return ftpErrTimeOut;
    case 10061: return ftpErrConnectionRefused;
    case 10065: return ftpErrHostUnreachable;
    case 10093: return ftpErrWinsock;
    // All four look-up errors become ftpErrResolve, so a caller cannot tell them apart from the
    // result alone.
    case 11001: case 11002: case 11003: case 11004:
        return ftpErrResolve;
    default:
        return ftpErrUnknown;
    }
}

// Takes any int, not only FtpInfo values: a code outside the enum still gets a string, for example
// "info 9", since 9 has no enumerator.
QString FtpInfoName(int info)
{
    switch (info) {
    case ftpInfoConnected: return QStringLiteral("ftpInfoConnected");
    case ftpInfoNotConnected: return QStringLiteral("ftpInfoNotConnected");
    case ftpInfoResolving: return QStringLiteral("ftpInfoResolving");
    case ftpInfoResolved: return QStringLiteral("ftpInfoResolved");
    case ftpInfoReply: return QStringLiteral("ftpInfoReply");
    case ftpInfoCommand: return QStringLiteral("ftpInfoCommand");
    case ftpInfoBusy: return QStringLiteral("ftpInfoBusy");
    case ftpInfoAllAttemptsFailed: return QStringLiteral("ftpInfoAllAttemptsFailed");
    case ftpInfoProgress: return QStringLiteral("ftpInfoProgress");
    case ftpInfoTransferDone: return QStringLiteral("ftpInfoTransferDone");
    case ftpInfoListingReady: return QStringLiteral("ftpInfoListingReady");
    case ftpInfoLoggedIn: return QStringLiteral("ftpInfoLoggedIn");
    case ftpInfoSize: return QStringLiteral("ftpInfoSize");
    case ftpInfoNoInitialDir: return QStringLiteral("ftpInfoNoInitialDir");
    case ftpInfoListingLine: return QStringLiteral("ftpInfoListingLine");
    case ftpInfoNote: return QStringLiteral("ftpInfoNote");
    case ftpInfoCanResume: return QStringLiteral("ftpInfoCanResume");
    case ftpInfoMessageStart: return QStringLiteral("ftpInfoMessageStart");
    case ftpInfoMessageEnd: return QStringLiteral("ftpInfoMessageEnd");
    case ftpInfoMessageLine: return QStringLiteral("ftpInfoMessageLine");
    case ftpInfoLoginMessagesDone: return QStringLiteral("ftpInfoLoginMessagesDone");
    case ftpInfoAttempt: return QStringLiteral("ftpInfoAttempt");
    case ftpInfoWaitingForRetry: return QStringLiteral("ftpInfoWaitingForRetry");
    case ftpInfoTls: return QStringLiteral("ftpInfoTls");
    default: return QStringLiteral("info %1").arg(info); // not a code the engine raises
    }
}

QString FtpErrorName(int error)
{
    switch (error) {
    case ftpErrQuitRefused: return QStringLiteral("ftpErrQuitRefused");
    case ftpErrWinsock: return QStringLiteral("ftpErrWinsock");
    case ftpErrNetworkDown: return QStringLiteral("ftpErrNetworkDown");
    case ftpErrInvalidAddress: return QStringLiteral("ftpErrInvalidAddress");
    case ftpErrInternal: return QStringLiteral("ftpErrInternal");
    case ftpErrGeneral: return QStringLiteral("ftpErrGeneral");
    case ftpErrConnectionAborted: return QStringLiteral("ftpErrConnectionAborted");
    case ftpErrConnectionReset: return QStringLiteral("ftpErrConnectionReset");
    case ftpErrTimeOut: return QStringLiteral("ftpErrTimeOut");
    case ftpErrOutOfSockets: return QStringLiteral("ftpErrOutOfSockets");
    case ftpErrNetworkUnreachable: return QStringLiteral("ftpErrNetworkUnreachable");
    case ftpErrAddressNotAvailable: return QStringLiteral("ftpErrAddressNotAvailable");
    case ftpErrConnectionRefused: return QStringLiteral("ftpErrConnectionRefused");
    case ftpErrProtocol: return QStringLiteral("ftpErrProtocol");
    case ftpErrUnknown: return QStringLiteral("ftpErrUnknown");
    case ftpErrResolve: return QStringLiteral("ftpErrResolve");
    case ftpErrHostUnreachable: return QStringLiteral("ftpErrHostUnreachable");
    case ftpErrLocalOpen: return QStringLiteral("ftpErrLocalOpen");
    case ftpErrLocalWrite: return QStringLiteral("ftpErrLocalWrite");
    case ftpErrLocalRead: return QStringLiteral("ftpErrLocalRead");
    case ftpErrCommandRefused: return QStringLiteral("ftpErrCommandRefused");
    case ftpErrDataConnection: return QStringLiteral("ftpErrDataConnection");
    case ftpErrTls: return QStringLiteral("ftpErrTls");
    case ftpErrTlsRequired: return QStringLiteral("ftpErrTlsRequired");
    case ftpErrCertificate: return QStringLiteral("ftpErrCertificate");
    // The enum leaves gaps (14, 17, 19, 23, 25 and 26), so FtpErrorName(14) returns "error 14"
    // instead of a name.
    default: return QStringLiteral("error %1").arg(error);
    }
}
