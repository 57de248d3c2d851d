/*
 * Helpers for the FTP control connection's reply lines: they sort the lines of multi-line messages
 * from real replies, read a reply's class and code, and parse PASV address tuples, sizes in
 * parentheses and quoted names. They also build the PORT argument and the SOCKS 4 request, read
 * the SOCKS reply, and guess the server type from the SYST text. The only state is the caller's
 * inMessage flag, which ClassifyReplyLine reads and updates on each call. Text crosses the wire as
 * UTF-8 both ways.
 */
#include "ftp/FtpReply.h"

#include <QList>
#include <QStringList>

QString FromWire(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray ToWire(const QString& text)
{
    return text.toUtf8();
}

static char CharAt(const QByteArray& line, qsizetype position1)
{
    // The position counts from 1; a line too short for it yields '\0', so "220" gives '\0' at
    // position 4.
    return line.size() >= position1 ? line.at(position1 - 1) : '\0';
}

TReplyLineKind ClassifyReplyLine(const QByteArray& line, bool& inMessage)
{
    if (line.isEmpty())
        return TReplyLineKind::Empty;
    bool endsMessage = false;
    // Inside a message, only a line with a blank at position 4 that starts with '2' or "530" ends
    // it; "230-more" or an indented text line stays part of the message.
    if (inMessage) {
        if (CharAt(line, 4) != ' ')
            return TReplyLineKind::MessageLine;
        if (!line.startsWith('2') && !line.startsWith("530"))
            return TReplyLineKind::MessageLine;
        endsMessage = true;
    }
    // Only a "2xx-" line opens a message; "530-" and other dashed lines are handed on as ordinary
    // replies.
    if (!endsMessage && CharAt(line, 4) == '-' && line.startsWith('2')) {
        inMessage = true;
        return TReplyLineKind::MessageStart;
    }
    inMessage = false;
    if (endsMessage)
        return TReplyLineKind::MessageEnd;
    if (line.startsWith("421"))
        return TReplyLineKind::ServiceClosing;
    return TReplyLineKind::Reply;
}

char ReplyClass(const QByteArray& line)
{
    return line.isEmpty() ? '\0' : line.at(0);
}

bool ReplyCodeIs(const QByteArray& line, const char code[4])
{
    // Only the first three characters of code are compared, so the argument needs no terminator
    // check.
    return line.startsWith(QByteArrayView(code, 3));
}

// A decimal number 0..255 with optional surrounding blanks (some servers write "( 10, 0, ...").
static std::optional<int> ByteField(QByteArray field)
{
    field = field.trimmed();
    // Anything longer than three characters is refused before the loop, so the value cannot pass
    // 999; " 10 " trims to "10" and is accepted.
    if (field.isEmpty() || field.size() > 3)
        return std::nullopt;
    int value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 255)
        return std::nullopt;
    return value;
}

std::optional<TPasvTarget> ParsePasvReply(const QByteArray& line)
{
    const qsizetype open = line.indexOf('(');
    if (open < 0)
        return std::nullopt;
    const qsizetype close = line.indexOf(')', open + 1);
    if (close < 0)
        return std::nullopt;
    const QByteArray inside = line.mid(open + 1, close - open - 1);
    if (!inside.contains(','))
        return std::nullopt;
    const QList<QByteArray> fields = inside.split(',');
    if (fields.size() != 6)
        return std::nullopt;
    int value[6];
    for (int i = 0; i < 6; ++i) {
        const auto v = ByteField(fields[i]);
        if (!v)
            return std::nullopt;
        value[i] = *v;
    }
    TPasvTarget target;
    target.address = QStringLiteral("%1.%2.%3.%4").arg(value[0]).arg(value[1]).arg(value[2]).arg(value[3]);
    // The last two fields are the port's high and low bytes: 195,80 gives 195*256+80 = 50000.
    target.port = quint16(value[4] * 256 + value[5]);
    return target;
}

