/*
 * Carries out the panes' file commands other than transfers: viewing, editing, running, deleting,
 * moving, renaming, making folders, CHMOD and properties. Local work goes through Qt file calls
 * and the program launcher. Remote work goes through the shared FTP component. Each remote command
 * sets a session state and pending_, sends one FTP request, and continues from the component's
 * completion signals; the handlers check pending_, and most also check the state, so events from
 * other commands are ignored. Batches keep their queue in names_ or in the tree-delete planner.
 * Modal prompts can let other events run, so their answers are checked against the session state
 * again.
 */
#include "client/panes/FileOperations.h"

#include "client/common/ProductInfo.h"
#include "client/panes/LocalPaneController.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/PathHelpers.h"
#include "client/panes/RemotePaneController.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "ftp/ListParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Suffix of the count shown in status panel 1; for example, three names left reads "3 file(s)
// remaining".
const QString kRemaining = QStringLiteral(" file(s) remaining");

} // namespace

// parts_ holds references to the window's parts, and ftp_ aliases the one FTP component. Every
// lambda uses this object as its context, so the connections end when it is destroyed.
TFileOperations::TFileOperations(const TFileOpsParts& parts, QObject* parent)
    : QObject(parent), parts_(parts), ftp_(parts.Ftp)
{
    connect(&ftp_, &TFtp::OnFileDeleted, this, [this] { FTPFileDeleted(); });
    connect(&ftp_, &TFtp::OnDirectoryDeleted, this, [this] { FTPDirectoryDeleted(); });
    connect(&ftp_, &TFtp::OnFileRenamed, this, [this] { FTPFileRenamed(); });
    connect(&ftp_, &TFtp::OnFileCHMOD, this, [this] { FTPFileCHMOD(); });
    connect(&ftp_, &TFtp::OnDirectoryCreated, this, [this] { FTPDirectoryCreated(); });
    connect(&ftp_, &TFtp::OnFileReceived, this, [this] { FTPFileReceived(); });
    connect(&ftp_, &TFtp::OnFileStored, this, [this] { FTPFileStored(); });
    connect(&ftp_, &TFtp::OnFtpReady, this, [this] { FTPReady(); });
    // Quitting clears pending_, so no later completion event can resume a sequence that the closed
    // connection abandoned.
    connect(&ftp_, &TFtp::OnFtpQuit, this, [this] { pending_ = TPending::None; });
}

TFileOperations::~TFileOperations() = default;

// ---------------------------------------------------------------------------------------------
// Helpers

std::vector<TFileOperations::TRow> TFileOperations::Selection(bool remote) const
{
    // Rows come in the order SelectedRows gives them. The image index doubles as the row kind, and
    // columns 1 and 2 supply the size and date texts.
    const TCorvListView& view = remote ? parts_.Remote.View() : parts_.Local.View();
    std::vector<TRow> rows;
    for (const int i : view.SelectedRows()) {
        const TCorvListModel& m = view.Model();
        if (m.ImageIndex(i) == pekParent)
            continue;
        rows.push_back({m.Caption(i), m.ImageIndex(i), m.Cell(i, 1), m.Cell(i, 2)});
    }
    return rows;
}

QString TFileOperations::TempFolder()
{
    // The folder is made once per object. If creation fails, the error is logged and temp_ is
    // reset, so the next call tries again.
    if (!temp_) {
        // QTemporaryDir makes the folder with mode 0700 under a unique name and removes it with
        // everything in it when this session ends.
        temp_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvane-XXXXXX"));
        if (!temp_->isValid()) {
            parts_.Log.LogLine(QStringLiteral("No private temporary folder: ") + temp_->errorString(), lkError);
            temp_.reset();
            return QString();
        }
    }
    // The trailing separator lets callers append a bare file name.
    return AddTrailingSeparator(temp_->path());
}

// Callers pass the state they checked before showing the prompt.
bool TFileOperations::AnswerStillApplies(TSessionState expected) const
{
    // A modal question pumps events: the connection may have gone or another command started.
    return parts_.Session.SessionState() == expected;
}

// Dropping the current folder's cache entry first makes the refresh read from the server rather
// than show the listing from before the change.
void TFileOperations::EndWithListing()
{
    pending_ = TPending::None;
    parts_.Session.SetSessionState(ssCommand);
    parts_.Log.SetStatusPanel(1, QString());
    parts_.Remote.DiscardCacheEntry(parts_.Remote.CurrentRemoteDir());
    parts_.Remote.RefreshRemoteListing();
}

