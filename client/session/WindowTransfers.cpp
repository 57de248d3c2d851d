/*
 * Connects the transfer engine to the main window. TWindowTransfers owns the queue, the engine and
 * a paint throttle. It wires the queue pane and both file panes to queueing and transfer commands.
 * It answers the engine's host calls by reading panes, settings and menu checks, and by writing
 * the status meter, log and title. Downloads, uploads and desktop drops on the remote pane start
 * only when the session is ready and no batch runs, and they stop anti-idle first. Queue changes,
 * selection changes and busy/ready switches all recompute which queue commands are enabled.
 */
#include "client/session/WindowTransfers.h"

#include "client/common/SessionControl.h"
#include "client/common/StatusLog.h"
#include "client/panes/FitColumns.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/Panes.h"
#include "client/panes/PathHelpers.h"
#include "client/panes/QueueFile.h"
#include "client/session/MainActions.h"
#include "client/session/PaintThrottle.h"
#include "client/session/StatisticsUpdates.h"
#include "client/session/StatusBarController.h"
#include "client/session/TransferComplete.h"
#include "client/session/TransferMeter.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace {

// Snapshots rows as name, kind (from the row's image index) and cells 1 and 2. With selectedOnly
// false it takes every row in model order, otherwise only the selected ones.
std::vector<TPaneRowInfo> RowsOf(const TCorvListView& view, bool selectedOnly)
{
    std::vector<int> positions;
    if (selectedOnly) {
        positions = view.SelectedRows();
    } else {
        positions.resize(std::size_t(view.RowCount()));
        for (int i = 0; i < view.RowCount(); ++i)
            positions[std::size_t(i)] = i;
    }
    std::vector<TPaneRowInfo> rows;
    rows.reserve(positions.size());
    const TCorvListModel& m = view.Model();
    for (const int i : positions)
        rows.push_back({m.Caption(i), PaneEntryKind(m.ImageIndex(i)), m.Cell(i, 1), m.Cell(i, 2)});
    return rows;
}

// Both queue dialogs use this filter. SaveQueueFromMenu adds the .cqf extension itself when the
// chosen name has none.
const QString kQueueFilter = QStringLiteral("Corvane Queue (*.cqf)");

// During a batch the window paints at most twenty times a second (see TPaintThrottle).
constexpr int kBatchPaintIntervalMs = 50;

} // namespace

// The options are loaded before the engine is constructed with them. The queue's changed signal is
// connected only after the view is wired.
TWindowTransfers::TWindowTransfers(const TWindowTransferParts& parts, TWindowTransferSession session, QObject* parent)
    : QObject(parent), parts_(parts), session_(std::move(session))
{
    // A replaceable chooser: save true asks for a file to write, false for one to read. An empty
    // result means cancelled, and both menu commands then do nothing.
    ChooseQueueFile = [this](bool save) {
        QWidget* owner = parts_.QueueView.window();
        if (save)
            return QFileDialog::getSaveFileName(owner, QStringLiteral("Save Queue"), QString(), kQueueFilter);
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Load Queue"), QString(), kQueueFilter);
    };
    LoadOptions(parts_.Settings, parts_.Settings.Extensions);
    engine_ = std::make_unique<TTransferEngine>(parts_.Ftp, queue_, *this, options_, this);
    paintThrottle_ = std::make_unique<TPaintThrottle>(parts_.Window, kBatchPaintIntervalMs);
    WireQueueView();
    connect(&queue_, &TTransferQueue::changed, this, &TWindowTransfers::UpdateQueueCommands);
}

TWindowTransfers::~TWindowTransfers() = default;

