#pragma once
// One entry of the transfer queue: what is transferred, where to, and its size as the pane
// showed it. The kind doubles as the queue pane's icon index and as the first field of a queue
// file line, so the values are fixed.
#include <QString>

#include <optional>

enum QueueEntryKind : int {
    qekRemoteFolder = 0, // source a remote folder, target a local folder (with its separator)
    qekRemoteFile = 1,   // source a remote file, target a local file
    qekLocalFolder = 2,  // source a local folder, target a remote folder (with its separator)
    qekLocalFile = 3,    // source a local file, target a remote file
};
inline constexpr int QueueEntryKindCount = 4;

struct QueueEntry {
    QueueEntryKind Kind = qekRemoteFile;
    QString Source;    // full path of what is transferred
    QString SizeText;  // plain decimal digits; empty when unknown, empty or "0" for folders
    QString Target;    // full path of the destination; may begin with "~/" for a remote target

    bool operator==(const QueueEntry&) const = default;
};

inline bool IsFileEntry(QueueEntryKind kind) { return kind == qekRemoteFile || kind == qekLocalFile; }
inline bool IsDownloadEntry(QueueEntryKind kind) { return kind == qekRemoteFolder || kind == qekRemoteFile; }

// The size of an entry: the text as a whole number of bytes; nothing when it is empty or not a
// number (the size is then unknown).
std::optional<qint64> QueueSizeValue(const QString& sizeText);

// A pane's size cell as an entry keeps it: the digits only ("1,234,567" gives "1234567"), so the
// thousands separator of whatever locale showed it does not matter.
QString PlainSizeText(const QString& cell);
