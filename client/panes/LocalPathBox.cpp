/*
 * Builds the entries of the local path box and finds the local roots. BuildLocalPathBoxItems lists
 * every root and expands the one holding the current directory into one item per level. Text and
 * PathOfPathBoxText write an item to text and read its path back. The roots come from the kernel's
 * mount table, which MountPointsFromTable filters. TMountTable keeps that file open and rereads it
 * only after a change, and LocalRoots shares one table behind a mutex.
 */
#include "client/panes/LocalPathBox.h"

#include "client/panes/PathHelpers.h"

#include <QByteArrayList>
#include <QFile>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

QString TPathBoxItem::Text() const
{
    // Example: the current item at level 2 for "/home/" gives "T2:/home/".
    return (Current ? QStringLiteral("T") : QString()) + QString::number(Level) + QLatin1Char(':') + Path;
}

QString PathOfPathBoxText(const QString& text)
{
    // The first colon is the one after the level, so a path with colons survives: "T2:/a:b/" gives
    // "/a:b/". A text without a colon is returned whole.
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
        // k counts down at each separator of either kind, and the position where it reaches zero
        // is returned.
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
        // Roots end with a separator, so "/home/" matches "/home/u/" but not "/home2/".
        if (currentDir.startsWith(root) && root.size() > home.size())
            home = root;
    }
    std::vector<TPathBoxItem> items;
    for (const QString& root : roots) {
        items.push_back(TPathBoxItem{1, root, root == currentDir});
        // Only the home root is expanded, and only when the current directory lies below it.
        if (root != home || root == currentDir)
            continue;
        const int rootSeparators = SeparatorCount(root);
        const int levels = SeparatorCount(currentDir);
        // Example: root "/home/" has 2 separators and "/home/u/docs/" has 4. k=3 adds "/home/u/"
        // at level 2, and k=4 adds "/home/u/docs/" at level 3, marked current.
        for (int k = rootSeparators + 1; k <= levels; ++k) {
            const QString prefix = currentDir.left(NthSeparator(currentDir, k) + 1);
            items.push_back(TPathBoxItem{k - rootSeparators + 1, prefix, k == levels});
        }
    }
    return items;
}

namespace {

// "\040" and the like: the mount table writes blanks, tabs, newlines and backslashes in octal.
QString UnescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits, the first 0 to 3, is decoded, so the
        // value fits in a byte. Example: "\040" gives 0*64 + 4*8 + 0 = 32. Any other backslash is
        // copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3'
            && field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QFile::decodeName(out);
}

bool IsKernelFileSystem(const QByteArray& type)
{
    static const QByteArrayList kernel{
        "proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "mqueue", "securityfs", "debugfs",
        "tracefs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc",
        "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs", "ramfs", "fuse.gvfsd-fuse", "fuse.portal"};
    return kernel.contains(type);
}

bool IsBelow(const QString& path, const char* folder)
{
    const QString f = QString::fromLatin1(folder);
    // "/run" matches "/run" and "/run/x" but not "/running".
    return path == f || path.startsWith(f + QLatin1Char('/'));
}

} // namespace

QStringList MountPointsFromTable(const QByteArray& mountinfo)
{
    // "/" is always offered, even for an empty or unreadable table.
    QStringList roots{QStringLiteral("/")};
    for (const QByteArray& line : mountinfo.split('\n')) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        const QList<QByteArray> fields = line.split(' ');
        // The optional fields vary in number, so the type is found after the "-" field. Six fixed
        // fields must come before that field.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 6 || dash + 1 >= fields.size())
            continue;
        // Field 3 is the mounted part of the file system; anything other than "/" is a bind mount
        // of a part.
        if (fields[3] != "/" || IsKernelFileSystem(fields[dash + 1]))
            continue;
        const QString point = UnescapeMountField(fields[4]);
        if (!point.startsWith(QLatin1Char('/')) || IsBelow(point, "/proc")
            || IsBelow(point, "/sys") || IsBelow(point, "/dev")
            || (IsBelow(point, "/run") && !IsBelow(point, "/run/media")))
            continue;
        const QString root = AddTrailingSeparator(point);
        if (!roots.contains(root))
            roots << root;
    }
    roots.sort();
    return roots;
}

TMountTable::TMountTable(const QString& path) : path_(path) {}

TMountTable::~TMountTable()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TMountTable::Changed() const
{
    // The table's file says "priority data" once after every change of the mounts it shows.
    pollfd watch{fd_, POLLPRI, 0};
    // A zero timeout makes this a check that never waits. Either priority data or an error counts
    // as a change.
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR)) != 0;
}

bool TMountTable::Read()
{
    QByteArray text;
    char block[16384];
    // pread always starts from offset 0, so rereading the same open descriptor needs no seek.
    // Interrupted reads are retried, and a 0-byte read ends the loop.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd_, block, sizeof block, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        text.append(block, got);
        at += got;
    }
    roots_ = MountPointsFromTable(text);
    return true;
}

QStringList TMountTable::Roots()
{
    // The first call opens the table. On failure the descriptor is reset to -1, so the next call
    // tries again, and only "/" is returned.
    if (fd_ < 0) {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
        // Reading the table is answered by the kernel from memory, whatever state the mounts are in.
        if (fd_ < 0 || !Read()) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
            return {QStringLiteral("/")};
        }
    } else if (Changed() && !Read()) {
        // If a reread fails, the descriptor stays open and only "/" is returned this time.
        return {QStringLiteral("/")};
    }
    return roots_;
}

QStringList LocalRoots()
{
    // One table serves every caller, and Roots changes its descriptor and cached roots, so calls
    // are serialized.
    static std::mutex mutex;
    static TMountTable table;
    const std::lock_guard lock(mutex);
    return table.Roots();
}