// The launcher gets the path as the only argument. On failure, the message names shownName, or the
// parsed program when shownName is empty.
bool TFileOperations::RunCommand(const TProgramCommand& command, const QString& path, const QString& shownName)
{
    if (parts_.Launcher.Run(command, {path}))
        return true;
    parts_.Prompts.ShowError(corvane::CouldNotExecuteMessage(shownName.isEmpty() ? command.Program : shownName));
    return false;
}

// ---------------------------------------------------------------------------------------------
// View, edit, execute

void TFileOperations::FetchForViewOrEdit(TSessionState state, const QString& caption)
{
    // The name becomes a local file name: one that could leave the folder is not fetched.
    if (!IsSafeLocalName(caption)) {
        parts_.Log.LogLine(QStringLiteral("Not fetched: \"") + caption
                               + QStringLiteral("\" cannot be a local file name"), lkError);
        return;
    }
    // An empty result means the private folder could not be made; TempFolder has already logged
    // why.
    const QString folder = TempFolder();
    if (folder.isEmpty())
        return;
    parts_.Session.SetBusy();
    parts_.Session.SetSessionState(state);
    // FTPFileReceived acts only when both this marker and the session state say View or Edit.
    pending_ = state == ssEditDownload ? TPending::Edit : TPending::View;
    fetchedName_ = caption;
    // For example, folder "/tmp/corvane-ab12cd/" and caption "notes.txt" give the local file
    // "/tmp/corvane-ab12cd/notes.txt".
    ftp_.LocalFile = folder + caption;
    ftp_.RemoteFile = AddTrailingSeparator(parts_.Remote.CurrentRemoteDir()) + caption;
    if (state == ssEditDownload) {
        // Edited text goes back as text, whatever the mode panel says.
        ftp_.TransferMode = AsciiTransfer;
        parts_.Log.SetStatusPanel(0, QStringLiteral("Editing: ") + caption);
    } else {
        // TransferModeFor is optional; without it, a viewed file is fetched in binary mode.
        ftp_.TransferMode = parts_.TransferModeFor ? parts_.TransferModeFor(caption) : BinaryTransfer;
        parts_.Log.SetStatusPanel(0, QStringLiteral("Viewing: ") + caption);
    }
    // The result arrives through OnFileReceived, which calls FTPFileReceived.
    ftp_.Download(false);
}

// View and Edit on the remote pane fetch its first selected file (not a folder) when the session
// is ready. True when the remote pane is the active one, whatever came of it.
bool TFileOperations::FetchFromRemotePane(TSessionState state)
{
    // False lets the caller fall through to the local pane's handling.
    if (!parts_.RemoteActive())
        return false;
    const std::vector<TRow> rows = Selection(true);
    // Only the first selected row is fetched. A folder, an empty selection or a busy session
    // fetches nothing, yet the result is still true, so the local pane is not touched.
    if (!rows.empty() && rows.front().Kind != pekFolder && parts_.Session.SessionState() == ssReady)
        FetchForViewOrEdit(state, rows.front().Caption);
    return true;
}

// The local selection View and Edit open: nothing when a folder comes first.
std::vector<TFileOperations::TRow> TFileOperations::LocalFilesToOpen() const
{
    std::vector<TRow> rows = Selection(false);
    // Only the first row is tested. A selection of (docs/, a.txt) yields nothing, while (a.txt,
    // docs/) yields both rows.
    if (!rows.empty() && rows.front().Kind == pekFolder)
        rows.clear();
    return rows;
}

// Remote: one file is fetched. Local: every returned row is opened in turn.
void TFileOperations::popViewClick()
{
    if (FetchFromRemotePane(ssViewDownload))
        return;
    for (const TRow& row : LocalFilesToOpen())
        OpenForViewing(AddTrailingSeparator(parts_.Local.CurrentLocalDir()) + row.Caption);
}

void TFileOperations::OpenForViewing(const QString& path)
{
    const TSettings& s = parts_.Settings;
    const TProgramCommand viewer = ParseProgramCommand(s.Viewer);
    // The configured viewer wins only when "default viewer" is off and the viewer text parses to a
    // program; otherwise the desktop's association is tried first.
    if (!s.DefaultViewer && !viewer.IsEmpty()) {
        RunCommand(viewer, path, s.Viewer);
        return;
    }
    if (parts_.Launcher.OpenWithAssociation(path))
        return;
    // The desktop has no program for the file: the configured editor, if there is one.
    const TProgramCommand editor = ParseProgramCommand(s.Editor);
    if (!editor.IsEmpty())
        RunCommand(editor, path, s.Editor);
    else
        parts_.Prompts.ShowError(corvane::CouldNotExecuteMessage(QStringLiteral("xdg-open")));
}

