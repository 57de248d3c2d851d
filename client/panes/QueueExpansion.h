#pragma once
// The queue entries that a pane's rows become: a selection queued from a pane, and a folder
// replaced by its contents when the batch reaches it. Both keep the pane's order, so a tree is
// walked depth first in the order the user sees.
#include "client/panes/PaneTypes.h"
#include "client/panes/QueueEntry.h"

#include <QString>
#include <QStringList>

#include <vector>

// A pane row as the transfer engine reads it.
struct TPaneRowInfo {
    QString Name;
    PaneEntryKind Kind = pekFile;
    QString SizeText;  // as shown, thousands separators included
    QString DateText;
};

// Where a selection comes from: which paths are remote.
enum class TQueueSource : std::uint8_t { RemotePane, LocalPane, ServerBrowser };

struct TQueueExpansion {
    std::vector<QueueEntry> Entries;
    // Names a server gave that may not become part of a local path (IsSafeLocalName); they are
    // left out, and the caller logs each.
    QStringList Refused;
};

// Entries for selected rows (".." left out): a file row gets the file kind and the target base
// + name, any other row the folder kind and the target with its separator.
TQueueExpansion SelectionEntries(TQueueSource source, const QString& sourceDir, const QString& targetBase,
                                 const std::vector<TPaneRowInfo>& rows);

// A remote folder's rows below `remotePrefix` (with "/") into `localFolder` (with separator).
TQueueExpansion RemoteFolderEntries(const QString& remotePrefix, const QString& localFolder,
                                    const std::vector<TPaneRowInfo>& rows);

// A local folder's rows below `localDir` into `remoteDir` (both with their separators).
std::vector<QueueEntry> LocalFolderEntries(const QString& localDir, const QString& remoteDir,
                                           const std::vector<TPaneRowInfo>& rows);
