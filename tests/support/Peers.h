#pragma once
// Looking up the real servers and proxies that scripts/peers/up started for this ctest run.
//
// scripts/peers/up writes, for every peer it started, <state>/<name>.info with key=value lines:
//   port=, user=, password=, user_root= (local folder of the writable user's home),
//   anon_root= (local folder of the read-only anonymous tree), pid=, host6= (::1) for the
//   servers that listen on IPv6 loopback as well, on the same port, and for the TLS peers
//   tls= (explicit or implicit) and ca_file= (their certificate, to trust as its own authority)
// and for a peer whose package is missing on this machine <state>/<name>.missing holding the
// package name. <state> is $CORVANE_PEERS, else the build's peers folder.
//
// Names: pyftpdlib, vsftpd, proftpd, pureftpd (FTP servers), dante (SOCKS 4 proxy),
// ftpproxy (USER user@host proxy); FTP over TLS: pureftpd-tls, proftpd-tls, pyftpdlib-tls
// (explicit), proftpd-ftps (implicit), whose certificate names only the address 127.0.0.1.
#include <gtest/gtest.h>

#include <QString>
#include <optional>

namespace corvane::test {

struct Peer {
    QString name;
    QString host = QStringLiteral("127.0.0.1");
    QString host6; // empty when the peer does not listen on ::1
    quint16 port = 0;
    QString user;
    QString password;
    QString userRoot;
    QString anonRoot;
    qint64 pid = 0;
    QString tls;     // "explicit", "implicit", or empty for a server without TLS
    QString caFile;
};

// The running peer, or nothing with `why` naming the missing package or the failure.
std::optional<Peer> FindPeer(const QString& name, QString* why);

// True when scripts/peers/up found the peer's package missing (<state>/<name>.missing).
bool PeerPackageMissing(const QString& name);

// Every FTP server peer name, in a fixed order (for parameterised tests).
const QStringList& ServerPeerNames();

} // namespace corvane::test

// Skips the current test with a message naming the missing package (never silently) when the
// peer's package is not installed; fails it when the peer should run but does not.
#define CORVANE_REQUIRE_PEER(var, name)                                                  \
    QString var##_why;                                                                   \
    auto var##_opt = ::corvane::test::FindPeer(name, &var##_why);                        \
    if (!var##_opt) {                                                                    \
        if (::corvane::test::PeerPackageMissing(name))                                   \
            GTEST_SKIP() << var##_why.toStdString();                                     \
        GTEST_FAIL() << var##_why.toStdString();                                         \
    }                                                                                    \
    const ::corvane::test::Peer& var = *var##_opt