// EditorValues is optional; without it, the association list is empty and nothing matches. True
// only when a matching editor actually started.
bool TFileOperations::StartAssociatedEditor(const QString& path)
{
    const std::vector<TEditorAssociation> associations =
        ParseEditorAssociations(parts_.EditorValues ? parts_.EditorValues() : QStringList());
    const std::optional<TEditorAssociation> association = FindEditorAssociation(associations, path);
    if (!association)
        return false;
    return RunCommand(association->Command, path, association->CommandText);
}

// Order of choice: an editor associated with the file, then the configured Editor, then the
// desktop's association.
void TFileOperations::EditLocalFile(const QString& path)
{
    if (StartAssociatedEditor(path))
        return;
    const TProgramCommand editor = ParseProgramCommand(parts_.Settings.Editor);
    if (!editor.IsEmpty()) {
        RunCommand(editor, path, parts_.Settings.Editor);
        return;
    }
    // No editor set: the desktop's choice for the file.
    if (!parts_.Launcher.OpenWithAssociation(path))
        parts_.Prompts.ShowError(corvane::CouldNotExecuteMessage(QStringLiteral("xdg-open")));
}

// Unlike View, Edit opens only the first local row.
void TFileOperations::popEditClick()
{
    if (FetchFromRemotePane(ssEditDownload))
        return;
    const std::vector<TRow> rows = LocalFilesToOpen();
    if (rows.empty())
        return;
    EditLocalFile(AddTrailingSeparator(parts_.Local.CurrentLocalDir()) + rows.front().Caption);
}

// Execute is local only. It starts the first selected row with no arguments, and a folder row is
// not filtered out here.
void TFileOperations::popExecuteClick()
{
    if (parts_.RemoteActive())
        return;
    const std::vector<TRow> rows = Selection(false);
    if (rows.empty())
        return;
    const QString path = AddTrailingSeparator(parts_.Local.CurrentLocalDir()) + rows.front().Caption;
    if (!parts_.Launcher.StartProgram(path, {}))
        parts_.Prompts.ShowError(corvane::CouldNotExecuteMessage(path));
}

// Requiring both the state and pending_ keeps the receive events of ordinary downloads out of this
// path.
void TFileOperations::FTPFileReceived()
{
    const TSessionState state = parts_.Session.SessionState();
    if ((state != ssViewDownload && state != ssEditDownload)
        || (pending_ != TPending::View && pending_ != TPending::Edit))
        return;
    // The path is copied before any prompt, since ftp_'s fields are shared by every command.
    const QString path = ftp_.LocalFile;
    if (!ftp_.Success) {
        pending_ = TPending::None;
        parts_.Log.LogLine(QStringLiteral("Could not fetch ") + fetchedName_, lkError);
        parts_.Session.SetReady();
        return;
    }
    // Viewing ends here. Editing goes on to the editor and the upload question.
    if (state == ssViewDownload) {
        pending_ = TPending::None;
        OpenForViewing(path);
        parts_.Session.SetReady();
        return;
    }
    EditedFileArrived();
}

// When an associated external editor started, it runs on its own, so a message box waits for the
// user to finish. Otherwise the built-in edit dialog returns whether to upload.
void TFileOperations::EditedFileArrived()
{
    parts_.Log.SetStatusPanel(1, QString());
    const QString path = ftp_.LocalFile;
    bool upload = false;
    if (StartAssociatedEditor(path)) {
        upload = parts_.Prompts.MessageBox(TMessageKind::Information,
                                           QStringLiteral("Click OK to re-upload edited file, or click Cancel to abort."),
                                           QString(), TMessageButtons::OkCancel)
            == prOk;
    } else {
        upload = parts_.Dialogs.EditFile(path);
    }
    // If the state changed while a prompt was open, the sequence is dropped without touching the
    // session state, which another command now owns.
    if (!AnswerStillApplies(ssEditDownload)) {
        pending_ = TPending::None;
        return;
    }
    if (!upload) {
        pending_ = TPending::None;
        parts_.Session.SetReady();
        return;
    }
    // LocalFile is set again because ftp_'s fields are shared and the prompt let other events run.
    ftp_.LocalFile = path;
    ReUpload();
}

// The upload keeps the ssEditDownload state; FTPFileStored recognises the end by that state
// together with TPending::Upload.
void TFileOperations::ReUpload()
{
    parts_.Session.SetBusy();
    pending_ = TPending::Upload;
    parts_.Log.SetStatusPanel(0, QStringLiteral("Updating: ") + fetchedName_);
    // Resume position 0 makes the upload write the whole file from its start.
    ftp_.ResumePos = 0;
    // The remote path is rebuilt from the folder the pane shows now, plus the fetched name.
    ftp_.RemoteFile = AddTrailingSeparator(parts_.Remote.CurrentRemoteDir()) + fetchedName_;
    ftp_.TransferMode = AsciiTransfer;
    ftp_.Upload();
}

