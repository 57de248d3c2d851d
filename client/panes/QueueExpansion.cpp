/*
 * Builds transfer queue entries from pane rows, skipping ".." rows and keeping the rows' order. A
 * download's local target comes from LocalChildPath, and a row it gives nothing for is named in
 * Refused instead of being queued. Uploads build the remote target by plain concatenation. Sizes
 * are cut down to their digits with PlainSizeText.
 */
#include "client/panes/QueueExpansion.h"

#include "client/panes/PathHelpers.h"
#include "client/panes/TransferRules.h"

TQueueExpansion SelectionEntries(TQueueSource source, const QString& sourceDir, const QString& targetBase,
                                 const std::vector<TPaneRowInfo>& rows)
{
    // The server browser counts as a remote source, so its rows become download entries.
    const bool remote = source != TQueueSource::LocalPane;
    const QueueEntryKind fileKind = remote ? qekRemoteFile : qekLocalFile;
    const QueueEntryKind folderKind = remote ? qekRemoteFolder : qekLocalFolder;
    TQueueExpansion result;
    for (const TPaneRowInfo& row : rows) {
        if (row.Kind == pekParent)
            continue;
        QString target = targetBase + row.Name;
        if (remote) {
            // For a download, the plain concatenation above is replaced by LocalChildPath's
            // result.
            const std::optional<QString> local = LocalChildPath(targetBase, row.Name);
            if (!local) {
                result.Refused << row.Name;
                continue;
            }
            target = *local;
        }
        QueueEntry entry;
        entry.Source = sourceDir + row.Name;
        entry.SizeText = PlainSizeText(row.SizeText);
        if (row.Kind == pekFile) {
            entry.Kind = fileKind;
            entry.Target = target;
        } else {
            entry.Kind = folderKind;
            // Any kind other than pekFile, not just pekFolder, is queued as a folder. The
            // separator comes from the target's own text, so "C:\dl\pub" becomes "C:\dl\pub\".
            entry.Target = AddTrailingSeparator(target);
        }
        result.Entries.push_back(std::move(entry));
    }
    return result;
}

TQueueExpansion RemoteFolderEntries(const QString& remotePrefix, const QString& localFolder,
                                    const std::vector<TPaneRowInfo>& rows)
{
    TQueueExpansion result;
    for (const TPaneRowInfo& row : rows) {
        if (row.Kind == pekParent)
            continue;
        const std::optional<QString> local = LocalChildPath(localFolder, row.Name);
        if (!local) {
            result.Refused << row.Name;
            continue;
        }
        QueueEntry entry;
        entry.Source = remotePrefix + row.Name;
        entry.Target = *local;
        // Here only pekFolder becomes a folder and every other kind becomes a file, and a folder
        // entry keeps an empty size.
        if (row.Kind == pekFolder) {
            entry.Kind = qekRemoteFolder;
        } else {
            entry.Kind = qekRemoteFile;
            entry.SizeText = PlainSizeText(row.SizeText);
        }
        result.Entries.push_back(std::move(entry));
    }
    return result;
}

std::vector<QueueEntry> LocalFolderEntries(const QString& localDir, const QString& remoteDir,
                                           const std::vector<TPaneRowInfo>& rows)
{
    std::vector<QueueEntry> entries;
    for (const TPaneRowInfo& row : rows) {
        if (row.Kind == pekParent)
            continue;
        QueueEntry entry;
        // Remote targets are not checked, so no row is refused and a plain vector is returned.
        entry.Source = localDir + row.Name;
        entry.SizeText = PlainSizeText(row.SizeText);
        if (row.Kind == pekFolder) {
            entry.Kind = qekLocalFolder;
            entry.Target = AddTrailingSeparator(remoteDir + row.Name);
        } else {
            entry.Kind = qekLocalFile;
            entry.Target = remoteDir + row.Name;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}
