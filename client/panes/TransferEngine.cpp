/*
 * Runs a transfer batch: rows from a pane, a server browser or a file drop become queue entries,
 * and the queue is then worked off head first. ProcessNextQueueEntry sends the head's command
 * (download, MKD, or a CWD whose listing comes back through ContinueAfterListing), and each
 * completion handler removes the head and calls it again, so every finished command sends the next
 * one. The handlers share batch_, awaiting_, and the expected and previous directory of the last
 * CWD. EndBatch goes back to the local and remote directories the batch began in; StopBatch logs a
 * reason and leaves the session and the queue where they are.
 */
#include "client/panes/TransferEngine.h"

#include "client/panes/PaneText.h"
#include "client/panes/PathHelpers.h"
#include "ftp/Ftp.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <filesystem>
#include <limits>

namespace {

// A remote target with this prefix is relative to the remote directory the batch starts in;
// ExpandHome puts that directory in its place when the entry comes up.
const QString kHome = QStringLiteral("~/");

// Asked before every file of a batch: one statvfs, not a look through the mount table.
qint64 FreeBytes(const QString& dir)
{
    // Errors come back in `error`, not as exceptions, so a missing or unreadable folder gives 0
    // free bytes instead of ending the batch.
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(QFile::encodeName(dir).toStdString(), error);
    // An unknown size (all bits set) also counts as 0, and a size above qint64's range is clamped
    // to it.
    return error || space.available == static_cast<std::uintmax_t>(-1)
        ? 0
        : qint64(std::min<std::uintmax_t>(space.available, std::numeric_limits<qint64>::max()));
}

QString FileNameOf(const QString& path)
{
    // When no last component can be taken from the path, the whole path names the file.
    const QString name = ExtractLastComponent(path);
    return name.isEmpty() ? path : name;
}

// Local folders are created with every missing parent; false when the disk refuses.
bool MakeLocalPath(const QString& dir)
{
    // QDir::mkpath also returns true when the folder already exists, so an existing target folder
    // is no failure.
    return QDir().mkpath(dir);
}

} // namespace

TTransferEngine::TTransferEngine(TFtp& ftp, TTransferQueue& queue, TTransferHost& host,
                                 const TTransferOptions& options, QObject* parent)
    : QObject(parent), ftp_(ftp), queue_(queue), host_(host), options_(options)
{
    // Single-shot, so RequestLocalRefresh arms at most one re-read at a time.
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &TTransferEngine::TimedLocalRefresh);
    // The completion events of a batch are the engine's own; the ones it leaves (a view or edit
    // download, a Make Directory command) belong to the file operations, which listen as well.
    connect(&ftp_, &TFtp::OnFileReceived, this, [this] { FTPFileReceived(); });
    connect(&ftp_, &TFtp::OnFileStored, this, [this] { FTPFileStored(); });
    connect(&ftp_, &TFtp::OnDirectoryCreated, this, [this] { FTPDirectoryCreated(); });
    connect(&ftp_, &TFtp::OnFtpQuit, this, [this] { FTPQuit(); });
}

// =============================================================================================
// Queueing

void TTransferEngine::AddSelectionToQueue(TQueueSource source, const QString& subfolder)
{
    // The server browser gives its rows itself through the four-argument overload; this one only
    // reads the two panes' selections.
    if (source == TQueueSource::RemotePane)
        AddSelectionToQueue(source, host_.RemoteSelection(), subfolder);
    else if (source == TQueueSource::LocalPane)
        AddSelectionToQueue(source, host_.LocalSelection(), subfolder);
}

void TTransferEngine::AddSelectionToQueue(TQueueSource source, const std::vector<TPaneRowInfo>& rows,
                                          const QString& subfolder, const QString& browserDir)
{
    // Each source picks where its names come from and the folder they go to. With local "/home/u/"
    // and subfolder "x", a remote selection goes to "/home/u/x/".
    QString sourceDir, targetBase;
    switch (source) {
    case TQueueSource::RemotePane:
        sourceDir = AddTrailingSeparator(host_.CurrentRemoteDir());
        targetBase = AddTrailingSeparator(host_.CurrentLocalDir() + subfolder);
        break;
    case TQueueSource::ServerBrowser:
        sourceDir = AddTrailingSeparator(browserDir);
        // The browser's target is fixed once, at the local folder when the first browser rows are
        // added, so local navigation during the batch does not move later additions.
        if (batchStartLocalDir_.isEmpty())
            batchStartLocalDir_ = AddTrailingSeparator(host_.CurrentLocalDir());
        targetBase = AddTrailingSeparator(batchStartLocalDir_ + subfolder);
        break;
    case TQueueSource::LocalPane: {
        sourceDir = AddTrailingSeparator(host_.CurrentLocalDir());
        // Not connected: the entries go below whatever remote directory the batch starts in.
        const QString remote = host_.CurrentRemoteDir().isEmpty() ? kHome : host_.CurrentRemoteDir();
        targetBase = AddTrailingSeparator(remote + subfolder);
        break;
    }
    }
    // Names that cannot become local files are logged and left out; the rest are appended at the
    // queue's end.
    const TQueueExpansion added = SelectionEntries(source, sourceDir, targetBase, rows);
    LogRefused(added.Refused);
    queue_.Append(added.Entries);
    host_.FitQueueColumns();
    // RecountQueue only shows counts while a batch runs; outside one nothing changes on screen.
    RecountQueue();
    if (host_.ScriptRunning())
        host_.ContinueScript();
}

