#pragma once
// Winsock error numbers, their symbolic names, and the mapping of this platform's errno and
// resolver errors onto them, so that error tables keyed by Winsock numbers apply unchanged.
#include <QString>

namespace Winsock {
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;
} // namespace Winsock

// Symbolic name of a Winsock error number ("WSAECONNREFUSED" for 10061), empty when it has none.
QString WinsockErrorName(int Code);
// Winsock number for an errno value of a socket call; 0 for 0. Would-block gives WSAEWOULDBLOCK.
int WinsockErrorFromErrno(int Errno);
// Winsock number for a getaddrinfo() result; 0 for 0.
int WinsockErrorFromResolver(int GaiError);
