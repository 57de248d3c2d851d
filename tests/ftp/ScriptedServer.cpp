/*
 * Runs a loopback FTP test server whose control traffic follows a script. Each accepted control
 * connection replaces the previous one. Its bytes are first consumed as a SOCKS 4 request when
 * socks4 is set, then split into lines, each advancing the script by one step. Every reply and
 * close request goes through one queue that Pump drains in order, pausing on a single-shot timer
 * for delayed chunks, so drip and split timing never reorder output. Data transfers pair a step
 * (StartData) with a data socket (DataConnected) in whichever order the two arrive, with
 * PendingData_ and HavePendingData_ carrying the step between them.
 */
#include "ScriptedServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

TScriptedServer::TScriptedServer(quint16 port, bool ipv6)
    : Listener_(new QTcpServer(this))
    , PumpTimer_(new QTimer(this))
{
    PumpTimer_->setSingleShot(true);
    connect(PumpTimer_, &QTimer::timeout, this, [this] { Pump(); });
    connect(Listener_, &QTcpServer::newConnection, this, [this] { NewConnection(); });
    Listener_->listen(ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, port);
}

TScriptedServer::~TScriptedServer() = default;

quint16 TScriptedServer::Port() const
{
    return Listener_->serverPort();
}

void TScriptedServer::NewConnection()
{
    // Each new connection supersedes the old one: the old socket is deleted later, and input,
    // SOCKS state and queued output are reset, while Next_ is kept so the script continues across
    // reconnections.
    while (QTcpSocket* socket = Listener_->nextPendingConnection()) {
        ++connections;
        if (Control_)
            Control_->deleteLater();
        Control_ = socket;
        Input_.clear();
        // With socks4 set the greeting must wait for the SOCKS reply, so ReadControl sends it
        // instead of this loop.
        SocksDone_ = !socks4;
        Queue_.clear();
        // The socket is compared with Control_ because a replaced connection, still awaiting
        // deletion, may yet signal readyRead.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket == Control_)
                ReadControl();
        });
        if (SocksDone_ && !greeting.isEmpty())
            Write(greeting);
    }
}

