/*
 * Implements the local pane controller and two helpers that other panes can reuse.
 * ReadLocalDirectory rebuilds the whole list from currentDir_: it filters the entries by mask,
 * sorts them, fits the columns, refreshes the path box, reports over DDE, moves the process
 * working directory and updates the count line. The navigation handlers compute a new directory
 * and go through ChangeTo, which stores it and rereads. folders_ and files_ are reset at each read
 * and grow only in AddEntryRow.
 */
#include "client/panes/LocalPaneController.h"

#include "client/panes/FitColumns.h"
#include "client/panes/MatchMask.h"
#include "client/panes/PaneText.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/PathHelpers.h"
#include "controls/corvview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// AutoSort 0 to 2 names the column to sort by, with AlphaSort passed through, and 3 sorts by
// extension. Any other value leaves the fill order, which is the unsorted order of the directory
// listing.
void SortAfterFill(TCorvListView& view, const TPaneOptions& options)
{
    if (options.Settings.AutoSort >= 0 && options.Settings.AutoSort <= 2)
        view.SortBy(options.Settings.AutoSort, true, options.Settings.AlphaSort);
    else if (options.Settings.AutoSort == 3)
        view.SortByExtension(true);
}

// The ".." row is skipped. Folders are counted without a size, and file bytes are parsed back from
// the size text in column 1.
QString SelectionSummaryOf(const TCorvListView& view)
{
    int folders = 0;
    int files = 0;
    qint64 bytes = 0;
    for (int row : view.SelectedRows()) {
        const int kind = view.Model().ImageIndex(row);
        if (kind == pekParent)
            continue;
        if (kind == pekFolder) {
            ++folders;
        } else {
            ++files;
            bytes += SizeCellToNumber(view.Model().Cell(row, 1));
        }
    }
    return SelectionSummaryText(folders, files, bytes);
}

// The path box uses the machine's roots unless a test replaces RootsProvider.
TLocalPaneController::TLocalPaneController(TCorvListView& view, TPaneHost& host, TPrompts& prompts,
                                           TPaneOptions& options, QObject* parent)
    : QObject(parent), view_(view), host_(host), prompts_(prompts), options_(options)
{
    RootsProvider = &LocalRoots;
}

void TLocalPaneController::SetCurrentLocalDir(const QString& dir)
{
    currentDir_ = AddTrailingSeparator(dir);
}

// Each row carries a size and date cell in that order. Only folders and files are counted, so ".."
// never appears in the count line.
void TLocalPaneController::AddEntryRow(const QString& name, bool isDir, qint64 size, const QDateTime& modified)
{
    TListRow row;
    row.Caption = name;
    if (name == QLatin1String("..")) {
        row.ImageIndex = pekParent; // no size, no date, not counted
    } else if (isDir) {
        row.ImageIndex = pekFolder;
        row.SubItems << QString() << FormatLocalDate(modified);
        ++folders_;
    } else {
        row.ImageIndex = pekFile;
        row.SubItems << FormatByteCount(size) << FormatLocalDate(modified);
        ++files_;
    }
    view_.Model().AddRow(row);
}

void TLocalPaneController::ReadLocalDirectory()
{
    folders_ = 0;
    files_ = 0;
    // The rows are filled in list style and the saved style is restored before FitColumns, because
    // FitColumns acts only in details style.
    view_.BeginUpdate();
    const TViewStyle savedStyle = view_.ViewStyle();
    view_.SetViewStyle(vsList);
    view_.Model().ClearRows();

    // If the stored directory vanished or is no longer a directory, the pane falls back to the
    // start directory from the "Path" setting.
    if (!QFileInfo(currentDir_).isDir()) {
        currentDir_ = AddTrailingSeparator(LocalStartDirectory(options_.Settings.Path));
    }
    if (host_.DdeClientOn())
        host_.SendDdeLine(QStringLiteral("Directory of: ") + currentDir_);

    const bool transferring = IsTransferring(host_.SessionState());
    // A file-system root has no parent to go to, so its ".." entry is left out.
    const bool atRoot = ExtractParentPath(currentDir_).isEmpty();
    const QDir dir(currentDir_);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // ".." is left out during a transfer and at a root, so the pane can neither leave the
        // transfer's directory nor climb above a root.
        if (name == QLatin1String("..") && (transferring || atRoot))
            continue;
        const bool isDir = entry.isDir();
        // A name that fails the mask is still shown when it is a directory and FilterDirectories
        // is off.
        if (!MatchMask(name, mask_) && !(isDir && !options_.FilterDirectories))
            continue;
        AddEntryRow(name, isDir, entry.size(), entry.lastModified());
    }

    SortAfterFill(view_, options_);
    view_.SetViewStyle(savedStyle);
    if (options_.Settings.LocalAutoSize)
        FitColumns(view_);
    view_.EndUpdate();

    RebuildPathBox();
    // During a transfer only the "Directory of:" line goes out. Otherwise each row follows it,
    // with folders in brackets, e.g. "[docs]".
    if (host_.DdeClientOn() && !transferring) {
        for (int i = 0; i < view_.RowCount(); ++i) {
            const QString caption = view_.Model().Caption(i);
            host_.SendDdeLine(view_.Model().ImageIndex(i) == pekFolder ? QLatin1Char('[') + caption + QLatin1Char(']') : caption);
        }
        host_.SendDdeLine(QStringLiteral("End Local Directory"));
    }
    // The process working directory follows the pane, so relative paths resolve against the shown
    // folder.
    QDir::setCurrent(currentDir_);
    ShowListedCounts();
}

