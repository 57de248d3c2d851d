/*
 * Ties the local and remote pane widgets to their controllers and carries out the commands that
 * act on the pane activated last: directory change, refresh, filters, selection, find, view styles
 * and the view popup, and the raw remote listing shown, saved or printed. remoteActive_ is the
 * shared switch, set from each pane's activated and context-menu events and read by ActiveView;
 * most commands branch on it and on the host's session state. Commands that reach the server set
 * the session state and busy look first and leave the rest to the remote controller. The find text
 * and the Find Next flag persist between calls.
 */
#include "client/panes/Panes.h"

#include "client/panes/FitColumns.h"
#include "client/panes/MatchMask.h"
#include "client/panes/PaneText.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/PathHelpers.h"
#include "controls/corvview.h"
#include "platform/TextFile.h"
#include "ftp/FtpReply.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QLocale>
#include <QMenu>

#include <unordered_set>

TPanes::TPanes(TPaneHost& host, TRemoteSource& source, TPrompts& prompts, TPaneDialogs& dialogs,
               TPaneOptions& options, QObject* parent)
    : QObject(parent), host_(host), source_(source), prompts_(prompts), dialogs_(dialogs), options_(options)
{
    // Created without a parent; the window may take them into its layout, which the destructor
    // checks.
    localPane_ = new TLocalPane();
    remotePane_ = new TRemotePane();
    local_ = new TLocalPaneController(localPane_->View(), host, prompts, options, this);
    remote_ = new TRemotePaneController(remotePane_->View(), host, source, options, this);
    // Attached after both controllers exist, since Attach fills each path box from its controller.
    localPane_->Attach(*local_);
    remotePane_->Attach(*remote_);

    connect(localPane_, &TPaneWidget::activated, this, [this] { SetRemoteActive(false); });
    connect(remotePane_, &TPaneWidget::activated, this, [this] { SetRemoteActive(true); });
    connect(localPane_, &TPaneWidget::contextMenuAt, this, [this](const QPoint& p) { ContextMenu(false, p); });
    connect(remotePane_, &TPaneWidget::contextMenuAt, this, [this](const QPoint& p) { ContextMenu(true, p); });
    connect(localPane_, &TPaneWidget::buttonReleased, this, [this] { ButtonReleased(false); });
    connect(remotePane_, &TPaneWidget::buttonReleased, this, [this] { ButtonReleased(true); });
}

TPanes::~TPanes()
{
    // The widgets live in the window's layout when it took them; otherwise they are ours.
    if (localPane_ && !localPane_->parent())
        delete localPane_.data();
    if (remotePane_ && !remotePane_->parent())
        delete remotePane_.data();
    // The view popup is created without a parent, so it is freed here.
    delete viewPopup_;
}

void TPanes::SetRemoteActive(bool remote)
{
    remoteActive_ = remote;
}

TCorvListView& TPanes::ActiveView()
{
    return remoteActive_ ? remotePane_->View() : localPane_->View();
}

// ---------------------------------------------------------------------------------------------
// Busy and ready

void TPanes::SetBusy()
{
    const bool transferring = IsTransferring(host_.SessionState());
    remote_->SetPathBoxEnabled(false);
    remotePane_->View().setCursor(Qt::WaitCursor);
    // The remote pane always shows the wait cursor; the local one only while transferring,
    // otherwise the busy cursor, which still lets the user work in it.
    localPane_->View().setCursor(transferring ? Qt::WaitCursor : Qt::BusyCursor);
    // The remote view stops accepting files until SetReady.
    remotePane_->View().SetAcceptFiles(false);
}

void TPanes::SetReady()
{
    remote_->SetPathBoxEnabled(true);
    localPane_->PathBox()->setEnabled(true);
    remotePane_->View().unsetCursor();
    localPane_->View().unsetCursor();
    remotePane_->View().SetAcceptFiles(true);
}

void TPanes::ResetToDisconnected()
{
    remote_->ResetToDisconnected();
    remotePane_->View().unsetCursor();
    localPane_->View().unsetCursor();
    localPane_->PathBox()->setEnabled(true);
    remotePane_->View().SetAcceptFiles(false);
}

void TPanes::ShowBusyLook(bool)
{
    SetBusy();
    emit remoteDirectoryCommandsEnabled(false);
}