// Copies the transfer settings into the engine's options. The ASCII extension list comes in
// separately; the constructor passes Settings.Extensions.
void TWindowTransfers::LoadOptions(const TSettings& s, const QStringList& asciiExtensions)
{
    options_.ResumeMode = s.ResumeMode;
    options_.UploadMode = s.UploadMode;
    options_.FreeSpace = s.FreeSpace;
    options_.SkipNull = s.SkipNull;
    options_.SkipDir = s.SkipDir;
    options_.SkipEnabled = s.SkipEnabled;
    options_.SkipList = s.SkipList;
    options_.AsciiExtensions = asciiExtensions;
    options_.RenamePairs = s.RenameRules;
    options_.ForceLowerCase = s.ForceLowerCase;
    options_.PreserveDate = s.PreserveDate;
    options_.ReceiveRefresh = s.ReceiveRefresh;
    options_.TransferSound = s.TransferSound;
    options_.TransferWav = s.TransferWav;
}

// =============================================================================================
// The queue pane

void TWindowTransfers::WireQueueView()
{
    TCorvListView& view = parts_.QueueView;
    // The columns are the queue's own; the rows follow its entries.
    queue_.AttachModel(&view.Model());
    view.SetViewStyle(vsReport);
    view.SetMultiSelect(true);
    view.SetRowSelect(true);
    view.SetAcceptFiles(true);
    // Files from the desktop are queued for upload; rows dragged from a pane are added as its
    // selection would be.
    view.OnFileDrop = [this](TCorvListView&, const QStringList& files, int, int) { AddLocalFilesToQueue(files); };
    // Only rows dragged from the local or remote pane are accepted; any other source tag refuses
    // the drop.
    view.OnDragOver = [](TCorvListView&, const TRowDrag& drag, int, int) {
        return drag.SourceTag == LocalPaneTag || drag.SourceTag == RemotePaneTag;
    };
    view.OnDragDrop = [this](TCorvListView&, const TRowDrag& drag, int, int) {
        // The drop queues the source pane's current selection through the engine; the drag's own
        // row list is not read.
        AddSelectionToQueue(drag.SourceTag == RemotePaneTag ? TTransferSide::Remote : TTransferSide::Local);
    };
    view.OnContextMenu = [this](TCorvListView&, const QPoint& pos) { ShowQueuePopup(pos); };
    view.OnSelectionChange = [this](TCorvListView&) { UpdateQueueCommands(); };
    // The name edits in place: the entry's source (not the one in transfer; nothing a queue
    // file line could not carry).
    view.SetCaptionEditing([this](int row, const QString& text) { return EditSource(row, text); });
    SetUpQueueColumns(view.Model());
}

bool TWindowTransfers::EditSource(int row, const QString& text)
{
    const QString source = text.trimmed();
    // Anything below a space, such as a tab or a newline, would break a queue file line. A name
    // such as "  /pub/a.txt " is stored trimmed as "/pub/a.txt".
    const bool carriable = std::none_of(source.begin(), source.end(), [](QChar c) { return c.unicode() < 0x20; });
    if (source.isEmpty() || !carriable) {
        LogLine(QStringLiteral("Queue entry not changed: the name is empty or holds a control character"), lkError);
        return false;
    }
    // The queue decides whether the row accepts the new source; its answer tells the view whether
    // the edit sticks.
    return queue_.SetSource(row, source);
}

// Returns the caption of the folder row under the point. A point on no row (row -1), or on a file,
// gives an empty string, so the drop names no subfolder.
QString TWindowTransfers::FolderRowAt(const TCorvListView& view, int x, int y)
{
    const int row = view.RowAt(QPoint(x, y));
    return row >= 0 && view.Model().ImageIndex(row) == pekFolder ? view.Model().Caption(row) : QString();
}

