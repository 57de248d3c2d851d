// The main window's side of the file operations: composing TFileOperations, the commands of the
// "C&ommands" menu, the toolbar and the panes' popups with their enabling rules, the Delete key
// in the panes, dragging rows onto a folder of the same pane, "DoubleClick" view and edit, and
// "Man&ual Download" (which joins the transfer queue).
#include "client/session/Main.h"

#include "client/dialogs/FileDialogsQt.h"
#include "client/panes/CommandMenus.h"
#include "client/panes/FileOperations.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/Panes.h"
#include "client/panes/PathHelpers.h"
#include "client/panes/TransferRules.h"
#include "client/session/QuickConnectBar.h"
#include "client/session/StatusLogView.h"
#include "client/session/WindowTransfers.h"
#include "controls/corvview.h"
#include "platform/IniFile.h"
#include "platform/ProgramLauncher.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <algorithm>

// The launcher and the dialogs are made first because the file operations take them by reference,
// and fileOps_ is declared after both, so it is destroyed before them. The editors list and the
// transfer mode are read through lambdas each time they are used, so later changes apply without
// composing again.
void TfrmMain::ComposeFileOperations()
{
    launcher_ = std::make_unique<TSystemLauncher>();
    fileDialogs_ = std::make_unique<TQtFileDialogs>(this, *prompts_);
    fileOps_ = std::make_unique<TFileOperations>(TFileOpsParts{
        *ftp_, *connection_, *statusLog_, *automation_, *prompts_, panes_->Local(), panes_->Remote(),
        [this] { return panes_->RemoteActive(); }, setup_,
        [this] { return settings_->ReadList(QStringLiteral("Editors"), QStringLiteral("e")); },
        [this](const QString& name) {
            // The mode is chosen from the panel's current text and the extension lists, for the
            // file being handled.
            return ChooseTransferMode(name, ModePanelFromText(bar_->TransferModePanel()->text()), setup_.Extensions);
        },
        *launcher_, *fileDialogs_},
        this);
}

// A snapshot of what the enabling rules look at: the connection state, which pane is active, and
// whether that pane's selection is non-empty and contains a folder.
TCommandContext TfrmMain::FileCommandContext() const
{
    TCommandContext c;
    c.State = connection_->State;
    c.RemoteActive = panes_->RemoteActive();
    const TCorvListView& view = c.RemoteActive ? panes_->RemotePane()->View() : panes_->LocalPane()->View();
    c.HasSelection = view.SelectedCount() > 0;
    // FolderSelected turns true at the first selected row that shows the folder image; later rows
    // cannot reset it.
    for (const int row : view.SelectedRows())
        c.FolderSelected = c.FolderSelected || view.Model().ImageIndex(row) == pekFolder;
    c.LocalPathBoxEnabled = panes_->LocalPane()->PathBox()->isEnabled();
    return c;
}

// These are the commands that CommandsMenuOpened enables by rule and CommandsMenuClosed turns back
// on; mnuAbort is not among them, so the menu never changes its state.
QList<QAction*> TfrmMain::FileCommandActions() const
{
    const TMainActions& a = actions_;
    return {a.mnuUpload, a.mnuDownload, a.mnuView, a.mnuEdit, a.mnuExecute, a.mnuMove, a.mnuDelete, a.mnuRename,
            a.mnuProperties, a.mnuMakeDir, a.mnuManualDownload, a.mnuChmod, a.mnuChangeDir};
}

void TfrmMain::CommandsMenuOpened()
{
    // The states are worked out from the context at the moment the menu opens; they are not kept
    // up to date while the menu is closed.
    const TCommandMenuState m = CommandMenuState(FileCommandContext());
    const TMainActions& a = actions_;
    const std::pair<QAction*, bool> states[] = {
        {a.mnuUpload, m.Upload}, {a.mnuDownload, m.Download}, {a.mnuView, m.View}, {a.mnuEdit, m.Edit},
        {a.mnuExecute, m.Execute}, {a.mnuMove, m.Move}, {a.mnuDelete, m.Delete}, {a.mnuRename, m.Rename},
        {a.mnuProperties, m.Properties}, {a.mnuMakeDir, m.MakeDir}, {a.mnuManualDownload, m.ManualDownload},
        {a.mnuChmod, m.Chmod}, {a.mnuChangeDir, m.ChangeDir}};
    for (const auto& [action, on] : states)
        action->setEnabled(on);
    // Execute can be hidden rather than only disabled; CommandsMenuClosed shows it again.
    a.mnuExecute->setVisible(m.ExecuteVisible);
    // The custom commands submenu is found by its object name; if it is absent, this step is
    // skipped.
    if (QMenu* custom = menuBar()->findChild<QMenu*>(QStringLiteral("mnuCustomCommands")))
        custom->setEnabled(m.CustomCommands);
}