void TPanes::ShowReadyLook()
{
    SetReady();
    emit remoteDirectoryCommandsEnabled(true);
}

void TPanes::ShowDisconnectedLook()
{
    ResetToDisconnected();
    emit remoteDirectoryCommandsEnabled(false);
}

void TPanes::FocusLocalPane()
{
    localPane_->View().setFocus();
}

bool TPanes::RemotePaneEmpty() const
{
    return remotePane_->View().RowCount() == 0;
}

void TPanes::ApplySiteFilters(const QString& localFilter, const QString& remoteFilter)
{
    local_->SetFilterMask(localFilter);
    remote_->SetFilterMask(remoteFilter);
}

void TPanes::ShowLocalDirectory(const QString& dir)
{
    local_->SetCurrentLocalDir(dir);
    local_->ReadLocalDirectory();
}

void TPanes::FlushCache()
{
    remote_->FlushListingCache();
}

// ---------------------------------------------------------------------------------------------
// Directory commands

void TPanes::ChangeDirectory()
{
    if (IsTransferring(host_.SessionState()))
        return;
    // The remote directory is changed only with the remote pane active and the session ready;
    // otherwise the local directory is asked for, even with the remote pane active.
    const bool remote = remoteActive_ && host_.SessionState() == ssReady;
    QString text = remote ? remote_->CurrentRemoteDir() : local_->CurrentLocalDir();
    if (!prompts_.InputBox(QStringLiteral("Change Directory"), QStringLiteral("Enter new directory"), text))
        return;
    if (remote) {
        // An unchanged answer, or one that fails IsSafeCommandText, sends nothing and leaves the
        // state as it is.
        if (text == remote_->CurrentRemoteDir() || !IsSafeCommandText(text))
            return;
        host_.SetSessionState(ssCommand);
        host_.SetBusy();
        source_.ChangeDir(text);
        return;
    }
    const QFileInfo info(text);
    if (text.isEmpty() || !info.isDir())
        return;
    // A relative answer is taken from the current local directory (the process's own).
    const QString dir = AddTrailingSeparator(info.absoluteFilePath());
    // The answer is made absolute and given a trailing separator before the comparison, so naming
    // the current directory does not read it again.
    if (dir == local_->CurrentLocalDir())
        return;
    local_->SetCurrentLocalDir(dir);
    local_->ReadLocalDirectory();
}

void TPanes::Refresh()
{
    if (!remoteActive_) {
        local_->ReadLocalDirectory();
        return;
    }
    if (host_.SessionState() != ssReady)
        return;
    host_.SetSessionState(ssRefreshing);
    host_.SetBusy();
    // The cached listing of the current directory is dropped first, so the listing comes from the
    // server.
    remote_->DiscardCacheEntry(remote_->CurrentRemoteDir());
    remote_->ListRemoteDirectory();
}

// An empty answer and "*" both mean every file.
static QString StoredMask(const QString& answer)
{
    if (answer.isEmpty() || answer == QLatin1String("*") || answer == QLatin1String("*.*"))
        return QStringLiteral("*.*");
    return answer;
}

void TPanes::FilterFiles()
{
    const bool remote = remoteActive_;
    // The box opens with the active pane's current mask, so Cancel leaves it unchanged.
    QString mask = remote ? remote_->FilterMask() : local_->FilterMask();
    if (!prompts_.InputBox(remote ? QStringLiteral("Remote Filter") : QStringLiteral("Local Filter"),
                           QStringLiteral("Enter filter mask"), mask))
        return;
    if (remote) {
        remote_->SetFilterMask(StoredMask(mask));
        // The remote pane is redone through RepeatPostListing; nothing is sent to the server here.
        remote_->RepeatPostListing();
    } else {
        local_->SetFilterMask(StoredMask(mask));
        local_->ReadLocalDirectory();
    }
}

void TPanes::ToggleFilterDirectories()
{
    // The flag is shared by both panes, but only the active one is redone now.
    options_.FilterDirectories = !options_.FilterDirectories;
    if (!remoteActive_)
        local_->ReadLocalDirectory();
    else
        remote_->RepeatPostListing();
}

void TPanes::ToggleShowLinks()
{
    // Changed in place in the settings; only the remote pane is redone, whichever pane is active.
    options_.Settings.ShowLinks = !options_.Settings.ShowLinks;
    remote_->RepeatPostListing();
}

