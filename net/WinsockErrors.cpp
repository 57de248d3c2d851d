/*
 * Translates this platform's socket and resolver failures into Winsock error numbers, and gives
 * the symbolic name of such a number. The name lookup is a linear search of a fixed table. The two
 * mappings are switches in which several native codes can fall onto one Winsock number, and any
 * code without a closer match falls onto a general one, so a caller always gets a number from the
 * Winsock range.
 */
#include "net/WinsockErrors.h"

#include <cerrno>
#include <netdb.h>

namespace {

// One table row: a Winsock number and its name, kept as a plain C string so the whole table can be
// constexpr.
struct ErrorName {
    int Code;
    const char* Name;
};

// The numbers the socket library defines names for; anything else has no name.
constexpr ErrorName kErrorNames[] = {
    {10004, "WSAEINTR"},
    {10009, "WSAEBADF"},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {10024, "WSAEMFILE"},
    {10035, "WSAEWOULDBLOCK"},
    {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"},
    {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},
    {10042, "WSAENOPROTOOPT"},
    {10043, "WSAEPROTONOSUPPORT"},
    {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"},
    {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},
    {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"},
    {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"},
    {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "WSAEHOSTDOWN"},
    {10065, "WSAEHOSTUNREACH"},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},
    {11001, "WSAHOST_NOT_FOUND"},
    {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},
    {11004, "WSANO_DATA"},
};

} // namespace

// Scans the table in order and returns the first matching name, converted from Latin-1; a number
// that is not in the table, such as 12345, gives an empty string.
QString WinsockErrorName(int Code)
{
    for (const ErrorName& e : kErrorNames)
        if (e.Code == Code)
            return QString::fromLatin1(e.Name);
    return QString();
}

// Zero stays zero so that "no error" passes through unchanged; every other value lands on some
// Winsock number.
int WinsockErrorFromErrno(int Errno)
{
    switch (Errno) {
    case 0: return 0;
    case EINTR: return 10004;
    case EPERM:
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    // Both EAGAIN and EWOULDBLOCK mean would-block and give WSAEWOULDBLOCK. Where the two have the
    // same value, a second case label would be a duplicate and would not compile, so it is added
    // only where they differ.
    case EAGAIN: return 10035;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK: return 10035;
#endif
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    // A closed or never-opened descriptor is "not a socket" to the caller.
    case EBADF:
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    // Writing to a connection the peer has reset or closed.
    case EPIPE:
    case ECONNRESET: return 10054;
    // Running out of buffer space and running out of memory both report as WSAENOBUFS.
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return 10022; // some failure without a closer number: "invalid argument"
    }
}

// Success maps to 0, a name that does not resolve maps to WSAHOST_NOT_FOUND, and a temporary
// failure maps to WSATRY_AGAIN. The no-data codes are compiled in only where the C library defines
// them. EAI_FAIL and every other code give WSANO_RECOVERY.
int WinsockErrorFromResolver(int GaiError)
{
    switch (GaiError) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return 11004;
#endif
    case EAI_FAIL:
    default: return 11003;
    }
}