// Drag-over and drop handlers are replaced, while double click and selection change wrap the
// pane's existing handler and still call it. A second call would wrap the wrappers again, so it
// runs once, after the panes exist.
void TWindowTransfers::WirePaneCommands()
{
    TCorvListView& local = parts_.Panes.LocalPane()->View();
    TCorvListView& remote = parts_.Panes.RemotePane()->View();
    // Rows of one pane dropped on the other: transferred, into the folder row they landed on.
    remote.OnDragOver = [](TCorvListView&, const TRowDrag& drag, int, int) { return drag.SourceTag == LocalPaneTag; };
    remote.OnDragDrop = [this](TCorvListView& view, const TRowDrag&, int x, int y) {
        StartUpload(true, FolderRowAt(view, x, y));
    };
    local.OnDragOver = [](TCorvListView&, const TRowDrag& drag, int, int) { return drag.SourceTag == RemotePaneTag; };
    local.OnDragDrop = [this](TCorvListView& view, const TRowDrag&, int x, int y) {
        StartDownload(true, FolderRowAt(view, x, y));
    };
    // Files from the desktop on the remote pane: uploaded at once.
    remote.OnFileDrop = [this](TCorvListView&, const QStringList& files, int, int) {
        // Desktop files dropped on the remote pane upload at once only when ready and idle;
        // otherwise the drop is ignored, not queued.
        if (SessionState() == ssReady && !engine_->BatchRunning()) {
            session_.StopAntiIdle();
            engine_->RemoteFileDrop(files);
        }
    };
    // A double click on a file transfers it; folders keep their pane's own meaning.
    auto wrap = [this](TCorvListView& view, TTransferSide side) {
        // The pane's own handler is captured before it is replaced, so folders, and files when
        // DoubleClick is not 0, keep their old behaviour.
        TCorvListView::TRowEvent paneOwn = view.OnDblClick;
        view.OnDblClick = [this, paneOwn, side](TCorvListView& sender, int row) {
            const bool file = row >= 0 && row < sender.RowCount() && sender.Model().ImageIndex(row) == pekFile;
            if (!file || parts_.Settings.DoubleClick != 0) {
                if (paneOwn)
                    paneOwn(sender, row);
                return;
            }
            // A remote file downloads. A local file uploads only while connected; otherwise
            // nothing happens. Both also need the ready, idle check inside StartDownload and
            // StartUpload.
            if (side == TTransferSide::Remote)
                StartDownload(true);
            else if (parts_.Ftp.SessionConnected)
                StartUpload(true);
        };
    };
    wrap(remote, TTransferSide::Remote);
    wrap(local, TTransferSide::Local);
    // "&Add Files" (Ctrl+Q) follows the active pane's selection.
    for (TCorvListView* view : {&local, &remote}) {
        TCorvListView::TNotifyEvent paneOwn = view->OnSelectionChange;
        // The pane's own handler runs first, then the queue commands are recomputed from the new
        // selection.
        view->OnSelectionChange = [this, paneOwn](TCorvListView& sender) {
            if (paneOwn)
                paneOwn(sender);
            UpdateQueueCommands();
        };
    }
    // Switching the active pane changes whose selection Add Files uses, so activation also
    // recomputes.
    for (TPaneWidget* pane : {static_cast<TPaneWidget*>(parts_.Panes.LocalPane()),
                              static_cast<TPaneWidget*>(parts_.Panes.RemotePane())})
        connect(pane, &TPaneWidget::activated, this, &TWindowTransfers::UpdateQueueCommands);
}

std::vector<int> TWindowTransfers::SelectedQueueRows() const
{
    return parts_.QueueView.SelectedRows();
}

void TWindowTransfers::SelectQueueRow(int row)
{
    // The selection is always cleared; a row outside 0..Count-1, such as -1, leaves nothing
    // selected.
    parts_.QueueView.ClearSelection();
    if (row >= 0 && row < queue_.Count()) {
        parts_.QueueView.SetSelected(row, true);
        parts_.QueueView.SetCurrentRow(row);
    }
}

bool TWindowTransfers::ActivePaneHasSelection() const
{
    // Uses the remote pane's view when it is active, else the local one's.
    const TCorvListView& view = parts_.Panes.RemoteActive() ? parts_.Panes.RemotePane()->View()
                                                             : parts_.Panes.LocalPane()->View();
    return view.SelectedCount() > 0;
}