void TPanes::ToggleResolveLinks()
{
    options_.Settings.ResolveFile = !options_.Settings.ResolveFile;
    remote_->RepeatPostListing();
}

// ---------------------------------------------------------------------------------------------
// Selection and find

void TPanes::SelectAll()
{
    TCorvListView& view = ActiveView();
    view.ClearSelection();
    for (int i = 0; i < view.RowCount(); ++i) {
        // The ".." row is never selected; the count line then shows the new selection's summary.
        if (view.Model().ImageIndex(i) != pekParent)
            view.SetSelected(i, true);
    }
    if (remoteActive_)
        remote_->ShowSelectionSummary();
    else
        local_->ShowSelectionSummary();
}

void TPanes::InvertSelection()
{
    TCorvListView& view = ActiveView();
    const std::vector<int> selected = view.SelectedRows();
    // The old selection as a set for constant-time lookup; the ".." row keeps its state, and the
    // count line is not updated here.
    const std::unordered_set<int> was(selected.begin(), selected.end());
    for (int i = 0; i < view.RowCount(); ++i) {
        if (view.Model().ImageIndex(i) != pekParent)
            view.SetSelected(i, !was.count(i));
    }
}

void TPanes::SelectByMask(TCorvListView& view, const QString& mask)
{
    view.ClearSelection();
    // Only a mask with "*" goes through MatchMask, which ignores case; any other mask must equal
    // the caption exactly, case included. Example: "*.txt" selects "Readme.TXT", while
    // "readme.txt" selects only "readme.txt".
    const bool wild = mask.contains(QLatin1Char('*'));
    for (int i = 0; i < view.RowCount(); ++i) {
        if (view.Model().ImageIndex(i) == pekParent)
            continue;
        const QString caption = view.Model().Caption(i);
        if ((wild && MatchMask(caption, mask)) || caption == mask)
            view.SetSelected(i, true);
    }
}

void TPanes::GroupSelect()
{
    QString mask;
    if (!prompts_.InputBox(QStringLiteral("Group select"), QStringLiteral("Enter filter mask"), mask))
        return;
    SelectByMask(ActiveView(), mask);
}

