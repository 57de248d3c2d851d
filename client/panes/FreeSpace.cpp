#include "client/panes/FreeSpace.h"

#include <QFile>
#include <QPointer>

#include <sys/statvfs.h>
#include <thread>

namespace {

constexpr int kRefreshSeconds = 5;

std::optional<qint64> StatVolume(const QString& root)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(root).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

} // namespace

QString FreeSpaceText(qint64 bytes)
{
    return QStringLiteral("   [%1 Mb free]").arg(double(bytes) * 9.536743e-7, 0, 'f', 2);
}

TFreeSpace& TFreeSpace::Instance()
{
    static TFreeSpace* instance = new TFreeSpace;  // outlives every pane; a blocked query may still answer
    return *instance;
}

TFreeSpace::TFreeSpace() : Query(&StatVolume) {}

QString TFreeSpace::Suffix(const QString& root)
{
    const auto it = figures_.constFind(root);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool fresh = it != figures_.cend() && it->asked.secsTo(now) < kRefreshSeconds;
    if (!fresh && !pending_.contains(root)) {
        pending_.insert(root);
        figures_[root].asked = now;
        // A thread of its own per question: one that never returns (a dead mount) holds up
        // nothing else, and the process does not wait for it at exit.
        std::thread([this, root, query = Query] {
            const std::optional<qint64> bytes = query(root);
            QMetaObject::invokeMethod(this, [this, root, bytes] { Arrived(root, bytes); }, Qt::QueuedConnection);
        }).detach();
    }
    const auto figure = figures_.constFind(root);
    return figure != figures_.cend() && figure->bytes ? FreeSpaceText(*figure->bytes) : QString();
}

void TFreeSpace::Arrived(const QString& root, std::optional<qint64> bytes)
{
    pending_.remove(root);
    TFigure& figure = figures_[root];
    const bool changed = figure.bytes != bytes;
    figure.bytes = bytes;
    if (changed)
        emit known(root);
}
