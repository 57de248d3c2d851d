#pragma once
// The address-family-independent data connection commands: EPSV's reply and EPRT's argument
// (RFC 2428). They work over IPv6 and IPv4 alike; the data connection of EPSV always goes to the
// address of the control connection, so a server cannot point the client elsewhere.
#include <QByteArrayView>
#include <QString>

#include <optional>

// The port of a 229 reply: the text between the first "(" and the ")" after it must be a
// delimiter character d (printable, not a digit) in the form d d d port d, as in
// "229 Entering Extended Passive Mode (|||6446|)". Empty for any other text or a port of 0 or
// above 65535. The reply code itself is the caller's to check.
std::optional<quint16> ParseEpsvReply(QByteArrayView Line);

// The argument of EPRT for a local address (IPv4 dotted or IPv6 text, brackets allowed) and port:
// "|1|132.235.1.2|6275|" or "|2|1080::8:800:200c:417a|5282|". Empty when Address is not an address.
QString EprtArgument(const QString& Address, quint16 Port);