void TWindowTransfers::UpdateQueueCommands()
{
    // Derives each command's enabled state from the queue size, the selection size, readiness and
    // whether the active pane has a selection.
    const TQueueMenuState m = QueueMenuState(queue_.Count(), int(SelectedQueueRows().size()),
                                             SessionState() == ssReady, ActivePaneHasSelection());
    const TMainActions& a = parts_.Actions;
    a.mnuTransferQueue->setEnabled(m.Transfer);
    a.btnSendQueue->setEnabled(m.Transfer);
    a.mnuLoadQueue->setEnabled(m.Load);
    a.mnuSaveQueue->setEnabled(m.Save);
    a.mnuClearQueue->setEnabled(m.Clear);
    a.btnClearQueue->setEnabled(m.Clear);
    a.mnuQueueInfo->setEnabled(m.Info);
    a.mnuQueueDelete->setEnabled(m.Delete);
    a.mnuQueueEditTarget->setEnabled(m.EditTarget);
    const std::vector<int> selected = SelectedQueueRows();
    const int first = selected.empty() ? -1 : selected.front();
    // Up and Down act on the first selected row only, as the move commands do. With nothing
    // selected, first is -1 and both are disabled.
    a.mnuQueueUp->setEnabled(m.MoveUp && first >= 0 && queue_.CanMoveUp(first));
    a.mnuQueueDown->setEnabled(m.MoveDown && first >= 0 && queue_.CanMoveDown(first));
    a.mnuQueueAdd->setEnabled(m.AddFiles);
    a.btnAddQueue->setEnabled(m.AddFiles);
}

void TWindowTransfers::ShowQueuePopup(const QPoint& globalPos)
{
    // Refreshes the enabled states first, since the popup shows the shared main-window actions.
    UpdateQueueCommands();
    // The popup is built once, on first use, and reused afterwards.
    if (!popup_) {
        popup_ = new QMenu(&parts_.QueueView);
        popup_->setObjectName(QStringLiteral("QueuePopup"));
        const TMainActions& a = parts_.Actions;
        for (QAction* action : {a.mnuTransferQueue, a.mnuQueueDelete, a.mnuQueueEditTarget, a.mnuQueueUp,
                                a.mnuQueueDown, a.mnuQueueInfo, a.mnuLoadQueue, a.mnuSaveQueue, a.mnuClearQueue})
            popup_->addAction(action);
    }
    popup_->popup(globalPos);
}

void TWindowTransfers::DeleteSelectedEntries()
{
    // The engine recounts only when entries were actually removed; the commands are refreshed
    // either way.
    if (queue_.RemoveEntries(SelectedQueueRows()))
        engine_->RecountQueue();
    UpdateQueueCommands();
}

void TWindowTransfers::EditTargetOfSelection()
{
    const std::vector<int> rows = SelectedQueueRows();
    if (rows.empty())
        return;
    // The first selected entry's target seeds the prompt, and the answer goes to every selected
    // row. Cancel leaves all of them unchanged.
    QString target = queue_.At(rows.front()).Target;
    if (!parts_.Prompts.InputBox(QStringLiteral("Edit Target"), QStringLiteral("Enter new target"), target))
        return;
    queue_.SetTarget(rows, target);
}

void TWindowTransfers::MoveSelectionUp()
{
    const std::vector<int> rows = SelectedQueueRows();
    // Only the first selected row moves. When it moved, the selection follows it to its new row
    // and drops any other selected rows.
    if (!rows.empty() && queue_.MoveUp(rows.front()))
        SelectQueueRow(rows.front() - 1);
}

void TWindowTransfers::MoveSelectionDown()
{
    const std::vector<int> rows = SelectedQueueRows();
    if (!rows.empty() && queue_.MoveDown(rows.front()))
        SelectQueueRow(rows.front() + 1);
}

void TWindowTransfers::ShowQueueInfo()
{
    parts_.Prompts.ShowInformation(QueueSummaryText(queue_.Counts()));
}

void TWindowTransfers::LoadQueueFromMenu()
{
    const QString path = ChooseQueueFile(false);
    if (path.isEmpty())
        return;
    QString error;
    // Entries read before an error stay in the queue; only the error text is shown.
    if (!LoadQueueFile(path, &error))
        parts_.Prompts.ShowError(error);
}

