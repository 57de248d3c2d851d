// The main window's menus and toolbar: every entry with its caption and shortcut. Entries whose
// commands are not part of this window yet stay disabled (EnableBuiltCommands).
#include "client/session/Main.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

// Wraps one key with no modifier, such as F4 or Insert, in a QKeySequence; entries that need Ctrl
// build their sequence inline instead.
QKeySequence Keys(int key) { return QKeySequence(key); }

} // namespace

// Creates one entry owned by the window and stores it in the given TMainActions member, so later
// code reaches it through actions_. It returns the entry so the caller can add it to a group or a
// toolbar. The object name is the handle that findChild lookups use. With a null menu the action
// belongs to no menu, as the toolbar buttons do.
QAction* TfrmMain::AddAction(QMenu* menu, QAction*& member, const char* name, const QString& text,
                             const QKeySequence& key, bool checkable)
{
    auto* action = new QAction(text, this);
    member = action;
    action->setObjectName(QString::fromLatin1(name));
    // Entries without a shortcut pass {}, an empty sequence, and get none set.
    if (!key.isEmpty())
        action->setShortcut(key);
    action->setCheckable(checkable);
    // Every entry, checkable or not, starts disabled; ConnectPreferenceCommands, for one, switches
    // its own entries on after the menus are built.
    action->setEnabled(false);
    if (menu)
        menu->addAction(action);
    return action;
}

