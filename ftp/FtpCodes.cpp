#include "ftp/FtpCodes.h"

std::optional<int> FtpErrorForSocketError(int socketError)
{
    switch (socketError) {
    case 0:
    case 10038: // WSAENOTSOCK: the socket was closed under the operation, which is no failure here
        return std::nullopt;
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
    case 11001: case 11002: case 11003: case 11004:
        return ftpErrResolve;
    default:
        return ftpErrUnknown;
    }
}
