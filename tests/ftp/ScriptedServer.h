#pragma once
// A scripted FTP server on loopback for protocol tests: it plays one case's replies, one step
// per command received, and records the client's exact command transcript. It can drip replies
// byte by byte, split them at a given position, speak SOCKS 4 before FTP, and serve passive and
// active data connections with the data before or after the final reply.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

struct TScriptStep {
    QByteArray reply;             // sent when the command arrives; "%PASV%" becomes "(127,0,0,1,p1,p2)",
                                  // "%EPSV%" "(|||port|)" (both open a passive data listener)
    enum TData { None, Send, Receive } data = None;
    QByteArray payload;           // what Send writes on the data connection
    QByteArray preliminary;       // sent before the data starts ("150 ...")
    bool replyAfterData = false;  // hold `reply` until the data connection has closed
    int dataDelayMs = 0;          // wait this long before the data goes (226 before the data)
    bool closeControl = false;    // close the control connection after the reply (after the payload when sending)
    bool holdData = false;        // Send: keep the data connection open after the payload (a stall)
    bool resetData = false;       // Send: end the data connection with a reset (RST) after the payload
    std::function<void()> action; // runs when the command arrives
};

class TScriptedServer : public QObject {
public:
    // Port 0: a free port. IPv6: listens on ::1 (control and passive data) instead of 127.0.0.1.
    explicit TScriptedServer(quint16 port = 0, bool ipv6 = false);
    ~TScriptedServer() override;

    quint16 Port() const;

    QByteArray greeting = "220 Scripted server ready\r\n";
    QList<TScriptStep> steps;     // step i answers the i-th command
    int dripMs = -1;              // >= 0: every reply byte alone, this far apart
    int splitAt = -1;             // >= 0: every reply in two writes, cut at this position
    bool socks4 = false;          // read a SOCKS 4 request first and answer it
    bool socksGrant = true;       // grant (status 90) or reject (91)
    QString pasvAddress = QStringLiteral("127,0,0,1"); // address the 227 reply names

    QStringList transcript;       // every command line received, without CR LF
    QByteArray socksRequest;      // the 9 bytes of the SOCKS request
    QByteArray received;          // what arrived on the data connection
    int connections = 0;          // control connections accepted
    QString activeTarget;         // the PORT or EPRT argument last received
    bool dataClosed = false;

    // Sends raw bytes on the control connection now (obeying drip and split).
    void Write(const QByteArray& bytes);
    void CloseControl();

private:
    void NewConnection();
    void ReadControl();
    void HandleCommand(const QByteArray& line);
    void StartData(const TScriptStep& step);
    void DataConnected(QTcpSocket* socket);
    void Pump();

    QTcpServer* Listener_;
    QTcpSocket* Control_ = nullptr;
    QTcpServer* DataListener_ = nullptr;
    QTcpSocket* Data_ = nullptr;
    QByteArray Input_;
    int Next_ = 0;
    struct TChunk {
        QByteArray bytes;
        int delayMs;
        bool close;
    };
    QList<TChunk> Queue_;
    QTimer* PumpTimer_;
    bool SocksDone_ = false;
    TScriptStep PendingData_;
    bool HavePendingData_ = false;
};
