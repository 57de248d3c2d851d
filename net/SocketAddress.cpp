/*
 * Converts TSocketAddress between text, ports and raw sockaddr results. SetText parses text of
 * either family with inet_aton or a numeric-only getaddrinfo, and carries the current port across
 * by reading it first and writing it back after the address is replaced. Assign copies a socket
 * call's result by family and length. Storing an IPv4 address zeroes the IPv6 view first, so no
 * bytes of a former address remain.
 */
#include "net/SocketAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netdb.h>

void TSocketAddress::SetPort(std::uint16_t Port)
{
    if (Family() == AF_INET6)
        V6.sin6_port = htons(Port);
    else
        V4.sin_port = htons(Port);
}

QString TSocketAddress::Text() const
{
    // The buffer has room for an IPv6 text, a '%' and an interface name, though inet_ntop is given
    // INET6_ADDRSTRLEN for the address alone.
    char Buffer[INET6_ADDRSTRLEN + IF_NAMESIZE + 2] = {};
    if (Family() == AF_INET6) {
        inet_ntop(AF_INET6, &V6.sin6_addr, Buffer, INET6_ADDRSTRLEN);
        QString Out = QString::fromLatin1(Buffer);
        char Zone[IF_NAMESIZE] = {};
        // A zero scope id, or an index with no interface name, gives the address without a zone
        // suffix.
        if (V6.sin6_scope_id != 0 && if_indextoname(V6.sin6_scope_id, Zone))
            Out += u'%' + QString::fromLatin1(Zone);
        return Out;
    }
    inet_ntop(AF_INET, &V4.sin_addr, Buffer, sizeof Buffer);
    return QString::fromLatin1(Buffer);
}

bool TSocketAddress::SetText(const QString& Text)
{
    QString T = Text.trimmed();
    if (T.startsWith(u'[') && T.endsWith(u']'))
        T = T.mid(1, T.size() - 2);
    const QByteArray Latin = T.toLatin1();
    if (Latin.isEmpty() || Latin.contains('\0'))
        return false;
    // The port is read before V6 or V4 is overwritten, since Port() depends on the family stored
    // now.
    const std::uint16_t KeptPort = Port();
    in_addr A4{};
    if (!T.contains(u':')) {
        // inet_aton: the forms the dotted-address setter has always taken.
        if (!inet_aton(Latin.constData(), &A4))
            return false;
        std::memset(&V6, 0, sizeof V6);
        V4.sin_family = AF_INET;
        V4.sin_addr = A4;
        SetPort(KeptPort);
        return true;
    }
    addrinfo Hints{};
    Hints.ai_family = AF_INET6;
    Hints.ai_flags = AI_NUMERICHOST;
    addrinfo* Found = nullptr;
    if (getaddrinfo(Latin.constData(), nullptr, &Hints, &Found) != 0 || !Found)
        return false;
    // Only a result that is IPv6 and exactly sockaddr_in6 in size is copied; otherwise the address
    // is left unchanged.
    const bool Ok = Found->ai_family == AF_INET6 && Found->ai_addrlen == sizeof V6;
    if (Ok) {
        std::memcpy(&V6, Found->ai_addr, sizeof V6);
        SetPort(KeptPort);
    }
    freeaddrinfo(Found);
    return Ok;
}

bool TSocketAddress::Assign(const sockaddr* Address, socklen_t Length)
{
    // Length is checked against the family's struct, so a short result is refused.
    if (Address->sa_family == AF_INET6 && Length >= socklen_t(sizeof V6)) {
        std::memcpy(&V6, Address, sizeof V6);
        return true;
    }
    if (Address->sa_family == AF_INET && Length >= socklen_t(sizeof V4)) {
        std::memset(&V6, 0, sizeof V6);
        std::memcpy(&V4, Address, sizeof V4);
        return true;
    }
    return false;
}
