#include "client/session/QuickConnect.h"

#include "net/HostPort.h"

#include <algorithm>

namespace corvane::session {

namespace {

// An IPv6 address holds colons of its own, so a text that goes on after it writes it in
// brackets ("[::1]:2121"). The index just after the "]" of a bracketed host at the start of
// Text, or 0 when Text does not start with one.
qsizetype BracketedHostEnd(const QString& text)
{
    if (!text.startsWith(QLatin1Char('[')))
        return 0;
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    // An unclosed "[" counts as no bracketed host, so later searches start at index 0.
    return close < 0 ? 0 : close + 1;
}

QString Unbracketed(const QString& host)
{
    // Both brackets are needed; "[::1" comes back unchanged.
    if (host.size() >= 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return host.mid(1, host.size() - 2);
    return host;
}

} // namespace

QString HostText(const QString& host)
{
    return IsIPv6Literal(host) ? JoinHostPort(host) : host;
}

std::optional<QString> SplitQuickConnect(TQuickConnectFields& fields)
{
    const QString text = fields.server;
    // "[v6]:rest" splits after the "]"; an IPv6 address without brackets ("::1", "fe80::1/pub")
    // takes every colon for itself.
    const qsizetype hostEnd = BracketedHostEnd(text);
    // The first "|" or "/" after the host bounds the part tested as a bare IPv6 address, e.g.
    // "fe80::1/pub" tests "fe80::1".
    qsizetype dirMark = text.size();
    for (const QChar mark : {QLatin1Char('|'), QLatin1Char('/')})
        if (const qsizetype at = text.indexOf(mark, hostEnd); at >= 0)
            dirMark = std::min(dirMark, at);
    const bool bareIPv6 = hostEnd == 0 && IsIPv6Literal(text.left(dirMark));
    // A bare IPv6 host turns off the colon split entirely; otherwise the first colon after the
    // host starts the login and port part.
    const qsizetype colon = bareIPv6 ? -1 : text.indexOf(QLatin1Char(':'), hostEnd);
    if (colon >= 0) {
        fields.server = text.left(colon);
        const QString rest = text.mid(colon + 1);
        // Example: "host:bob:pw:2121" gives rest "bob:pw:2121", three parts, so user bob, password
        // pw, port 2121.
        const QStringList parts = rest.split(QLatin1Char(':'));
        switch (parts.size()) {
        case 1: // host:port
            fields.port = parts[0];
            break;
        case 2: // host:user:pass
            fields.user = parts[0];
            fields.password = parts[1];
            break;
        case 3: // host:user:pass:port
            fields.user = parts[0];
            fields.password = parts[1];
            fields.port = parts[2];
            break;
        default: // more colons than any form has: the login fields stay as they are
            break;
        }
    }

    std::optional<QString> dir;
    const QString host = fields.server;
    const qsizetype bar = host.indexOf(QLatin1Char('|'), hostEnd);
    // "|" is checked before "/": its text is taken as written, while a slash's remainder gets its
    // leading "/" back, e.g. "host/pub" gives "/pub" and "host|pub" gives "pub".
    if (bar >= 0) {
        dir = host.mid(bar + 1);
        fields.server = host.left(bar);
    } else {
        const qsizetype slash = host.indexOf(QLatin1Char('/'), hostEnd);
        if (slash >= 0) {
            dir = QLatin1Char('/') + host.mid(slash + 1);
            fields.server = host.left(slash);
        }
    }
    // Brackets come off only after the directory split, e.g. "[::1]/pub" ends as server "::1" with
    // directory "/pub".
    fields.server = Unbracketed(fields.server);
    return dir;
}

QString SiteNameCandidate(const QString& serverText)
{
    // section keeps the text before the first colon, all of it when there is none, so "host:bob"
    // gives "host"; the slash cut then drops a directory.
    QString name = serverText.section(QLatin1Char(':'), 0, 0);
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        name.truncate(slash);
    return name;
}

namespace {

struct TAddressScheme {
    QLatin1String prefix;
    TTlsMode tlsMode;
};
// Matching ignores case, and no prefix here is a prefix of another, so the first match is the only
// one.
constexpr TAddressScheme kAddressSchemes[] = {
    {QLatin1String("ftp://"), TTlsMode::tmPlain},
    {QLatin1String("ftps://"), TTlsMode::tmImplicit},
    {QLatin1String("ftpes://"), TTlsMode::tmExplicitRequired},
};

const TAddressScheme* AddressScheme(const QString& text)
{
    for (const TAddressScheme& scheme : kAddressSchemes)
        if (text.startsWith(scheme.prefix, Qt::CaseInsensitive))
            return &scheme;
    return nullptr;
}

} // namespace

bool IsFtpAddress(const QString& text)
{
    return AddressScheme(text) != nullptr;
}

TFtpAddress ParseFtpAddress(const QString& address)
{
    TFtpAddress out;
    const TAddressScheme* scheme = AddressScheme(address);
    // Without a scheme the whole text is parsed as host and path, and the TLS mode stays plain.
    const QString rest = scheme ? address.mid(scheme->prefix.size()) : address;
    if (scheme)
        out.tlsMode = scheme->tlsMode;
    QString hostPart;
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        hostPart = rest;
    } else if (rest.endsWith(QLatin1Char('/'))) {
        hostPart = rest.left(slash);
        out.initialDir = rest.mid(slash);
    } else {
        hostPart = rest.left(slash);
        const QString path = rest.mid(slash);
        // Otherwise the path names a file and splits at its last separator, backslash included,
        // e.g. "/pub/a.zip" gives directory "/pub/" and name "a.zip".
        const qsizetype last = std::max(path.lastIndexOf(QLatin1Char('/')),
                                        path.lastIndexOf(QLatin1Char('\\')));
        out.initialDir = path.left(last + 1);
        out.fileName = path.mid(last + 1);
        out.filePath = path;
    }