void TScriptedServer::ReadControl()
{
    Input_.append(Control_->readAll());
    if (!SocksDone_) {
        // The request is taken as exactly 9 bytes, which fits a SOCKS 4 request with an empty user
        // id, and nothing is parsed until all of them have arrived.
        if (Input_.size() < 9)
            return;
        socksRequest = Input_.left(9);
        Input_.remove(0, 9);
        SocksDone_ = true;
        // The 8-byte reply is all zero except byte 1, the status: 90 grants and 91 rejects.
        QByteArray reply(8, '\0');
        reply[1] = char(socksGrant ? 90 : 91);
        Control_->write(reply);
        if (!socksGrant) {
            Control_->flush();
            return;
        }
        if (!greeting.isEmpty())
            Write(greeting);
    }
    qsizetype lf;
    // Each LF-terminated line is handled with a trailing CR dropped, so CRLF and bare LF both
    // work, and a partial line stays in Input_ for the next read.
    while ((lf = Input_.indexOf('\n')) >= 0) {
        QByteArray line = Input_.left(lf);
        Input_.remove(0, lf + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        HandleCommand(line);
    }
}

void TScriptedServer::HandleCommand(const QByteArray& line)
{
    transcript << QString::fromLatin1(line);
    // PORT and EPRT arguments are recorded even past the end of the script; mid(5) fits both
    // because each verb is four letters and a space.
    if (line.startsWith("PORT ") || line.startsWith("EPRT "))
        activeTarget = QString::fromLatin1(line.mid(5));
    // Commands beyond the script are only transcribed and get no reply.
    if (Next_ >= steps.size())
        return;
    // The step is copied so that the placeholder substitution below leaves the script unchanged.
    TScriptStep step = steps[Next_++];
    if (step.action)
        step.action();
    if (step.reply.contains("%PASV%") || step.reply.contains("%EPSV%")) {
        // A data connection of the previous listener that no command used (a refused RETR)
        // goes with it.
        if (Data_ && Data_->parent() == DataListener_)
            Data_ = nullptr;
        // Each passive reply gets a fresh listener on the control address with a free port; port
        // 50000, for example, appears as 195,80 in the PASV reply, since 195*256+80 is 50000.
        delete DataListener_;
        DataListener_ = new QTcpServer(this);
        DataListener_->listen(Listener_->serverAddress(), 0);
        connect(DataListener_, &QTcpServer::newConnection, this, [this] {
            if (QTcpSocket* s = DataListener_->nextPendingConnection())
                DataConnected(s);
        });
        const quint16 port = DataListener_->serverPort();
        step.reply.replace("%PASV%", QStringLiteral("(%1,%2,%3)").arg(pasvAddress).arg(port >> 8).arg(port & 0xff).toLatin1());
        step.reply.replace("%EPSV%", "(|||" + QByteArray::number(port) + "|)");
    }
    // For a data step the reply goes out now, or, with replyAfterData, from the data socket's
    // close handler; for Send steps closeControl is applied after the payload in DataConnected.
    if (step.data != TScriptStep::None) {
        if (!step.preliminary.isEmpty())
            Write(step.preliminary);
        StartData(step);
        if (!step.replyAfterData && !step.reply.isEmpty())
            Write(step.reply);
        return;
    }
    if (!step.reply.isEmpty())
        Write(step.reply);
    if (step.closeControl)
        CloseControl();
}

void TScriptedServer::StartData(const TScriptStep& step)
{
    // The step is stored because the data socket may connect before or after the command, and
    // whichever comes second starts the transfer.
    PendingData_ = step;
    HavePendingData_ = true;
    dataClosed = false;
    if (Data_) {
        DataConnected(Data_);
        return;
    }
    if (!activeTarget.isEmpty() && !DataListener_) {
        QHostAddress address;
        quint16 port = 0;
        if (activeTarget.startsWith(QLatin1Char('|'))) { // EPRT |proto|address|port|
            const QStringList f = activeTarget.split(QLatin1Char('|'));
            if (f.size() == 5) {
                address = QHostAddress(f[2]);
                port = quint16(f[3].toInt());
            }
        } else if (const QStringList f = activeTarget.split(QLatin1Char(',')); f.size() == 6) {
            address = QHostAddress(QStringLiteral("%1.%2.%3.%4").arg(f[0], f[1], f[2], f[3]));
            port = quint16(f[4].toInt() * 256 + f[5].toInt());
        }
        if (!address.isNull()) {
            auto* socket = new QTcpSocket(this);
            connect(socket, &QTcpSocket::connected, this, [this, socket] { DataConnected(socket); });
            socket->connectToHost(address, port);
        }
    }
}

void TScriptedServer::DataConnected(QTcpSocket* socket)
{
    Data_ = socket;
    if (!HavePendingData_)
        return; // the command that uses it has not come yet
    HavePendingData_ = false;
    const TScriptStep step = PendingData_;
    // dataClosed makes this run once per transfer; it clears Data_ only if this socket is still
    // the current one, and it forgets the active target, so the next active transfer needs a new
    // PORT or EPRT.
    auto finished = [this, socket, step] {
        if (dataClosed)
            return;
        dataClosed = true;
        if (Data_ == socket)
            Data_ = nullptr;
        socket->deleteLater();
        if (step.replyAfterData && !step.reply.isEmpty())
            Write(step.reply);
        activeTarget.clear();
    };
    connect(socket, &QTcpSocket::disconnected, this, finished);
    // Receive steps only collect incoming bytes into received until the client closes.
    if (step.data == TScriptStep::Receive) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received.append(socket->readAll()); });
        return;
    }
    // The socket is the timer's context, so the payload is not written if the socket is gone; with
    // a delay and no replyAfterData, the final reply has already been sent before any data.
    QTimer::singleShot(step.dataDelayMs, socket, [this, socket, step] {
        socket->write(step.payload);
        socket->flush();
        if (step.closeControl)
            CloseControl();
        if (step.holdData)
            return;
        if (step.resetData) {
            // Linger 0: closing sends RST instead of FIN.
            const linger hard{1, 0};
            setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            socket->abort();
            return;
        }
        socket->disconnectFromHost();
    });
}

void TScriptedServer::Write(const QByteArray& bytes)
{
    // Drip takes precedence over split: with dripMs 10, a 5-byte reply goes out as 5 chunks about
    // 10 ms apart; split sends splitAt bytes at once and the rest 5 ms later, and a splitAt at or
    // past the size sends the reply whole.
    if (dripMs >= 0) {
        for (char c : bytes)
            Queue_.append({QByteArray(1, c), dripMs, false});
    } else if (splitAt >= 0 && splitAt < bytes.size()) {
        Queue_.append({bytes.left(splitAt), 0, false});
        Queue_.append({bytes.mid(splitAt), 5, false});
    } else {
        Queue_.append({bytes, 0, false});
    }
    // While a delay is pending the running timer resumes the queue, so starting Pump here would
    // break the order.
    if (!PumpTimer_->isActive())
        Pump();
}

void TScriptedServer::CloseControl()
{
    Queue_.append({QByteArray(), 0, true});
    if (!PumpTimer_->isActive())
        Pump();
}

// Sends queued chunks in order, each after its delay.
void TScriptedServer::Pump()
{
    while (!Queue_.isEmpty()) {
        TChunk& chunk = Queue_.first();
        // The delay is zeroed before waiting, so when the timer fires the same chunk goes out at
        // once.
        if (chunk.delayMs > 0) {
            const int delay = chunk.delayMs;
            chunk.delayMs = 0;
            PumpTimer_->start(delay);
            return;
        }
        const TChunk c = Queue_.takeFirst();
        // Without a control connection queued chunks are dropped rather than kept for a later one.
        if (!Control_)
            continue;
        if (c.close) {
            Control_->disconnectFromHost();
            continue;
        }
        Control_->write(c.bytes);
        Control_->flush();
    }
}