// Turns dropped local paths into upload entries below `targetBase`, one per path, with folders
// sized "0" and files by their byte size on disk.
std::vector<QueueEntry> TTransferEngine::DroppedEntries(const QStringList& files, const QString& targetBase) const
{
    std::vector<QueueEntry> entries;
    for (const QString& path : files) {
        const QFileInfo info(path);
        // cleanPath drops a trailing "/", so "/data/pics/" is named "pics"; a path with no name
        // left, such as "/", gives no entry.
        const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
        if (name.isEmpty())
            continue;
        QueueEntry entry;
        entry.Source = path;
        entry.Target = targetBase + name;
        if (info.isDir()) {
            entry.Kind = qekLocalFolder;
            entry.SizeText = QStringLiteral("0");
        } else {
            entry.Kind = qekLocalFile;
            entry.SizeText = QString::number(info.size());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void TTransferEngine::QueueFileDrop(const QStringList& files)
{
    // Queues without starting a batch, unlike RemoteFileDrop; when not connected the targets go
    // below "/".
    const QString remote = host_.CurrentRemoteDir();
    queue_.Append(DroppedEntries(files, remote.isEmpty() ? QStringLiteral("/") : AddTrailingSeparator(remote)));
    host_.FitQueueColumns();
}

void TTransferEngine::LogRefused(const QStringList& names)
{
    // Control characters are shown as "?", so "a\nb" is logged as "a?b" and one refused name stays
    // on one log line.
    for (const QString& name : names) {
        QString shown = name;
        for (QChar& c : shown) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char('?');
        }
        host_.LogLine(QStringLiteral("Skipping \"%1\": the name cannot be a local file name").arg(shown), lkError);
    }
}

// =============================================================================================
// Starting

void TTransferEngine::BeginBatch()
{
    // ProcessNextQueueEntry sets the state from each head's kind, so the state set here holds only
    // until then.
    host_.SetSessionState(ssDownloading);
    host_.SetBusy();
    // Both start directories are kept for EndBatch, which returns to them, and for ExpandHome,
    // which resolves "~/" against the remote one.
    batchStartRemoteDir_ = AddTrailingSeparator(host_.CurrentRemoteDir());
    batchStartLocalDir_ = AddTrailingSeparator(host_.CurrentLocalDir());
    // A "for all files" answer from an earlier batch does not carry over into this one.
    batchAnswer_ = baNone;
    ftp_.BytesTransferred = 0;
    batch_ = true;
    awaiting_ = TAwaiting::Nothing;
    queue_.SetBatchRunning(true);
}

void TTransferEngine::StartWithSelection(TSessionState state, TQueueSource source, bool addSelection,
                                         const QString& subfolder)
{
    // A second start while a batch runs is ignored.
    if (batch_)
        return;
    host_.SetSessionState(state);
    // BeginBatch comes before the selection is added: the browser target base then starts
    // empty-handed at the batch's local folder, and RecountQueue in AddSelectionToQueue already
    // sees a running batch.
    BeginBatch();
    host_.SetLocalPathBoxEnabled(false);
    if (addSelection)
        AddSelectionToQueue(source, subfolder);
    host_.SetUpTransferPanels();
    ProcessNextQueueEntry();
}

void TTransferEngine::StartDownload(bool addSelection, const QString& subfolder)
{
    StartWithSelection(ssDownloading, TQueueSource::RemotePane, addSelection, subfolder);
}

void TTransferEngine::StartUpload(bool addSelection, const QString& subfolder)
{
    StartWithSelection(ssUploading, TQueueSource::LocalPane, addSelection, subfolder);
}

// Starts the queue as it stands; returns false, and does nothing, unless the session is idle, no
// batch runs and the queue has entries.
bool TTransferEngine::TransferQueue()
{
    if (batch_ || host_.SessionState() != ssReady || queue_.IsEmpty())
        return false;
    host_.StopAntiIdle();
    host_.SetLocalPathBoxEnabled(false);
    BeginBatch();
    host_.SetUpTransferPanels();
    ProcessNextQueueEntry();
    return true;
}

// Uploads the dropped paths at once into the current remote directory.
void TTransferEngine::RemoteFileDrop(const QStringList& files)
{
    if (batch_)
        return;
    host_.SetSessionState(ssUploading);
    BeginBatch();
    queue_.Append(DroppedEntries(files, AddTrailingSeparator(host_.CurrentRemoteDir())));
    host_.FitQueueColumns();
    host_.SetLocalPathBoxEnabled(false);
    host_.SetUpTransferPanels();
    ProcessNextQueueEntry();
}

// Starts an interrupted queue again as a fresh batch, with the start directories and batch answer
// taken anew.
void TTransferEngine::ResumeBatch()
{
    batch_ = false;
    host_.SetLocalPathBoxEnabled(false);
    BeginBatch();
    host_.SetUpTransferPanels();
    ProcessNextQueueEntry();
}

// =============================================================================================
// The head entry

QString TTransferEngine::ExpandHome(const QString& remotePath) const
{
    // With the batch started in "/pub/", "~/a/b" becomes "/pub/a/b"; any other path is returned as
    // it is.
    return remotePath.startsWith(kHome) ? batchStartRemoteDir_ + remotePath.mid(kHome.size()) : remotePath;
}

void TTransferEngine::ChangeDir(const QString& dir)
{
    // The directory before the CWD and the expected one are what ArrivedWhereExpected compares the
    // listing's directory with.
    dirBeforeChange_ = host_.CurrentRemoteDir();
    expectedDir_ = AddTrailingSeparator(dir);
    // An upload folder being entered keeps its own awaited kind; any other CWD is awaited as a
    // plain directory change.
    if (awaiting_ != TAwaiting::EnterUploadFolder)
        awaiting_ = TAwaiting::EnterDirectory;
    ftp_.ChangeDir(dir);
}

void TTransferEngine::ProcessNextQueueEntry()
{
    // The loop repeats only when an empty local folder is dropped without a command; every other
    // path sends one command and returns, and the next entry follows from its completion.
    for (;;) {
        // An empty queue or a halt request ends the batch normally, with the return to the start
        // directories.
        if (queue_.IsEmpty() || host_.TakeHaltRequest()) {
            EndBatch();
            return;
        }
        host_.ResetTransferStatus();
        const QueueEntry head = *queue_.Head();
        // The next file of the folder is asked for before the window shows what is left (its
        // title and meter): the server works on the command meanwhile.
        if (head.Kind == qekRemoteFile && ExtractParentPath(head.Source) == host_.CurrentRemoteDir()) {
            host_.SetSessionState(ssDownloading);
            DownloadHeadFile();
            RecountQueue();
            return;
        }
        RecountQueue();
        switch (head.Kind) {
        case qekRemoteFolder:
            host_.SetSessionState(ssDownloading);
            // Folders and files elsewhere are reached by CWD; the listing that follows arrives in
            // ContinueAfterListing, which expands the folder or downloads the file.
            ChangeDir(head.Source);
            return;
        case qekRemoteFile:
            host_.SetSessionState(ssDownloading);
            ChangeDir(ExtractParentPath(head.Source));
            return;
        case qekLocalFolder: {
            host_.SetSessionState(ssUploading);
            // A "~/" target is expanded; otherwise one trailing "/" is dropped, except from "/"
            // itself, so "/pub/new/" is created as "/pub/new".
            uploadTarget_ = head.Target.startsWith(kHome) ? ExpandHome(head.Target)
                : head.Target.endsWith(QLatin1Char('/')) && head.Target.size() > 1 ? head.Target.chopped(1)
                                                                                   : head.Target;
            // The local folder is shown so its rows can be read; only a parent row means it is
            // empty.
            host_.ShowLocalDirectory(AddTrailingSeparator(head.Source));
            bool hasRows = false;
            for (const TPaneRowInfo& row : host_.LocalRows())
                hasRows = hasRows || row.Kind != pekParent;
            // An empty folder is still created on the server unless SkipDir is set. After MKD,
            // FTPDirectoryCreated (success) or FTPReady (refusal) enters the folder.
            if (hasRows || !options_.SkipDir) {
                awaiting_ = TAwaiting::MakeUploadFolder;
                ftp_.MakeDir(uploadTarget_);
                return;
            }
            // An empty folder skipped: no command went out, so the loop takes the next head
            // itself.
            RemoveHeadEntry();
            continue;
        }
        case qekLocalFile: {
            host_.SetSessionState(ssUploading);
            const QString dir = ExpandHome(ExtractParentPath(head.Target));
            // The CWD's listing leads back through ContinueAfterListing to UploadHeadFile, which
            // needs the remote rows of the target directory.
            if (dir != host_.CurrentRemoteDir())
                ChangeDir(dir);
            else
                UploadHeadFile();
            return;
        }
        }
        return;
    }
}

// A refused CWD still ends in a listing (of the directory the session stayed in): walking that
// one instead would copy the wrong folder, and a folder that contains itself forever.
bool TTransferEngine::ArrivedWhereExpected(const QString& expectedDir)
{
    const QString now = host_.CurrentRemoteDir();
    // Returns false only when the session is still in the directory it was in and another was
    // expected: before "/a/", expected "/a/b/", now "/a/" stops the batch; now "/a/c/" is
    // accepted.
    if (now == expectedDir || now != dirBeforeChange_ || expectedDir == dirBeforeChange_)
        return true;
    StopBatch(QStringLiteral("Transfer stopped: the server did not enter \"%1\"").arg(expectedDir));
    return false;
}

// Returns whether the engine took the listing just shown; false leaves it to the pane. Outside a
// batch, a pending queue run or URL download starts the batch again.
bool TTransferEngine::ContinueAfterListing()
{
    const TPendingAction pending = host_.PendingAction();
    // An interrupted batch starts again once; inside the running batch the same pending action
    // only decides how existing files are treated.
    if (!batch_ && (pending == paRunQueue || pending == paUrlDownload)) {
        ResumeBatch();
        return true;
    }
    const TSessionState state = host_.SessionState();
    if (!batch_ || !IsTransferring(state) || queue_.IsEmpty())
        return false;
    const TAwaiting awaited = awaiting_;
    // Cleared before the check, so an awaited CWD is matched against one listing only.
    awaiting_ = TAwaiting::Nothing;
    // Only listings that follow a CWD of the engine's own are checked; a stop already handled the
    // listing, so it still counts as taken.
    if ((awaited == TAwaiting::EnterDirectory || awaited == TAwaiting::EnterUploadFolder)
        && !ArrivedWhereExpected(expectedDir_))
        return true;
    // The head's kind and the session's state pick the next step; a mismatch goes back to
    // ProcessNextQueueEntry to issue the head's command again.
    const QueueEntryKind kind = queue_.Head()->Kind;
    if (state == ssDownloading && kind == qekRemoteFile)
        DownloadHeadFile();
    else if (state == ssDownloading && kind == qekRemoteFolder)
        ExpandRemoteFolder();
    else if (state == ssUploading && kind == qekLocalFile)
        UploadHeadFile();
    else if (state == ssUploading && kind == qekLocalFolder)
        ExpandLocalFolder();
    else
        ProcessNextQueueEntry();
    return true;
}

void TTransferEngine::ExpandRemoteFolder()
{
    const QueueEntry head = *queue_.Head();
    const QString localFolder = AddTrailingSeparator(head.Target);
    std::vector<TPaneRowInfo> rows;
    // The remote pane's rows are the listing of the folder just entered; the parent row is no
    // content.
    for (TPaneRowInfo& row : host_.RemoteRows()) {
        if (row.Kind != pekParent)
            rows.push_back(std::move(row));
    }
    // The local folder is created when the remote one has contents or SkipDir is off; with SkipDir
    // on, an empty remote folder leaves nothing on disk.
    if ((!rows.empty() || !options_.SkipDir) && !MakeLocalPath(localFolder)) {
        StopBatch(QStringLiteral("Cannot create the local folder \"%1\"").arg(localFolder));
        return;
    }
    // The folder entry goes before its contents are inserted at the head, so the folder's files
    // and subfolders are worked off before the entries queued after it.
    RemoveHeadEntry();
    if (!rows.empty()) {
        // The folder is the local pane's from here on (the free-space check asks its volume);
        // its rows, an empty new folder most often, are read once the first command is out.
        host_.SetCurrentLocalDir(localFolder);
        // The read is deferred until the first command of the folder is sent, or until a question
        // or free-space check needs the folder shown.
        localReadPending_ = true;
        const TQueueExpansion contents = RemoteFolderEntries(AddTrailingSeparator(head.Source), localFolder, rows);
        LogRefused(contents.Refused);
        queue_.InsertAtHead(contents.Entries);
    }
    // The folder's first command goes out before the queue's columns are fitted to its rows:
    // the server answers while the window measures them.
    ProcessNextQueueEntry();
    ReadEnteredLocalFolder();
    if (!rows.empty())
        host_.FitQueueColumns();
}

void TTransferEngine::ReadEnteredLocalFolder()
{
    // Reads the newly entered local folder at most once per expansion.
    if (!localReadPending_)
        return;
    localReadPending_ = false;
    host_.ReadLocalDirectory();
}

void TTransferEngine::ExpandLocalFolder()
{
    const QueueEntry head = *queue_.Head();
    const QString localDir = AddTrailingSeparator(head.Source);
    // The local folder is shown unless already shown, since its rows become the entries.
    if (host_.CurrentLocalDir() != localDir)
        host_.ShowLocalDirectory(localDir);
    RemoveHeadEntry();
    // After the upload folder was made and entered, the current remote directory is the target of
    // every row of the local folder.
    const QString remoteDir = AddTrailingSeparator(host_.CurrentRemoteDir());
    queue_.InsertAtHead(LocalFolderEntries(host_.CurrentLocalDir(), remoteDir, host_.LocalRows()));
    host_.FitQueueColumns();
    ProcessNextQueueEntry();
}

// Looks up a remote row by name: an exact match anywhere wins; otherwise the first match ignoring
// case. For "Readme.TXT" among "readme.txt" and "README.TXT", "readme.txt" is returned.
std::optional<TPaneRowInfo> TTransferEngine::RemoteRowNamed(const QString& name) const
{
    std::optional<TPaneRowInfo> loose;
    for (const TPaneRowInfo& row : host_.RemoteRows()) {
        if (row.Kind == pekParent)
            continue;
        if (row.Name == name)
            return row;
        if (!loose && row.Name.compare(name, Qt::CaseInsensitive) == 0)
            loose = row;
    }
    return loose;
}

// Gathers what ExistingTargetDecision needs: whether the target exists, the batch-wide answer, the
// pending queue run, resume support, the mode and a running script.
TExistingTarget TTransferEngine::ExistingTarget(bool exists, int mode) const
{
    TExistingTarget target;
    target.Exists = exists;
    target.Batch = batchAnswer_;
    target.RunQueue = host_.PendingAction() == paRunQueue;
    target.SiteResumes = host_.SiteResumes();
    target.Mode = mode;
    target.ScriptRunning = host_.ScriptRunning();
    return target;
}

TFileDecision TTransferEngine::AskFileExists(TTransferDirection direction,
                                             const std::optional<TPaneRowInfo>& remoteRow, QString& localFile,
                                             QString& remoteName)
{
    // The two lines show each file's size and date; a remote file with no row shows empty values.
    const QFileInfo local(localFile);
    const QString localLine = QStringLiteral("Local file: ") + FormatByteCount(local.size()) + QStringLiteral(" bytes, ")
        + FormatLocalDate(local.lastModified());
    const QString remoteLine = QStringLiteral("Remote file: ") + (remoteRow ? PlainSizeText(remoteRow->SizeText) : QString())
        + QStringLiteral(" bytes, ") + (remoteRow ? remoteRow->DateText : QString());
    TFileExistsQuestion question;
    question.CanResume = host_.SiteResumes();
    question.LocalFile = localFile;
    question.RemoteFile = remoteName;
    // The batch's source file is listed on top, its target below.
    if (direction == TTransferDirection::Download) {
        question.Duplicate = QStringLiteral("Duplicate local file: ") + local.fileName();
        question.Top = remoteLine;
        question.Bottom = localLine;
    } else {
        question.RemoteExists = true;
        question.Duplicate = QStringLiteral("Duplicate remote file: ") + remoteName;
        question.Top = localLine;
        question.Bottom = remoteLine;
    }
    // The question is asked over the folder it is about, with what is left of the batch shown.
    ReadEnteredLocalFolder();
    RecountQueue();
    const TFileExistsAnswer answer = host_.Prompts().FileExists(question);
    // Only an answer that applies to the rest of the batch replaces the one remembered.
    if (answer.Batch != baNone)
        batchAnswer_ = answer.Batch;
    // Rename edits the name of the file at the target.
    if (direction == TTransferDirection::Download && !question.LocalFile.isEmpty())
        localFile = question.LocalFile;
    if (direction == TTransferDirection::Upload && !question.RemoteFile.isEmpty())
        remoteName = question.RemoteFile;
    return FileExistsDecision(direction, answer);
}

void TTransferEngine::DownloadHeadFile()
{
    if (queue_.IsEmpty()) {
        EndBatch();
        return;
    }
    const QueueEntry head = *queue_.Head();
    const QString dir = ExtractParentPath(head.Target);
    // Files are received into the folder of their target, created with its parents if needed and
    // shown in the local pane.
    if (!dir.isEmpty() && dir != host_.CurrentLocalDir()) {
        if (!MakeLocalPath(dir)) {
            StopBatch(QStringLiteral("Cannot create the local folder \"%1\"").arg(dir));
            return;
        }
        host_.ShowLocalDirectory(dir);
    }
    const QString remoteFile = ExtractLastComponent(head.Source).isEmpty() ? head.Source : ExtractLastComponent(head.Source);
    // Set before any skip, so SkipHeadEntry logs the file's name.
    ftp_.RemoteFile = remoteFile;
    const std::optional<qint64> size = QueueSizeValue(head.SizeText);
    // An unparsable size text is passed as 0 with the flag telling that it is not known.
    host_.SetCurrentFileSize(size.value_or(0), size.has_value());

    // The name the file gets on this disk, before it is compared with what is there.
    QString localFile = ApplyForceCase(
        ApplyRenameExtensions(head.Target, TTransferDirection::Download, options_.RenamePairs,
                              host_.SessionRenameExtensions()),
        options_.ForceLowerCase);

    // Only a known size is checked against the free space; answering No ends the batch.
    if (options_.FreeSpace && size && FreeSpaceShort(true, FreeBytes(host_.CurrentLocalDir()), size)) {
        ReadEnteredLocalFolder();
        RecountQueue();
        const TPromptResult answer = host_.Prompts().MessageBox(
            TMessageKind::Error,
            QStringLiteral("There is not enough free space to download the current file.  Continue anyway ?"),
            QString(), TMessageButtons::YesNo);
        if (answer != prYes) {
            EndBatch();
            return;
        }
    }
    // Rules that skip files by name or size are applied before any look at the disk.
    if (const std::optional<TFileDecision> skip = RuleSkip(TTransferDirection::Download, remoteFile, size, options_)) {
        SkipHeadEntry(skip->SkipCode);
        return;
    }
    const bool localExists = QFileInfo::exists(localFile);
    TFileDecision decision = ExistingTargetDecision(
        TTransferDirection::Download, ExistingTarget(localExists, options_.ResumeMode));
    // The question may rename the target, and the user may change the folder while it is open.
    const bool asked = decision.Step == TFileStep::Ask;
    if (asked) {
        QString remoteName = remoteFile;
        decision = AskFileExists(TTransferDirection::Download, RemoteRowNamed(remoteFile), localFile, remoteName);
    }
    if (decision.Step == TFileStep::Skip) {
        SkipHeadEntry(decision.SkipCode);
        return;
    }
    if (decision.Step == TFileStep::EndBatch) {
        EndBatch();
        return;
    }
    const bool resume = decision.Step == TFileStep::Resume;
    ftp_.TransferMode = ChooseTransferMode(FileNameOf(localFile), host_.ModePanel(), options_.AsciiExtensions);
    ftp_.LocalFile = localFile;
    awaiting_ = TAwaiting::Transfer;
    // A file created by this download may be deleted if it fails empty. When a question was asked
    // its rename may point elsewhere, so existence is checked again.
    downloadCreatesFile_ = asked ? !QFileInfo::exists(localFile) : !localExists;
    ftp_.Download(resume);
    // Shown once the command is on its way, so the label's layout work is done while the server
    // answers; the download's end, even a failed one, is handled later, when its completion arrives.
    host_.SetTransferStatusText((resume ? QStringLiteral("Resuming: ") : QStringLiteral("Receiving: "))
                                + FileNameOf(localFile));
}

void TTransferEngine::UploadHeadFile()
{
    if (queue_.IsEmpty()) {
        EndBatch();
        return;
    }
    const QueueEntry head = *queue_.Head();
    // The remote name is the target's last component; the local file is the entry's source,
    // unrenamed.
    QString remoteName = FileNameOf(head.Target);
    ftp_.RemoteFile = remoteName;
    const QString localFile = head.Source;
    const QString dir = ExtractParentPath(localFile);
    if (!dir.isEmpty() && dir != host_.CurrentLocalDir())
        host_.ShowLocalDirectory(dir);
    const std::optional<qint64> size = QueueSizeValue(head.SizeText);
    host_.SetCurrentFileSize(size.value_or(0), size.has_value());
    qint64 resumePos = 0;

    // The skip rules see the name before rename rules and forced case are applied to it.
    if (const std::optional<TFileDecision> skip = RuleSkip(TTransferDirection::Upload, remoteName, size, options_)) {
        SkipHeadEntry(skip->SkipCode);
        return;
    }
    remoteName = ApplyForceCase(ApplyRenameExtensions(remoteName, TTransferDirection::Upload, options_.RenamePairs,
                                                      host_.SessionRenameExtensions()),
                                options_.ForceLowerCase);
    const std::optional<TPaneRowInfo> existing = RemoteRowNamed(remoteName);
    if (existing) {
        // The server's own spelling is used, so a match ignoring case overwrites or resumes that
        // file rather than creating a second one.
        remoteName = existing->Name;
        TFileDecision decision =
            ExistingTargetDecision(TTransferDirection::Upload, ExistingTarget(true, options_.UploadMode));
        if (decision.Step == TFileStep::Ask) {
            QString local = localFile;
            decision = AskFileExists(TTransferDirection::Upload, existing, local, remoteName);
        }
        if (decision.Step == TFileStep::Skip) {
            ftp_.RemoteFile = remoteName;
            SkipHeadEntry(decision.SkipCode);
            return;
        }
        if (decision.Step == TFileStep::EndBatch) {
            EndBatch();
            return;
        }
        // Resuming starts at the size the remote row shows; an unreadable size starts at 0.
        if (decision.Step == TFileStep::Resume)
            resumePos = QueueSizeValue(PlainSizeText(existing->SizeText)).value_or(0);
    }
    ftp_.TransferMode = ChooseTransferMode(FileNameOf(localFile), host_.ModePanel(), options_.AsciiExtensions);
    host_.SetTransferStatusText(QStringLiteral("Sending: ") + remoteName);
    ftp_.RemoteFile = remoteName;
    ftp_.LocalFile = localFile;
    ftp_.ResumePos = resumePos;
    awaiting_ = TAwaiting::Transfer;
    ftp_.Upload();
}

void TTransferEngine::SkipHeadEntry(int code)
{
    // Logs, for example, "Skipping file: a.txt(3)" with the decision's code.
    host_.LogLine(QStringLiteral("Skipping file: ") + ftp_.RemoteFile + QLatin1Char('(') + QString::number(code)
                      + QLatin1Char(')'),
                  lkInfo);
    RemoveHeadEntry();
    ProcessNextQueueEntry();
}

void TTransferEngine::RemoveHeadEntry()
{
    queue_.RemoveHead();
}

void TTransferEngine::RecountQueue()
{
    // Outside a batch the counts are not shown.
    if (batch_)
        host_.ShowQueueCounts(queue_.RemainingCounts());
}

// =============================================================================================
// Completion

void TTransferEngine::PreserveDate(const QString& localFile)
{
    // The date comes from the remote row of the file just received, parsed with the pane's date
    // format and the locale.
    const std::optional<TPaneRowInfo> row = RemoteRowNamed(ftp_.RemoteFile);
    if (!row || row->DateText.isEmpty())
        return;
    QDateTime when = QLocale().toDateTime(row->DateText, PaneDateFormat());
    if (!when.isValid())
        return;
    // Two-digit years read as 19xx; listings do not reach that far back.
    if (when.date().year() < 1970)
        when = when.addYears(100);
    QFile file(localFile);
    // setFileTime needs an open file, so the file is opened for writing first.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(when, QFileDevice::FileModificationTime);
}

void TTransferEngine::RequestLocalRefresh()
{
    // Files that arrive close together share one re-read: a large folder is read once per
    // interval rather than once per file, and the pane still ends up showing every file.
    // The wait grows with what a re-read costs, so a folder of many thousand files does not
    // spend a growing share of the batch re-reading itself: at most a tenth of the time.
    if (!refreshTimer_.isActive())
        refreshTimer_.start(int(std::min<qint64>(std::max<qint64>(RefreshDelayMs, 9 * lastRefreshMs_), 60000)));
}

void TTransferEngine::TimedLocalRefresh()
{
    QElapsedTimer clock;
    clock.start();
    // The time of each re-read sets the wait before the next.
    host_.ReadLocalDirectory();
    lastRefreshMs_ = clock.elapsed();
}

// Does a pending re-read now, so the pane shows every received file when the batch ends or stops.
void TTransferEngine::FlushLocalRefresh()
{
    if (!refreshTimer_.isActive())
        return;
    refreshTimer_.stop();
    host_.ReadLocalDirectory();
}

// Returns whether the engine handled the download's end; false leaves it to the file operations
// (view and edit downloads, downloads outside a batch).
bool TTransferEngine::FTPFileReceived()
{
    const TSessionState state = host_.SessionState();
    if (state == ssConnectionLost)
        return true;
    if (state == ssEditDownload || state == ssViewDownload)
        return false;
    if (!batch_)
        return false;
    awaiting_ = TAwaiting::Nothing;
    // A download that ends while the state is no longer downloading, after an abort for instance,
    // ends the batch after showing the local folder as it is.
    if (state != ssDownloading) {
        host_.SetPendingAction(paNone);
        host_.ReadLocalDirectory();
        EndBatch();
        return true;
    }
    if (!ftp_.Success) {
        // A refused download leaves no empty file behind that the next try would take for one
        // already there; a partly received one stays, to be resumed.
        const QFileInfo left(ftp_.LocalFile);
        // Only a zero-byte file this download created is removed; a partly received file, or one
        // that was there before, stays.
        if (downloadCreatesFile_ && left.exists() && left.isFile() && left.size() == 0)
            QFile::remove(ftp_.LocalFile);
        // The head stays in the queue, so the next run starts with the file that failed.
        StopBatch(QStringLiteral("Transfer stopped: \"%1\" was not received completely").arg(ftp_.RemoteFile));
        return true;
    }
    host_.SetPendingAction(paNone);
    host_.BatchFileDone(ftp_.BytesTransferred);
    // Statistics are added only for a stored site.
    if (!host_.CurrentSiteName().isEmpty())
        host_.AddDownloadStatistics(double(ftp_.BytesTransferred));
    if (options_.PreserveDate)
        PreserveDate(ftp_.LocalFile);
    RemoveHeadEntry();
    if (options_.ReceiveRefresh)
        RequestLocalRefresh();
    ProcessNextQueueEntry();
    return true;
}

// The upload counterpart of FTPFileReceived: false for edit uploads and outside a batch; a failed
// store stops the batch with the head kept.
bool TTransferEngine::FTPFileStored()
{
    const TSessionState state = host_.SessionState();
    if (state == ssConnectionLost)
        return true;
    if (state == ssEditDownload || !batch_)
        return false;
    awaiting_ = TAwaiting::Nothing;
    // An aborted upload ends the batch normally, back to the start directories.
    if (state == ssAborting) {
        host_.SetPendingAction(paNone);
        EndBatch();
        return true;
    }
    if (!ftp_.Success) {
        StopBatch(QStringLiteral("Transfer stopped: \"%1\" was not stored completely").arg(ftp_.LocalFile));
        return true;
    }
    host_.SetPendingAction(paNone);
    host_.BatchFileDone(ftp_.BytesTransferred);
    if (!host_.CurrentSiteName().isEmpty())
        host_.AddUploadStatistics(double(ftp_.BytesTransferred));
    RemoveHeadEntry();
    ProcessNextQueueEntry();
    return true;
}

// After a successful MKD of an upload folder, the folder is entered; its listing leads to
// ExpandLocalFolder.
bool TTransferEngine::FTPDirectoryCreated()
{
    if (!batch_ || host_.SessionState() != ssUploading)
        return false;
    awaiting_ = TAwaiting::EnterUploadFolder;
    ChangeDir(uploadTarget_);
    return true;
}

// Handles a command the server refused during a batch: only a refused MKD of an upload folder is
// passed over; any other refusal stops the batch naming the head's source.
bool TTransferEngine::FTPReady()
{
    if (!batch_)
        return false;
    if (host_.SessionState() == ssUploading && awaiting_ == TAwaiting::MakeUploadFolder) {
        // MKD refused: the folder is most likely there already; enter it.
        awaiting_ = TAwaiting::EnterUploadFolder;
        ChangeDir(uploadTarget_);
        return true;
    }
    const QueueEntry* head = queue_.Head();
    StopBatch(QStringLiteral("Transfer stopped: the server refused the command for \"%1\"")
                  .arg(head ? head->Source : QString()));
    return true;
}

// The session is gone: only the batch flags are reset, and the pending re-read is cancelled so it
// does not fire afterwards.
void TTransferEngine::FTPQuit()
{
    if (!batch_)
        return;
    FinishBatchBookkeeping();
    refreshTimer_.stop();
}

void TTransferEngine::Abort()
{
    if (!batch_)
        return;
    // The abort's completion arrives in FTPFileReceived or FTPFileStored, which end the batch.
    host_.SetSessionState(ssAborting);
    ftp_.AbortTransfer();
}

// Shared by every way a batch ends: no batch, nothing awaited, the queue unlocked and the local
// path box usable again.
void TTransferEngine::FinishBatchBookkeeping()
{
    batch_ = false;
    awaiting_ = TAwaiting::Nothing;
    queue_.SetBatchRunning(false);
    host_.SetLocalPathBoxEnabled(true);
}

// Ends the batch where it is: the session is not sent back to the start directories, and the queue
// keeps its head.
void TTransferEngine::StopBatch(const QString& reason)
{
    if (!reason.isEmpty())
        host_.LogLine(reason, lkError);
    FinishBatchBookkeeping();
    FlushLocalRefresh();
    host_.RestoreStatusPanels();
    host_.FitQueueColumns();
    host_.SetReady();
}

void TTransferEngine::EndBatch()
{
    // Taken before the state is set to refreshing; which kind of batch ended decides what is
    // re-read below.
    const TSessionState remembered = host_.SessionState();
    FinishBatchBookkeeping();
    host_.SetSessionState(ssRefreshing);
    host_.SetPendingAction(paNone);
    host_.RestoreStatusPanels();
    host_.FitQueueColumns();
    host_.PlayEventSound(options_.TransferSound, options_.TransferWav);
    // After downloads, or when the local pane moved, the start folder is shown (and read), so a
    // pending timed re-read is not needed.
    if (host_.CurrentLocalDir() != batchStartLocalDir_ || remembered == ssDownloading) {
        refreshTimer_.stop();
        host_.ShowLocalDirectory(batchStartLocalDir_);
    } else {
        FlushLocalRefresh();
    }
    // When the host applies a completion action (true returned), the remote side is left to it.
    if (host_.ApplyTransferComplete())
        return;
    bool remoteEmpty = true;
    bool firstIsParent = false;
    const std::vector<TPaneRowInfo> rows = host_.RemoteRows();
    if (!rows.empty()) {
        remoteEmpty = false;
        firstIsParent = rows.front().Kind == pekParent;
    }
    const QString remoteDir = host_.CurrentRemoteDir();
    // The server goes back to the start directory when it moved, after uploads (the listing shown
    // is stale) or after downloads with no rows; the CWD's listing refreshes the pane.
    if (AddTrailingSeparator(remoteDir) != batchStartRemoteDir_ || remembered == ssUploading
        || (remembered == ssDownloading && remoteEmpty)) {
        ftp_.ChangeDir(batchStartRemoteDir_);
    } else if (remoteDir.size() > 1 && !remoteEmpty && !firstIsParent) {
        host_.FinishRemoteListing();
    } else {
        host_.SetReady();
    }
}
