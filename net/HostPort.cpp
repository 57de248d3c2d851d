/*
 * Parses and formats host[:port] text. SplitHostPort trims the input and chooses by form: a
 * leading '[' needs an IPv6 literal inside and allows only ":port" after it; more than one colon
 * means an unbracketed IPv6 literal with no port; exactly one colon splits name and port. PortOf
 * accepts one to five ASCII digits in 1..65535, and JoinHostPort brackets an IPv6 host whenever a
 * port follows.
 */
#include "net/HostPort.h"

#include <QHostAddress>

namespace {

QString Unbracketed(const QString& Host)
{
    if (Host.size() >= 2 && Host.startsWith(u'[') && Host.endsWith(u']'))
        return Host.mid(1, Host.size() - 2);
    return Host;
}

std::optional<quint16> PortOf(QStringView Text)
{
    // Five digits bound the loop so Port cannot overflow; "99999" is then refused by the range
    // check, as is "0".
    if (Text.isEmpty() || Text.size() > 5)
        return std::nullopt;
    unsigned Port = 0;
    for (const QChar C : Text) {
        if (C < u'0' || C > u'9')
            return std::nullopt;
        Port = Port * 10 + unsigned(C.unicode() - u'0');
    }
    if (Port == 0 || Port > 65535)
        return std::nullopt;
    return quint16(Port);
}

} // namespace

bool IsIPv6Literal(const QString& Host)
{
    const QString H = Unbracketed(Host);
    // The colon test comes first, so a plain name never reaches QHostAddress.
    return H.contains(u':') && QHostAddress(H).protocol() == QAbstractSocket::IPv6Protocol;
}

bool IsAddressLiteral(const QString& Host)
{
    const QString H = Unbracketed(Host);
    if (H.contains(u':'))
        return IsIPv6Literal(H);
    // Dotted quads only: "1.2.3" is a name here, as a user would mean it.
    return H.count(u'.') == 3 && QHostAddress(H).protocol() == QAbstractSocket::IPv4Protocol;
}

std::optional<THostPort> SplitHostPort(const QString& Text)
{
    const QString T = Text.trimmed();
    if (T.isEmpty())
        return std::nullopt;
    THostPort Out;
    if (T.startsWith(u'[')) {
        const qsizetype Close = T.indexOf(u']');
        if (Close < 0)
            return std::nullopt;
        // Close - 1 is the length between the brackets: for "[::1]:2121", Close is 4 and Host is
        // "::1".
        Out.Host = T.mid(1, Close - 1);
        if (!IsIPv6Literal(Out.Host))
            return std::nullopt;
        const QStringView Rest = QStringView(T).mid(Close + 1);
        if (!Rest.isEmpty()) {
            if (!Rest.startsWith(u':') || !(Out.Port = PortOf(Rest.mid(1))))
                return std::nullopt;
        }
        return Out;
    }
    const qsizetype Colons = T.count(u':');
    if (Colons > 1) {
        // Unbracketed IPv6: no port can be told apart from the address.
        if (!IsIPv6Literal(T))
            return std::nullopt;
        Out.Host = T;
        return Out;
    }
    if (Colons == 1) {
        const qsizetype Colon = T.indexOf(u':');
        Out.Host = T.left(Colon);
        // An empty host (":21") or a bad port fails; "host:" leaves an empty view, which PortOf
        // refuses.
        if (Out.Host.isEmpty() || !(Out.Port = PortOf(QStringView(T).mid(Colon + 1))))
            return std::nullopt;
        return Out;
    }
    Out.Host = T;
    return Out;
}

QString JoinHostPort(const QString& Host, quint16 Port, bool Bracketed)
{
    const QString H = Unbracketed(Host);
    const bool V6 = H.contains(u':');
    // For "::1" with port 0 and Bracketed false the result is "::1"; with port 21 it is "[::1]:21"
    // whatever Bracketed says.
    QString Out = V6 && (Bracketed || Port != 0) ? u'[' + H + u']' : H;
    if (Port != 0)
        Out += u':' + QString::number(Port);
    return Out;
}
