#pragma once
// The local command endpoint: a socket in a folder private to the user, named after service and
// topic ("corvane.link"), speaking the frames of LinkProtocol.h. Only the user who runs the
// program can reach it: the folder is the user's own (mode 0700) and the peer's user id is
// checked on every connection, on both sides.
//
// TLinkServer serves one name: pokes and requests reach its handlers. Connections that say
// nothing, send garbage or too much, or stop halfway are closed without blocking anything.
// TLinkConnection is the client side: blocking calls for the corvane-dde tool, or the
// asynchronous outgoing link of the window (TDdeClientLink, DdeClientLink.h).
#include "client/automation/LinkProtocol.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace corvane::automation {

// The folder the endpoints live in: $XDG_RUNTIME_DIR when it is the user's own private folder,
// else a folder "corvane-<uid>" in the temporary folder, made with mode 0700 and checked (owned
// by the user, a real folder, no access for others). Empty when no such folder can be had.
QString LinkFolder();
// The socket path of service.topic; empty when the name or the folder is not usable.
QString LinkPath(const QString& service, const QString& topic);
// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsSameUser(qintptr socketDescriptor);

class TLinkServer : public QObject {
    Q_OBJECT
public:
    explicit TLinkServer(QObject* parent = nullptr);
    ~TLinkServer() override;

    // Starts listening as service.topic. False when the name is taken by a live endpoint or the
    // folder is not usable (ListenError says why). A socket file left by a dead process is removed.
    bool Listen(const QString& service, const QString& topic);
    // The same at a socket path of the caller's choice (tests).
    bool ListenAt(const QString& path);
    QString ListenError() const { return listenError_; }
    QString Path() const { return path_; }
    void Close();

    // A poke: true accepts it. Unset: every poke is refused.
    std::function<bool(const QByteArray& item, const QByteArray& data)> OnPoke;
    // A request: the item's text, or nothing for an unknown item.
    std::function<std::optional<QByteArray>(const QByteArray& item)> OnRequest;
    // A connection refused because its peer is another user (its text for the log).
    std::function<void(const QString& text)> OnRefused;

    // A connection that has not completed a message for this long is closed.
    int IdleTimeoutMs = 10000;
    // Connections served at once; more are closed as they come.
    int MaxConnections = 16;
    int ConnectionCount() const;

private:
    void Accept();
    void Serve(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    QString path_;
    QString listenError_;
};

// A client connection to service.topic.
class TLinkConnection : public QObject {
    Q_OBJECT
public:
    explicit TLinkConnection(QObject* parent = nullptr);
    ~TLinkConnection() override;

    // Connects and checks the peer; false when nothing answers (or another user's endpoint).
    bool Open(const QString& service, const QString& topic, int timeoutMs = 2000);
    bool IsOpen() const;
    void Close();

    // Blocking: sends and waits (at most timeoutMs) for the answer. nullopt: no answer.
    std::optional<TLinkMessage> Poke(const QByteArray& item, const QByteArray& data, int timeoutMs = 5000);
    std::optional<TLinkMessage> Request(const QByteArray& item, int timeoutMs = 5000);

    // Asynchronous: sends a poke and does not wait; answers are read and dropped. False when the
    // link is closed or the other side has not taken earlier messages (nothing is queued then).
    bool PokeNoWait(const QByteArray& item, const QByteArray& data);

    QString Error() const { return error_; }

signals:
    // The other side closed the link (not emitted by Close()).
    void closedByPeer();

private:
    std::optional<TLinkMessage> Exchange(const QByteArray& frame, int timeoutMs);

    QLocalSocket* socket_ = nullptr;
    TLinkFrameReader reader_;
    QString error_;
    bool closing_ = false;
};

} // namespace corvane::automation