int TPanes::FindCaption(const TCorvListView& view, const QString& text, int from)
{
    // Case-insensitive substring search from `from` (a negative value reads as 0) to the last row,
    // with no wrap; -1 when nothing matches.
    for (int i = std::max(0, from); i < view.RowCount(); ++i) {
        if (view.Model().Caption(i).contains(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

void TPanes::ShowRow(TCorvListView& view, int row)
{
    view.SetSelected(row, true);
    view.SetCurrentRow(row);
    // The list view's own ActiveView is the item view shown for its current style; the row is
    // scrolled into it when there is one.
    if (QAbstractItemView* shown = view.ActiveView())
        shown->scrollTo(shown->model()->index(row, 0));
}

void TPanes::SetFindNextEnabled(bool enabled)
{
    if (findNextEnabled_ == enabled)
        return;
    // findNextEnabledChanged is emitted only on an actual change.
    findNextEnabled_ = enabled;
    emit findNextEnabledChanged(enabled);
}

void TPanes::FindFile()
{
    // The dialog opens with the last text searched for.
    QString text = findText_;
    if (dialogs_.FindText(text))
        FindFirst(text);
}

void TPanes::FindFirst(const QString& text)
{
    // The text is kept even when nothing matches; the selection and the Find Next state are then
    // left as they were.
    findText_ = text;
    TCorvListView& view = ActiveView();
    const int row = FindCaption(view, text, 0);
    if (row < 0)
        return;
    view.ClearSelection();
    ShowRow(view, row);
    view.setFocus();
    SetFindNextEnabled(true);
}

void TPanes::FindNext()
{
    if (!findNextEnabled_)
        return;
    TCorvListView& view = ActiveView();
    const std::vector<int> selected = view.SelectedRows();
    int from = 0;
    // The search resumes after the first selected row, which is deselected: with rows 4 and 9
    // selected, row 4 is cleared and the search starts at 5, so row 9 stays selected. With nothing
    // selected it starts at row 0.
    if (!selected.empty()) {
        view.SetSelected(selected.front(), false);
        from = selected.front() + 1;
    }
    const int row = FindCaption(view, findText_, from);
    if (row >= 0) {
        ShowRow(view, row);
        return;
    }
    // No wrap to the top: a miss shows the message and turns Find Next off until FindFirst finds a
    // row again.
    prompts_.ShowInformation(QStringLiteral("File not found"));
    SetFindNextEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// View styles and arrangement

void TPanes::SetViewStyle(int style)
{
    // Styles outside vsIcon..vsReport are ignored; switching to the report style refits the
    // columns.
    if (style < vsIcon || style > vsReport)
        return;
    TCorvListView& view = ActiveView();
    view.SetViewStyle(TViewStyle(style));
    if (style == vsReport)
        FitColumns(view);
}

void TPanes::ToggleAutoArrange()
{
    autoArrange_ = !autoArrange_;
    for (TPaneWidget* pane : {static_cast<TPaneWidget*>(localPane_), static_cast<TPaneWidget*>(remotePane_)}) {
        // Applies to both panes: Adjust lays the icons out again whenever the view is resized,
        // Fixed leaves them in place.
        for (QListView* icons : pane->View().findChildren<QListView*>())
            icons->setResizeMode(autoArrange_ ? QListView::Adjust : QListView::Fixed);
    }
}

void TPanes::LineUpIcons()
{
    for (QListView* icons : ActiveView().findChildren<QListView*>())
        icons->doItemsLayout();
}

void TPanes::ArrangeBy(int column)
{
    // Always ascending; the popup's Arrange Icons items pass 0 for name, 1 for size and 2 for
    // date.
    ActiveView().SortBy(column, true, options_.Settings.AlphaSort);
}

void TPanes::ArrangeByExtension()
{
    ActiveView().SortByExtension(true);
}

bool TPanes::ViewCommandsEnabled() const
{
    if (IsTransferring(host_.SessionState()))
        return false;
    // False during any transfer, and while the remote pane is active but the session is not ready.
    return !(remoteActive_ && host_.SessionState() != ssReady);
}

QMenu* TPanes::ViewPopup()
{
    // Rebuilt on every call so its check marks and enabled states match the moment it opens; the
    // previous menu is freed first.
    delete viewPopup_;
    viewPopup_ = new QMenu();
    auto* styles = new QActionGroup(viewPopup_);
    const int current = ActiveView().ViewStyle();
    // A caption's index is the style number passed to SetViewStyle.
    const char* captions[] = {"Lar&ge Icons", "S&mall Icons", "&List", "&Details"};
    for (int style = 0; style < 4; ++style) {
        QAction* action = viewPopup_->addAction(QString::fromLatin1(captions[style]), this,
                                                [this, style] { SetViewStyle(style); });
        action->setCheckable(true);
        action->setChecked(style == current);
        styles->addAction(action);
    }
    viewPopup_->addSeparator();
    QMenu* arrange = viewPopup_->addMenu(QStringLiteral("&Arrange Icons"));
    arrange->addAction(QStringLiteral("by Name"), this, [this] { ArrangeBy(0); });
    arrange->addAction(QStringLiteral("by Extension"), this, [this] { ArrangeByExtension(); });
    arrange->addAction(QStringLiteral("by Size"), this, [this] { ArrangeBy(1); });
    arrange->addAction(QStringLiteral("by Date"), this, [this] { ArrangeBy(2); });
    arrange->addSeparator();
    QAction* autoArrange = arrange->addAction(QStringLiteral("Auto Arrange"), this, [this] { ToggleAutoArrange(); });
    autoArrange->setCheckable(true);
    autoArrange->setChecked(autoArrange_);
    viewPopup_->addAction(QStringLiteral("Line &Up Icons"), this, [this] { LineUpIcons(); });
    viewPopup_->addSeparator();
    const bool enabled = ViewCommandsEnabled();
    // Make Directory appears only when a handler has been set from outside.
    if (MakeDirectoryCommand)
        viewPopup_->addAction(QStringLiteral("Make &Directory"), this, [this] { MakeDirectoryCommand(); })
            ->setEnabled(enabled);
    viewPopup_->addAction(QStringLiteral("Refresh"), this, [this] { Refresh(); })->setEnabled(enabled);
    viewPopup_->addAction(QStringLiteral("&Change Directory"), this, [this] { ChangeDirectory(); })->setEnabled(enabled);
    return viewPopup_;
}

void TPanes::ContextMenu(bool remote, const QPoint& globalPos)
{
    SetRemoteActive(remote);
    TCorvListView& view = remote ? remotePane_->View() : localPane_->View();
    // The command popup needs a selection, and for the remote pane a ready session; it is used
    // only when something is connected to commandPopupRequested, otherwise the view popup opens.
    const bool command = view.SelectedCount() > 0 && (!remote || host_.SessionState() == ssReady);
    if (command && receivers(SIGNAL(commandPopupRequested(bool, QPoint))) > 0) {
        emit commandPopupRequested(remote, globalPos);
        return;
    }
    ViewPopup()->popup(globalPos);
}

void TPanes::ButtonReleased(bool remote)
{
    // The local count line always updates; an empty remote pane leaves its count line as it is.
    if (!remote) {
        if (localPane_->View().SelectedCount() > 0)
            local_->ShowSelectionSummary();
        else
            local_->ShowListedCounts();
    } else if (remotePane_->View().RowCount() > 0) {
        if (remotePane_->View().SelectedCount() > 0)
            remote_->ShowSelectionSummary();
        else
            remote_->ShowListedCounts();
    }
}

// ---------------------------------------------------------------------------------------------
// Raw directory, save and print

// The first character of a format that is not a letter: the locale's separator in it.
static QString SeparatorOf(const QString& format, const QString& fallback)
{
    for (const QChar c : format) {
        // Example: "dd.MM.yyyy" gives "." and "h:mm AP" gives ":"; letters, blanks and quotes are
        // skipped, and a format with nothing else gives the fallback.
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return QString(c);
    }
    return fallback;
}

QStringList TPanes::RemoteDirectorySaveLines(const QDateTime& now) const
{
    QStringList lines;
    // One header line of date, server and directory separated by double tabs, a blank line, then
    // the server's raw listing lines.
    lines << QLocale().toString(now, PaneDateFormat()) + QStringLiteral("\t\t") + source_.FtpServer()
            + QStringLiteral("\t\t") + remote_->CurrentRemoteDir();
    lines << QString();
    lines << remote_->RawListing().ToStringList();
    return lines;
}

QStringList TPanes::RemoteDirectoryPrintLines(const QDateTime& now) const
{
    const QLocale locale;
    const QString ds = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
    const QString ts = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
    // Month, day and two-digit year in this fixed order whatever the locale, with only its
    // separators taken: "/" and ":" give "MM/dd/yy hh:mm".
    const QString format = QStringLiteral("MM") + ds + QStringLiteral("dd") + ds + QStringLiteral("yy hh") + ts
        + QStringLiteral("mm");
    QStringList lines;
    // Unlike the saved file, the printout starts with a blank line.
    lines << QString();
    lines << locale.toString(now, format) + QStringLiteral("\t\t") + source_.FtpServer() + QStringLiteral("\t\t")
            + remote_->CurrentRemoteDir();
    lines << QString();
    lines << remote_->RawListing().ToStringList();
    return lines;
}

void TPanes::ViewRawDirectory()
{
    if (host_.SessionState() != ssReady)
        return;
    dialogs_.ShowMessageWindow(QStringLiteral("Directory of ") + remote_->CurrentRemoteDir(), remote_->RawListing().ToStringList());
}

void TPanes::SaveRemoteDirectory()
{
    if (host_.SessionState() != ssReady)
        return;
    const QString path =
        dialogs_.SaveFileName(QStringLiteral("Save Remote Directory As"), QStringLiteral("Text files (*.txt)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString reason;
    if (!WriteTextLines(path, RemoteDirectorySaveLines(QDateTime::currentDateTime()), &reason))
        prompts_.ShowError(QStringLiteral("Unable to write to %1: %2").arg(path, reason));
}

void TPanes::PrintRemoteDirectory()
{
    if (host_.SessionState() != ssReady)
        return;
    QFont font = host_.LogFont();
    // The session log's font at 12 points; the result of printing, a cancel included, is not
    // checked.
    font.setPointSize(12);
    dialogs_.PrintLines(RemoteDirectoryPrintLines(QDateTime::currentDateTime()), font);
}