void TFileOperations::FTPFileStored()
{
    if (parts_.Session.SessionState() != ssEditDownload || pending_ != TPending::Upload)
        return;
    if (!ftp_.Success) {
        // The edits are not lost: the copy stays in the session's folder until the program ends.
        parts_.Log.LogLine(QStringLiteral("The edited file was not stored on the server; the edited copy is ")
                               + ftp_.LocalFile, lkError);
    }
    // The sequence ends the same way whether or not the store succeeded: ready for commands and
    // listing again.
    EndWithListing();
}

// ---------------------------------------------------------------------------------------------
// Delete

void TFileOperations::popDeleteClick()
{
    const bool remote = parts_.RemoteActive();
    // An empty selection, or one holding only the parent row, does nothing.
    if (Selection(remote).empty())
        return;
    if (remote) {
        if (parts_.Session.SessionState() != ssReady)
            return;
        // The remote confirmation is asked here; the local one is asked inside
        // DeleteLocalSelection.
        if (parts_.Settings.ConfirmDel
            && parts_.Prompts.MessageBox(TMessageKind::Confirmation, QStringLiteral("Delete selected file(s) ?"),
                                         QString(), TMessageButtons::YesNo)
                != prYes)
            return;
        if (!AnswerStillApplies(ssReady))
            return;
    }
    DeleteSelection(remote);
}

void TFileOperations::DeleteSelection(bool remote)
{
    if (!remote) {
        DeleteLocalSelection();
        return;
    }
    // From here, progress is driven by FTP events and by the post-listing step in
    // ContinueAfterListing.
    parts_.Session.SetBusy();
    parts_.Session.ShowStatus(7);
    parts_.Session.SetSessionState(ssDeletingTree);
    pending_ = TPending::TreeDelete;
    // The walk lists with LIST: MLSD from a server that follows links (pyftpdlib) shows a link to
    // a folder as a folder, and the delete would go through it and remove what lies outside the
    // tree. LIST shows the link as a link, which is deleted alone. The session keeps LIST. The
    // selected rows may themselves come from such a listing (or from the cache of one): the plan
    // checks the selected folders against a LIST of this folder before entering any.
    const bool checkFolders = ftp_.Features.Mlsd() || mlsdDropped_;
    // The feature set is rebuilt without its MLST entry. mlsdDropped_ remembers this, so a later
    // delete still asks for the folder check.
    if (ftp_.Features.Mlsd()) {
        mlsdDropped_ = true;
        TFtpFeatures kept;
        for (const TFtpFeatures::Feature& feature : ftp_.Features.All())
            if (feature.Name != "MLST")
                kept.Add(feature);
        ftp_.Features = kept;
    }
    std::vector<TTreeDeleteEntry> entries;
    for (const TRow& row : Selection(true))
        entries.push_back({row.Caption, row.Kind == pekFolder});
    // The planner gets the start folder, the selected names with their folder flags, and whether
    // to verify folders first.
    tree_.Start(parts_.Remote.CurrentRemoteDir(), entries, checkFolders);
    // The extra warning appears only when folders are selected; files alone go ahead without it.
    if (tree_.HasFolders()) {
        const TPromptResult answer = parts_.Prompts.MessageBox(
            TMessageKind::Warning,
            QStringLiteral("Are you sure you want to delete the selected folders?  All nested files and folders will be deleted."),
            QString(), TMessageButtons::YesNo);
        // On a refusal, or a state taken over during the question, the planner is restarted with
        // no entries to discard its plan. SetReady is called only while the state is still this
        // delete's.
        if (answer != prYes || !AnswerStillApplies(ssDeletingTree)) {
            pending_ = TPending::None;
            tree_.Start(parts_.Remote.CurrentRemoteDir(), {});
            if (AnswerStillApplies(ssDeletingTree))
                parts_.Session.SetReady();
            return;
        }
    }
    // Sends the first command. Each later one comes from the handler of the previous reply.
    RunTreeCommand(tree_.Step());
}

