#include "client/panes/RemotePaneController.h"

#include "client/panes/FitColumns.h"
#include "client/panes/LocalPaneController.h"
#include "client/panes/MatchMask.h"
#include "client/panes/PaneText.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/PathHelpers.h"
#include "controls/corvview.h"
#include "ftp/FtpReply.h"
#include "platform/FreedMemory.h"

#include <QFile>
#include <QTimer>

// Rows of an arriving listing taken into the name order at a time: few enough to keep the window
// responsive, many enough that merging them into the rows before costs little per row.
static constexpr int kGatherBatchRows = 4096;
// Listings from this many rows on give their freed memory back to the system, this long after
// the rows were shown (time for the window to paint them first).
static constexpr int kReturnMemoryAfterRows = 10000;
static constexpr int kReturnMemoryDelayMs = 200;

// The component reports the directory as the server printed it; the pane keeps it with "/".
static QString RemoteDirOf(const QString& initialDirectory)
{
    return initialDirectory.isEmpty() ? QStringLiteral("/") : AddTrailingSeparator(initialDirectory);
}

TRemotePaneController::TRemotePaneController(TCorvListView& view, TPaneHost& host, TRemoteSource& source,
                                             TPaneOptions& options, QObject* parent)
    : QObject(parent), view_(view), host_(host), source_(source), options_(options)
{
}

TRemotePaneController::~TRemotePaneController()
{
    cache_.Flush();
}

bool TRemotePaneController::Transferring() const
{
    return IsTransferring(host_.SessionState());
}

// ---------------------------------------------------------------------------------------------
// The listing

void TRemotePaneController::RefreshRemoteListing()
{
    currentDir_ = RemoteDirOf(source_.InitialDirectory());
    // A recursive delete goes on from the listings of the folders it enters, whatever the setting.
    const bool deleting = host_.SessionState() == ssDeletingTree || host_.SessionState() == ssRemovingDir;
    if (!options_.Settings.AutoRefresh && !host_.ScriptRunning() && !deleting) {
        host_.SetReady();
        return;
    }
    host_.SetBusy();
    host_.ShowStatus(5);
    const QString path = cache_.FindEntry(currentDir_);
    if (path.isEmpty()) {
        ListRemoteDirectory();
    } else if (host_.SessionState() == ssCommand || host_.SessionState() == ssDownloading) {
        ReadCachedListing(currentDir_, path);
    } else {
        DiscardCacheEntry(currentDir_);
        ListRemoteDirectory();
    }
}

void TRemotePaneController::BeginFill()
{
    if (filling_) // a listing that never finished: its suspended updates end here
        view_.EndUpdate();
    view_.BeginUpdate();
    filling_ = true;
    view_.Model().ClearRows();
    folders_ = 0;
    files_ = 0;
    savedStyle_ = view_.ViewStyle();
    view_.SetViewStyle(vsList);
    parser_.BeginListing(source_.ServerType());
    parser_.SetNameCodec(source_.NameCodec());
    rawListing_.clear();
    fillFromServer_ = false;
    rowsSinceGather_ = 0;
    linesTaken_ = 0;
    attribWord_.clear();
    attribText_.clear();
}

void TRemotePaneController::EndFill()
{
    if (!filling_)
        return;
    filling_ = false;
    view_.EndUpdate();
}

void TRemotePaneController::ListRemoteDirectory()
{
    cache_.EndCapture();
    BeginFill();
    // Listings taken while uploading or scanning a tree to delete are about to change.
    if (host_.SessionState() != ssUploading && host_.SessionState() != ssDeletingTree)
        cache_.BeginCapture(currentDir_);
    fillFromServer_ = true;
    source_.List();
}

void TRemotePaneController::ReadCachedListing(const QString& dir, const QString& path)
{
    cache_.EndCapture();
    bool ok = false;
    const TRawListing lines = QFile::exists(path) ? TListingCache::ReadListing(path, &ok) : TRawListing();
    if (!ok) {
        // The file went away (or cannot be read): forget it and ask the server instead.
        cache_.ForgetEntry(dir);
        RefreshRemoteListing();
        return;
    }
    BeginFill();
    rawListing_ = lines;
    for (qsizetype i = 0; i < lines.size(); ++i)
        AddRemoteListingLine(lines.Bytes(i));
    source_.SetBytesTransferred(0);
    FinishRemoteListing();
}

void TRemotePaneController::TakeArrivedLines()
{
    if (!filling_ || !fillFromServer_)
        return;
    const TRawListing* lines = source_.ArrivingLines();
    if (!lines)
        return;
    for (const qsizetype count = lines->size(); linesTaken_ < count; ++linesTaken_)
        AddRemoteListingLine(lines->Bytes(linesTaken_));
}

