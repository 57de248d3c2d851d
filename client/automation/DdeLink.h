#pragma once
// The two roles of the automation's inter-process channel, as the window uses them:
//  - TCommandEndpoint: the server side, "corvane.link" (service: the program's name up to its
//    first "."; topic "link"). A poke into item "cmd" runs OnCommandPoke; a request for "cmd"
//    returns the item's text ("DDEOPEN" at first, then the last poked command).
//  - TDdeClientLink: the one outgoing link to DDEService.DDETopic, over which replies, listings
//    and (with DDEFilter) the session log are sent, each as `DDECommand + " " + message`
//    followed by a zero byte, poked into the item CR LF.
#include "client/automation/DdeClient.h"
#include "client/automation/LinkEndpoint.h"
#include "client/common/SettingsValues.h"
#include "client/common/StatusLog.h"

#include <QObject>

#include <functional>

namespace corvane::automation {

class TCommandEndpoint : public QObject {
    Q_OBJECT
public:
    TCommandEndpoint(TStatusLog& log, QObject* parent = nullptr);

    // Starts serving; false (and a log line) when the name is taken or no private folder exists.
    bool Start(const QString& service = DefaultService(), const QString& topic = QStringLiteral("link"));
    TLinkServer& Server() { return server_; }
    QString ItemText() const { return item_; }

    // The poked command (after the echo): runs it, false when it does not encode.
    std::function<bool(const QString& text)> OnCommandPoke;
    // Shown: "DDE> " + text logged as lkDdeEcho.
    std::function<bool()> EchoPokes;
    // A poke that does not encode: "Corvane: Unknown command \"text\"" over the client link.
    std::function<void(const QString& message)> SendToClient;

    // The program's own name up to its first "." ("corvane").
    static QString DefaultService();

private:
    bool Poked(const QByteArray& item, const QByteArray& data);

    TStatusLog& log_;
    TLinkServer server_;
    QString item_ = QStringLiteral("DDEOPEN");
};

class TDdeClientLink : public QObject, public TDdeClient {
    Q_OBJECT
public:
    TDdeClientLink(TSettings& settings, TStatusLog& log, QObject* parent = nullptr);

    bool IsOpen() const override { return connection_.IsOpen(); }
    void SendToDdeClient(const QString& message) override;
    bool OpenDdeClient() override;
    void CloseDdeClient() override;
    bool LinkTo(const QString& service, const QString& topic, const QString& command) override;

    // The lines of the session log, when DDEFilter is on: continued reply lines (a "-" as the
    // fourth character) and echoes of received commands are not forwarded.
    void ForwardLogLine(const QString& text, TLogKind kind);

signals:
    // The link opened or closed: the "&DDE Client" check mark follows.
    void openChanged(bool open);

private:
    void Opened();

    TSettings& settings_;
    TStatusLog& log_;
    TLinkConnection connection_;
    bool forwarding_ = false;
};

} // namespace corvane::automation
