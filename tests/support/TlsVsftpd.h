#pragma once
// A vsftpd with TLS that a test starts and ends itself (anonymous, an upload folder, one file
// hello.txt), with a certificate made by openssl for the names the test asks for. Data
// connections must resume the control connection's TLS session (vsftpd's default).
#include "net/StarSocket.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline bool RunTool(const QString& Program, const QStringList& Args, const QString& Dir)
{
    QProcess P;
    P.setWorkingDirectory(Dir);
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(Program, Args);
    if (!P.waitForFinished(30000)) {
        P.kill();
        P.waitForFinished(2000);
        return false;
    }
    if (P.exitCode() != 0)
        ADD_FAILURE() << Program.toStdString() << " failed: " << P.readAll().toStdString();
    return P.exitCode() == 0;
}

inline quint16 FreeLoopbackPort()
{
    const int Fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof A;
    ::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A);
    getsockname(Fd, reinterpret_cast<sockaddr*>(&A), &Length);
    ::close(Fd);
    return ntohs(A.sin_port);
}

// vsftpd with TLS for anonymous logins, its tree holding one file.
class TlsVsftpd {
public:
    // SubjectAltName: the names the certificate gives the server. Implicit: TLS from the first
    // byte instead of AUTH TLS.
    explicit TlsVsftpd(const QString& SubjectAltName = QStringLiteral("DNS:localhost,IP:127.0.0.1"), bool Implicit = false)
        : implicit_(Implicit)
    {
        const QString D = dir_.path();
        QDir(D).mkpath(QStringLiteral("anon/incoming"));
        QDir(D).mkpath(QStringLiteral("empty"));
        QFile Hello(D + "/anon/hello.txt");
        Hello.open(QIODevice::WriteOnly);
        Hello.write("Hello over TLS\r\n");
        Hello.close();
        // The tree must not be writable by the anonymous user's account; its upload folder must.
        const auto Open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QFile::setPermissions(D + "/anon", Open);
        QFile::setPermissions(D + "/anon/incoming", Open | QFileDevice::WriteOther);
        const QStringList Ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        RunTool("openssl",
            QStringList{"req", "-x509"} + Ec
                + QStringList{"-keyout", "server.key", "-out", "server.pem", "-days", "2", "-subj", "/CN=localhost",
                              "-addext", "subjectAltName=" + SubjectAltName},
            D);
        CaFile = D + "/server.pem";
        for (int Attempt = 0; Attempt < 3 && Port == 0; ++Attempt)
            Start(FreeLoopbackPort());
    }
    ~TlsVsftpd()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(3000);
            }
        }
    }
    quint16 Port = 0;
    QString CaFile; // the self-signed server certificate, trusted as its own authority

private:
    void Start(quint16 Candidate)
    {
        const QString D = dir_.path();
        QFile Conf(D + "/vsftpd.conf");
        Conf.open(QIODevice::WriteOnly);
        const QStringList Settings = {
            "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1",
            QStringLiteral("listen_port=%1").arg(Candidate), "background=NO", "secure_chroot_dir=" + D + "/empty",
            "seccomp_sandbox=NO", "pasv_enable=YES", "connect_from_port_20=NO", "anonymous_enable=YES",
            "anon_root=" + D + "/anon", "no_anon_password=YES", "local_enable=NO", "write_enable=YES", "anon_upload_enable=YES",
            "anon_umask=022", "anon_other_write_enable=YES",
            "ssl_enable=YES", "allow_anon_ssl=YES", "force_anon_logins_ssl=YES", "force_anon_data_ssl=YES",
            "rsa_cert_file=" + D + "/server.pem", "rsa_private_key_file=" + D + "/server.key",
            "ssl_ciphers=HIGH", implicit_ ? "implicit_ssl=YES" : "implicit_ssl=NO",
            // require_ssl_reuse keeps its default (YES): data connections must resume the session.
            "vsftpd_log_file=" + D + "/vsftpd.log", "max_clients=0", "max_per_ip=0"};
        Conf.write(Settings.join(u'\n').toUtf8() + '\n');
        Conf.close();
        QFile::setPermissions(Conf.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("/usr/sbin/vsftpd"), {Conf.fileName()});
        if (!process_.waitForStarted(5000))
            return;
        // Ready when a connection gets the greeting.
        QElapsedTimer Clock;
        Clock.start();
        while (Clock.elapsed() < 10000 && process_.state() == QProcess::Running) {
            TStarSocket Probe;
            QByteArray First;
            bool Ended = false;
            Probe.OnReadLine = [&](TStarSocket*, const QByteArray& Line) { First = Line; };
            Probe.OnConnect = [&](TStarSocket* S) { Ended = S->LastError != 0; };
            Probe.CreateSocket();
            Probe.SetAddress(QStringLiteral("127.0.0.1"));
            Probe.SetPort(Candidate);
            Probe.Connect();
            WaitUntil([&] { return Ended || !First.isEmpty(); }, 2000);
            // An implicit server's greeting is encrypted: a connection that stays open is enough.
            if (First.startsWith("220") || (implicit_ && !Ended && Probe.Connected)) {
                Port = Candidate;
                return;
            }
            WaitUntil([] { return false; }, 50);
        }
        ADD_FAILURE() << "vsftpd did not start: " << process_.readAll().toStdString();
    }

    bool implicit_ = false;
    QTemporaryDir dir_;
    QProcess process_;
};
