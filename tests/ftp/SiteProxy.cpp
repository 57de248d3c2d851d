/*
 * Relays an FTP control connection for one client at a time behind a SITE-style login. Lines are
 * parsed until an authorised SITE opens a socket to the real server, after which bytes pass both
 * ways unchanged. Every line parsed before relaying is added to transcript. A client disconnect
 * also disconnects the server socket and clears the relay and login flags, so a new client can log
 * in.
 */
#include "SiteProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

TSiteProxy::TSiteProxy(QByteArray user, QByteArray password, quint16 defaultServerPort)
    : Listener_(new QTcpServer(this))
    , User_(std::move(user))
    , Password_(std::move(password))
    , DefaultPort_(defaultServerPort)
{
    connect(Listener_, &QTcpServer::newConnection, this, [this] { Accepted(); });
    Listener_->listen(QHostAddress::LocalHost, 0);
}

quint16 TSiteProxy::Port() const
{
    return Listener_->serverPort();
}

void TSiteProxy::Accepted()
{
    QTcpSocket* client = Listener_->nextPendingConnection();
    if (!client)
        return;
    // A second client arriving during a session gets 421 and is closed, not queued.
    if (Client_) { // one session at a time
        client->write("421 Proxy busy\r\n");
        client->disconnectFromHost();
        return;
    }
    Client_ = client;
    connect(client, &QTcpSocket::readyRead, this, [this] { ClientData(); });
    connect(client, &QTcpSocket::disconnected, this, [this] {
        if (Server_)
            Server_->disconnectFromHost();
        Client_->deleteLater();
        Client_ = nullptr;
        Relaying_ = Authorised_ = false;
    });
    Reply("220 Site proxy ready");
}

void TSiteProxy::Reply(const QByteArray& line)
{
    Client_->write(line + "\r\n");
}

void TSiteProxy::ClientData()
{
    if (Relaying_) {
        Server_->write(Client_->readAll());
        return;
    }
    Input_.append(Client_->readAll());
    qsizetype lf;
    // The loop stops as soon as SITE switches to relaying, so bytes after the SITE line stay in
    // Input_ and are forwarded once the server connects.
    while (!Relaying_ && (lf = Input_.indexOf('\n')) >= 0) {
        QByteArray line = Input_.left(lf).trimmed();
        Input_.remove(0, lf + 1);
        transcript << QString::fromLatin1(line);
        // For a line without a space indexOf gives -1, so left(-1) makes the whole line the verb
        // and mid(0) makes it the argument as well.
        const QByteArray verb = line.left(line.indexOf(' ')).toUpper();
        const QByteArray arg = line.mid(line.indexOf(' ') + 1);
        if (verb == "USER") {
            GivenUser_ = arg;
            Reply("331 Proxy password required");
        } else if (verb == "PASS") {
            // PASS is checked against the latest USER, and a failed PASS clears any earlier
            // authorisation.
            Authorised_ = GivenUser_ == User_ && arg == Password_;
            Reply(Authorised_ ? "230 Proxy login accepted" : "530 Proxy login refused");
        } else if (verb == "SITE" && Authorised_) {
            QByteArray host = arg;
            quint16 port = DefaultPort_;
            if (const qsizetype colon = arg.indexOf(':'); colon > 0) {
                host = arg.left(colon);
                port = quint16(arg.mid(colon + 1).toUInt());
            }
            Relaying_ = true;
            Server_ = new QTcpSocket(this);
            connect(Server_, &QTcpSocket::readyRead, this, [this] {
                if (Client_)
                    Client_->write(Server_->readAll());
            });
            connect(Server_, &QTcpSocket::disconnected, this, [this] {
                if (Client_)
                    Client_->disconnectFromHost();
            });
            connect(Server_, &QTcpSocket::errorOccurred, this, [this] {
                if (Client_) {
                    Reply("421 Proxy cannot reach the server");
                    Client_->disconnectFromHost();
                }
            });
            connect(Server_, &QTcpSocket::connected, this, [this] {
                if (!Input_.isEmpty())
                    Server_->write(Input_);
                Input_.clear();
            });
            // The host is parsed as a literal address, since QHostAddress performs no name lookup.
            Server_->connectToHost(QHostAddress(QString::fromLatin1(host)), port);
        } else {
            Reply("530 Log in to the proxy first");
        }
    }
}
