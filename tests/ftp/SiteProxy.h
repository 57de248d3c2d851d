#pragma once
// A SITE-style FTP proxy for the tests (no packaged proxy speaks it): the client logs in to the
// proxy with USER and PASS, names the real server with "SITE host" (or "SITE host:port"), and
// from then on the proxy relays the control connection both ways. The real server's greeting is
// the reply to SITE. Data connections go straight to the server (passive mode on loopback).
#include <QByteArray>
#include <QObject>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

class TSiteProxy : public QObject {
public:
    TSiteProxy(QByteArray user, QByteArray password, quint16 defaultServerPort);
    quint16 Port() const;

    QStringList transcript; // what the client said to the proxy itself (PASS masked by nobody: tests check it)

private:
    void Accepted();
    void ClientData();
    void Reply(const QByteArray& line);

    QTcpServer* Listener_;
    QTcpSocket* Client_ = nullptr;
    QTcpSocket* Server_ = nullptr;
    QByteArray User_, Password_, Input_;
    quint16 DefaultPort_;
    bool Authorised_ = false;
    bool Relaying_ = false;
    QByteArray GivenUser_;
};