void TfrmMain::CommandsMenuClosed()
{
    // The shortcuts (F2, Ctrl+E, Insert, ...) work whether the menu was opened or not; each
    // command checks the state and the selection itself when it runs.
    for (QAction* action : FileCommandActions())
        action->setEnabled(true);
    actions_.mnuExecute->setVisible(true);
}

void TfrmMain::ShowCommandPopup(bool remote, const QPoint& globalPos)
{
    // The pane the popup was asked for becomes the active pane first, so the context below and
    // every entry's command act on that pane.
    panes_->SetRemoteActive(remote);
    const TCommandPopupState p = CommandPopupState(FileCommandContext());
    TFileOperations* ops = fileOps_.get();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("popCommand"));
    auto add = [&menu](const QString& text, const char* name, bool enabled, auto slot) {
        QAction* action = menu.addAction(text, slot);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        return action;
    };
    // The first entry transfers toward the other side: Download from the remote pane, Upload from
    // the local one, with true passed either way.
    add(remote ? QStringLiteral("&Download") : QStringLiteral("Upload"), "popDownload", p.Transfer,
        [this, remote] { remote ? transfers_->StartDownload(true) : transfers_->StartUpload(true); });
    // The queue commands are refreshed first, so the Queue entry copies an up-to-date enabled
    // state from mnuQueueAdd.
    transfers_->UpdateQueueCommands();
    add(QStringLiteral("&Queue"), "popQueue", actions_.mnuQueueAdd->isEnabled(), [this] { actions_.mnuQueueAdd->trigger(); });
    menu.addSeparator();
    add(QStringLiteral("&View"), "popView", p.View, [ops] { ops->popViewClick(); });
    add(QStringLiteral("&Edit"), "popEdit", p.Edit, [ops] { ops->popEditClick(); });
    add(QStringLiteral("E&xecute"), "popExecute", p.Execute, [ops] { ops->popExecuteClick(); })
        ->setVisible(p.ExecuteVisible);
    menu.addSeparator();
    add(QStringLiteral("&Move"), "popMove", p.Move, [ops] { ops->popMoveClick(); });
    // Delete, Rename, Chmod, Properties and Make Directory are enabled in the popup whatever the
    // context holds.
    add(QStringLiteral("De&lete"), "popDelete", true, [ops] { ops->popDeleteClick(); });
    add(QStringLiteral("&Rename"), "popRename", true, [ops] { ops->popRenameClick(); });
    add(QStringLiteral("Chmod"), "popCHMOD", true, [ops] { ops->popCHMODClick(); })->setVisible(p.ChmodVisible);
    add(QStringLiteral("&Properties"), "popProperties", true, [ops] { ops->popPropertiesClick(); });
    menu.addSeparator();
    add(QStringLiteral("&Make Directory"), "popNewFold", true, [ops] { ops->popNewFoldClick(); });
    // A test can take the filled menu instead of it being shown; exec blocks until the menu
    // closes, and the local menu is destroyed when this method returns.
    if (CommandPopupShown)
        CommandPopupShown(menu);
    else
        menu.exec(globalPos);
}

void TfrmMain::mnuManualDownloadClick()
{
    // Joins the queue: the file is fetched by the transfer engine with its rules (safe name,
    // "File Exists", resume), after any entries already queued.
    if (connection_->State != ssReady)
        return;
    QString name;
    // The state is checked again after the input box, because the connection can change while the
    // box is open.
    if (!prompts_->InputBox(QStringLiteral("Manual download"), QStringLiteral("Enter filename"), name)
        || name.isEmpty() || connection_->State != ssReady)
        return;
    // A name that starts with "/" is used as the full remote path; otherwise it is joined to the
    // remote pane's directory, so "a.txt" in "/pub/" becomes "/pub/a.txt".
    const QString remote = name.startsWith(QLatin1Char('/')) ? name : AddTrailingSeparator(CurrentRemoteDir()) + name;
    transfers_->AppendUrlDownload(remote);
    // The queue is run right after the append, so the new entry is fetched behind any that were
    // already waiting.
    transfers_->TransferQueue();
}

