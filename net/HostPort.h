#pragma once
// Server addresses as users type them: a name or an address, with or without a port.
// IPv6 addresses hold colons, so with a port they are written in brackets ("[::1]:2121",
// RFC 3986); without a port the brackets may be left out ("::1").
#include <QString>

#include <optional>

struct THostPort {
    QString Host;               // without brackets
    std::optional<quint16> Port;
    bool operator==(const THostPort&) const = default;
};

// "ftp.example.org", "ftp.example.org:2121", "127.0.0.1:21", "[::1]", "[::1]:2121", "::1",
// "fe80::1%eth0". Nothing for an empty host, a port that is not 1..65535, brackets around
// anything but an IPv6 address, or text after the closing bracket other than ":port".
std::optional<THostPort> SplitHostPort(const QString& Text);

// The inverse: "host:port", "[v6]:port"; without a port (0) the host alone, IPv6 unbracketed
// when Bracketed is false.
QString JoinHostPort(const QString& Host, quint16 Port = 0, bool Bracketed = true);

// A numeric IPv4 (dotted quad) or IPv6 address, brackets allowed: no name look-up needed.
bool IsAddressLiteral(const QString& Host);
// An IPv6 address (brackets allowed).
bool IsIPv6Literal(const QString& Host);
