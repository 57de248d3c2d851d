#include "client/panes/TreeDelete.h"

#include "client/panes/PathHelpers.h"

#include <algorithm>

void TRemoteTreeDelete::Clear()
{
    names_.clear();
    scan_.clear();
    removal_.clear();
    unchecked_.clear();
}

void TRemoteTreeDelete::Start(const QString& startDir, const std::vector<TTreeDeleteEntry>& selection,
                              bool checkFolders)
{
    Clear();
    startDir_ = AddTrailingSeparator(startDir);
    lastRemoved_.clear();
    stopReason_.clear();
    aborting_ = false;
    for (const TTreeDeleteEntry& entry : selection) {
        if (entry.IsFolder && checkFolders)
            unchecked_ << entry.Name;
        else if (entry.IsFolder)
            scan_ << startDir_ + entry.Name;
        else
            names_ << entry.Name;
    }
}

TTreeDeleteCommand TRemoteTreeDelete::StopAndReturn(const QString& reason)
{
    stopReason_ = reason;
    Clear();
    return {TTreeDeleteCommand::Stop, startDir_};
}

TTreeDeleteCommand TRemoteTreeDelete::Step()
{
    // Selected folders still to be checked: the start folder is listed first.
    if (!unchecked_.isEmpty())
        return {TTreeDeleteCommand::ChangeDir, startDir_};
    // The names are kept as names, not as paths cut at their last separator: a server's file
    // name may hold a backslash, and cutting there would delete another file.
    if (!names_.isEmpty())
        return {TTreeDeleteCommand::DeleteFile, names_.first()};
    if (!scan_.isEmpty())
        return {TTreeDeleteCommand::ChangeDir, scan_.first()};
    if (!removal_.isEmpty())
        return {TTreeDeleteCommand::ReturnToStart, startDir_};
    return {TTreeDeleteCommand::Finish, QString()};
}

TTreeDeleteCommand TRemoteTreeDelete::FileDeleted()
{
    if (!names_.isEmpty())
        names_.removeFirst();
    if (aborting_)
        return StopAndReturn(QString());
    return Step();
}

TTreeDeleteCommand TRemoteTreeDelete::FolderListed(const QString& currentDir,
                                                   const std::vector<TTreeDeleteEntry>& entries)
{
    if (!unchecked_.isEmpty()) {
        if (aborting_)
            return StopAndReturn(QString());
        if (AddTrailingSeparator(currentDir) != startDir_)
            return StopAndReturn(QStringLiteral("Delete stopped: the server did not list ") + startDir_);
        // Only what this listing calls a folder is entered; a link, a file, or a name it no longer
        // shows is deleted as a name (DELE of a missing name is merely refused).
        for (const QString& name : std::as_const(unchecked_)) {
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [&name](const TTreeDeleteEntry& e) { return e.Name == name; });
            if (it != entries.end() && it->IsFolder)
                scan_ << startDir_ + name;
            else
                names_ << name;
        }
        unchecked_.clear();
        return Step();
    }
    if (scan_.isEmpty())
        return Step();
    const QString folder = scan_.first();
    if (aborting_)
        return StopAndReturn(QString());
    // A CWD the server refused leaves the session where it was, and the listing that follows is
    // of that directory: its files must not be taken for the folder's.
    if (AddTrailingSeparator(currentDir) != AddTrailingSeparator(folder))
        return StopAndReturn(QStringLiteral("Delete stopped: the server did not enter ") + folder);
    removal_ << scan_.takeFirst();
    const QString here = AddTrailingSeparator(folder);
    for (const TTreeDeleteEntry& entry : entries) {
        if (entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."))
            continue;
        if (entry.IsFolder)
            scan_ << here + entry.Name;
        else
            names_ << entry.Name;
    }
    return Step();
}

TTreeDeleteCommand TRemoteTreeDelete::ReadyToRemove()
{
    if (aborting_)
        return StopAndReturn(QString());
    if (removal_.isEmpty())
        return {TTreeDeleteCommand::Finish, QString()};
    return {TTreeDeleteCommand::RemoveDir, removal_.last()};
}

TTreeDeleteCommand TRemoteTreeDelete::FolderRemoved()
{
    if (!removal_.isEmpty())
        lastRemoved_ = AddTrailingSeparator(removal_.takeLast());
    if (removal_.isEmpty())
        return {TTreeDeleteCommand::Finish, QString()};
    if (aborting_)
        return StopAndReturn(QString());
    return {TTreeDeleteCommand::RemoveDir, removal_.last()};
}
