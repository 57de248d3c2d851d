#pragma once
// TRemoteTreeDelete: the recursive remote delete as a plan that answers every event of the
// sequence with the next command, without touching the server itself. Three lists drive it:
//  - the name list: files and links of the directory the session is in, deleted with DELE by
//    name (links are deleted as names, never entered);
//  - the scan list: folders still to be entered and listed, in order of discovery;
//  - the removal list: folders already scanned, removed with RMD from its end, so that every
//    folder goes after all folders below it.
// When the rows the user selected came from a listing that may show a link to a folder as a
// folder (MLSD from a server that follows links), the start directory is listed once more first
// and each selected folder is taken as a folder only if that listing agrees; otherwise it is a
// name, deleted and never entered.
// The caller (TFileOperations) runs each command on the FTP component and hands the outcome
// back. Nothing here recurses: a tree of any depth is two flat lists.
#include <QString>
#include <QStringList>

#include <vector>

struct TTreeDeleteCommand {
    enum TKind {
        DeleteFile,  // DELE Argument (a name in the current directory)
        ChangeDir,   // CWD Argument, then a listing from the server (a folder to scan)
        ReturnToStart, // CWD Argument (the start directory) before the folders are removed
        RemoveDir,   // RMD Argument (a full path)
        Finish,      // all done: list the current directory anew
        Stop,        // stopped (abort, or a folder the server did not enter): go back to Argument
    };
    TKind Kind = Finish;
    QString Argument;
};

// One entry of a listed directory as the delete sees it.
struct TTreeDeleteEntry {
    QString Name;
    bool IsFolder = false; // a real folder; a link to a folder is not one
};

class TRemoteTreeDelete {
public:
    // A new delete in `startDir` (with "/") of the selected rows; `checkFolders`: the selected
    // folders are checked against a fresh listing of the start directory before any is entered.
    void Start(const QString& startDir, const std::vector<TTreeDeleteEntry>& selection, bool checkFolders = false);
    bool HasFolders() const { return !scan_.isEmpty() || !unchecked_.isEmpty(); }

    // The next command while nothing is outstanding.
    TTreeDeleteCommand Step();
    // DELE was answered (refused or not): the name is done, the sequence goes on.
    TTreeDeleteCommand FileDeleted();
    // The listing after a ChangeDir arrived: `currentDir` is where the server says we are.
    TTreeDeleteCommand FolderListed(const QString& currentDir, const std::vector<TTreeDeleteEntry>& entries);
    // Back in the start directory: the first removal.
    TTreeDeleteCommand ReadyToRemove();
    // RMD succeeded for the last removal entry.
    TTreeDeleteCommand FolderRemoved();
    // Abort asked for: the current command finishes, then the sequence returns to the start.
    void RequestAbort() { aborting_ = true; }
    bool Aborting() const { return aborting_; }
    // Why the delete stopped, for the session log (empty after an abort or a normal end).
    QString StopReason() const { return stopReason_; }

    // ---- What the status bar shows ----
    QString CurrentName() const { return names_.isEmpty() ? QString() : names_.first(); }
    int NamesRemaining() const { return int(names_.size()); }
    QString StartDir() const { return startDir_; }
    // The folder a RemoveDir just removed (with "/"), for the listing cache.
    QString LastRemoved() const { return lastRemoved_; }
    const QStringList& ScanList() const { return scan_; }
    const QStringList& RemovalList() const { return removal_; }

private:
    TTreeDeleteCommand StopAndReturn(const QString& reason);
    void Clear();

    QString startDir_;
    QStringList names_;
    QStringList scan_;
    QStringList removal_;
    QStringList unchecked_; // selected folders awaiting the start directory's fresh listing
    QString lastRemoved_;
    QString stopReason_;
    bool aborting_ = false;
};