void TWindowTransfers::SaveQueueFromMenu()
{
    QString path = ChooseQueueFile(true);
    if (path.isEmpty())
        return;
    // Adds .cqf when the name has no dot, or when its last dot lies in a folder name. For example,
    // /home/x.d/queue becomes /home/x.d/queue.cqf, while /tmp/q.txt is kept.
    if (!path.contains(QLatin1Char('.')) || path.lastIndexOf(QLatin1Char('.')) < path.lastIndexOf(QLatin1Char('/')))
        path += QStringLiteral(".cqf");
    QString error;
    if (!SaveQueueFile(path, &error))
        parts_.Prompts.ShowError(error);
}

void TWindowTransfers::ClearQueueFromMenu()
{
    ClearQueue();
}

QString TWindowTransfers::SavePendingBatchAtClose(TIniFile& settings, const QString& path)
{
    QString error;
    // Stores the queue's entries under the current site name. The caller gets whatever error text
    // SavePendingBatch sets, empty if it sets none.
    SavePendingBatch(settings, path, CurrentSiteName(), queue_.Entries(), &error);
    return error;
}

QString TWindowTransfers::TakePendingBatchAtStart(TIniFile& settings, const QString& path)
{
    const TQueueFileRead read = TakePendingBatch(settings, path);
    // Entries are appended even when the read reports an error, and that error's text is returned.
    queue_.Append(read.Entries);
    FitQueueColumns();
    return read.Error ? read.Error->Text() : QString();
}

// =============================================================================================
// TTransferControl

void TWindowTransfers::AppendUrlDownload(const QString& remotePath)
{
    // A server's (or the clipboard's) name becomes a local file only through the safe-name check.
    const qsizetype last = remotePath.lastIndexOf(QLatin1Char('/'));
    // With no slash, lastIndexOf gives -1 and mid(0) takes the whole path as the name.
    const QString name = remotePath.mid(last + 1);
    const std::optional<QString> local = LocalChildPath(CurrentLocalDir(), name);
    if (!local) {
        LogLine(QStringLiteral("Skipping \"%1\": the name cannot be a local file name").arg(name), lkError);
        return;
    }
    QueueEntry entry;
    entry.Kind = qekRemoteFile;
    // The remote source is made absolute: "pub/a.zip" becomes "/pub/a.zip".
    entry.Source = remotePath.startsWith(QLatin1Char('/')) ? remotePath : QStringLiteral("/") + remotePath;
    entry.Target = *local;
    queue_.Append(entry);
    FitQueueColumns();
}

void TWindowTransfers::AddSelectionToQueue(TTransferSide side, const QString& subfolder)
{
    engine_->AddSelectionToQueue(side == TTransferSide::Remote ? TQueueSource::RemotePane : TQueueSource::LocalPane,
                                 subfolder);
}

void TWindowTransfers::AddRemoteRowsToQueue(const QString& remoteDir, const std::vector<TRemoteRowRef>& rows)
{
    std::vector<TPaneRowInfo> infos;
    infos.reserve(rows.size());
    for (const TRemoteRowRef& r : rows)
        infos.push_back({r.Name, r.Folder ? pekFolder : pekFile, r.SizeText, QString()});
    engine_->AddSelectionToQueue(TQueueSource::ServerBrowser, infos, QString(), remoteDir);
}

void TWindowTransfers::AddLocalFilesToQueue(const QStringList& paths)
{
    engine_->QueueFileDrop(paths);
}

bool TWindowTransfers::ClearQueue()
{
    const bool cleared = queue_.Clear();
    // The engine recounts even when Clear reports that nothing was cleared.
    engine_->RecountQueue();
    return cleared;
}

bool TWindowTransfers::LoadQueueFile(const QString& path, QString* error)
{
    const TQueueFileRead read = ReadQueueFile(path);
    queue_.Append(read.Entries);
    FitQueueColumns();
    // Column fitting and the recount run before the error check, so partially read entries are
    // shown and counted.
    engine_->RecountQueue();
    if (read.Error) {
        if (error)
            *error = read.Error->Text();
        return false;
    }
    return true;
}