void TfrmMain::ConnectFileCommands()
{
    TFileOperations* ops = fileOps_.get();
    const TMainActions& a = actions_;
    // Each handler is connected with the window as its context, so the connection ends when the
    // window is destroyed.
    auto on = [this](QAction* action, auto handler) { connect(action, &QAction::triggered, this, handler); };
    on(a.mnuView, [ops] { ops->popViewClick(); });
    on(a.mnuEdit, [ops] { ops->popEditClick(); });
    on(a.mnuExecute, [ops] { ops->popExecuteClick(); });
    on(a.mnuDelete, [ops] { ops->popDeleteClick(); });
    on(a.mnuMove, [ops] { ops->popMoveClick(); });
    on(a.mnuRename, [this, ops] {
        // F2 in the queue edits the entry's name in place; in a pane it renames the file.
        if (queue_->isAncestorOf(focusWidget())) {
            const std::vector<int> rows = queue_->SelectedRows();
            if (!rows.empty())
                queue_->EditCaption(rows.front());
            return;
        }
        ops->popRenameClick();
    });
    on(a.mnuMakeDir, [ops] { ops->popNewFoldClick(); });
    on(a.mnuChmod, [ops] { ops->popCHMODClick(); });
    on(a.mnuProperties, [ops] { ops->popPropertiesClick(); });
    on(a.mnuManualDownload, [this] { mnuManualDownloadClick(); });
    on(a.mnuAbort, [ops] { ops->AbortRequested(); });
    // Called once here so that every file command is enabled before the menu has ever been opened.
    CommandsMenuClosed();

    // Menu-time enabling is only wired up if the Commands menu is found by its object name.
    if (QMenu* commands = menuBar()->findChild<QMenu*>(QStringLiteral("mnuCommands"))) {
        connect(commands, &QMenu::aboutToShow, this, &TfrmMain::CommandsMenuOpened);
        connect(commands, &QMenu::aboutToHide, this, &TfrmMain::CommandsMenuClosed);
    }
    connect(panes_.get(), &TPanes::commandPopupRequested, this,
            [this](bool remote, const QPoint& pos) { ShowCommandPopup(remote, pos); });
    // The panes' own request to make a directory goes through the same operation as the menu
    // command.
    panes_->MakeDirectoryCommand = [ops] { ops->popNewFoldClick(); };

    // The Delete key in a pane deletes its selection.
    for (TPaneWidget* pane :
         {static_cast<TPaneWidget*>(panes_->LocalPane()), static_cast<TPaneWidget*>(panes_->RemotePane())}) {
        const bool remote = pane == panes_->RemotePane();
        // The shortcut is parented to the pane and scoped to the pane and its children, so Delete
        // fires only while the focus is inside that pane, and it acts on that pane's selection.
        auto* del = new QShortcut(QKeySequence::Delete, pane);
        del->setContext(Qt::WidgetWithChildrenShortcut);
        connect(del, &QShortcut::activated, this, [this, ops, remote] {
            panes_->SetRemoteActive(remote);
            ops->popDeleteClick();
        });

        // Rows dragged onto a folder row of their own pane are moved into it; other drags keep
        // what the transfers made of them.
        TCorvListView& view = pane->View();
        const int ownTag = remote ? RemotePaneTag : LocalPaneTag;
        // Gives the caption of the folder row under the point, or an empty string when there is no
        // row there, the row is not a folder, or the row is one of the selected (dragged) rows, so
        // a folder cannot be dropped into itself.
        auto folderAt = [&view](int x, int y) {
            const int row = view.RowAt(QPoint(x, y));
            const std::vector<int> selected = view.SelectedRows();
            const bool dragged = std::find(selected.begin(), selected.end(), row) != selected.end();
            const bool folder = row >= 0 && view.Model().ImageIndex(row) == pekFolder && !dragged;
            return folder ? view.Model().Caption(row) : QString();
        };
        // The handler already set is captured, so drags from the other pane or from elsewhere
        // still reach it; a handler assigned later would replace this one.
        TCorvListView::TRowDragOverEvent otherOver = view.OnDragOver;
        view.OnDragOver = [otherOver, ownTag, folderAt](TCorvListView& sender, const TRowDrag& drag, int x, int y) {
            // A drag from this same pane is accepted only over a folder that is not itself being
            // dragged.
            if (drag.SourceTag == ownTag)
                return !folderAt(x, y).isEmpty();
            // Any other drag is accepted only if an earlier handler exists and accepts it.
            return otherOver && otherOver(sender, drag, x, y);
        };
        TCorvListView::TRowDropEvent otherDrop = view.OnDragDrop;
        view.OnDragDrop = [this, otherDrop, ownTag, folderAt, ops, remote](TCorvListView& sender, const TRowDrag& drag,
                                                                           int x, int y) {
            if (drag.SourceTag != ownTag) {
                if (otherDrop)
                    otherDrop(sender, drag, x, y);
                return;
            }
            const QString folder = folderAt(x, y);
            // A drop from the own pane anywhere other than a folder does nothing.
            if (!folder.isEmpty()) {
                panes_->SetRemoteActive(remote);
                ops->DropOnFolder(remote, folder);
            }
        };
        // "DoubleClick" 1 views and 2 edits a file; anything else goes on as before.
        TCorvListView::TRowEvent otherDbl = view.OnDblClick;
        // The row's range is checked before its image is read; folders, rows out of range and
        // other settings fall through to the earlier handler.
        view.OnDblClick = [this, otherDbl, ops, remote](TCorvListView& sender, int row) {
            const bool file = row >= 0 && row < sender.RowCount() && sender.Model().ImageIndex(row) == pekFile;
            if (file && (setup_.DoubleClick == 1 || setup_.DoubleClick == 2)) {
                panes_->SetRemoteActive(remote);
                setup_.DoubleClick == 1 ? ops->popViewClick() : ops->popEditClick();
                return;
            }
            if (otherDbl)
                otherDbl(sender, row);
        };
    }
}
