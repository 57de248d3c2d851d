/*
 * Reads the state files that the peer start-up script leaves in a folder named by CORVANE_PEERS,
 * or else in the folder compiled in. FindPeer turns one peer's .info lines into a Peer.
 * PeerPackageMissing lets the require-peer macro tell a missing package (skip) from a peer that
 * failed to start (fail).
 */
#include "support/Peers.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace corvane::test {

static QString StateDir()
{
    const QString fromEnv = qEnvironmentVariable("CORVANE_PEERS");
    return fromEnv.isEmpty() ? QStringLiteral(CORVANE_PEERS_DIR) : fromEnv;
}

// `why` must not be null, because every failure writes through it; a .missing file wins even when
// an .info file is also present.
std::optional<Peer> FindPeer(const QString& name, QString* why)
{
    const QDir dir(StateDir());
    QFile missing(dir.filePath(name + ".missing"));
    if (missing.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("peer %1 not available: install the Debian package %2")
                   .arg(name, QString::fromUtf8(missing.readAll()).trimmed());
        return std::nullopt;
    }
    QFile info(dir.filePath(name + ".info"));
    if (!info.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("peer %1 is not running: no %2 (run the tests through ctest, "
                              "which starts scripts/peers/up first)")
                   .arg(name, info.fileName());
        return std::nullopt;
    }
    Peer peer;
    peer.name = name;
    // Each line is trimmed, which also drops a CR. A line with no '=' or one that starts with it
    // is skipped, unknown keys are ignored, and a repeated key keeps its last value. For
    // "port=2121" the '=' is at 4, giving key "port" and value "2121".
    for (const QByteArray& raw : info.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == "port")
            peer.port = value.toUShort();
        else if (key == "user")
            peer.user = value;
        else if (key == "password")
            peer.password = value;
        else if (key == "user_root")
            peer.userRoot = value;
        else if (key == "anon_root")
            peer.anonRoot = value;
        else if (key == "pid")
            peer.pid = value.toLongLong();
        else if (key == "host")
            peer.host = value;
        else if (key == "host6")
            peer.host6 = value;
        else if (key == "tls")
            peer.tls = value;
        else if (key == "ca_file")
            peer.caFile = value;
    }
    // toUShort yields 0 for a missing, non-numeric or above-65535 port, so all of these end here.
    if (peer.port == 0) {
        *why = QStringLiteral("peer %1: %2 names no port").arg(name, info.fileName());
        return std::nullopt;
    }
    return peer;
}

bool PeerPackageMissing(const QString& name)
{
    return QFile::exists(QDir(StateDir()).filePath(name + ".missing"));
}

const QStringList& ServerPeerNames()
{
    static const QStringList names{"pyftpdlib", "vsftpd", "proftpd", "pureftpd"};
    return names;
}

} // namespace corvane::test
