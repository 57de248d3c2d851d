#pragma once
// The items of the local path box: every file-system root and mounted volume as a level-1
// item, and below the volume that holds the current directory one item per deeper level down
// to the current directory, which is marked as the current item.
#include <QString>
#include <QStringList>

#include <vector>

struct TPathBoxItem {
    int Level = 1;
    QString Path;         // with a trailing separator
    bool Current = false; // the item of the current directory (drawn with the open-folder icon)

    // The stored form: an optional "T" for the current item, the level, ":", the path.
    QString Text() const;
};

// Roots in ascending order, each with a trailing separator; `currentDir` with its separator.
std::vector<TPathBoxItem> BuildLocalPathBoxItems(const QStringList& roots, const QString& currentDir);

// The path of a stored item text: what follows the first ":" (after removing a leading "T").
QString PathOfPathBoxText(const QString& text);

// The roots this machine has: "/" and the mount points of the mounted volumes a user browses,
// each with a trailing separator, sorted, without repeats. Read from the kernel's mount table
// alone: no mount is touched, so a dead network mount cannot make the window wait.
QStringList LocalRoots();

// The mount table kept open and read again only after the kernel reported a change on it (a
// mount or an unmount anywhere): the pane asks for its roots each time it shows a folder, and a
// batch that goes through many folders then costs one poll per folder instead of a read and
// parse of the whole table.
class TMountTable {
public:
    explicit TMountTable(const QString& path = QStringLiteral("/proc/self/mountinfo"));
    ~TMountTable();
    TMountTable(const TMountTable&) = delete;
    TMountTable& operator=(const TMountTable&) = delete;

    QStringList Roots();

private:
    bool Changed() const;
    bool Read();

    QString path_;
    int fd_ = -1;
    QStringList roots_;
};

// The same from the text of a mount table in the form of /proc/self/mountinfo. Left out: the
// kernel's own file systems (proc, sysfs, cgroups, ...), mounts below /proc, /sys, /dev and /run
// (except /run/media, where removable media appear), and mounts of a part of a file system
// (bind mounts of single files and folders, as containers make them).
QStringList MountPointsFromTable(const QByteArray& mountinfo);