    // The login runs up to the first "@"; within it the first colon splits user from password, so
    // later colons stay in the password.
    const qsizetype at = hostPart.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString login = hostPart.left(at);
        const qsizetype colon = login.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            out.user = login.left(colon);
            out.password = login.mid(colon + 1);
        } else {
            out.user = login;
        }
        hostPart = hostPart.mid(at + 1);
    }
    // The port colon is searched after any bracketed host, e.g. "[::1]:2121" gives port "2121" and
    // host "::1".
    const qsizetype colon = hostPart.indexOf(QLatin1Char(':'), BracketedHostEnd(hostPart));
    if (colon >= 0) {
        out.port = hostPart.mid(colon + 1);
        hostPart.truncate(colon);
    }
    out.host = Unbracketed(hostPart);
    // The implicit-TLS default applies only when no port was written.
    if (!out.port && out.tlsMode == TTlsMode::tmImplicit)
        out.port = QStringLiteral("990");
    return out;
}

quint16 PortFromField(const QString& portField)
{
    bool ok = false;
    // Base 10 only; empty, non-numeric, 0 and anything above 65535 all give 21, e.g. "70000" gives
    // 21.
    const uint value = portField.toUInt(&ok, 10);
    if (!ok || value == 0 || value > 65535)
        return 21;
    return static_cast<quint16>(value);
}

QString LoginHistoryEntry(const TQuickConnectFields& fields)
{
    // HostText brackets an IPv6 host, so SplitQuickConnect can split the entry again; e.g. user
    // bob, password pw, port 2121 on host h gives "h:bob:pw:2121".
    QString entry = HostText(fields.server);
    if (!fields.user.isEmpty() && fields.user != QLatin1String("anonymous"))
        entry += QLatin1Char(':') + fields.user + QLatin1Char(':') + fields.password;
    if (!fields.port.isEmpty() && fields.port != QLatin1String("21"))
        entry += QLatin1Char(':') + fields.port;
    return entry;
}

bool AddLoginHistory(QStringList& history, const QString& bareHost, const QString& entry)
{
    // The bare host, its bracketed form or the full entry already present blocks the add, so a
    // host stored without a login also blocks the same host with one.
    if (history.contains(bareHost) || history.contains(HostText(bareHost)) || history.contains(entry))
        return false;
    // Trims to MaxLoginHistory - 1 items before the prepend, so the list ends with at most
    // MaxLoginHistory (15) items.
    while (history.size() > MaxLoginHistory - 1)
        history.removeLast();
    history.prepend(entry);
    return true;
}

namespace {

// Entries are "host", "host:port", "host:user:password" or "host:user:password:port"; the
// password is everything between the second colon and the last one of the four-part form.
struct TEntryParts {
    qsizetype passwordStart = -1;
    qsizetype passwordEnd = -1;
};

TEntryParts PasswordSpan(const QString& entry)
{
    // The colons of a bracketed IPv6 host ("[::1]:bob:pw") are the host's own.
    const qsizetype hostEnd = BracketedHostEnd(entry);
    // Fewer than two colons after the host means no password part, and both span ends stay -1.
    const qsizetype first = entry.indexOf(QLatin1Char(':'), hostEnd);
    const qsizetype second = first < 0 ? -1 : entry.indexOf(QLatin1Char(':'), first + 1);
    if (second < 0)
        return {};
    const qsizetype last = entry.lastIndexOf(QLatin1Char(':'));
    // Three colons or more: the last part is the port (a password may itself hold colons).
    const qsizetype end = QStringView(entry).mid(hostEnd).count(QLatin1Char(':')) >= 3 ? last : entry.size();
    return {second + 1, end};
}

} // namespace

QString HistoryEntryShown(const QString& entry)
{
    const TEntryParts span = PasswordSpan(entry);
    if (span.passwordStart < 0)
        return entry;
    // The colons around the password stay, e.g. "h:bob:pw:21" shows as "h:bob::21" and still
    // splits into the same host, user and port.
    return entry.left(span.passwordStart) + entry.mid(span.passwordEnd);
}

QString HistoryEntryPassword(const QString& entry)
{
    const TEntryParts span = PasswordSpan(entry);
    if (span.passwordStart < 0)
        return {};
    return entry.mid(span.passwordStart, span.passwordEnd - span.passwordStart);
}

} // namespace corvane::session
