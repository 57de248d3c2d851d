#include "client/panes/LocalPathBox.h"

#include "client/panes/PathHelpers.h"

#include <QFileInfo>
#include <QStorageInfo>

QString TPathBoxItem::Text() const
{
    return (Current ? QStringLiteral("T") : QString()) + QString::number(Level) + QLatin1Char(':') + Path;
}

QString PathOfPathBoxText(const QString& text)
{
    const QString plain = text.startsWith(QLatin1Char('T')) ? text.mid(1) : text;
    const qsizetype colon = plain.indexOf(QLatin1Char(':'));
    return colon < 0 ? plain : plain.mid(colon + 1);
}

static int SeparatorCount(const QString& path)
{
    return int(path.count(QLatin1Char('/')) + path.count(QLatin1Char('\\')));
}

// The position of the k-th separator (k from 1), or -1.
static qsizetype NthSeparator(const QString& path, int k)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        if ((path[i] == QLatin1Char('/') || path[i] == QLatin1Char('\\')) && --k == 0)
            return i;
    }
    return -1;
}

std::vector<TPathBoxItem> BuildLocalPathBoxItems(const QStringList& roots, const QString& currentDir)
{
    // The volume holding the current directory is the longest root it starts with.
    QString home;
    for (const QString& root : roots) {
        if (currentDir.startsWith(root) && root.size() > home.size())
            home = root;
    }
    std::vector<TPathBoxItem> items;
    for (const QString& root : roots) {
        items.push_back(TPathBoxItem{1, root, root == currentDir});
        if (root != home || root == currentDir)
            continue;
        const int rootSeparators = SeparatorCount(root);
        const int levels = SeparatorCount(currentDir);
        for (int k = rootSeparators + 1; k <= levels; ++k) {
            const QString prefix = currentDir.left(NthSeparator(currentDir, k) + 1);
            items.push_back(TPathBoxItem{k - rootSeparators + 1, prefix, k == levels});
        }
    }
    return items;
}

QStringList LocalRoots()
{
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = AddTrailingSeparator(volume.rootPath());
        if (QFileInfo(root).isDir() && !roots.contains(root))
            roots << root;
    }
    roots.sort();
    return roots;
}

QString FreeSpaceSuffix(const QString& root)
{
    const QStorageInfo volume(root);
    if (!volume.isValid() || !volume.isReady() || volume.bytesAvailable() < 0)
        return QString();
    return QStringLiteral("   [%1 Mb free]").arg(double(volume.bytesAvailable()) * 9.536743e-7, 0, 'f', 2);
}