void TFileOperations::DeleteLocalSelection()
{
    const std::vector<TRow> rows = Selection(false);
    if (rows.empty())
        return;
    // The desktop's trash takes the files back on request; the one question stands for the
    // shell's confirmation of the first item: declining it deletes nothing.
    if (parts_.Settings.ConfirmDel && !parts_.Scripts.ScriptRunning()
        && parts_.Prompts.MessageBox(TMessageKind::Confirmation, QStringLiteral("Delete selected file(s) ?"), QString(),
                                     TMessageButtons::YesNo)
            != prYes)
        return;
    // While a script runs, no question is asked. Each row goes to the trash in selection order.
    const QString dir = AddTrailingSeparator(parts_.Local.CurrentLocalDir());
    for (const TRow& row : rows) {
        QFile file(dir + row.Caption);
        // The first failure is reported and ends the loop. Rows before it stay in the trash, and
        // the folder is read again either way.
        if (!file.moveToTrash()) {
            parts_.Prompts.ShowError(QStringLiteral("Unable to move \"") + row.Caption
                                     + QStringLiteral("\" to the trash: ") + file.errorString());
            break;
        }
    }
    parts_.Local.ReadLocalDirectory();
    // A script waiting on this command continues only after the pane shows the result.
    if (parts_.Scripts.ScriptRunning())
        parts_.Scripts.ContinueScript();
}

// Sends one FTP command per call. Its reply handler or the post-listing step asks the planner for
// the next one.
void TFileOperations::RunTreeCommand(const TTreeDeleteCommand& command)
{
    switch (command.Kind) {
    case TTreeDeleteCommand::DeleteFile:
        parts_.Log.SetStatusPanel(0, QStringLiteral("Deleting: ") + command.Argument);
        // NamesRemaining() still counts the file being deleted, so 4 shows "3 file(s) remaining".
        parts_.Log.SetStatusPanel(1, QString::number(tree_.NamesRemaining() - 1) + kRemaining);
        ftp_.DeleteFile(command.Argument);
        return;
    case TTreeDeleteCommand::ChangeDir:
        // The folder's listing must come from the server: it is about to change.
        parts_.Remote.DiscardCacheEntry(AddTrailingSeparator(command.Argument));
        ftp_.ChangeDir(command.Argument);
        return;
    // Switching to ssRemovingDir routes the listing after this change to ReadyToRemove instead of
    // FolderListed, and lets FTPDirectoryDeleted accept the RMD replies.
    case TTreeDeleteCommand::ReturnToStart:
        parts_.Session.SetSessionState(ssRemovingDir);
        ftp_.ChangeDir(command.Argument);
        return;
    case TTreeDeleteCommand::RemoveDir:
        ftp_.RemoveDir(command.Argument);
        return;
    case TTreeDeleteCommand::Finish:
        EndWithListing();
        return;
    // pending_ is cleared before the CWD, so the listing that follows is not taken as a step of
    // the delete. The cache entry for the return folder is dropped so that listing comes from the
    // server.
    case TTreeDeleteCommand::Stop:
        pending_ = TPending::None;
        if (!tree_.StopReason().isEmpty())
            parts_.Log.LogLine(tree_.StopReason(), lkError);
        parts_.Session.SetSessionState(ssCommand);
        parts_.Log.SetStatusPanel(1, QString());
        parts_.Remote.DiscardCacheEntry(command.Argument);
        ftp_.ChangeDir(command.Argument);
        return;
    }
}

void TFileOperations::FTPFileDeleted()
{
    // Only a delete in its walking state takes file-deleted events.
    if (pending_ != TPending::TreeDelete || parts_.Session.SessionState() != ssDeletingTree)
        return;
    RunTreeCommand(tree_.FileDeleted());
}

void TFileOperations::FTPDirectoryDeleted()
{
    if (pending_ != TPending::TreeDelete || parts_.Session.SessionState() != ssRemovingDir)
        return;
    // The planner is advanced first, so LastRemoved names the folder this reply confirmed; that
    // folder's cached listing is then discarded.
    const TTreeDeleteCommand next = tree_.FolderRemoved();
    parts_.Remote.DiscardCacheEntry(tree_.LastRemoved());
    RunTreeCommand(next);
}

bool TFileOperations::ContinueAfterListing()
{
    // Listings requested by anything other than a tree delete are left to the caller.
    if (pending_ != TPending::TreeDelete)
        return false;
    const TSessionState state = parts_.Session.SessionState();
    if (state == ssDeletingTree) {
        // The folder's entries are read from the listing lines themselves, not from the rows
        // shown: a filter mask hides rows, and a hidden file would make the folder's RMD fail.
        std::vector<TTreeDeleteEntry> entries;
        TListingParser parser(ftp_.ServerType);
        parser.SetNameCodec(&ftp_.NameCodec); // names go back to DELE/RMD as listed
        const TRawListing& lines = parts_.Remote.RawListing();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            ListEntry entry;
            if (parser.ParseListLine(lines.Bytes(i), entry))
                entries.push_back({entry.Name, entry.IsDirectory && !entry.IsLink});
        }
        // The planner gets the folder just listed and its entries, and returns the next command.
        RunTreeCommand(tree_.FolderListed(parts_.Remote.CurrentRemoteDir(), entries));
        return true;
    }
    if (state == ssRemovingDir) {
        RunTreeCommand(tree_.ReadyToRemove());
        return true;
    }
    return false;
}