bool TWindowTransfers::SaveQueueFile(const QString& path, QString* error)
{
    const QString failure = WriteQueueFile(path, queue_.Entries());
    // WriteQueueFile reports failure as non-empty text; the error out-parameter may be null.
    if (error)
        *error = failure;
    return failure.isEmpty();
}

void TWindowTransfers::StartDownload(bool addSelection, const QString& subfolder)
{
    // Ignored unless the session is ready and no batch runs, so a second request during a batch
    // starts nothing.
    if (SessionState() != ssReady || engine_->BatchRunning())
        return;
    session_.StopAntiIdle();
    engine_->StartDownload(addSelection, subfolder);
}

void TWindowTransfers::StartUpload(bool addSelection, const QString& subfolder)
{
    if (SessionState() != ssReady || engine_->BatchRunning())
        return;
    session_.StopAntiIdle();
    engine_->StartUpload(addSelection, subfolder);
}

bool TWindowTransfers::TransferQueue()
{
    return engine_->TransferQueue();
}

void TWindowTransfers::Abort()
{
    engine_->Abort();
}

void TWindowTransfers::BeginBatch()
{
    // After the reconnect the pane's directory is the one before the loss: the batch starts from
    // a fresh listing, whose end takes it up (ContinueAfterListing).
    parts_.Panes.Remote().RefreshRemoteListing();
}

bool TWindowTransfers::MeterShown() const
{
    return parts_.Status.MeterShown();
}

void TWindowTransfers::StopTransferMeter()
{
    // Ends throttled painting together with the meter; SetUpTransferPanels turns both on.
    paintThrottle_->SetActive(false);
    parts_.Status.StopTransferMeter(session_.LocalPaneWidth());
}

void TWindowTransfers::StartMeterTimer()
{
    parts_.Status.StartMeterTimer();
}

void TWindowTransfers::ResetTransferMeter()
{
    parts_.Status.Panels().ResetTransferMeter();
}

void TWindowTransfers::ExpectedFileSize(const QString& sizeText)
{
    // The announcement may only raise the expected size; a smaller or unreadable one leaves it as
    // it is.
    parts_.Status.Panels().Meter().SizeAnnounced(sizeText);
}

void TWindowTransfers::ResetCompletionAction(bool clearOnly)
{
    // Resets the choice from XferOption and mirrors it on the four completion menu entries. Entry
    // i is checked only when the choice equals i, and no choice leaves all four unchecked.
    parts_.Choice.Reset(parts_.Settings.XferOption, clearOnly);
    const std::optional<TCompletionAction> choice = parts_.Choice.Choice();
    for (int i = 0; i < 4; ++i)
        parts_.Actions.CompletionEntry(i)->setChecked(choice && int(*choice) == i);
}

// =============================================================================================
// TTransferHost

TSessionState TWindowTransfers::SessionState() const
{
    return session_.Session().SessionState();
}

void TWindowTransfers::SetSessionState(TSessionState state)
{
    session_.Session().SetSessionState(state);
}

void TWindowTransfers::SetBusy()
{
    session_.Session().SetBusy();
    UpdateQueueCommands();
}

void TWindowTransfers::SetReady()
{
    session_.Session().SetReady();
    UpdateQueueCommands();
}

void TWindowTransfers::LogLine(const QString& text, TLogKind kind)
{
    parts_.Log.LogLine(text, kind);
}

bool TWindowTransfers::SiteResumes() const
{
    return parts_.Actions.mnuSiteResumes->isChecked();
}

TModePanel TWindowTransfers::ModePanel() const
{
    return ModePanelFromText(parts_.ModePanel.text());
}

bool TWindowTransfers::TakeHaltRequest()
{
    // The Halt menu check works as a one-shot request: reading it as true also unchecks it, so
    // each halt is taken once.
    QAction* halt = parts_.Actions.mnuHaltTransfer;
    if (!halt->isChecked())
        return false;
    halt->setChecked(false);
    return true;
}

QString TWindowTransfers::CurrentLocalDir() const
{
    return parts_.Panes.CurrentLocalDir();
}

