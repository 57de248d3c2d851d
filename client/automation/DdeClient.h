#pragma once
// The outgoing text channel of the automation ("&DDE Client"): one link to another program's
// endpoint, over which replies, listings and, if wanted, the session log are sent. The executor
// and the panes see this interface; TDdeClientLink (LocalEndpoint.h) implements it over a local
// socket.
#include <QString>

namespace corvane::automation {

class TDdeClient {
public:
    virtual ~TDdeClient() = default;
    virtual bool IsOpen() const = 0;
    // Sends `DDECommand + " " + message`; nothing when the link is closed.
    virtual void SendToDdeClient(const QString& message) = 0;
    // Opens the link to `DDEService`.`DDETopic`; false when nothing answers.
    virtual bool OpenDdeClient() = 0;
    virtual void CloseDdeClient() = 0;
    // DDELINK: service, topic and command text set in memory, then the link opened.
    virtual bool LinkTo(const QString& service, const QString& topic, const QString& command) = 0;
};

} // namespace corvane::automation