// Only marks the planner. The command in flight finishes, and the planner's next answer returns to
// the start.
void TFileOperations::AbortRequested()
{
    const TSessionState state = parts_.Session.SessionState();
    if (pending_ == TPending::TreeDelete && (state == ssDeletingTree || state == ssRemovingDir))
        tree_.RequestAbort();
}

void TFileOperations::FTPReady()
{
    // A refused MKD or RMD: the session returns to ready (connection control does that).
    if (pending_ == TPending::TreeDelete && parts_.Session.SessionState() == ssRemovingDir) {
        // The last entry of the removal list is the folder named in the log; an empty list logs no
        // name.
        const QStringList& left = tree_.RemovalList();
        parts_.Log.LogLine(QStringLiteral("Delete stopped: the server did not remove ")
                               + (left.isEmpty() ? QString() : left.last()), lkError);
    }
    // Only the tree delete and make-directory sequences end on this event; moves, renames and
    // CHMOD batches keep their pending_.
    if (pending_ == TPending::TreeDelete || pending_ == TPending::MakeDir)
        pending_ = TPending::None;
}

// ---------------------------------------------------------------------------------------------
// Move and rename

void TFileOperations::popMoveClick()
{
    // An old queue is dropped even when the command goes no further.
    names_.clear();
    const bool remote = parts_.RemoteActive();
    if (Selection(remote).empty())
        return;
    if (remote) {
        if (parts_.Session.SessionState() != ssReady)
            return;
        QString target = AddTrailingSeparator(parts_.Remote.CurrentRemoteDir());
        // The box starts with the current remote folder. Cancelling it, leaving it empty or a
        // changed session state ends the command.
        if (!parts_.Prompts.InputBox(QStringLiteral("Move Files"), QStringLiteral("Destination Directory"), target)
            || !AnswerStillApplies(ssReady) || target.isEmpty())
            return;
        MoveRemoteSelection(target);
        return;
    }
    QString target;
    if (parts_.Prompts.BrowseDirectory(QStringLiteral("Select directory to move files to"),
                                       parts_.Local.CurrentLocalDir(), false, target)
        && !target.isEmpty())
        MoveLocalSelection(target);
}

// folder is a row name in the current folder of the pane given by remote.
void TFileOperations::DropOnFolder(bool remote, const QString& folder)
{
    if (remote && parts_.Session.SessionState() != ssReady)
        return;
    if (parts_.Settings.ConfirmMove) {
        // The two panes word the question differently.
        const QString text = remote ? QStringLiteral("Move selected files into \"") : QStringLiteral("Move selected file(s) into \"");
        if (parts_.Prompts.MessageBox(TMessageKind::Confirmation, text + folder + QStringLiteral("\" ? "), QString(),
                                      TMessageButtons::YesNo)
            != prYes)
            return;
        if (remote && !AnswerStillApplies(ssReady))
            return;
    }
    if (remote)
        MoveRemoteSelection(AddTrailingSeparator(parts_.Remote.CurrentRemoteDir()) + folder);
    else
        MoveLocalSelection(AddTrailingSeparator(parts_.Local.CurrentLocalDir()) + folder);
}

void TFileOperations::MoveRemoteSelection(const QString& target)
{
    // The state becomes ssCommand before the batch, whatever it was when a script called this.
    parts_.Session.SetSessionState(ssCommand);
    parts_.Session.SetBusy();
    pending_ = TPending::Move;
    moveTarget_ = AddTrailingSeparator(target);
    // Both the target's and the source's cached listings are dropped, since the batch changes
    // both.
    parts_.Remote.DiscardCacheEntry(moveTarget_);
    parts_.Remote.DiscardCacheEntry(parts_.Remote.CurrentRemoteDir());
    names_.clear();
    for (const TRow& row : Selection(true))
        names_ << row.Caption;
    MoveStep();
}

