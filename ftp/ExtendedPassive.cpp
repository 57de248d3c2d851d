#include "ftp/ExtendedPassive.h"

#include <QHostAddress>

std::optional<quint16> ParseEpsvReply(QByteArrayView Line)
{
    const qsizetype Open = Line.indexOf('(');
    if (Open < 0)
        return std::nullopt;
    const qsizetype Close = Line.indexOf(')', Open + 1);
    if (Close < 0)
        return std::nullopt;
    const QByteArrayView Inside = Line.sliced(Open + 1, Close - Open - 1);
    // d d d port d: at least one digit.
    if (Inside.size() < 5)
        return std::nullopt;
    const char D = Inside.front();
    if (D < 33 || D > 126 || (D >= '0' && D <= '9'))
        return std::nullopt;
    if (Inside[1] != D || Inside[2] != D || Inside.back() != D)
        return std::nullopt;
    const QByteArrayView Digits = Inside.sliced(3, Inside.size() - 4);
    if (Digits.size() > 5)
        return std::nullopt;
    unsigned Port = 0;
    for (const char C : Digits) {
        if (C < '0' || C > '9')
            return std::nullopt;
        Port = Port * 10 + unsigned(C - '0');
    }
    if (Port == 0 || Port > 65535)
        return std::nullopt;
    return quint16(Port);
}

QString EprtArgument(const QString& Address, quint16 Port)
{
    QString Text = Address.trimmed();
    if (Text.startsWith(u'[') && Text.endsWith(u']'))
        Text = Text.mid(1, Text.size() - 2);
    // Dotted quads only: the resolver's shorthand forms ("1.2.3") are not addresses a user means.
    if (!Text.contains(u':') && Text.count(u'.') != 3)
        return QString();
    const QHostAddress A(Text);
    if (A.isNull())
        return QString();
    bool IsV4 = false;
    const quint32 V4 = A.toIPv4Address(&IsV4);
    // An IPv4-mapped IPv6 address is an IPv4 peer: the server expects family 1 for it.
    if (IsV4)
        return QStringLiteral("|1|%1|%2|").arg(QHostAddress(V4).toString()).arg(Port);
    QHostAddress Plain = A;
    Plain.setScopeId(QString()); // a zone belongs to this host only, never on the wire
    return QStringLiteral("|2|%1|%2|").arg(Plain.toString()).arg(Port);
}