void TLocalPaneController::ChangeTo(const QString& dir)
{
    currentDir_ = dir;
    ReadLocalDirectory();
}

void TLocalPaneController::LocalDblClick(int row)
{
    // Navigation is blocked while a transfer runs, and rows outside the list are ignored.
    if (IsTransferring(host_.SessionState()) || row < 0 || row >= view_.RowCount())
        return;
    const int kind = view_.Model().ImageIndex(row);
    const QString name = view_.Model().Caption(row);
    // Example: "/home/u/" and "docs" lead to "/home/u/docs/".
    if (kind == pekFolder)
        ChangeTo(AddTrailingSeparator(currentDir_) + name + QLatin1Char('/'));
    else if (kind == pekParent)
        ChangeTo(ExtractParentPath(currentDir_));
    // Files: the double-click action (transfer, view, edit, queue) belongs to the transfer engine.
}

void TLocalPaneController::BackspaceKey()
{
    const QString parent = ExtractParentPath(currentDir_);
    // ExtractParentPath returns an empty text at a file-system root, so Backspace does nothing
    // there.
    if (parent.isEmpty()) // at a root
        return;
    ChangeTo(AddTrailingSeparator(parent));
}

void TLocalPaneController::EnterKey()
{
    const int row = view_.CurrentRow();
    // The current row acts only when something is selected.
    if (row < 0 || row >= view_.RowCount() || view_.SelectedCount() == 0)
        return;
    const int kind = view_.Model().ImageIndex(row);
    if (kind == pekFolder)
        ChangeTo(AddTrailingSeparator(currentDir_ + view_.Model().Caption(row)));
    else if (kind == pekParent)
        ChangeTo(ExtractParentPath(currentDir_));
}

// Returns -1 when no item is marked current.
int TLocalPaneController::PathBoxIndex() const
{
    for (std::size_t i = 0; i < pathItems_.size(); ++i) {
        if (pathItems_[i].Current)
            return int(i);
    }
    return -1;
}

void TLocalPaneController::RebuildPathBox()
{
    // An empty RootsProvider falls back to the machine's own roots.
    pathItems_ = BuildLocalPathBoxItems(RootsProvider ? RootsProvider() : LocalRoots(), currentDir_);
    emit pathBoxChanged();
}

void TLocalPaneController::LocalPathBoxChange(int index)
{
    if (index < 0 || index >= int(pathItems_.size()))
        return;
    const QString path = pathItems_[std::size_t(index)].Path;
    const QFileInfo info(path);
    // Listing needs both read and search permission. A refused choice leaves currentDir_ unchanged
    // and rebuilds the items from it.
    if (info.isDir() && info.isReadable() && info.isExecutable()) {
        currentDir_ = AddTrailingSeparator(path);
        ReadLocalDirectory();
    } else {
        prompts_.ShowError(QStringLiteral("Unable to access ") + path + QStringLiteral(" ."));
        RebuildPathBox();
    }
    // Focus returns to the list whether the change worked or not.
    emit focusRequested();
}

void TLocalPaneController::ShowListedCounts()
{
    countText_ = ListedCountsText(folders_, files_, mask_);
    emit countTextChanged(countText_);
}

void TLocalPaneController::ShowSelectionSummary()
{
    countText_ = SelectionSummaryOf(view_);
    emit countTextChanged(countText_);
}