void TFileOperations::MoveStep()
{
    // The queue is empty: the batch ends by listing the current remote folder, with no SetReady
    // here.
    if (names_.isEmpty()) {
        pending_ = TPending::None;
        parts_.Remote.RefreshRemoteListing();
        return;
    }
    // The name leaves the queue before the rename is sent, so FTPFileRenamed only has to call
    // MoveStep again.
    const QString name = names_.takeFirst();
    movingName_ = name;
    if (!parts_.Scripts.ScriptRunning())
        parts_.Log.SetStatusPanel(0, QStringLiteral("Moving: ") + name);
    // For example, current folder "/pub/", name "a.txt" and target "/pub/old/" rename "/pub/a.txt"
    // to "/pub/old/a.txt".
    ftp_.RenameFile(AddTrailingSeparator(parts_.Remote.CurrentRemoteDir()) + name, moveTarget_ + name);
}

bool TFileOperations::MoveLocalSelection(const QString& target)
{
    const QString from = AddTrailingSeparator(parts_.Local.CurrentLocalDir());
    const QString to = AddTrailingSeparator(target);
    // The rows are read from the local pane, so they must still be selected when this runs.
    for (const TRow& row : Selection(false)) {
        const QString destination = to + row.Caption;
        // A move never replaces what is already at the target.
        if (QFileInfo::exists(destination) || !QDir().rename(from + row.Caption, destination)) {
            parts_.Prompts.ShowError(QStringLiteral("Unable to move selected files."));
            return false;
        }
    }
    parts_.Local.ReadLocalDirectory();
    return true;
}

// Only the first selected row is renamed.
void TFileOperations::popRenameClick()
{
    names_.clear();
    const bool remote = parts_.RemoteActive();
    const std::vector<TRow> rows = Selection(remote);
    if (rows.empty() || (remote && parts_.Session.SessionState() != ssReady))
        return;
    const QString oldName = rows.front().Caption;
    QString newName = oldName;
    // An empty or unchanged name does nothing.
    if (!parts_.Prompts.InputBox(QStringLiteral("Rename File"), QStringLiteral("New Filename:"), newName)
        || newName.isEmpty() || newName == oldName)
        return;
    if (remote) {
        if (!AnswerStillApplies(ssReady))
            return;
        parts_.Session.SetSessionState(ssCommand);
        parts_.Session.SetBusy();
        pending_ = TPending::Rename;
        const QString dir = AddTrailingSeparator(parts_.Remote.CurrentRemoteDir());
        parts_.Remote.DiscardCacheEntry(parts_.Remote.CurrentRemoteDir());
        // Old and new names are joined to the same folder, so the new name stays relative to the
        // current remote folder.
        ftp_.RenameFile(dir + oldName, dir + newName);
        return;
    }
    const QString dir = AddTrailingSeparator(parts_.Local.CurrentLocalDir());
    // A failed rename is reported; a name holding a separator would move the file elsewhere, and
    // an existing file of the new name would be replaced.
    if (!IsSafeLocalName(newName) || QFileInfo::exists(dir + newName) || !QDir().rename(dir + oldName, dir + newName))
        parts_.Prompts.ShowError(QStringLiteral("Unable to rename \"") + oldName + QStringLiteral("\" to \"") + newName
                                 + QStringLiteral("\"."));
    // The folder is read again whether or not the rename worked.
    parts_.Local.ReadLocalDirectory();
}

void TFileOperations::FTPFileRenamed()
{
    // A failed move is logged and the batch goes on with the next name.
    if (pending_ == TPending::Move) {
        if (!ftp_.Success)
            parts_.Log.LogLine(QStringLiteral("Not moved: ") + movingName_, lkError);
        MoveStep();
    } else if (pending_ == TPending::Rename) {
        pending_ = TPending::None;
        parts_.Remote.RefreshRemoteListing();
    }
}

// ---------------------------------------------------------------------------------------------
// Make directory

void TFileOperations::popNewFoldClick()
{
    const bool remote = parts_.RemoteActive();
    if (remote && parts_.Session.SessionState() != ssReady)
        return;
    QString name;
    // Cancelling or an empty name ends the command.
    if (!parts_.Prompts.InputBox(QStringLiteral("Create New Direcotry"), QStringLiteral("Name of Directory"), name)
        || name.isEmpty())
        return;
    if (remote) {
        if (!AnswerStillApplies(ssReady))
            return;
        parts_.Session.SetSessionState(ssCommand);
        parts_.Session.SetBusy();
        pending_ = TPending::MakeDir;
        parts_.Remote.DiscardCacheEntry(parts_.Remote.CurrentRemoteDir());
        // The typed name is sent unchanged. Success arrives at FTPDirectoryCreated; a refusal
        // comes back through FTPReady, which clears pending_.
        ftp_.MakeDir(name);
        return;
    }
    const QString path = AddTrailingSeparator(parts_.Local.CurrentLocalDir()) + name;
    // mkpath also creates missing intermediate folders, so "a/b" makes both. It succeeds when the
    // path already exists.
    if (!QDir().mkpath(path))
        parts_.Prompts.ShowError(QStringLiteral("Unable to create directory \"") + path + QStringLiteral("\"."));
    parts_.Local.ReadLocalDirectory();
}

