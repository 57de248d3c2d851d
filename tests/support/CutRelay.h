#pragma once
// A relay for the control connection that cuts it on cue: it passes every byte between the client
// and a real server, counts the RETR commands going through, and after the one it was told to
// wait for it drops both sides, as a broken network does. Data connections go to the server
// directly (passive mode on loopback), so the server sees its control connection vanish in the
// middle of a transfer. From that RETR on, the server's replies are held back until the cut:
// however late the cut's timer fires on a busy machine, the client cannot have heard the file's
// final reply and moved on, so the cut always lands in the file it was meant for.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class TCutRelay : public QObject {
public:
    explicit TCutRelay(quint16 serverPort) : serverPort_(serverPort)
    {
        listener_.listen(QHostAddress::LocalHost, 0);
        connect(&listener_, &QTcpServer::newConnection, this, [this] { Accept(); });
    }

    quint16 Port() const { return listener_.serverPort(); }

    // Cut the connection `delayMs` after the `retr`-th RETR (counted from now).
    void CutAfterRetr(int retr, int delayMs)
    {
        cutAt_ = retr;
        delayMs_ = delayMs;
        seen_ = 0;
    }
    int cuts = 0;
    int connections = 0;

private:
    void Accept()
    {
        while (QTcpSocket* client = listener_.nextPendingConnection()) {
            ++connections;
            auto* server = new QTcpSocket(client);
            client_ = client;
            server_ = server;
            connect(client, &QTcpSocket::readyRead, this, [this, client, server] {
                const QByteArray bytes = client->readAll();
                Count(bytes);
                server->write(bytes);
            });
            connect(server, &QTcpSocket::readyRead, this, [this, client, server] {
                if (!holding_)
                    client->write(server->readAll());
            });
            connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(client, &QTcpSocket::disconnected, client, [client, server] {
                server->disconnectFromHost();
                client->deleteLater();
            });
            server->connectToHost(QHostAddress::LocalHost, serverPort_);
        }
    }

    void Count(const QByteArray& bytes)
    {
        for (qsizetype at = bytes.indexOf("RETR "); at >= 0; at = bytes.indexOf("RETR ", at + 5)) {
            if (++seen_ == cutAt_) {
                holding_ = true;
                QPointer<QTcpSocket> client = client_, server = server_;
                QTimer::singleShot(delayMs_, this, [this, client, server] {
                    ++cuts;
                    holding_ = false;
                    if (server)
                        server->abort();
                    if (client)
                        client->abort();
                });
            }
        }
    }

    QTcpServer listener_;
    quint16 serverPort_;
    QPointer<QTcpSocket> client_, server_;
    int cutAt_ = -1, delayMs_ = 0, seen_ = 0;
    bool holding_ = false;
};
