#pragma once
// A socket address of either family, IPv4 or IPv6, as the socket calls take it.
#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

union TSocketAddress {
    sockaddr_in6 V6; // first: value-initialising the union zeroes all of it
    sockaddr_in V4;
    sockaddr Any;

    int Family() const { return Any.sa_family; }
    socklen_t Length() const { return Family() == AF_INET6 ? sizeof V6 : sizeof V4; }
    std::uint16_t Port() const { return ntohs(Family() == AF_INET6 ? V6.sin6_port : V4.sin_port); }
    void SetPort(std::uint16_t Port);
    // The address as text, IPv6 without brackets ("127.0.0.1", "::1", "fe80::1%eth0").
    QString Text() const;
    // Takes a numeric address of either family (IPv6 with or without brackets, with a zone);
    // the port stays. False, with nothing changed, for anything else.
    bool SetText(const QString& Text);
    // From a socket call's result (getsockname, accept); false for another family.
    bool Assign(const sockaddr* Address, socklen_t Length);
};
