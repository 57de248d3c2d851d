// The data connection commands of IPv6 and of servers that list them in FEAT (RFC 2428), and
// machine-readable listings (RFC 3659):
// - passive: EPSV on every IPv6 session (PASV cannot name an IPv6 address); on IPv4, EPSV when
//   FEAT lists it, and PASV for the rest of the session once the server refuses it (5xx);
// - active: EPRT |2|addr|port| on IPv6, PORT on IPv4;
// - listings: MLSD when FEAT lists MLST, LIST for the rest of the session once it is refused.
//   The listing keeps the server's lines as they came (the raw view shows them); the listing
//   parser tells MLSD lines from LIST lines by their form.
// EPSV names only a port: the data connection goes to the server's own address, the same rule
// that holds a PASV reply naming another host to the server.
#include "ftp/Ftp.h"

#include "ftp/ExtendedPassive.h"
#include "net/HostPort.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

bool TFtp::ServerIsIPv6() const
{
    return IsIPv6Literal(ServerAddress);
}

// Through an FTP proxy (SITE, USER user@host) the FEAT list is the real server's while the data
// connection goes to the proxy, which may not know EPSV: those sessions keep PASV on IPv4.
bool TFtp::UsesEpsv() const
{
    if (ServerIsIPv6())
        return true;
    const bool direct = FirewallType == fwNone || FirewallType == fwSocks;
    return direct && Features.Epsv() && !epsvRefused_;
}

QString TFtp::PassiveCommand() const
{
    return UsesEpsv() ? QStringLiteral("EPSV") : QStringLiteral("PASV");
}

QString TFtp::ActiveCommand(const QString& address, quint16 port) const
{
    if (IsIPv6Literal(address))
        return QStringLiteral("EPRT ") + EprtArgument(address, port);
    return QStringLiteral("PORT ") + PortArgument(address, port);
}

// The reply to EPSV or PASV. Nothing when the reply was not usable: the transfer has then ended
// with an error, or (EPSV refused on IPv4) PASV has gone out in the same state.
std::optional<TPasvTarget> TFtp::PassiveTarget(const QByteArray& line)
{
    if (!UsesEpsv()) {
        std::optional<TPasvTarget> target = UsablePasvTarget(line);
        if (!target)
            EndTransfer(ftpErrProtocol, QStringLiteral("Unusable PASV reply"));
        return target;
    }
    if (ReplyCodeIs(line, "229")) {
        if (const std::optional<quint16> port = ParseEpsvReply(line))
            return TPasvTarget{ServerAddress, *port};
        EndTransfer(ftpErrProtocol, QStringLiteral("Unusable EPSV reply"));
        return std::nullopt;
    }
    if (ReplyClass(line) == '5' && !ServerIsIPv6()) {
        epsvRefused_ = true;
        Note(QStringLiteral("The server refused EPSV: PASV from now on"));
        SendCommand(QStringLiteral("PASV"), ReplyState);
        return std::nullopt;
    }
    EndTransfer(ftpErrProtocol, ServerIsIPv6() ? QStringLiteral("The server refused EPSV, which IPv6 needs")
                                               : QStringLiteral("Unusable EPSV reply"));
    return std::nullopt;
}

QString TFtp::ListCommand() const
{
    if (UsesMlsd())
        return QStringLiteral("MLSD");
    return ShowHiddenFiles ? QStringLiteral("LIST -al") : QStringLiteral("LIST");
}

bool TFtp::UsesMlsd() const
{
    return Features.Mlsd() && !mlsdRefused_;
}

// MLSD refused although FEAT listed MLST (a server that limits the command): LIST from now on,
// over a new data connection, as the refused command may have taken the last one with it.
bool TFtp::MlsdRefused(const QByteArray& line)
{
    if (ReplyClass(line) != '5' || !UsesMlsd())
        return false;
    mlsdRefused_ = true;
    Note(QStringLiteral("The server refused MLSD: LIST from now on"));
    CloseDataSockets();
    StartListData();
    return true;
}
