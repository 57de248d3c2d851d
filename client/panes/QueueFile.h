#pragma once
// Queue files: saved queues ("*.cqf") and the unfinished batch ("qfile.dat"). One entry per
// line, lines ending in CR LF, four fields separated by the byte 0x01: the kind in decimal, the
// source, the size text and the target (everything after the third separator). No header, no
// count, no end marker. Text is UTF-8, like the settings files.
//
// Reading never throws and never loses what it has read: a line that cannot be an entry ends the
// read with an error naming the file and the line, and the entries before it are returned.
#include "client/panes/QueueEntry.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;
class TIniFile;

inline constexpr char QueueFieldSeparator = '\x01';

// Where and why a queue file could not be read.
struct TQueueFileError {
    QString File;
    int Line = 0;  // 1-based; 0 when the file as a whole failed (cannot be opened or read)
    QString Reason;
    // "Cannot load the queue file "x.cqf", line 3: the kind "a" is not a number."
    QString Text() const;
};

struct TQueueFileRead {
    std::vector<QueueEntry> Entries;  // every entry read before an error
    std::optional<TQueueFileError> Error;
};

// One line (without its CR LF) as an entry. Lines shorter than 7 bytes and empty lines are no
// entries (nothing, no reason); a line that is long enough but not an entry gives a reason.
struct TQueueLine {
    std::optional<QueueEntry> Entry;
    QString Reason;  // set when the line is refused
};
TQueueLine ParseQueueLine(QByteArrayView line);

// Reads lines from `device` until its end or the first refused line. `fileName` names the file
// in the error.
TQueueFileRead ReadQueueFile(QIODevice& device, const QString& fileName);
TQueueFileRead ReadQueueFile(const QString& path);

// The file's bytes for these entries. An entry a line cannot carry (a CR, LF or 0x01 in its
// source or size, a CR or LF in its target, or a line under 7 bytes that readers pass over) is
// left out and counted in `unwritable`.
QByteArray FormatQueueFile(const std::vector<QueueEntry>& entries, int* unwritable = nullptr);

// Writes the file anew (atomically: a failed write leaves the old file as it was). Returns an
// empty text on success, else the reason. Entries left out by FormatQueueFile are reported.
QString WriteQueueFile(const QString& path, const std::vector<QueueEntry>& entries);

// ---- The unfinished batch ----
// "qfile.dat" holds the queue, the settings file's [Queue] Site the stored site it belongs to.
inline constexpr char PendingBatchFileName[] = "qfile.dat";

// At the close of the window during a batch: written only for a stored site and a queue that is
// not empty; returns whether it was written. A write failure is returned in `error`.
bool SavePendingBatch(TIniFile& settings, const QString& path, const QString& siteName,
                      const std::vector<QueueEntry>& entries, QString* error = nullptr);

// The site an unfinished batch waits for; empty when none is offered.
QString PendingBatchSite(const TIniFile& settings);

// The offer accepted: reads the file, deletes it (kept when it could not be read whole), erases
// [Queue] (a settings write failure raises TIniError). A missing file gives no entries, no error.
TQueueFileRead TakePendingBatch(TIniFile& settings, const QString& path);
