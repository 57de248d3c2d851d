/*
 * Connects the two roles of the channel to a TLinkServer and a TLinkConnection. The command
 * endpoint reduces each poke into "cmd" to a line of text and keeps it as the item's value for
 * later requests. It hands the text to OnCommandPoke and, when the text is not run, reports it
 * back through SendToClient. The client link puts the DDECommand prefix and a zero byte around
 * outgoing text. It reports every open and close through the log and openChanged, and it can pass
 * session log lines on while DDEFilter is set.
 */
#include "client/automation/DdeLink.h"

#include "client/automation/CommandLanguage.h"
#include "client/common/ProductInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace corvane::automation {

// ---------------------------------------------------------------------------------------------
// The command endpoint

TCommandEndpoint::TCommandEndpoint(TStatusLog& log, QObject* parent) : QObject(parent), log_(log)
{
    server_.OnPoke = [this](const QByteArray& item, const QByteArray& data) { return Poked(item, data); };
    server_.OnRequest = [this](const QByteArray& item) -> std::optional<QByteArray> {
        // The item name is matched without regard to case; any other item gets nullopt, which the
        // server answers as "unknown item".
        if (QString::fromUtf8(item).compare(QLatin1String("cmd"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return item_.toUtf8();
    };
    server_.OnRefused = [this](const QString& text) { log_.LogLine(text, lkError); };
}

QString TCommandEndpoint::DefaultService()
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // "corvane.bin" gives "corvane"; a name starting with "." leaves nothing before the dot, so
    // the fixed fallback is used.
    const QString service = dot < 0 ? name : name.left(dot);
    return service.isEmpty() ? QStringLiteral("corvane") : service;
}

bool TCommandEndpoint::Start(const QString& service, const QString& topic)
{
    if (server_.Listen(service, topic))
        return true;
    log_.LogLine(QStringLiteral("Command endpoint not available: ") + server_.ListenError(), lkInfo);
    return false;
}

bool TCommandEndpoint::Poked(const QByteArray& item, const QByteArray& data)
{
    if (QString::fromUtf8(item).compare(QLatin1String("cmd"), Qt::CaseInsensitive) != 0)
        return false;
    // Text as poked: up to a terminating zero byte, without a trailing line end.
    QByteArray bytes = data;
    // Cut at the first zero byte, then strip any run of CR and LF: "GET a\r\n\0xx" becomes "GET
    // a".
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    const QString text = QString::fromUtf8(bytes);
    // The item is updated before the command runs, so a request made during or after it returns
    // this text.
    item_ = text;
    if (EchoPokes && EchoPokes())
        log_.LogLine(QStringLiteral("DDE> ") + MaskCommandSecrets(text), lkDdeEcho);
    // A missing handler counts as not run, so the text is reported as unknown.
    const bool ran = OnCommandPoke && OnCommandPoke(text);
    if (!ran && SendToClient)
        SendToClient(QStringLiteral("Corvane: Unknown command \"") + text + QLatin1Char('"'));
    // The poke itself was taken; what it said is answered over the client link.
    return true;
}

// ---------------------------------------------------------------------------------------------
// The client link

TDdeClientLink::TDdeClientLink(TSettings& settings, TStatusLog& log, QObject* parent)
    : QObject(parent), settings_(settings), log_(log)
{
    // Close releases the socket, so IsOpen turns false and a later OpenDdeClient connects again.
    connect(&connection_, &TLinkConnection::closedByPeer, this, [this] {
        connection_.Close();
        log_.LogLine(QStringLiteral("DDE link closed."), lkInfo);
        emit openChanged(false);
    });
}

void TDdeClientLink::SendToDdeClient(const QString& message)
{
    if (!connection_.IsOpen())
        return;
    // An empty DDECommand adds no blank in front.
    const QString text = settings_.DDECommand.isEmpty() ? message : settings_.DDECommand + QLatin1Char(' ') + message;
    QByteArray data = text.toUtf8();
    data += '\0';
    // PokeNoWait returns false when the peer has fallen behind; the message is then dropped, not
    // queued.
    connection_.PokeNoWait(QByteArrayLiteral("\r\n"), data);
}

bool TDdeClientLink::OpenDdeClient()
{
    if (connection_.IsOpen())
        return true;
    // The connect waits at most 1000 ms.
    if (!connection_.Open(settings_.DDEService, settings_.DDETopic, 1000))
        return false;
    Opened();
    return true;
}

void TDdeClientLink::Opened()
{
    SendToDdeClient(corvane::ProductTitle() + QStringLiteral(" DDE link enabled"));
    log_.LogLine(QStringLiteral("DDE link enabled."), lkInfo);
    emit openChanged(true);
}

void TDdeClientLink::CloseDdeClient()
{
    if (!connection_.IsOpen())
        return;
    connection_.Close();
    log_.LogLine(QStringLiteral("DDE link closed."), lkInfo);
    emit openChanged(false);
}

bool TDdeClientLink::LinkTo(const QString& service, const QString& topic, const QString& command)
{
    // The link is closed first so the reopen uses the new settings; the settings keep the new
    // values even when opening fails.
    CloseDdeClient();
    settings_.DDEService = service;
    settings_.DDETopic = topic;
    settings_.DDECommand = command;
    return OpenDdeClient();
}

void TDdeClientLink::ForwardLogLine(const QString& text, TLogKind kind)
{
    if (!settings_.DDEFilter || !connection_.IsOpen() || kind == lkDdeEcho || forwarding_)
        return;
    // Continued reply lines such as "230-Welcome" carry "-" at index 3 and are skipped.
    if (text.size() >= 4 && text[3] == QLatin1Char('-'))
        return;
    // A line logged while sending (the link closing under it) is not sent again.
    forwarding_ = true;
    SendToDdeClient(text);
    forwarding_ = false;
}

} // namespace corvane::automation