void TWindowTransfers::ShowLocalDirectory(const QString& dir)
{
    parts_.Panes.ShowLocalDirectory(dir);
}

void TWindowTransfers::SetCurrentLocalDir(const QString& dir)
{
    parts_.Panes.Local().SetCurrentLocalDir(dir);
}

void TWindowTransfers::ReadLocalDirectory()
{
    parts_.Panes.Local().ReadLocalDirectory();
}

std::vector<TPaneRowInfo> TWindowTransfers::LocalRows() const
{
    return RowsOf(parts_.Panes.LocalPane()->View(), false);
}

std::vector<TPaneRowInfo> TWindowTransfers::LocalSelection() const
{
    return RowsOf(parts_.Panes.LocalPane()->View(), true);
}

void TWindowTransfers::SetLocalPathBoxEnabled(bool enabled)
{
    parts_.Panes.LocalPane()->PathBox()->setEnabled(enabled);
}

QString TWindowTransfers::CurrentRemoteDir() const
{
    // Empty while not connected, whatever the pane still shows.
    return parts_.Ftp.SessionConnected ? parts_.Panes.CurrentRemoteDir() : QString();
}

std::vector<TPaneRowInfo> TWindowTransfers::RemoteRows() const
{
    return RowsOf(parts_.Panes.RemotePane()->View(), false);
}

std::vector<TPaneRowInfo> TWindowTransfers::RemoteSelection() const
{
    return RowsOf(parts_.Panes.RemotePane()->View(), true);
}

void TWindowTransfers::FinishRemoteListing()
{
    parts_.Panes.Remote().FinishRemoteListing();
}

void TWindowTransfers::SetUpTransferPanels()
{
    // The paint throttle, the meter panels and the one-second timer start together;
    // StopTransferMeter ends all three.
    paintThrottle_->SetActive(true);
    parts_.Status.StartTransferMeter();
    parts_.Status.StartMeterTimer();
}

void TWindowTransfers::ResetTransferStatus()
{
    parts_.Status.Panels().ResetTransferMeter();
}

void TWindowTransfers::SetTransferStatusText(const QString& text)
{
    // During a batch, panel 0 is the meter's text panel.
    parts_.Status.SetPanelText(0, text);
}

void TWindowTransfers::SetCurrentFileSize(qint64 size, bool known)
{
    // An unknown size is stored as 0, which keeps the meter from showing a percent or an estimate.
    // A later size announcement can still raise it.
    parts_.Status.Panels().Meter().FileSize = known ? size : 0;
}

void TWindowTransfers::ShowQueueCounts(const TQueueCounts& remaining)
{
    TTransferMeter& meter = parts_.Status.Panels().Meter();
    // The remaining counts feed the meter's next tick. While a batch runs, the title shows them at
    // once with an unknown estimate.
    meter.BatchBytes = remaining.Bytes;
    meter.FolderCount = remaining.Folders;
    meter.FileCount = remaining.Files;
    // engine_ is checked for null before asking whether a batch runs.
    if (engine_ && engine_->BatchRunning())
        session_.ShowApplicationTitle(MeterTitleUnknown(remaining.Folders, remaining.Files));
    UpdateQueueCommands();
}

void TWindowTransfers::RestoreStatusPanels()
{
    StopTransferMeter();
    // After the meter leaves the bar, the title returns to the session's own.
    session_.ShowApplicationTitle(session_.SessionTitle());
}

void TWindowTransfers::BatchFileDone(qint64 bytes)
{
    parts_.Status.Panels().BatchFileDone(bytes);
}

void TWindowTransfers::FitQueueColumns()
{
    FitColumns(parts_.QueueView);
}

void TWindowTransfers::AddDownloadStatistics(double bytes)
{
    // Statistics are kept per site, under the current site name.
    parts_.Statistics.AddDownloadStatistics(CurrentSiteName(), bytes);
}

void TWindowTransfers::AddUploadStatistics(double bytes)
{
    parts_.Statistics.AddUploadStatistics(CurrentSiteName(), bytes);
}