QString PortArgument(const QString& dottedAddress, quint16 port)
{
    QString argument = dottedAddress;
    argument.replace(QLatin1Char('.'), QLatin1Char(','));
    return argument + QStringLiteral(",%1,%2").arg(port >> 8).arg(port & 0xff);
}

std::optional<QString> AnnouncedSize(const QByteArray& line)
{
    const qsizetype open = line.indexOf('(');
    if (open < 0)
        return std::nullopt;
    const qsizetype space = line.indexOf(' ', open + 1);
    // The size is the text from just after '(' up to the next blank, or to the line's end when no
    // blank follows: "(1234 bytes)" yields "1234".
    const QByteArray text = space < 0 ? line.mid(open + 1) : line.mid(open + 1, space - open - 1);
    return FromWire(text);
}

QByteArray QuotedBytes(const QByteArray& line)
{
    const qsizetype first = line.indexOf('"');
    // A line without a pair of double quotes yields empty bytes.
    if (first < 0)
        return {};
    const qsizetype second = line.indexOf('"', first + 1);
    if (second < 0)
        return {};
    return line.mid(first + 1, second - first - 1);
}

QString QuotedText(const QByteArray& line)
{
    return FromWire(QuotedBytes(line));
}

TFTPServerType DetectServerType(const QString& systemText)
{
    struct Rule {
        const char* text;
        TFTPServerType type;
    };
    // Order matters: every match overrides the earlier ones.
    static const Rule rules[] = {
        {"4.0", ftpstWinNT},       {"3.51", ftpstWinNT},      {"UNIX", ftpstUNIX},
        {"CLIX", ftpstClix},       {"ULTRIX", ftpstULTRIX},   {"WAR", ftpstWarFTPD},
        {"MVS", ftpstMVS},         {"QVT", ftpstQVT},         {"NCSA", ftpstNCSA},
        {"CHAMELEON", ftpstChameleon}, {"REDHAT", ftpstRedhat}, {"MACOS", ftpstMacOS},
    };
    TFTPServerType type = ftpstDefault;
    for (const Rule& rule : rules)
        if (systemText.contains(QLatin1String(rule.text)))
            type = rule.type;
    // This check runs after the table and overrides any table match; "VMS" is tested first because
    // it also contains "VM".
    if (systemText.contains(QLatin1String("VMS")))
        type = systemText.contains(QLatin1String("MULTINET")) ? ftpstVmsMultinet : ftpstVmsUcx;
    else if (systemText.contains(QLatin1String("VM")))
        type = systemText.contains(QLatin1String("VPS")) ? ftpstVMVPS : ftpstVM;
    return type;
}

bool IsNumericAddressText(const QString& text)
{
    // Only characters from '.' to '9' pass, which include the digits and the dot.
    for (QChar c : text)
        if (c < QLatin1Char('.') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool IsSafeCommandText(const QString& text)
{
    // CR, LF and NUL are refused so that the text cannot end one command line and start another.
    for (QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    return true;
}

QString MaskedCommand(const QString& command)
{
    // A server takes " PASS x" as PASS too: the verb is read after leading blanks.
    const QString verb = command.trimmed().left(4).toUpper();
    if (verb == QLatin1String("PASS") || verb == QLatin1String("ACCT"))
        return verb + QStringLiteral(" xxxxxx");
    return command;
}

QByteArray Socks4ConnectRequest(const QString& dottedAddress, quint16 port)
{
    const QStringList parts = dottedAddress.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return {};
    QByteArray request;
    // SOCKS 4 CONNECT: version 4, command 1, the port high byte first, the four address bytes,
    // then an empty user id ended by a zero byte.
    request.append(char(4));
    request.append(char(1));
    request.append(char(port >> 8));
    request.append(char(port & 0xff));
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || value > 255)
            return {};
        request.append(char(value));
    }
    request.append(char(0));
    return request;
}

bool Socks4Granted(const QByteArray& reply)
{
    // Granted means version byte 0 and status 90; any other status is a refusal.
    return reply.size() >= kSocks4ReplySize && reply.at(0) == 0 && uchar(reply.at(1)) == 90;
}
