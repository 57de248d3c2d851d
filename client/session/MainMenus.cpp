// The main window's menus and toolbar: every entry with its caption and shortcut. Entries whose
// commands are not part of this window yet stay disabled (EnableBuiltCommands).
#include "client/session/Main.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

QKeySequence Keys(int key) { return QKeySequence(key); }

} // namespace

QAction* TfrmMain::AddAction(QMenu* menu, const char* name, const QString& text, const QKeySequence& key,
                             bool checkable)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        action->setShortcut(key);
    action->setCheckable(checkable);
    action->setEnabled(false);
    if (menu)
        menu->addAction(action);
    actions_.insert(action->objectName(), action);
    return action;
}

void TfrmMain::BuildMenus()
{
    QMenuBar* bar = menuBar();

    serverMenu_ = bar->addMenu(QStringLiteral("&Server"));
    serverMenu_->setObjectName(QStringLiteral("mnuServer"));
    AddAction(serverMenu_, "mnuConnect", QStringLiteral("&Connect"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    AddAction(serverMenu_, "mnuDisconnect", QStringLiteral("&Disconnect"), QKeySequence(Qt::CTRL | Qt::Key_D));
    AddAction(serverMenu_, "mnuReconnect", QStringLiteral("&Re-connect"));
    serverMenu_->addSeparator();
    AddAction(serverMenu_, "mnuSave", QStringLiteral("&Save"));
    AddAction(serverMenu_, "mnuPrint", QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P));
    serverMenu_->addSeparator();
    AddAction(serverMenu_, "mnuHide", QStringLiteral("&Hide"), QKeySequence(Qt::CTRL | Qt::Key_H));
    serverMenu_->addSeparator();
    AddAction(serverMenu_, "mnuExit", QStringLiteral("E&xit"));

    QMenu* sites = bar->addMenu(QStringLiteral("S&ites"));
    sites->setObjectName(QStringLiteral("mnuSites"));
    AddAction(sites, "mnuSiteManager", QStringLiteral("Site &Manager"), Keys(Qt::Key_F4));
    sites->addSeparator();
    AddAction(sites, "mnuAddSite", QStringLiteral("&Add Current Site"), QKeySequence(Qt::CTRL | Qt::Key_N));
    AddAction(sites, "mnuEditSite", QStringLiteral("&Edit Current Site"), Keys(Qt::Key_F8));
    AddAction(sites, "mnuCreateShortcut", QStringLiteral("Create &Shortcut"));
    sites->addSeparator();
    AddAction(sites, "mnuSaveLocalPath", QStringLiteral("Save &Local Path"), Keys(Qt::Key_F6));
    AddAction(sites, "mnuSaveRemotePath", QStringLiteral("Save &Remote Path"), Keys(Qt::Key_F7));
    sites->addSeparator();
    AddAction(sites, "mnuBrowseServer", QStringLiteral("Browse Server"), QKeySequence(Qt::CTRL | Qt::Key_B));
    sites->addSeparator();
    AddAction(sites, "mnuNewSession", QStringLiteral("&New Session"));

    QMenu* commands = bar->addMenu(QStringLiteral("C&ommands"));
    commands->setObjectName(QStringLiteral("mnuCommands"));
    AddAction(commands, "mnuDownload", QStringLiteral("Downl&oad"), QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    AddAction(commands, "mnuUpload", QStringLiteral("Upload"), QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    commands->addSeparator();
    AddAction(commands, "mnuEdit", QStringLiteral("&Edit"), QKeySequence(Qt::CTRL | Qt::Key_E));
    AddAction(commands, "mnuView", QStringLiteral("&View"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    AddAction(commands, "mnuMove", QStringLiteral("&Move"), QKeySequence(Qt::CTRL | Qt::Key_M));
    AddAction(commands, "mnuExecute", QStringLiteral("E&xecute"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    commands->addSeparator();
    AddAction(commands, "mnuManualDownload", QStringLiteral("Man&ual Download"));
    commands->addSeparator();
    AddAction(commands, "mnuDelete", QStringLiteral("De&lete"));
    AddAction(commands, "mnuChmod", QStringLiteral("&Chmod"), QKeySequence(Qt::CTRL | Qt::Key_O));
    AddAction(commands, "mnuRename", QStringLiteral("&Rename"), Keys(Qt::Key_F2));
    AddAction(commands, "mnuProperties", QStringLiteral("&Properties"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    commands->addSeparator();
    AddAction(commands, "mnuMakeDir", QStringLiteral("Make &Directory"), Keys(Qt::Key_Insert));
    AddAction(commands, "mnuChangeDir", QStringLiteral("C&hange Directory"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    commands->addSeparator();
    AddAction(commands, "mnuAbort", QStringLiteral("&Abort"), Keys(Qt::Key_F9));
    commands->addSeparator();
    QMenu* custom = commands->addMenu(QStringLiteral("Custom Commands"));
    custom->setObjectName(QStringLiteral("mnuCustomCommands"));
    custom->setEnabled(false);

    QMenu* queue = bar->addMenu(QStringLiteral("&Queue"));
    queue->setObjectName(QStringLiteral("mnuQueue"));
    AddAction(queue, "mnuQueueAdd", QStringLiteral("&Add Files"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    AddAction(queue, "mnuQueueDelete", QStringLiteral("&Delete Files"));
    AddAction(queue, "mnuQueueEditTarget", QStringLiteral("&Edit Target"));
    queue->addSeparator();
    AddAction(queue, "mnuQueueUp", QStringLiteral("Move &Up"));
    AddAction(queue, "mnuQueueDown", QStringLiteral("&Move Down"));
    queue->addSeparator();
    AddAction(queue, "mnuQueueInfo", QStringLiteral("Queue I&nfo"));
    queue->addSeparator();
    AddAction(queue, "mnuLoadQueue", QStringLiteral("&Load Queue"));
    AddAction(queue, "mnuSaveQueue", QStringLiteral("&Save Queue"));
    queue->addSeparator();
    AddAction(queue, "mnuClearQueue", QStringLiteral("&Clear Queue"));
    queue->addSeparator();
    AddAction(queue, "mnuTransferQueue", QStringLiteral("&Transfer Queue"), QKeySequence(Qt::CTRL | Qt::Key_T));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    viewMenu_ = view;
    view->setObjectName(QStringLiteral("mnuViewMenu"));
    auto* styles = new QActionGroup(this);
    styles->addAction(AddAction(view, "mnuLargeIcons", QStringLiteral("Lar&ge Icons"), {}, true));
    styles->addAction(AddAction(view, "mnuSmallIcons", QStringLiteral("S&mall Icons"), {}, true));
    styles->addAction(AddAction(view, "mnuList", QStringLiteral("&List"), {}, true));
    styles->addAction(AddAction(view, "mnuDetails", QStringLiteral("&Details"), {}, true));
    view->addSeparator();
    QMenu* arrange = view->addMenu(QStringLiteral("&Arrange Icons"));
    arrange->setObjectName(QStringLiteral("mnuArrange"));
    AddAction(arrange, "mnuByName", QStringLiteral("by Name"));
    AddAction(arrange, "mnuByExtension", QStringLiteral("by Extension"));
    AddAction(arrange, "mnuBySize", QStringLiteral("by Size"));
    AddAction(arrange, "mnuByDate", QStringLiteral("by Date"));
    arrange->addSeparator();
    AddAction(arrange, "mnuAutoArrange", QStringLiteral("Auto Arrange"), {}, true);
    AddAction(view, "mnuLineUp", QStringLiteral("Line &Up Icons"));
    view->addSeparator();
    AddAction(view, "mnuSelectAll", QStringLiteral("&Select All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    // Ctrl+I belongs to the first entry that names it in menu order.
    AddAction(view, "mnuInvertSelection", QStringLiteral("&Invert Selection"), QKeySequence(Qt::CTRL | Qt::Key_I));
    view->addSeparator();
    AddAction(view, "mnuRefresh", QStringLiteral("&Refresh"), Keys(Qt::Key_F5));

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    // Shown with Ctrl+I, which "&Invert Selection" receives.
    AddAction(tools, "mnuAntiIdle", QStringLiteral("Anti-&Idle\tCtrl+I"), {}, true);
    tools->addSeparator();
    AddAction(tools, "mnuRunScript", QStringLiteral("Run &Script"), QKeySequence(Qt::CTRL | Qt::Key_S));
    AddAction(tools, "mnuScriptShortcut", QStringLiteral("Script Sh&ortcut"));
    AddAction(tools, "mnuScriptCommand", QStringLiteral("Script &Command"));
    tools->addSeparator();
    AddAction(tools, "mnuOpenURL", QStringLiteral("&Open URL"));
    AddAction(tools, "mnuRunProgram", QStringLiteral("Run &Program"));
    tools->addSeparator();
    AddAction(tools, "mnuClearHistory", QStringLiteral("Clear Login &History"));
    AddAction(tools, "mnuFlushCache", QStringLiteral("Fl&ush Cache"));
    tools->addSeparator();
    AddAction(tools, "mnuRawCommand", QStringLiteral("&Raw Command"), QKeySequence(Qt::CTRL | Qt::Key_R));

    optionsMenu_ = bar->addMenu(QStringLiteral("O&ptions"));
    optionsMenu_->setObjectName(QStringLiteral("mnuOptions"));
    AddAction(optionsMenu_, "mnuShowQueue", QStringLiteral("Show &Queue"), {}, true);
    AddAction(optionsMenu_, "mnuShowToolbar", QStringLiteral("Show &Toolbar"), {}, true);
    AddAction(optionsMenu_, "mnuShowPrompts", QStringLiteral("Sh&ow Prompts"), {}, true);
    optionsMenu_->addSeparator();
    AddAction(optionsMenu_, "mnuSiteResumes", QStringLiteral("Site R&esumes"), {}, true);
    optionsMenu_->addSeparator();
    AddAction(optionsMenu_, "mnuHaltTransfer", QStringLiteral("&Halt Transfer"), {}, true);
    QMenu* complete = optionsMenu_->addMenu(QStringLiteral("T&ransfer Complete"));
    complete->setObjectName(QStringLiteral("mnuTransferComplete"));
    AddAction(complete, "mnuCompleteIdle", QStringLiteral("&Idle"), {}, true);
    AddAction(complete, "mnuCompleteDisconnect", QStringLiteral("&Disconnect"), {}, true);
    AddAction(complete, "mnuCompleteHangup", QStringLiteral("&Hangup ISP"), {}, true);
    AddAction(complete, "mnuCompleteQuit", QStringLiteral("&Quit Corvane"), {}, true);
    optionsMenu_->addSeparator();
    AddAction(optionsMenu_, "mnuDDEClient", QStringLiteral("&DDE Client"), {}, true);
    optionsMenu_->addSeparator();
    QMenu* prefs = optionsMenu_->addMenu(QStringLiteral("&Preferences"));
    prefs->setObjectName(QStringLiteral("mnuPreferences"));
    AddAction(prefs, "mnuPrefGeneral", QStringLiteral("&General"));
    AddAction(prefs, "mnuPrefCustomCommands", QStringLiteral("&Custom Commands"));
    AddAction(prefs, "mnuPrefAsciiExtensions", QStringLiteral("&ASCII Extensions"));
    AddAction(prefs, "mnuPrefRenameExtensions", QStringLiteral("&Rename Extensions"));

    QMenu* directory = bar->addMenu(QStringLiteral("&Directory"));
    directory->setObjectName(QStringLiteral("mnuDirectory"));
    AddAction(directory, "mnuFilterFiles", QStringLiteral("Fi&lter Files"));
    AddAction(directory, "mnuFilterDirs", QStringLiteral("Filter &Directories"), {}, true);
    directory->addSeparator();
    AddAction(directory, "mnuGroupSelect", QStringLiteral("&Group Select"));
    directory->addSeparator();
    AddAction(directory, "mnuFindFile", QStringLiteral("&Find File"), QKeySequence(Qt::CTRL | Qt::Key_F));
    AddAction(directory, "mnuFindNext", QStringLiteral("F&ind Next"), Keys(Qt::Key_F3));
    directory->addSeparator();
    AddAction(directory, "mnuViewRawDir", QStringLiteral("&View Raw Directory"));
    AddAction(directory, "mnuCopyLog", QStringLiteral("&Copy Log to Clipboard"));
    directory->addSeparator();
    AddAction(directory, "mnuResolveLinks", QStringLiteral("&Resolve Links as Files"), {}, true);
    AddAction(directory, "mnuShowLinks", QStringLiteral("&Show Links"), {}, true);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    AddAction(help, "mnuContents", QStringLiteral("&Contents"), Keys(Qt::Key_F1));
    help->addSeparator();
    AddAction(help, "mnuAbout", QStringLiteral("&About..."));

    // The window frame's own menu cannot take entries on this platform; the site manager entry
    // that it would carry sits in the menu of the window's bars instead (right click on the
    // toolbar or the quick-connect bar).
    frameMenu_ = new QMenu(this);
    frameMenu_->setObjectName(QStringLiteral("mnuFrame"));
    frameMenu_->addSeparator();
    AddAction(frameMenu_, "mnuFrameSiteManager", QStringLiteral("&Site Manager"));
}

void TfrmMain::BuildToolbar()
{
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("Toolbar"));
    toolbar_->setMovable(false);
    // Pictures only, each with its hint, so that every button fits the designed width.
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->setIconSize(QSize(24, 24));
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);

    struct TButton {
        const char* name;
        const char* hint;
        const char* command;  // the menu entry it does the same as
        QStyle::StandardPixmap icon;
    };
    const TButton groups[][5] = {
        {{"btnConnect", "Connect", "mnuConnect", QStyle::SP_DialogYesButton},
         {"btnDisconnect", "Disconnect", "mnuDisconnect", QStyle::SP_DialogNoButton},
         {"btnAbort", "Abort", "mnuAbort", QStyle::SP_BrowserStop}},
        {{"btnSiteManager", "Site manager", "mnuSiteManager", QStyle::SP_DirHomeIcon},
         {"btnPreferences", "Preferences", "mnuPrefGeneral", QStyle::SP_FileDialogDetailedView}},
        {{"btnSendQueue", "Send queue", "mnuTransferQueue", QStyle::SP_MediaPlay},
         {"btnAddQueue", "Add to queue", "mnuQueueAdd", QStyle::SP_FileDialogNewFolder},
         {"btnClearQueue", "Clear queue", "mnuClearQueue", QStyle::SP_DialogResetButton}},
        {{"btnViewFile", "View file", "mnuView", QStyle::SP_FileDialogContentsView},
         {"btnEditFile", "Edit file", "mnuEdit", QStyle::SP_FileIcon},
         {"btnDeleteFile", "Delete file", "mnuDelete", QStyle::SP_TrashIcon},
         {"btnProperties", "Properties", "mnuProperties", QStyle::SP_FileDialogInfoView}},
        {{"btnAddSite", "Add site", "mnuAddSite", QStyle::SP_DialogSaveButton},
         {"btnShortcut", "Desktop shortcut", "mnuCreateShortcut", QStyle::SP_DesktopIcon},
         {"btnRunScript", "Run script", "mnuRunScript", QStyle::SP_CommandLink}},
        {{"btnChangeDir", "Change directory", "mnuChangeDir", QStyle::SP_DirOpenIcon},
         {"btnRefresh", "Refresh", "mnuRefresh", QStyle::SP_BrowserReload}},
    };
    bool first = true;
    for (const auto& group : groups) {
        if (!first)
            toolbar_->addSeparator();
        first = false;
        for (const TButton& b : group) {
            if (!b.name)
                break;
            QAction* button = AddAction(nullptr, b.name, QString::fromLatin1(b.hint));
            button->setToolTip(QString::fromLatin1(b.hint));
            button->setIcon(style()->standardIcon(b.icon));
            toolbar_->addAction(button);
            // Connect and Disconnect keep their own enabled state and are wired to their
            // handlers directly; the other buttons follow their menu entry.
            const QString name = QString::fromLatin1(b.name);
            if (name == QLatin1String("btnConnect") || name == QLatin1String("btnDisconnect"))
                continue;
            QAction* command = actions_.value(QString::fromLatin1(b.command));
            connect(command, &QAction::changed, button, [button, command] {
                button->setEnabled(command->isEnabled());
            });
            connect(button, &QAction::triggered, command, [command] { command->trigger(); });
        }
    }
}