void TRemotePaneController::AddRemoteListingLine(QByteArrayView line)
{
    // The raw lines themselves are not copied here: a listing from the server is the
    // component's own (taken at the end), a cached one was read whole before the lines came.
    ListEntry entry;
    if (!parser_.ParseListLine(line, entry))
        return;
    if (cache_.Capturing())
        cache_.CaptureLine(line);
    if (entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."))
        return;
    if (!MatchMask(entry.Name, mask_) && !(entry.IsDirectory && !options_.FilterDirectories))
        return;
    if (entry.IsLink && !options_.Settings.ShowLinks && Transferring())
        return;

    TListRow row;
    row.Caption = entry.Name;
    if (entry.IsDirectory) {
        row.ImageIndex = pekFolder;
        ++folders_;
    } else if (!entry.IsLink || options_.Settings.ResolveFile) {
        row.ImageIndex = pekFile;
        ++files_;
    } else {
        row.ImageIndex = pekLink;
    }
    const QString size = entry.IsDirectory ? QString() : FormatByteCount(SizeTextToNumber(entry.Size));
    row.SubItems.reserve(3);
    const qsizetype blank = line.indexOf(' ');
    const QByteArrayView word = blank < 0 ? line : line.first(blank);
    if (word != QByteArrayView(attribWord_)) {
        attribWord_ = word.toByteArray();
        attribText_ = AttribFromListingLine(line);
    }
    row.SubItems << size << entry.Date << attribText_;
    view_.Model().AddRow(row);
    // While a long listing arrives, its rows are put in name order batch by batch: the sort at
    // the end then only reads the order off, instead of holding the window after the last line.
    if (++rowsSinceGather_ >= kGatherBatchRows && fillFromServer_ && options_.Settings.AutoSort == 0) {
        rowsSinceGather_ = 0;
        view_.Model().GatherNameOrder();
    }
}

void TRemotePaneController::UpdatePathBoxAfterListing()
{
    if (!pathItems_.isEmpty()) {
        pathIndex_ = std::max<int>(0, int(pathItems_.indexOf(currentDir_)));
    } else {
        for (QString dir = currentDir_; !dir.isEmpty(); dir = ExtractParentPath(dir))
            pathItems_ << dir;
        pathIndex_ = 0;
    }
    emit pathBoxChanged();
}

void TRemotePaneController::PostListingRows()
{
    bool hasParent = false;
    for (int i = 0; i < view_.RowCount() && !hasParent; ++i)
        hasParent = view_.Model().ImageIndex(i) == pekParent;
    // A sort by size or date with folders mixed may move ".." away from the top, so the test is
    // for any parent row, not just the first: the step runs again from menu toggles.
    if (!Transferring() && currentDir_.size() > 1 && !hasParent)
        view_.Model().InsertRow(0, TListRow{QStringLiteral(".."), pekParent, {}});
    SortAfterFill(view_, options_);
    // The style goes back while the update lasts: the view that shows it then takes the rows
    // once, when the update ends, and no other view is attached in between.
    if (filling_)
        view_.SetViewStyle(TViewStyle(savedStyle_));
    EndFill();
    if (options_.Settings.RemoteAutoSize)
        FitColumns(view_);
    if (host_.DdeClientOn()) {
        for (int i = 0; i < view_.RowCount(); ++i) {
            const QString caption = view_.Model().Caption(i);
            host_.SendDdeLine(view_.Model().ImageIndex(i) == pekFolder ? QLatin1Char('[') + caption + QLatin1Char(']') : caption);
        }
        host_.SendDdeLine(QStringLiteral("End Remote Directory"));
    }
    ShowListedCounts();
}

void TRemotePaneController::FinishRemoteListing()
{
    // The lines of the last block first: they belong in the rows and in the cache.
    TakeArrivedLines();
    if (cache_.Capturing() && !source_.ListingSucceeded())
        cache_.AbandonCapture();
    cache_.EndCapture();
    if (filling_ && fillFromServer_)
        rawListing_ = source_.Listing();
    fillFromServer_ = false;
    if (source_.InitialDirectory().isEmpty())
        source_.SetInitialDirectory(QStringLiteral("/"));
    currentDir_ = AddTrailingSeparator(source_.InitialDirectory());
    UpdatePathBoxAfterListing();
    PostListingRows();
    // A long listing leaves much freed memory behind (its lines, names and keys as they came),
    // and the kept lines' storage reserved its last block whole: both handed back once the rows
    // are on screen, not on the way there.
    const bool returnFreed = view_.RowCount() >= kReturnMemoryAfterRows;
    QTimer::singleShot(kReturnMemoryDelayMs, this, [this, returnFreed] {
        rawListing_.Squeeze();
        if (returnFreed)
            ReturnFreedMemory();
    });
    host_.RemoteListingFinished();
}

void TRemotePaneController::RepeatPostListing()
{
    if (view_.RowCount() == 0)
        return;
    // Only the steps that concern the rows shown: going on with a batch from here would start
    // its current step a second time.
    PostListingRows();
}

void TRemotePaneController::FTPDirectoryChanged()
{
    AddRemotePathToBox(source_.InitialDirectory());
    DirectoryChangedBookkeeping();
    RefreshRemoteListing();
}

void TRemotePaneController::AddRemotePathToBox(const QString& directory)
{
    const QString dir = RemoteDirOf(directory);
    if (pathItems_.contains(dir))
        return;
    pathItems_.prepend(dir);
    pathIndex_ = 0;
    emit pathBoxChanged();
}

void TRemotePaneController::DirectoryChangedBookkeeping()
{
    const QString dir = RemoteDirOf(source_.InitialDirectory());
    if (linkFlag_ && !linkReturnStack_.isEmpty()) {
        QString& last = linkReturnStack_.last();
        const QString origin = last.left(last.indexOf(QLatin1Char(';')));
        // A link the server would not enter (a link to a file) leaves us where we were; keeping
        // "here;here" would send every ".." of this directory back to itself.
        if (origin == dir)
            linkReturnStack_.removeLast();
        else
            last += dir;
    }
    linkFlag_ = false;
}

// ---------------------------------------------------------------------------------------------
// The cache

void TRemotePaneController::DiscardCacheEntry(const QString& dir)
{
    cache_.DiscardEntry(dir);
}

void TRemotePaneController::FlushListingCache()
{
    cache_.Flush();
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TRemotePaneController::StartRemoteCommand()
{
    host_.SetSessionState(ssCommand);
    host_.SetBusy();
}

void TRemotePaneController::RemoteDblClick(int row)
{
    if (host_.SessionState() != ssReady || row < 0 || row >= view_.RowCount())
        return;
    const int kind = view_.Model().ImageIndex(row);
    if (kind == pekFile)
        return; // the double-click action (transfer, view, edit, queue) comes with the transfer engine
    const QString caption = view_.Model().Caption(row);
    if (kind != pekParent && !IsSafeCommandText(caption)) {
        host_.LogLine(QStringLiteral("Not entered: the directory name holds a line break"), lkError);
        return;
    }
    StartRemoteCommand();
    host_.ShowStatus(6);
    linkFlag_ = false;
    if (kind == pekLink) {
        linkFlag_ = true;
        linkReturnStack_ << currentDir_ + QLatin1Char(';');
    }
    if (kind == pekFolder || kind == pekLink) {
        source_.ChangeDir(caption);
        return;
    }
    for (const QString& entry : linkReturnStack_) {
        const qsizetype semicolon = entry.indexOf(QLatin1Char(';'));
        if (entry.mid(semicolon + 1) == currentDir_) {
            source_.ChangeDir(entry.left(semicolon));
            return;
        }
    }
    source_.ChangeDirUp();
}

void TRemotePaneController::EnterKey()
{
    // Only when idle: a command started while another runs would be refused by the component
    // and leave the window busy.
    if (host_.SessionState() != ssReady || view_.SelectedCount() == 0)
        return;
    const int row = view_.CurrentRow();
    if (row < 0 || row >= view_.RowCount())
        return;
    const int kind = view_.Model().ImageIndex(row);
    const QString caption = view_.Model().Caption(row);
    if (kind >= pekFile || !IsSafeCommandText(caption))
        return;
    StartRemoteCommand();
    if (kind == pekParent)
        source_.ChangeDir(AddTrailingSeparator(ExtractParentPath(currentDir_)));
    else
        source_.ChangeDir(AddTrailingSeparator(currentDir_ + caption));
}

void TRemotePaneController::BackspaceKey()
{
    if (host_.SessionState() != ssReady || pathIndex_ < 0 || pathIndex_ >= pathItems_.size())
        return;
    const QString parent = ExtractParentPath(pathItems_[pathIndex_]);
    if (parent.isEmpty()) // already at the root
        return;
    StartRemoteCommand();
    source_.ChangeDir(parent);
}

void TRemotePaneController::ClearLinkReturnStack()
{
    linkReturnStack_.clear();
    linkFlag_ = false;
}

// ---------------------------------------------------------------------------------------------
// Path box, count line, session ends

void TRemotePaneController::RemotePathBoxChange(int index)
{
    if (index < 0 || index >= pathItems_.size())
        return;
    pathIndex_ = index;
    const QString dir = pathItems_[index];
    if (host_.SessionState() != ssReady || dir == currentDir_)
        return;
    StartRemoteCommand();
    host_.ShowStatus(6);
    source_.ChangeDir(dir);
}

void TRemotePaneController::SetPathBoxEnabled(bool enabled)
{
    if (pathEnabled_ == enabled)
        return;
    pathEnabled_ = enabled;
    emit pathBoxChanged();
}

void TRemotePaneController::ShowListedCounts()
{
    countText_ = ListedCountsText(folders_, files_, mask_);
    emit countTextChanged(countText_);
}

void TRemotePaneController::ShowSelectionSummary()
{
    countText_ = SelectionSummaryOf(view_);
    emit countTextChanged(countText_);
}

void TRemotePaneController::ResetToDisconnected()
{
    cache_.Flush();
    EndFill();
    view_.Model().ClearRows();
    folders_ = 0;
    files_ = 0;
    rawListing_.clear();
    linkFlag_ = false;
    pathItems_.clear();
    pathIndex_ = -1;
    pathEnabled_ = false;
    emit pathBoxChanged();
    countText_.clear();
    emit countTextChanged(countText_);
}

void TRemotePaneController::StartConnection()
{
    cache_.Flush();
    ClearLinkReturnStack();
}