void TfrmMain::BuildMenus()
{
    // menuBar() creates the window's bar on first use. Each addMenu below appends to the right, so
    // the order of these blocks is the order on screen.
    QMenuBar* bar = menuBar();

    // Four menus are kept in members (serverMenu_, sitesMenu_, viewMenu_, optionsMenu_). The rest
    // live only in locals here, so other code must find them by object name, as
    // ConnectPreferenceCommands does for mnuCommands.
    serverMenu_ = bar->addMenu(QStringLiteral("&Server"));
    serverMenu_->setObjectName(QStringLiteral("mnuServer"));
    AddAction(serverMenu_, actions_.mnuConnect, "mnuConnect", QStringLiteral("&Connect"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    AddAction(serverMenu_, actions_.mnuDisconnect, "mnuDisconnect", QStringLiteral("&Disconnect"), QKeySequence(Qt::CTRL | Qt::Key_D));
    AddAction(serverMenu_, actions_.mnuReconnect, "mnuReconnect", QStringLiteral("&Re-connect"));
    serverMenu_->addSeparator();
    AddAction(serverMenu_, actions_.mnuSave, "mnuSave", QStringLiteral("&Save"));
    AddAction(serverMenu_, actions_.mnuPrint, "mnuPrint", QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    serverMenu_->addSeparator();
    AddAction(serverMenu_, actions_.mnuHide, "mnuHide", QStringLiteral("&Hide"), QKeySequence(Qt::CTRL | Qt::Key_H));
    serverMenu_->addSeparator();
    AddAction(serverMenu_, actions_.mnuExit, "mnuExit", QStringLiteral("E&xit"));

    QMenu* sites = bar->addMenu(QStringLiteral("S&ites"));
    sites->setObjectName(QStringLiteral("mnuSites"));
    sitesMenu_ = sites;
    AddAction(sites, actions_.mnuSiteManager, "mnuSiteManager", QStringLiteral("Site &Manager"), Keys(Qt::Key_F4));
    sites->addSeparator();
    AddAction(sites, actions_.mnuAddSite, "mnuAddSite", QStringLiteral("&Add Current Site"), QKeySequence(Qt::CTRL | Qt::Key_N));
    AddAction(sites, actions_.mnuEditSite, "mnuEditSite", QStringLiteral("&Edit Current Site"), Keys(Qt::Key_F8));
    AddAction(sites, actions_.mnuCreateShortcut, "mnuCreateShortcut", QStringLiteral("Create &Shortcut"));
    sites->addSeparator();
    AddAction(sites, actions_.mnuSaveLocalPath, "mnuSaveLocalPath", QStringLiteral("Save &Local Path"), Keys(Qt::Key_F6));
    AddAction(sites, actions_.mnuSaveRemotePath, "mnuSaveRemotePath", QStringLiteral("Save &Remote Path"), Keys(Qt::Key_F7));
    sites->addSeparator();
    AddAction(sites, actions_.mnuBrowseServer, "mnuBrowseServer", QStringLiteral("Browse Server"), QKeySequence(Qt::CTRL | Qt::Key_B));
    sites->addSeparator();
    AddAction(sites, actions_.mnuNewSession, "mnuNewSession", QStringLiteral("&New Session"));

    QMenu* commands = bar->addMenu(QStringLiteral("C&ommands"));
    // ConnectPreferenceCommands looks this menu up by the name mnuCommands to refresh Custom
    // Commands each time it opens; under another name that hook is silently not made.
    commands->setObjectName(QStringLiteral("mnuCommands"));
    AddAction(commands, actions_.mnuDownload, "mnuDownload", QStringLiteral("Downl&oad"), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    AddAction(commands, actions_.mnuUpload, "mnuUpload", QStringLiteral("Upload"), QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    commands->addSeparator();
    AddAction(commands, actions_.mnuEdit, "mnuEdit", QStringLiteral("&Edit"), QKeySequence(Qt::CTRL | Qt::Key_E));
    AddAction(commands, actions_.mnuView, "mnuView", QStringLiteral("&View"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    AddAction(commands, actions_.mnuMove, "mnuMove", QStringLiteral("&Move"), QKeySequence(Qt::CTRL | Qt::Key_M));
    AddAction(commands, actions_.mnuExecute, "mnuExecute", QStringLiteral("E&xecute"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    commands->addSeparator();
    AddAction(commands, actions_.mnuManualDownload, "mnuManualDownload", QStringLiteral("Man&ual Download"));
    commands->addSeparator();
    AddAction(commands, actions_.mnuDelete, "mnuDelete", QStringLiteral("De&lete"));
    AddAction(commands, actions_.mnuChmod, "mnuChmod", QStringLiteral("&Chmod"), QKeySequence(Qt::CTRL | Qt::Key_O));
    AddAction(commands, actions_.mnuRename, "mnuRename", QStringLiteral("&Rename"), Keys(Qt::Key_F2));
    AddAction(commands, actions_.mnuProperties, "mnuProperties", QStringLiteral("&Properties"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    commands->addSeparator();
    AddAction(commands, actions_.mnuMakeDir, "mnuMakeDir", QStringLiteral("Make &Directory"), Keys(Qt::Key_Insert));
    AddAction(commands, actions_.mnuChangeDir, "mnuChangeDir", QStringLiteral("C&hange Directory"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    commands->addSeparator();
    AddAction(commands, actions_.mnuAbort, "mnuAbort", QStringLiteral("&Abort"), Keys(Qt::Key_F9));
    commands->addSeparator();
    // Created empty and disabled. ConnectPreferenceCommands finds it by the name mnuCustomCommands
    // and hands it to TCustomCommandMenu to fill, which enables it only while the connection is
    // ssReady. That lookup uses the result directly, so this name must match.
    QMenu* custom = commands->addMenu(QStringLiteral("Custom Commands"));
    custom->setObjectName(QStringLiteral("mnuCustomCommands"));
    custom->setEnabled(false);

    QMenu* queue = bar->addMenu(QStringLiteral("&Queue"));
    queue->setObjectName(QStringLiteral("mnuQueue"));
    AddAction(queue, actions_.mnuQueueAdd, "mnuQueueAdd", QStringLiteral("&Add Files"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    AddAction(queue, actions_.mnuQueueDelete, "mnuQueueDelete", QStringLiteral("&Delete Files"));
    AddAction(queue, actions_.mnuQueueEditTarget, "mnuQueueEditTarget", QStringLiteral("&Edit Target"));
    queue->addSeparator();
    AddAction(queue, actions_.mnuQueueUp, "mnuQueueUp", QStringLiteral("Move &Up"));
    AddAction(queue, actions_.mnuQueueDown, "mnuQueueDown", QStringLiteral("&Move Down"));
    queue->addSeparator();
    AddAction(queue, actions_.mnuQueueInfo, "mnuQueueInfo", QStringLiteral("Queue I&nfo"));
    queue->addSeparator();
    AddAction(queue, actions_.mnuLoadQueue, "mnuLoadQueue", QStringLiteral("&Load Queue"));
    AddAction(queue, actions_.mnuSaveQueue, "mnuSaveQueue", QStringLiteral("&Save Queue"));
    queue->addSeparator();
    AddAction(queue, actions_.mnuClearQueue, "mnuClearQueue", QStringLiteral("&Clear Queue"));
    queue->addSeparator();
    AddAction(queue, actions_.mnuTransferQueue, "mnuTransferQueue", QStringLiteral("&Transfer Queue"), QKeySequence(Qt::CTRL | Qt::Key_T));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    viewMenu_ = view;
    view->setObjectName(QStringLiteral("mnuViewMenu"));
    // QActionGroup is exclusive by default, so the four view styles behave as radio items:
    // checking one unchecks the previous one.
    auto* styles = new QActionGroup(this);
    // AddAction returns the new entry so it can join the group in the same statement; {} gives no
    // shortcut and true makes it checkable.
    styles->addAction(AddAction(view, actions_.mnuLargeIcons, "mnuLargeIcons", QStringLiteral("Lar&ge Icons"), {}, true));
    styles->addAction(AddAction(view, actions_.mnuSmallIcons, "mnuSmallIcons", QStringLiteral("S&mall Icons"), {}, true));
    styles->addAction(AddAction(view, actions_.mnuList, "mnuList", QStringLiteral("&List"), {}, true));
    styles->addAction(AddAction(view, actions_.mnuDetails, "mnuDetails", QStringLiteral("&Details"), {}, true));
    view->addSeparator();
    // A submenu inside View. Its sort entries are plain commands, while Auto Arrange is a
    // checkable toggle that belongs to no group.
    QMenu* arrange = view->addMenu(QStringLiteral("&Arrange Icons"));
    arrange->setObjectName(QStringLiteral("mnuArrange"));
    AddAction(arrange, actions_.mnuByName, "mnuByName", QStringLiteral("by Name"));
    AddAction(arrange, actions_.mnuByExtension, "mnuByExtension", QStringLiteral("by Extension"));
    AddAction(arrange, actions_.mnuBySize, "mnuBySize", QStringLiteral("by Size"));
    AddAction(arrange, actions_.mnuByDate, "mnuByDate", QStringLiteral("by Date"));
    arrange->addSeparator();
    AddAction(arrange, actions_.mnuAutoArrange, "mnuAutoArrange", QStringLiteral("Auto Arrange"), {}, true);
    AddAction(view, actions_.mnuLineUp, "mnuLineUp", QStringLiteral("Line &Up Icons"));
    view->addSeparator();
    AddAction(view, actions_.mnuSelectAll, "mnuSelectAll", QStringLiteral("&Select All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    // Ctrl+I belongs to the first entry that names it in menu order.
    AddAction(view, actions_.mnuInvertSelection, "mnuInvertSelection", QStringLiteral("&Invert Selection"), QKeySequence(Qt::CTRL | Qt::Key_I));
    view->addSeparator();
    AddAction(view, actions_.mnuRefresh, "mnuRefresh", QStringLiteral("&Refresh"), Keys(Qt::Key_F5));

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    // Shown with Ctrl+I, which "&Invert Selection" receives.
    AddAction(tools, actions_.mnuAntiIdle, "mnuAntiIdle", QStringLiteral("Anti-&Idle\tCtrl+I"), {}, true);
    tools->addSeparator();
    AddAction(tools, actions_.mnuRunScript, "mnuRunScript", QStringLiteral("Run &Script"), QKeySequence(Qt::CTRL | Qt::Key_S));
    AddAction(tools, actions_.mnuScriptShortcut, "mnuScriptShortcut", QStringLiteral("Script Sh&ortcut"));
    AddAction(tools, actions_.mnuScriptCommand, "mnuScriptCommand", QStringLiteral("Script &Command"));
    tools->addSeparator();
    AddAction(tools, actions_.mnuOpenURL, "mnuOpenURL", QStringLiteral("&Open URL"));
    AddAction(tools, actions_.mnuRunProgram, "mnuRunProgram", QStringLiteral("Run &Program"));
    tools->addSeparator();
    AddAction(tools, actions_.mnuClearHistory, "mnuClearHistory", QStringLiteral("Clear Login &History"));
    AddAction(tools, actions_.mnuFlushCache, "mnuFlushCache", QStringLiteral("Fl&ush Cache"));
    tools->addSeparator();
    AddAction(tools, actions_.mnuRawCommand, "mnuRawCommand", QStringLiteral("&Raw Command"), QKeySequence(Qt::CTRL | Qt::Key_R));

    optionsMenu_ = bar->addMenu(QStringLiteral("O&ptions"));
    optionsMenu_->setObjectName(QStringLiteral("mnuOptions"));
    // Every direct entry of Options is checkable and none is grouped, so each toggles on its own.
    AddAction(optionsMenu_, actions_.mnuShowQueue, "mnuShowQueue", QStringLiteral("Show &Queue"), {}, true);
    AddAction(optionsMenu_, actions_.mnuShowToolbar, "mnuShowToolbar", QStringLiteral("Show &Toolbar"), {}, true);
    AddAction(optionsMenu_, actions_.mnuShowPrompts, "mnuShowPrompts", QStringLiteral("Sh&ow Prompts"), {}, true);
    optionsMenu_->addSeparator();
    AddAction(optionsMenu_, actions_.mnuSiteResumes, "mnuSiteResumes", QStringLiteral("Site R&esumes"), {}, true);
    optionsMenu_->addSeparator();
    AddAction(optionsMenu_, actions_.mnuHaltTransfer, "mnuHaltTransfer", QStringLiteral("&Halt Transfer"), {}, true);
    // The four Transfer Complete choices are checkable but, unlike the view styles, not in a
    // QActionGroup, so each one toggles independently.
    QMenu* complete = optionsMenu_->addMenu(QStringLiteral("T&ransfer Complete"));
    complete->setObjectName(QStringLiteral("mnuTransferComplete"));
    AddAction(complete, actions_.mnuCompleteIdle, "mnuCompleteIdle", QStringLiteral("&Idle"), {}, true);
    AddAction(complete, actions_.mnuCompleteDisconnect, "mnuCompleteDisconnect", QStringLiteral("&Disconnect"), {}, true);
    AddAction(complete, actions_.mnuCompleteHangup, "mnuCompleteHangup", QStringLiteral("&Hangup ISP"), {}, true);
    AddAction(complete, actions_.mnuCompleteQuit, "mnuCompleteQuit", QStringLiteral("&Quit Corvane"), {}, true);
    optionsMenu_->addSeparator();
    AddAction(optionsMenu_, actions_.mnuDDEClient, "mnuDDEClient", QStringLiteral("&DDE Client"), {}, true);
    optionsMenu_->addSeparator();
    // These are the four entries that ConnectPreferenceCommands enables and connects to their
    // dialogs.
    QMenu* prefs = optionsMenu_->addMenu(QStringLiteral("&Preferences"));
    prefs->setObjectName(QStringLiteral("mnuPreferences"));
    AddAction(prefs, actions_.mnuPrefGeneral, "mnuPrefGeneral", QStringLiteral("&General"));
    AddAction(prefs, actions_.mnuPrefCustomCommands, "mnuPrefCustomCommands", QStringLiteral("&Custom Commands"));
    AddAction(prefs, actions_.mnuPrefAsciiExtensions, "mnuPrefAsciiExtensions", QStringLiteral("&ASCII Extensions"));
    AddAction(prefs, actions_.mnuPrefRenameExtensions, "mnuPrefRenameExtensions", QStringLiteral("&Rename Extensions"));

    QMenu* directory = bar->addMenu(QStringLiteral("&Directory"));
    directory->setObjectName(QStringLiteral("mnuDirectory"));
    AddAction(directory, actions_.mnuFilterFiles, "mnuFilterFiles", QStringLiteral("Fi&lter Files"));
    AddAction(directory, actions_.mnuFilterDirs, "mnuFilterDirs", QStringLiteral("Filter &Directories"), {}, true);
    directory->addSeparator();
    AddAction(directory, actions_.mnuGroupSelect, "mnuGroupSelect", QStringLiteral("&Group Select"));
    directory->addSeparator();
    AddAction(directory, actions_.mnuFindFile, "mnuFindFile", QStringLiteral("&Find File"), QKeySequence(Qt::CTRL | Qt::Key_F));
    AddAction(directory, actions_.mnuFindNext, "mnuFindNext", QStringLiteral("F&ind Next"), Keys(Qt::Key_F3));
    directory->addSeparator();
    AddAction(directory, actions_.mnuViewRawDir, "mnuViewRawDir", QStringLiteral("&View Raw Directory"));
    AddAction(directory, actions_.mnuCopyLog, "mnuCopyLog", QStringLiteral("&Copy Log to Clipboard"));
    directory->addSeparator();
    AddAction(directory, actions_.mnuResolveLinks, "mnuResolveLinks", QStringLiteral("&Resolve Links as Files"), {}, true);
    AddAction(directory, actions_.mnuShowLinks, "mnuShowLinks", QStringLiteral("&Show Links"), {}, true);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    AddAction(help, actions_.mnuContents, "mnuContents", QStringLiteral("&Contents"), Keys(Qt::Key_F1));
    help->addSeparator();
    AddAction(help, actions_.mnuAbout, "mnuAbout", QStringLiteral("&About..."));

    // The window frame's own menu cannot take entries on this platform; the site manager entry
    // that it would carry sits in the menu of the window's bars instead (right click on the
    // toolbar or the quick-connect bar).
    frameMenu_ = new QMenu(this);
    // A standalone popup, not placed on the bar, so it appears only where other code pops it up.
    // Its Site Manager entry is a separate action from mnuSiteManager, so each one must be enabled
    // and connected on its own.
    frameMenu_->setObjectName(QStringLiteral("mnuFrame"));
    frameMenu_->addSeparator();
    AddAction(frameMenu_, actions_.mnuFrameSiteManager, "mnuFrameSiteManager", QStringLiteral("&Site Manager"));
}

void TfrmMain::BuildToolbar()
{
    // BuildMenus must already have run, because each button below reads its menu entry from
    // actions_.
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("Toolbar"));
    toolbar_->setMovable(false);
    // Pictures only, each with its hint, so that every button fits the designed width.
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->setIconSize(QSize(24, 24));
    // PreventContextMenu keeps a right click on the bar from being passed up to the main window,
    // so QMainWindow's own popup listing the bars does not appear.
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);

    using A = TMainActions;
    // Describes one button: the TMainActions member that receives the created action, the hint
    // used as both caption and tooltip, the member holding the menu entry it mirrors, and an icon
    // from the current style.
    struct TButton {
        const char* name;
        QAction* A::*member;
        const char* hint;
        QAction* A::*command;  // the menu entry it does the same as
        QStyle::StandardPixmap icon;
    };
    // Each row is one group of buttons, with a separator between groups. Rows have five slots and
    // unused slots are zero-filled, so their name is null and the loop stops there. The largest
    // group, the file group, fills slots 0 to 3 and stops at slot 4. A group of five would run to
    // the end with no null, and a sixth button needs a larger bound.
    const TButton groups[][5] = {
        {{"btnConnect", &A::btnConnect, "Connect", &A::mnuConnect, QStyle::SP_DialogYesButton},
         {"btnDisconnect", &A::btnDisconnect, "Disconnect", &A::mnuDisconnect, QStyle::SP_DialogNoButton},
         {"btnAbort", &A::btnAbort, "Abort", &A::mnuAbort, QStyle::SP_BrowserStop}},
        {{"btnSiteManager", &A::btnSiteManager, "Site manager", &A::mnuSiteManager, QStyle::SP_DirHomeIcon},
         {"btnPreferences", &A::btnPreferences, "Preferences", &A::mnuPrefGeneral, QStyle::SP_FileDialogDetailedView}},
        {{"btnSendQueue", &A::btnSendQueue, "Send queue", &A::mnuTransferQueue, QStyle::SP_MediaPlay},
         {"btnAddQueue", &A::btnAddQueue, "Add to queue", &A::mnuQueueAdd, QStyle::SP_FileDialogNewFolder},
         {"btnClearQueue", &A::btnClearQueue, "Clear queue", &A::mnuClearQueue, QStyle::SP_DialogResetButton}},
        {{"btnViewFile", &A::btnViewFile, "View file", &A::mnuView, QStyle::SP_FileDialogContentsView},
         {"btnEditFile", &A::btnEditFile, "Edit file", &A::mnuEdit, QStyle::SP_FileIcon},
         {"btnDeleteFile", &A::btnDeleteFile, "Delete file", &A::mnuDelete, QStyle::SP_TrashIcon},
         {"btnProperties", &A::btnProperties, "Properties", &A::mnuProperties, QStyle::SP_FileDialogInfoView}},
        {{"btnAddSite", &A::btnAddSite, "Add site", &A::mnuAddSite, QStyle::SP_DialogSaveButton},
         {"btnShortcut", &A::btnShortcut, "Desktop shortcut", &A::mnuCreateShortcut, QStyle::SP_DesktopIcon},
         {"btnRunScript", &A::btnRunScript, "Run script", &A::mnuRunScript, QStyle::SP_CommandLink}},
        {{"btnChangeDir", &A::btnChangeDir, "Change directory", &A::mnuChangeDir, QStyle::SP_DirOpenIcon},
         {"btnRefresh", &A::btnRefresh, "Refresh", &A::mnuRefresh, QStyle::SP_BrowserReload}},
    };
    // Puts a separator between groups but not before the first one, so six groups give five
    // separators.
    bool first = true;
    for (const auto& group : groups) {
        if (!first)
            toolbar_->addSeparator();
        first = false;
        for (const TButton& b : group) {
            // A null name marks the end of a shorter group.
            if (!b.name)
                break;
            // With no menu, the button is only created, left disabled and stored through the
            // pointer-to-member, for example in actions_.btnRefresh for the last entry.
            QAction* button = AddAction(nullptr, actions_.*b.member, b.name, QString::fromLatin1(b.hint));
            button->setToolTip(QString::fromLatin1(b.hint));
            button->setIcon(style()->standardIcon(b.icon));
            toolbar_->addAction(button);
            // Connect and Disconnect keep their own enabled state (the menu entries follow them);
            // the other buttons follow their menu entry.
            if (b.member == &A::btnConnect || b.member == &A::btnDisconnect)
                continue;
            // Reads the menu entry through its member pointer; if BuildMenus has not filled it,
            // connect gets a null sender.
            QAction* command = actions_.*b.command;
            // QAction::changed fires on any change to the entry, such as its text, check or
            // enabled state, and the lambda copies only the enabled state. Both start disabled, so
            // they agree until the entry first changes.
            connect(command, &QAction::changed, button, [button, command] {
                button->setEnabled(command->isEnabled());
            });
            // Clicking the button triggers the menu entry, so only the entry's triggered signal
            // needs a handler. With the entry as context, the link ends if the entry is destroyed.
            connect(button, &QAction::triggered, command, [command] { command->trigger(); });
        }
    }
}
