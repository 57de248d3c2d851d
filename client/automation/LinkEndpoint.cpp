/*
 * Places each endpoint at a socket path inside a folder private to the user, and accepts only
 * peers that run as the same user, checked from kernel peer credentials on both the serving and
 * the connecting side. The server takes connections one at a time and gives each a frame reader
 * and an idle timer, both owned by its socket. It routes each complete message to OnPoke or
 * OnRequest and answers it with one frame. The client either exchanges one frame and blocks until
 * the answer comes, or writes pokes without waiting and discards the answers.
 */
#include "client/automation/LinkEndpoint.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace corvane::automation {

namespace {

// A folder that is the user's own, a real folder (not a link), with no access for anyone else.
bool IsPrivateFolder(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // lstat does not follow links, so a symbolic link to a folder fails S_ISDIR; the 077 mask
    // requires all group and other bits to be clear, so 0700 passes and 0750 fails.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString LinkFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/corvane-") + QString::number(::geteuid());
    const QByteArray ownPath = QFile::encodeName(own);
    // EEXIST is accepted because an existing folder is still checked below.
    if (::mkdir(ownPath.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // A folder someone else made in our place (or a link to one) is never used.
    return IsPrivateFolder(own) ? own : QString();
}

QString LinkPath(const QString& service, const QString& topic)
{
    const QString name = LinkName(service, topic);
    // An unusable name is rejected before LinkFolder, so no folder is made for it.
    if (name.isEmpty())
        return {};
    const QString folder = LinkFolder();
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + name;
}

bool PeerIsSameUser(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    // A failed query or a short answer counts as another user, so the peer is refused.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

// ---------------------------------------------------------------------------------------------
// Server

namespace {

// One served connection: its reader and its idle timer, owned by the socket.
class TLinkSession : public QObject {
public:
    // Parented to the socket, so the reader and the timer go away when the socket is deleted.
    explicit TLinkSession(QLocalSocket* socket) : QObject(socket) { idle.setSingleShot(true); }
    TLinkFrameReader reader;
    QTimer idle;
};

void Answer(QLocalSocket* socket, TLinkKind kind, const QByteArray& data = QByteArray())
{
    TLinkMessage message;
    message.Kind = kind;
    message.Data = data;
    socket->write(EncodeLinkMessage(message));
}

} // namespace

TLinkServer::TLinkServer(QObject* parent) : QObject(parent) {}

TLinkServer::~TLinkServer()
{
    Close();
}

bool TLinkServer::Listen(const QString& service, const QString& topic)
{
    const QString path = LinkPath(service, topic);
    if (path.isEmpty()) {
        Close();
        listenError_ = QStringLiteral("no private folder for the endpoint %1.%2").arg(service, topic);
        return false;
    }
    return ListenAt(path);
}

bool TLinkServer::ListenAt(const QString& path)
{
    Close();
    path_ = path;
    // A socket file is there: a live endpoint answers on it and keeps its name; the file of one
    // that ended without removing it is removed. (Qt's listen with access options would replace
    // a live endpoint's file, so this is decided first.)
    if (QFileInfo(path_).exists() || QFileInfo(path_).isSymLink()) {
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(500)) {
            listenError_ = QStringLiteral("%1 is served by another process").arg(path_);
            return false;
        }
        // Nothing answered within 500 ms, so the file is taken as left behind and removed before
        // listening.
        QLocalServer::removeServer(path_);
    }
    server_ = new QLocalServer(this);
    // UserAccessOption limits the socket file's permissions to its owner.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        listenError_ = server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &TLinkServer::Accept);
    listenError_.clear();
    return true;
}

void TLinkServer::Close()
{
    if (!server_)
        return;
    server_->close();
    delete server_;
    server_ = nullptr;
}

int TLinkServer::ConnectionCount() const
{
    // Sockets from nextPendingConnection are children of the server, so they are counted here
    // until they are actually deleted, including those still waiting for deleteLater.
    return server_ ? int(server_->findChildren<QLocalSocket*>(QString(), Qt::FindDirectChildrenOnly).size()) : 0;
}

void TLinkServer::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each served socket frees itself when its peer goes away.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            if (OnRefused)
                OnRefused(QStringLiteral("Command connection from another user refused."));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The new socket is already counted, so with MaxConnections 16, a connection arriving when
        // 16 already exist makes 17 and is closed.
        if (ConnectionCount() > MaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Serve(socket);
    }
}

void TLinkServer::Serve(QLocalSocket* socket)
{
    auto* session = new TLinkSession(socket);
    // A connection that says nothing, or stops in the middle of a message, is closed after a while.
    connect(&session->idle, &QTimer::timeout, socket, [socket] { socket->abort(); socket->deleteLater(); });
    session->idle.start(IdleTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, session] {
        session->reader.Append(socket->readAll());
        while (std::optional<TLinkMessage> message = session->reader.Next()) {
            // The timer restarts only when a whole message arrives, so trickled partial bytes do
            // not keep a connection alive.
            session->idle.start(IdleTimeoutMs);
            switch (message->Kind) {
            case TLinkKind::Poke: {
                // With no OnPoke set, every poke is refused.
                const bool accepted = OnPoke && OnPoke(message->Item, message->Data);
                if (accepted)
                    Answer(socket, TLinkKind::Accepted);
                else
                    Answer(socket, TLinkKind::Refused, "poke refused");
                break;
            }
            case TLinkKind::Request: {
                const std::optional<QByteArray> text = OnRequest ? OnRequest(message->Item) : std::nullopt;
                if (text)
                    Answer(socket, TLinkKind::Data, *text);
                else
                    Answer(socket, TLinkKind::Refused, "unknown item");
                break;
            }
            default:
                Answer(socket, TLinkKind::Refused, "not a poke or request");
                break;
            }
            // A handler may have closed the server (the program is ending).
            if (socket->state() != QLocalSocket::ConnectedState)
                return;
        }
        // After a framing error nothing more can be parsed: the refusal is flushed before the
        // abort so the peer can read why.
        if (session->reader.Failed()) {
            Answer(socket, TLinkKind::Refused, session->reader.Error().toUtf8());
            socket->flush();
            socket->abort();
            socket->deleteLater();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Client

TLinkConnection::TLinkConnection(QObject* parent) : QObject(parent) {}

TLinkConnection::~TLinkConnection()
{
    Close();
}

bool TLinkConnection::Open(const QString& service, const QString& topic, int timeoutMs)
{
    // Opening again first drops any earlier socket.
    Close();
    const QString path = LinkPath(service, topic);
    if (path.isEmpty()) {
        error_ = QStringLiteral("no endpoint can be named %1.%2").arg(service, topic);
        return false;
    }
    socket_ = new QLocalSocket(this);
    socket_->connectToServer(path);
    if (!socket_->waitForConnected(timeoutMs)) {
        error_ = QStringLiteral("no endpoint %1 answers").arg(path);
        Close();
        return false;
    }
    // The same-user check is repeated here, so a socket path put in place by another user is not
    // spoken to.
    if (!PeerIsSameUser(socket_->socketDescriptor())) {
        error_ = QStringLiteral("the endpoint %1 belongs to another user").arg(path);
        Close();
        return false;
    }
    // A fresh reader keeps bytes left over from an earlier connection out of this one.
    reader_ = TLinkFrameReader();
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        if (!closing_)
            emit closedByPeer();
    });
    return true;
}

bool TLinkConnection::IsOpen() const
{
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

void TLinkConnection::Close()
{
    if (!socket_)
        return;
    // closing_ and the disconnect keep our own abort from raising closedByPeer; deleteLater is
    // used because Close can run inside this socket's own signal, as closedByPeer handlers do.
    closing_ = true;
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
    closing_ = false;
}

std::optional<TLinkMessage> TLinkConnection::Exchange(const QByteArray& frame, int timeoutMs)
{
    // An empty frame is what encoding gives for a message it cannot frame; nothing is sent.
    if (!IsOpen() || frame.isEmpty())
        return std::nullopt;
    socket_->write(frame);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Checked before waiting, so an answer already buffered is returned at once.
        if (std::optional<TLinkMessage> message = reader_.Next())
            return message;
        if (reader_.Failed() || !IsOpen())
            break;
        // Unwritten bytes are sent before reading; waits are clamped to at least 1 ms because 0
        // would not wait and -1 would wait forever.
        if (socket_->bytesToWrite() > 0)
            socket_->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
        else if (socket_->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            reader_.Append(socket_->readAll());
    }
    // Reached on timeout, on a framing error or when the peer closes.
    error_ = QStringLiteral("no answer");
    return std::nullopt;
}

std::optional<TLinkMessage> TLinkConnection::Poke(const QByteArray& item, const QByteArray& data, int timeoutMs)
{
    return Exchange(EncodeLinkMessage({TLinkKind::Poke, item, data}), timeoutMs);
}

std::optional<TLinkMessage> TLinkConnection::Request(const QByteArray& item, int timeoutMs)
{
    return Exchange(EncodeLinkMessage({TLinkKind::Request, item, QByteArray()}), timeoutMs);
}

bool TLinkConnection::PokeNoWait(const QByteArray& item, const QByteArray& data)
{
    if (!IsOpen())
        return false;
    // The other side takes our messages and answers them; while it does not, nothing more is sent.
    if (socket_->bytesToWrite() > kMaxLinkBody)
        return false;
    const QByteArray frame = EncodeLinkMessage({TLinkKind::Poke, item, data});
    if (frame.isEmpty())
        return false;
    // The property marks that the drop handler is connected, so each socket gets it once; a socket
    // from a later Open starts without it.
    if (!socket_->property("dropsAnswers").toBool()) {
        socket_->setProperty("dropsAnswers", true);
        connect(socket_, &QLocalSocket::readyRead, this, [this] {
            // Answers are read and thrown away so they do not pile up in the socket's buffer.
            if (socket_)
                socket_->readAll();
        });
    }
    socket_->write(frame);
    return true;
}

} // namespace corvane::automation
