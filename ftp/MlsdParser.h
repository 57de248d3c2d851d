#pragma once
// Machine-readable listings (MLSD on the data connection, MLST on the control connection;
// RFC 3659): one entry per line, "fact=value;fact=value; name". Unlike LIST, sizes are exact
// byte counts, times are UTC with seconds, and the type is stated, links included, so no
// server-kind layout is needed. ParseMlsdLine is a pure function of the line.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <optional>

struct ListEntry;
class ListDateFormat;

enum class TMlsdType : unsigned char {
    mtFile,
    mtDir,
    mtCurrentDir, // type=cdir: the listed folder itself
    mtParentDir,  // type=pdir
    mtLink,       // type=OS.unix=slink (or symlink), target in LinkTarget when the server gives it
    mtOther,      // devices, pipes and other types the client does not transfer
};

struct TMlsdEntry {
    QByteArray Name;        // the server's bytes, never empty; may hold any byte but CR, LF, NUL
    TMlsdType Type = TMlsdType::mtFile;
    qint64 Size = -1;       // "size" (or "sizd" for folders) in bytes, -1 when not given
    QDateTime Modified;     // "modify" in UTC, invalid when not given or not a time
    QByteArray Perm;        // "perm" letters (a, c, d, e, f, l, m, p, r, w)
    int UnixMode = -1;      // "UNIX.mode" (octal), -1 when not given
    QByteArray Owner;       // "UNIX.ownername", else "UNIX.owner" / "UNIX.uid"
    QByteArray Group;       // "UNIX.groupname", else "UNIX.group" / "UNIX.gid"
    QByteArray LinkTarget;  // from "type=OS.unix=slink:TARGET"
    QByteArray Unique;      // "unique"

    bool IsDirectory() const { return Type == TMlsdType::mtDir; }
};

// One line of an MLSD listing. Nothing for a line without facts and name, an empty name, or
// a name with CR, LF or NUL. Facts the parser does not know are skipped; a fact with a value
// that cannot be read (a size that is not a number) leaves its field unset.
std::optional<TMlsdEntry> ParseMlsdLine(QByteArrayView Line);

// The entry line of an MLST reply, which begins with one space (" type=file;size=3; /a/b").
std::optional<TMlsdEntry> ParseMlstLine(QByteArrayView Line);

// "modify" values: YYYYMMDDHHMMSS with optional fractions of a second, in UTC.
QDateTime ParseMlsdTime(QByteArrayView Value);

// The type and UNIX.mode as a LIST line shows them ("-rw-r--r--", "drwxr-xr-x", "lrwxrwxrwx");
// empty when the server gave no mode.
QString UnixAttributes(const TMlsdEntry& Entry);

// The entry as the file panes show listing entries: the name decoded as the name codec does
// without memory (UTF-8, else Latin-1), the size as decimal text, the time in local time with
// Format (empty when not given), owner and group, folder and link flags.
void FillListEntry(const TMlsdEntry& Entry, const ListDateFormat& Format, ListEntry& Out);