void TFileOperations::FTPDirectoryCreated()
{
    // Besides pending_, the reply must find the session still in the ssCommand state set when the
    // MKD was sent.
    if (pending_ != TPending::MakeDir || parts_.Session.SessionState() != ssCommand)
        return;
    pending_ = TPending::None;
    parts_.Remote.RefreshRemoteListing();
}

// ---------------------------------------------------------------------------------------------
// CHMOD

void TFileOperations::popCHMODClick()
{
    // CHMOD is remote only and needs a ready session and a non-empty selection.
    if (!parts_.RemoteActive() || parts_.Session.SessionState() != ssReady || Selection(true).empty())
        return;
    QString mode;
    if (!parts_.Prompts.InputBox(QStringLiteral("CHMOD files"), QStringLiteral("Enter new CHMOD"), mode)
        || mode.isEmpty() || !AnswerStillApplies(ssReady))
        return;
    parts_.Remote.DiscardCacheEntry(parts_.Remote.CurrentRemoteDir());
    ChmodSelection(mode);
}

// The mode text is sent as typed. A script can call this directly without the prompt's checks.
void TFileOperations::ChmodSelection(const QString& mode)
{
    parts_.Session.SetSessionState(ssChmod);
    pending_ = TPending::Chmod;
    chmodMode_ = mode;
    names_.clear();
    for (const TRow& row : Selection(true))
        names_ << row.Caption;
    parts_.Session.SetBusy();
    ChmodStep();
}

// Unlike MoveStep, the current name stays at the head of the queue until FTPFileCHMOD removes it
// on the reply.
void TFileOperations::ChmodStep()
{
    if (names_.isEmpty()) {
        pending_ = TPending::None;
        parts_.Log.SetStatusPanel(1, QString());
        parts_.Remote.RefreshRemoteListing();
        return;
    }
    parts_.Log.SetStatusPanel(0, QStringLiteral("CHMOD ") + chmodMode_ + QStringLiteral(": ") + names_.first());
    // The head still counts, so three queued names show "2 file(s) remaining".
    parts_.Log.SetStatusPanel(1, QString::number(names_.size() - 1) + kRemaining);
    ftp_.Chmod(names_.first(), chmodMode_);
}

void TFileOperations::FTPFileCHMOD()
{
    if (pending_ != TPending::Chmod || parts_.Session.SessionState() != ssChmod)
        return;
    // Removes the name just answered, then sends the next.
    if (!names_.isEmpty())
        names_.removeFirst();
    ChmodStep();
}

// ---------------------------------------------------------------------------------------------
// Properties

void TFileOperations::popPropertiesClick()
{
    const bool remote = parts_.RemoteActive();
    const std::vector<TRow> rows = Selection(remote);
    // The parent row is no item of its own.
    const TCorvListView& view = remote ? parts_.Remote.View() : parts_.Local.View();
    // SelectedCount includes the parent row. Selecting only the parent still opens the dialog,
    // with the subject's row fields left empty.
    if (view.SelectedCount() == 0)
        return;
    TPropertiesSubject subject;
    subject.Remote = remote;
    if (!rows.empty()) {
        const TRow& row = rows.front();
        subject.Caption = row.Caption;
        subject.SizeText = row.SizeText;
        subject.DateText = row.DateText;
        subject.IsFolder = row.Kind == pekFolder;
        subject.IsFile = row.Kind == pekFile;
    }
    // A remote subject carries the raw listing, the server type and the name codec; a local one
    // carries only its folder.
    if (remote) {
        subject.Listing = parts_.Remote.RawListing();
        subject.ServerType = ftp_.ServerType;
        subject.Names = ftp_.NameCodec;
    } else {
        subject.LocalDir = AddTrailingSeparator(parts_.Local.CurrentLocalDir());
    }
    const TPropertiesOutcome outcome = parts_.Dialogs.ShowProperties(subject);
    if (!outcome.Available) {
        parts_.Prompts.ShowError(QStringLiteral("Properties are not available for this item."));
        return;
    }
    // The dialog may return a command to send. It is sent only for the remote pane with a ready
    // session.
    if (!remote || outcome.Command.isEmpty() || parts_.Session.SessionState() != ssReady)
        return;
    // The reply ends like any raw command's.
    parts_.Session.SetBusy();
    parts_.Session.SetSessionState(ssCommand);
    ftp_.Quote(outcome.Command);
}
