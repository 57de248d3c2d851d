#include "client/session/Main.h"

#include "client/common/ProductInfo.h"
#include "client/dialogs/AboutDialog.h"
#include "client/panes/FitColumns.h"
#include "client/dialogs/DialogPrompts.h"
#include "client/dialogs/ServerMessageWindow.h"
#include "client/panes/FtpRemoteSource.h"
#include "client/panes/PaneDialogs.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/Panes.h"
#include "client/panes/PathHelpers.h"
#include "client/panes/FileOperations.h"
#include "platform/ProgramLauncher.h"
#include "client/common/FileDialogs.h"
#include "client/session/CrashReport.h"
#include "client/session/CustomCommandRun.h"
#include "client/session/DisplaySettings.h"
#include "client/session/EventSound.h"
#include "client/session/DialUpLink.h"
#include "client/session/QtPrompts.h"
#include "client/session/QuickConnectBar.h"
#include "client/session/SessionHandover.h"
#include "client/session/SessionSites.h"
#include "client/session/SiteCommands.h"
#include "client/session/StatusBarController.h"
#include "client/session/StatusLogView.h"
#include "client/session/TrayIcon.h"
#include "client/session/WindowPlacement.h"
#include "client/session/WindowTransfers.h"
#include "client/panes/QueueFile.h"
#include "client/sites/SiteDatabase.h"
#include "controls/cXConsole.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/DataDir.h"
#include "platform/IniFile.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace corvane::session;

namespace {

// The window as designed, before any saved state is applied.
constexpr int kDesignedLeft = 40;
constexpr int kDesignedTop = 30;
constexpr int kDesignedWidth = 1000;
constexpr int kDesignedHeight = 680;

// The panes' side of the session: its state and switches (connection control), the log, the
// scripts. Nothing passes through the window.
class TPaneSession : public TPaneHost {
public:
    TPaneSession(std::function<TSessionControl&()> session, std::function<TTransferControl&()> transfers,
                 TStatusLog& log, TAutomation& scripts, const TcXConsole& console)
        : session_(std::move(session)), transfers_(std::move(transfers)), log_(log), scripts_(scripts),
          console_(console)
    {
    }
    TSessionState SessionState() const override { return session_().SessionState(); }
    void SetSessionState(TSessionState state) override { session_().SetSessionState(state); }
    void SetBusy() override { session_().SetBusy(); }
    void SetReady() override { session_().SetReady(); }
    void ShowStatus(int code) override { session_().ShowStatus(code); }
    void LogLine(const QString& text, TLogKind kind) override { log_.LogLine(text, kind); }
    bool ScriptRunning() const override { return scripts_.ScriptRunning(); }
    // The end of a listing continues a batch (entering a folder, the interrupted batch), else the
    // session is ready.
    void RemoteListingFinished() override
    {
        if (!transfers_().ContinueAfterListing() && !(ContinueFileOperations && ContinueFileOperations()))
            session_().SetReady();
    }
    // A recursive delete goes on from the listing of each folder it enters.
    std::function<bool()> ContinueFileOperations;
    QFont LogFont() const override { return console_.font(); }
    bool DdeClientOn() const override { return scripts_.DdeClient().IsOpen(); }
    void SendDdeLine(const QString& line) override { scripts_.DdeClient().SendToDdeClient(line); }

private:
    std::function<TSessionControl&()> session_;
    std::function<TTransferControl&()> transfers_;
    TStatusLog& log_;
    TAutomation& scripts_;
    const TcXConsole& console_;
};

} // namespace

// =============================================================================================
// Creation

TfrmMain::TfrmMain(std::unique_ptr<TPrompts> prompts, QWidget* parent)
    : QMainWindow(parent), prompts_(std::move(prompts))
{
    // The Qt boxes for messages and input, the program's own dialogs for the rest.
    if (!prompts_)
        prompts_ = std::make_unique<TDialogPrompts>(std::make_unique<TQtPrompts>(this), this);
    setObjectName(QStringLiteral("frmMain"));
    StartProgram = StartWithHandedPassword;

    ftp_ = new TFtp(this);
    DialUpFactory = SystemDialUpFactory();
    settings_ = std::make_unique<TIniFile>(DataFilePath(QStringLiteral("corvane.ini")));
    FirstRun = !settings_->FileExists();
    sites_ = std::make_unique<TSiteDatabase>(DataFilePath(QStringLiteral("sites.ini")), *prompts_);
    stats_ = std::make_unique<TIniFile>(DataFilePath(QStringLiteral("stats.dat")));
    // A statistics file that cannot be written is an unexpected error like any other.
    statistics_ = std::make_unique<TStatisticsUpdates>(*stats_, [this](const QString& error) {
        if (TCrashReporter* reporter = TCrashReporter::Current())
            reporter->ReportCrash(error);
        else
            prompts_->ShowError(error);
    });

    const TWindowDesign design{kDesignedTop, kDesignedLeft, kDesignedWidth, kDesignedHeight};
    setup_ = DefaultSettings(design);
    LoadSettings(*settings_, setup_);
    // There is never an older settings file on this platform: the import is done once and for all.
    try {
        if (sites_->Ini().ReadInteger(QStringLiteral("_Groups_"), QStringLiteral("Import"), 0) == 0)
            sites_->Ini().WriteInteger(QStringLiteral("_Groups_"), QStringLiteral("Import"), 1);
        sites_->SetImportFlag(1);
    } catch (const TIniError& e) {
        prompts_->ShowError(e.Message());
    }
    LoadDisplaySettings(*settings_, setup_);

    // The session state is ssStarting until the first resize.
    ComposeConcerns();
    connection_->State = ssStarting;
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TfrmMain::ClipboardChanged);
    caption_ = corvane::ProductTitle();
    ApplicationTitle = corvane::ProductTitle();
    ShowWindowTitle();

    ConnectCommands();
    EnableBuiltCommands();
    ConnectPreferenceCommands();
    WireEngineEvents();
    actions_.btnConnect->setEnabled(false);
    actions_.btnDisconnect->setEnabled(false);
    RemotePane().PathBox()->setEnabled(false);

    ApplyDisplaySettings();
    transfers_->ResetCompletionAction(false);
    bar_->SetTransferModeDisplay(2);
    LoadLoginHistory();

    // A Path that names no directory becomes the root, in the one settings object: the panes
    // fall back to it whenever their directory goes away.
    if (!setup_.Path.isEmpty())
        setup_.Path = LocalStartDirectory(setup_.Path);

    LoadWindowState(*settings_, setup_, design);
    LoadWindowSettings();

    panes_->ShowLocalDirectory(LocalStartDirectory(setup_.Path));
    connection_->ShowStatus(0);
}

TfrmMain::~TfrmMain()
{
    // The pane widgets go with the layout before the panes' logic, which outlives them safely;
    // nothing may reach either through the application's event filter or the session meanwhile.
    qApp->removeEventFilter(this);
    // The engine's events reach the concerns through connections that end with them.
    disconnect(ftp_, nullptr, nullptr, nullptr);
    delete centralWidget();
    siteCommands_.reset();
    fileOps_.reset();
    connection_.reset();
    transfers_.reset();
    panes_.reset();
}

void TfrmMain::ComposeConcerns()
{
    automation_ = std::make_unique<TAutomation>(*this);
    BuildMenus();
    BuildLayout();
    BuildToolbar();

    sessionSites_ = std::make_unique<TSessionSites>(*sites_, *statistics_, *prompts_);
    TWindowTransferSession session;
    session.Session = [this]() -> TSessionControl& { return *connection_; };
    session.PendingAction = [this] { return connection_->PendingAction; };
    session.SetPendingAction = [this](TPendingAction action) { connection_->PendingAction = action; };
    session.SiteName = [this] { return connection_->CurrentSiteName; };
    session.RenameExtensions = [this] { return connection_->SessionRenameExtensions; };
    session.SessionTitle = [this] { return connection_->SessionTitle; };
    session.ShowApplicationTitle = [this](const QString& title) {
        ApplicationTitle = title;
        tray_->SetToolTip(title);
        ShowWindowTitle();
    };
    session.LocalPaneWidth = [this] { return LocalPaneWidth(); };
    session.PlaySound = [this](int kind, const QString& file) { PlayEventSound(kind, file); };
    session.StopAntiIdle = [this] { connection_->IdleTimer().stop(); };
    session.ApplyTransferComplete = [this] {
        const std::optional<TCompletionAction> choice = completionChoice_.Choice();
        ApplyTransferCompleteChoice();
        return choice && *choice != caIdle;
    };
    transfers_ = std::make_unique<TWindowTransfers>(
        TWindowTransferParts{*ftp_, *queue_, *panes_, *status_, *statusLog_, *statistics_, completionChoice_, actions_,
                             setup_, *prompts_, *bar_->TransferModePanel(), *this},
        std::move(session));
    connection_ = std::make_unique<TConnectionControl>(TConnectionParts{
        *ftp_, setup_, *bar_, *statusLog_, *panes_, *transfers_, *automation_, *sessionSites_, *prompts_, *this});
    automation_->Compose();
    siteCommands_ = std::make_unique<TSiteCommands>(TSiteCommands::TParts{
        *sites_, *stats_, *connection_, *bar_, *ftp_, *transfers_, *prompts_, setup_, actions_, this,
        [this] { return CurrentLocalDir(); }, [this] { return CurrentRemoteDir(); }});
    connect(siteCommands_.get(), &TSiteCommands::applicationTitleChanged, this, [this](const QString& title) {
        ApplicationTitle = title;
        ShowWindowTitle();
    });
    ComposeFileOperations();
}

void TfrmMain::WireEngineEvents()
{
    // Each event goes to the concern that handles it, connected once here; listing lines, the end
    // of a listing and a changed directory go straight to the remote pane. Every connection has
    // its receiver as context, so it ends with the receiver.
    TConnectionControl* cc = connection_.get();
    TRemotePaneController* remote = &panes_->Remote();
    connect(ftp_, &TFtp::OnFtpInfo, cc, [cc](TFtp*, int info, const QString& text) { cc->FTPInfo(info, text); });
    connect(ftp_, &TFtp::OnFtpError, cc, [cc](TFtp*, int error, const QString& text) { cc->FTPError(error, text); });
    connect(ftp_, &TFtp::OnLoggedIn, cc, [cc] { cc->FTPLoggedIn(); });
    connect(ftp_, &TFtp::OnFtpQuit, cc, [cc] { cc->FTPQuit(); });
    connect(ftp_, &TFtp::OnFtpReady, cc, [cc] { cc->FTPReady(); });
    connect(ftp_, &TFtp::OnRawCommand, cc, [cc] { cc->FTPRawCommand(); });
    connect(ftp_, &TFtp::OnTlsCertificate, cc,
            [cc](TFtp*, const TTlsInfo& info, bool* trust) { cc->FTPTlsCertificate(info, trust); });
    // The remote pane reads a listing's lines as the server's bytes after each received block
    // (and the rest at its end) rather than through a text event per line.
    ftp_->ReportListingLines = false;
    connect(ftp_, &TFtp::OnFtpInfo, remote, [remote](TFtp*, int info, const QString&) {
        if (info == ftpInfoProgress)
            remote->TakeArrivedLines();
    });
    connect(ftp_, &TFtp::OnDirectoryChanged, remote, [remote] { remote->FTPDirectoryChanged(); });
    connect(ftp_, &TFtp::OnListingDone, remote, [remote] { remote->FinishRemoteListing(); });
}

void TfrmMain::BuildLayout()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);

    bar_ = new TQuickConnectBar(actions_, central);
    layout->addWidget(bar_);

    bottomSplitter_ = new QSplitter(Qt::Vertical, central);
    bottomSplitter_->setObjectName(QStringLiteral("BottomSplitter"));
    paneSplitter_ = new QSplitter(Qt::Horizontal, bottomSplitter_);
    paneSplitter_->setObjectName(QStringLiteral("PaneSplitter"));

    queueSplitter_ = new QSplitter(Qt::Horizontal, bottomSplitter_);
    queueSplitter_->setObjectName(QStringLiteral("QueueSplitter"));
    queueSplitter_->setMinimumHeight(70);
    queue_ = new TCorvListView(queueSplitter_);
    queue_->setObjectName(QStringLiteral("queTransfer"));
    // Its columns, rows and commands are the transfers' (WindowTransfers).
    console_ = new TcXConsole(queueSplitter_);
    console_->setObjectName(QStringLiteral("Console"));
    // The session log: a 3-D border and a vertical scroll bar; server text is not marked up.
    console_->SetBorder(true);
    console_->SetVerticalScrollBar(true);
    console_->URLRecognize = false;
    console_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(console_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("&Copy to clipboard"), this, [this] { console_->CopyToClipboard(); });
        menu.addAction(QStringLiteral("C&lear"), this, [this] { console_->Clear(); });
        menu.exec(console_->mapToGlobal(pos));
    });
    queueSplitter_->addWidget(queue_);
    queueSplitter_->addWidget(console_);

    status_ = new TStatusBarController(statusBar(), this);
    status_->Panels().Progress = [this] {
        return std::pair<qint64, qint64>{ftp_->BytesTransferred, ftp_->ResumePos};
    };
    statusLog_ = new TStatusLogView(*console_, *status_, this);
    tray_ = new TTrayController(this, this);
    // The meter's estimate is the application title: the task bar (the window title) and the
    // tray icon's tip follow it.
    connect(&status_->Panels(), &TStatusBar::TitleChanged, this, [this](const QString& title) {
        ApplicationTitle = title;
        tray_->SetToolTip(title);
        ShowWindowTitle();
    });

    auto paneHost = std::make_unique<TPaneSession>([this]() -> TSessionControl& { return *connection_; },
                                                   [this]() -> TTransferControl& { return *transfers_; }, *statusLog_,
                                                   *automation_, *console_);
    paneHost->ContinueFileOperations = [this] { return fileOps_ && fileOps_->ContinueAfterListing(); };
    paneHost_ = std::move(paneHost);
    remoteSource_ = std::make_unique<TFtpRemoteSource>(*ftp_);
    paneDialogs_ = std::make_unique<TQtPaneDialogs>(this);
    paneOptions_ = std::make_unique<TPaneOptions>(TPaneOptions{setup_});
    panes_ = std::make_unique<TPanes>(*paneHost_, *remoteSource_, *prompts_, *paneDialogs_, *paneOptions_);
    paneSplitter_->addWidget(panes_->LocalPane());
    paneSplitter_->addWidget(panes_->RemotePane());

    bottomSplitter_->addWidget(paneSplitter_);
    bottomSplitter_->addWidget(queueSplitter_);
    bottomSplitter_->setCollapsible(1, false);
    layout->addWidget(bottomSplitter_, 1);
    setCentralWidget(central);

    // Columns after a splitter move: the panes refit both, the queue its own.
    connect(paneSplitter_, &QSplitter::splitterMoved, this, [this] {
        FitColumns(*LocalPane().List());
        FitColumns(*RemotePane().List());
    });
    connect(queueSplitter_, &QSplitter::splitterMoved, this, [this] { FitColumns(*queue_); });

    // Escape minimizes, wherever the focus is in the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { showMinimized(); });

    qApp->installEventFilter(this);
}

void TfrmMain::ApplyDisplaySettings()
{
    ::ApplyDisplaySettings(setup_, *LocalPane().List(), *RemotePane().List(), *queue_, *console_);
    console_->SetMaxLines(setup_.BuffSize);
    ftp_->ProxyHost = setup_.ProxyHost;
    ftp_->ProxyPort = setup_.ProxyPort;
    ftp_->ProxyUser = setup_.ProxyUser;
    ftp_->ProxyPass = setup_.ProxyPass;
    ftp_->LogFile = setup_.LogFile;
    ftp_->NoProxyHost = setup_.NoProxyHosts;
    status_->Panels().Meter().ShowCps = setup_.ShowCps;
}

// =============================================================================================
// Commands

void TfrmMain::ConnectCommands()
{
    const TMainActions& a = actions_;
    TConnectionControl* cc = connection_.get();
    auto on = [this](QAction* action, auto handler) { connect(action, &QAction::triggered, this, handler); };
    on(a.mnuConnect, [cc] { cc->btnConnectClick(); });
    on(a.btnConnect, [cc] { cc->btnConnectClick(); });
    on(a.mnuDisconnect, [cc] { cc->btnDisconnectClick(); });
    on(a.btnDisconnect, [cc] { cc->btnDisconnectClick(); });
    on(a.mnuReconnect, [cc] { cc->mnuReconnectClick(); });
    on(a.mnuAbort, [cc] { cc->btnAbortClick(); });
    on(a.mnuRawCommand, [cc] { cc->mnuRawCommandClick(); });
    on(a.mnuHaltTransfer, [this, cc] {
        const std::optional<bool> halt = cc->mnuHaltTransferClick();
        actions_.mnuHaltTransfer->setChecked(halt.value_or(false));
    });
    on(a.mnuExit, [this] { mnuExitClick(); });
    on(a.mnuShowToolbar, [this] { mnuShowToolbarClick(); });
    on(a.mnuShowPrompts, [this] { mnuShowPromptsClick(); });
    on(a.mnuShowQueue, [this] { mnuShowQueueClick(); });
    on(a.mnuOpenURL, [this] { mnuOpenURLClick(); });
    on(a.mnuRunProgram, [this] { mnuRunProgramClick(); });
    on(a.mnuContents, [this] { mnuContentsClick(); });
    on(a.mnuNewSession, [this] { mnuNewSessionClick(); });
    on(a.mnuClearHistory, [this] { mnuClearHistoryClick(); });
    on(a.mnuCopyLog, [this] { mnuCopyLogClick(); });
    on(a.mnuHide, [this] { mnuHideClick(); });
    on(a.mnuAbout, [this] { ShowAboutBox(this); });
    connect(bar_, &TQuickConnectBar::enterPressed, this, [cc] { cc->QuickConnectEnter(); });
    connect(bar_, &TQuickConnectBar::serverFieldEdited, this, [cc] { cc->ServerFieldEdited(); });

    // The menu entries of Connect, Disconnect and Re-connect follow the toolbar buttons at once,
    // so their shortcuts (Ctrl+D) work before the menu was ever opened.
    connect(a.btnConnect, &QAction::changed, this, [this] { actions_.mnuConnect->setEnabled(actions_.btnConnect->isEnabled()); });
    connect(a.btnDisconnect, &QAction::changed, this, [this] {
        const bool on = actions_.btnDisconnect->isEnabled();
        actions_.mnuDisconnect->setEnabled(on);
        actions_.mnuReconnect->setEnabled(on);
    });

    ConnectCompletionChoice();
    ConnectPaneCommands();
    ConnectTransferCommands();
    siteCommands_->ConnectCommands(sitesMenu_);
    ConnectFileCommands();

    connect(serverMenu_, &QMenu::aboutToShow, this, &TfrmMain::ServerMenuOpened);
    connect(viewMenu_, &QMenu::aboutToShow, this, &TfrmMain::ViewMenuOpened);
    connect(optionsMenu_, &QMenu::aboutToShow, this, &TfrmMain::OptionsMenuOpened);
    for (QWidget* bar : {static_cast<QWidget*>(toolbar_), static_cast<QWidget*>(bar_)}) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint& pos) { frameMenu_->exec(bar->mapToGlobal(pos)); });
    }
}

void TfrmMain::ConnectCompletionChoice()
{
    // Four mutually exclusive check marks. The group may be all unchecked (a new connection
    // without an XferOption), so it is not exclusive in Qt's sense; clicking the chosen entry
    // again keeps it chosen.
    auto* completion = new QActionGroup(this);
    completion->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = 0; i < 4; ++i) {
        QAction* entry = actions_.CompletionEntry(i);
        completion->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, entry, i] {
            entry->setChecked(true);
            completionChoice_.Choose(static_cast<TCompletionAction>(i));
        });
    }
}

void TfrmMain::EnableBuiltCommands()
{
    const TMainActions& a = actions_;
    for (QAction* action :
         {a.mnuConnect, a.mnuExit, a.mnuNewSession, a.mnuAbort, a.btnAbort, a.mnuAntiIdle, a.mnuOpenURL,
          a.mnuRunProgram, a.mnuClearHistory, a.mnuShowQueue, a.mnuShowToolbar, a.mnuShowPrompts,
          a.mnuSiteResumes, a.mnuCompleteIdle, a.mnuCompleteDisconnect, a.mnuCompleteHangup, a.mnuCompleteQuit,
          a.mnuCopyLog, a.mnuContents, a.mnuRawCommand, a.mnuAbout, a.mnuHide,
          // the transfers (the queue's entries follow the queue, UpdateQueueCommands)
          a.mnuDownload, a.mnuUpload, a.mnuHaltTransfer,
          // the panes' commands
          a.mnuChangeDir, a.mnuRefresh, a.mnuFilterFiles, a.mnuFilterDirs, a.mnuShowLinks, a.mnuResolveLinks,
          a.mnuSelectAll, a.mnuInvertSelection, a.mnuGroupSelect, a.mnuFindFile, a.mnuLargeIcons, a.mnuSmallIcons,
          a.mnuList, a.mnuDetails, a.mnuByName, a.mnuByExtension, a.mnuBySize, a.mnuByDate, a.mnuAutoArrange,
          a.mnuLineUp, a.mnuFlushCache})
        action->setEnabled(true);
    // These need a listed remote directory and an idle session.
    for (QAction* action : {a.mnuViewRawDir, a.mnuSave, a.mnuPrint})
        action->setEnabled(false);
}

void TfrmMain::ConnectTransferCommands()
{
    TWindowTransfers* t = transfers_.get();
    const TMainActions& a = actions_;
    auto on = [this](QAction* action, auto handler) { connect(action, &QAction::triggered, this, handler); };
    on(a.mnuDownload, [t] { t->StartDownload(true); });
    on(a.mnuUpload, [t] { t->StartUpload(true); });
    on(a.mnuTransferQueue, [t] { t->TransferQueue(); });
    on(a.btnSendQueue, [t] { t->TransferQueue(); });
    auto addSelection = [this, t] {
        t->AddSelectionToQueue(panes_->RemoteActive() ? TTransferSide::Remote : TTransferSide::Local);
    };
    on(a.mnuQueueAdd, addSelection);
    on(a.btnAddQueue, addSelection);
    on(a.mnuQueueDelete, [t] { t->DeleteSelectedEntries(); });
    on(a.mnuQueueEditTarget, [t] { t->EditTargetOfSelection(); });
    on(a.mnuQueueUp, [t] { t->MoveSelectionUp(); });
    on(a.mnuQueueDown, [t] { t->MoveSelectionDown(); });
    on(a.mnuQueueInfo, [t] { t->ShowQueueInfo(); });
    on(a.mnuLoadQueue, [t] { t->LoadQueueFromMenu(); });
    on(a.mnuSaveQueue, [t] { t->SaveQueueFromMenu(); });
    on(a.mnuClearQueue, [t] { t->ClearQueueFromMenu(); });
    on(a.btnClearQueue, [t] { t->ClearQueueFromMenu(); });
    // The Delete key in the queue removes the selected entries.
    auto* del = new QShortcut(QKeySequence::Delete, queue_);
    del->setContext(Qt::WidgetWithChildrenShortcut);
    connect(del, &QShortcut::activated, this, [t] { t->DeleteSelectedEntries(); });
    if (QMenu* queueMenu = menuBar()->findChild<QMenu*>(QStringLiteral("mnuQueue")))
        connect(queueMenu, &QMenu::aboutToShow, t, &TWindowTransfers::UpdateQueueCommands);
    // The queue commands follow the session: after each event that may end a chain.
    for (auto signal : {&TFtp::OnFtpReady, &TFtp::OnListingDone, &TFtp::OnLoggedIn, &TFtp::OnFtpQuit})
        connect(ftp_, signal, t, [t] { QTimer::singleShot(0, t, &TWindowTransfers::UpdateQueueCommands); });
    // The command popup (transfers, queue and file commands) is the file commands' (ShowCommandPopup).
    t->WirePaneCommands();
    t->UpdateQueueCommands();
}

void TfrmMain::ConnectPaneCommands()
{
    TPanes* p = panes_.get();
    const TMainActions& a = actions_;
    auto on = [this](QAction* action, auto handler) { connect(action, &QAction::triggered, this, handler); };
    on(a.mnuChangeDir, [p] { p->ChangeDirectory(); });
    on(a.mnuRefresh, [this, p] {
        // From any other control than the panes, Refresh means the local pane.
        QWidget* focus = QApplication::focusWidget();
        const bool inPanes = focus && (LocalPane().isAncestorOf(focus) || RemotePane().isAncestorOf(focus));
        if (!inPanes)
            p->SetRemoteActive(false);
        p->Refresh();
    });
    on(a.mnuFilterFiles, [p] { p->FilterFiles(); });
    on(a.mnuFilterDirs, [this, p] {
        p->ToggleFilterDirectories();
        actions_.mnuFilterDirs->setChecked(paneOptions_->FilterDirectories);
    });
    on(a.mnuShowLinks, [this, p] {
        p->ToggleShowLinks();
        actions_.mnuShowLinks->setChecked(setup_.ShowLinks);
    });
    on(a.mnuResolveLinks, [this, p] {
        p->ToggleResolveLinks();
        actions_.mnuResolveLinks->setChecked(setup_.ResolveFile);
    });
    on(a.mnuSelectAll, [p] { p->SelectAll(); });
    on(a.mnuInvertSelection, [p] { p->InvertSelection(); });
    on(a.mnuGroupSelect, [p] { p->GroupSelect(); });
    on(a.mnuFindFile, [p] { p->FindFile(); });
    on(a.mnuFindNext, [p] { p->FindNext(); });
    connect(p, &TPanes::findNextEnabledChanged, a.mnuFindNext, &QAction::setEnabled);
    connect(p, &TPanes::remoteDirectoryCommandsEnabled, this, [this](bool on) {
        for (QAction* action : {actions_.mnuViewRawDir, actions_.mnuSave, actions_.mnuPrint})
            action->setEnabled(on);
    });
    QAction* const styles[] = {a.mnuLargeIcons, a.mnuSmallIcons, a.mnuList, a.mnuDetails};
    for (int style = 0; style < 4; ++style)
        on(styles[style], [p, style] { p->SetViewStyle(style); });
    on(a.mnuByName, [p] { p->ArrangeBy(0); });
    on(a.mnuBySize, [p] { p->ArrangeBy(1); });
    on(a.mnuByDate, [p] { p->ArrangeBy(2); });
    on(a.mnuByExtension, [p] { p->ArrangeByExtension(); });
    on(a.mnuAutoArrange, [p] { p->ToggleAutoArrange(); });
    on(a.mnuLineUp, [p] { p->LineUpIcons(); });
    on(a.mnuViewRawDir, [p] { p->ViewRawDirectory(); });
    on(a.mnuSave, [p] { p->SaveRemoteDirectory(); });
    on(a.mnuPrint, [p] { p->PrintRemoteDirectory(); });
    on(a.mnuFlushCache, [p] { p->FlushCache(); });
}

void TfrmMain::ViewMenuOpened()
{
    const int style = int((panes_->RemoteActive() ? RemotePane() : static_cast<TPaneWidget&>(LocalPane()))
                              .View()
                              .ViewStyle());
    QAction* const styles[] = {actions_.mnuLargeIcons, actions_.mnuSmallIcons, actions_.mnuList, actions_.mnuDetails};
    for (int i = 0; i < 4; ++i)
        styles[i]->setChecked(i == style);
}

void TfrmMain::ServerMenuOpened()
{
    const bool connectOn = actions_.btnConnect->isEnabled();
    const bool disconnectOn = actions_.btnDisconnect->isEnabled();
    actions_.mnuConnect->setEnabled(connectOn);
    actions_.mnuDisconnect->setEnabled(disconnectOn);
    actions_.mnuReconnect->setEnabled(disconnectOn);
}

void TfrmMain::OptionsMenuOpened()
{
    const TSessionState s = connection_->State;
    actions_.mnuHaltTransfer->setEnabled(IsTransferring(s));
    actions_.mnuSiteResumes->setEnabled(s != ssNotConnected && s != ssConnecting);
}

// ---- Accessors --------------------------------------------------------------------------------

TTransferControl& TfrmMain::Transfers()
{
    return *transfers_;
}

TLocalPane& TfrmMain::LocalPane()
{
    return *panes_->LocalPane();
}

TRemotePane& TfrmMain::RemotePane()
{
    return *panes_->RemotePane();
}

QString TfrmMain::CurrentLocalDir() const
{
    return panes_->CurrentLocalDir();
}

QString TfrmMain::CurrentRemoteDir() const
{
    return panes_->CurrentRemoteDir();
}

QComboBox* TfrmMain::ServerField() const { return bar_->ServerField(); }
QLineEdit* TfrmMain::UserField() const { return bar_->UserField(); }
QLineEdit* TfrmMain::PasswordField() const { return bar_->PasswordField(); }
QLineEdit* TfrmMain::PortField() const { return bar_->PortField(); }
QLabel* TfrmMain::TransferModePanel() const { return bar_->TransferModePanel(); }
QWidget* TfrmMain::PromptPanel() const { return bar_->PromptPanel(); }

int TfrmMain::LocalPaneWidth() const
{
    return panes_->LocalPane()->width();
}

// ---- Window state ----------------------------------------------------------------------------

void TfrmMain::LoadWindowSettings()
{
    const TSettings& w = setup_;
    setGeometry(kDesignedLeft, kDesignedTop, kDesignedWidth, kDesignedHeight);

    queue_->setVisible(w.QueueVisible);
    queueWidth_ = w.QueueSize;
    toolbar_->setVisible(w.ShowToolbar);
    actions_.mnuShowToolbar->setChecked(w.ShowToolbar);
    bar_->PromptPanel()->setVisible(w.ShowInfoPanel);
    actions_.mnuShowPrompts->setChecked(w.ShowInfoPanel);
    actions_.mnuResolveLinks->setChecked(w.ResolveFile);
    actions_.mnuShowLinks->setChecked(w.ShowLinks);
    actions_.mnuShowQueue->setChecked(w.ShowQueue);

    auto applyStyle = [](TCorvListView* list, int value) {
        if (value >= 0 && value <= 3)
            list->SetViewStyle(static_cast<TViewStyle>(value));
    };
    applyStyle(RemotePane().List(), w.RemoteIcon);
    applyStyle(LocalPane().List(), w.LocalIcon);

    const TWindowRestore restore = WindowStateOnStart(w.WindowState);
    if (restore.useSavedRect)
        setGeometry(QRect(w.Left, w.Top, w.Width, w.Height));
    if (restore.maximize)
        setWindowState(windowState() | Qt::WindowMaximized);
    // The splitters take their saved pixel sizes once the window has its real size (when shown).
}

namespace {

// Gives the second part of a two-part splitter `second` pixels (as far as it fits) and the first
// part the rest, measured on the splitter as it stands: pixel sizes, not weights.
void SetSecondPart(QSplitter* splitter, int second)
{
    const bool horizontal = splitter->orientation() == Qt::Horizontal;
    const int total = (horizontal ? splitter->width() : splitter->height()) - splitter->handleWidth();
    if (total <= 1)
        return;
    second = std::clamp(second, 1, total - 1);
    splitter->setSizes({total - second, second});
}

void SetFirstPart(QSplitter* splitter, int first)
{
    const int total = splitter->width() - splitter->handleWidth();
    if (total <= 1)
        return;
    first = std::clamp(first, 1, total - 1);
    splitter->setSizes({first, total - first});
}

} // namespace

void TfrmMain::ApplySavedSplitters()
{
    // Saved sizes are pixels of the window as it was; they are applied to the window as it is,
    // after the layout gave every splitter its real size, so that saving again gives them back.
    if (QLayout* layout = centralWidget()->layout())
        layout->activate();
    const int half = width() / 2;
    const int remote = FirstRun ? half : setup_.RemoteSize;
    SetSecondPart(paneSplitter_, remote);
    SetSecondPart(bottomSplitter_, setup_.ServerSize);
    if (FirstRun)
        queueWidth_ = half;
    if (!queue_->isHidden())
        SetFirstPart(queueSplitter_, queueWidth_);
    splittersApplied_ = true;
}

void TfrmMain::SaveWindowState()
{
    TWindowCloseState state;
    if (isMinimized() || !isVisible())
        state.Show = TWindowShowState::Minimized;
    else if (isMaximized())
        state.Show = TWindowShowState::Maximized;
    else
        state.Show = TWindowShowState::Normal;
    // Hidden (closed from the tray, a signal or the session's end) counts as not active.
    state.Active = isVisible() && isActiveWindow();
    state.Top = geometry().top();
    state.Left = geometry().left();
    state.Width = geometry().width();
    state.Height = geometry().height();
    if (splittersApplied_) {
        state.RemoteSize = paneSplitter_->sizes().value(1);
        state.ServerSize = bottomSplitter_->sizes().value(1);
        // A hidden queue has no width: the one it had (or was given at start) is kept.
        state.QueueSize = queue_->isHidden() ? queueWidth_ : queueSplitter_->sizes().value(0);
    } else {
        // Never shown: the sizes are still the ones read at start.
        state.RemoteSize = setup_.RemoteSize;
        state.ServerSize = setup_.ServerSize;
        state.QueueSize = queueWidth_;
    }
    state.RemoteIcon = int(RemotePane().List()->ViewStyle());
    state.LocalIcon = int(LocalPane().List()->ViewStyle());
    state.ShowLinks = setup_.ShowLinks;
    state.ShowQueue = actions_.mnuShowQueue->isChecked();
    state.ShowToolbar = actions_.mnuShowToolbar->isChecked();
    state.ShowInfoPanel = actions_.mnuShowPrompts->isChecked();
    state.QueueVisible = !queue_->isHidden();
    state.ResolveFile = setup_.ResolveFile;
    ::SaveWindowState(*settings_, state);
}

void TfrmMain::LoadLoginHistory()
{
    bar_->LoginHistory() = ReadLoginHistory(*settings_);
    bar_->LoginHistoryChanged();
}

void TfrmMain::SaveLoginHistory()
{
    WriteLoginHistory(*settings_, bar_->LoginHistory());
}

// ---- Titles ----------------------------------------------------------------------------------

void TfrmMain::SetTitles(const QString& windowCaption, const QString& applicationTitle)
{
    caption_ = windowCaption;
    ApplicationTitle = applicationTitle;
    tray_->SetToolTip(applicationTitle);
    ShowWindowTitle();
}

void TfrmMain::ShowWindowTitle()
{
    // The task bar shows the window title here, so the title carries the application title (the
    // session's title, the transfer meter's estimate) in front of the caption, unless the caption
    // already says it.
    if (ApplicationTitle.isEmpty() || caption_.contains(ApplicationTitle))
        setWindowTitle(caption_);
    else
        setWindowTitle(ApplicationTitle + QStringLiteral(" - ") + caption_);
}

// ---- Resize, show, keys, wheel ---------------------------------------------------------------

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (reapplySplitters_ && isVisible() && event->oldSize().isValid() && event->size() != event->oldSize()) {
        reapplySplitters_ = false;
        ApplySavedSplitters();
    }
    if (connection_->State == ssStarting && !firstResizeDone_)
        FirstResize();
    if (!IsTransferring(connection_->State))
        status_->LayoutForWidth(width(), isMaximized());
}

void TfrmMain::FirstResize()
{
    firstResizeDone_ = true;
    if (!ftp_->Description.isEmpty())
        statusLog_->LogLine(ftp_->Description, lkInfo);
    if (FirstRun) {
        const int half = width() / 2;
        queueSplitter_->setSizes({half, std::max(1, width() - half)});
        paneSplitter_->setSizes({std::max(1, width() - half), half});
    }
    // Fitted once the layout has given the lists their first sizes (right after this event).
    QTimer::singleShot(0, this, [this] {
        for (TCorvListView* list : {LocalPane().List(), RemotePane().List(), queue_})
            FitColumns(*list);
    });
    console_->viewport()->update();
    connection_->State = ssNotConnected;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!splittersApplied_) {
        ApplySavedSplitters();
        // A window manager may maximize only after the window was first shown: the sizes are
        // applied again to the maximized window, once.
        reapplySplitters_ = isMaximized() || (windowState() & Qt::WindowMaximized);
    }
    bar_->ServerField()->setFocus();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimized by Escape or from the title bar: with "Hide" set, the window goes to the tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !closed_)
        tray_->WindowMinimized(setup_.Hide, ApplicationTitle);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this)
        return WheelToFocusedList(static_cast<QWheelEvent*>(event));
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::WheelToFocusedList(QWheelEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    for (TCorvListView* list : {LocalPane().List(), RemotePane().List(), queue_}) {
        if (focus && (focus == list || list->isAncestorOf(focus))) {
            const int notches = wheelNotches_.Add(list, event->angleDelta().y());
            QScrollBar* bar = list->ActiveView()->verticalScrollBar();
            bar->setValue(bar->value() + notches * QApplication::wheelScrollLines() * bar->singleStep());
            return true;
        }
    }
    return false; // the focus is elsewhere: the wheel does what the control under it does
}

// ---- Close -----------------------------------------------------------------------------------

bool TfrmMain::CloseQuery()
{
    const TSessionState s = connection_->State;
    if (IsTransferring(s) && setup_.ExitWarn) {
        return prompts_->MessageBox(TMessageKind::Confirmation,
                                    QStringLiteral("There is a transfer in progress.  Are you sure you want to exit?"),
                                    QString(), TMessageButtons::YesNo) == prYes;
    }
    if (setup_.ConfirmQueue && transfers_->QueueCount() > 0) {
        return prompts_->MessageBox(TMessageKind::Confirmation,
                                    QStringLiteral("There are still files in the transfer queue.  Are you sure you want to exit?"),
                                    QString(), TMessageButtons::YesNo) == prYes;
    }
    return true;
}

void TfrmMain::CloseWithoutQuery()
{
    skipQuery_ = true;
    close();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    if (!skipQuery_ && !CloseQuery()) {
        event->ignore();
        return;
    }
    CloseSequence();
    event->accept();
    // Qt ends the program when the last *visible* window closes; a window hidden in the tray is
    // not visible, so the end is asked for here, for every way of closing.
    emit sessionEnded();
}

void TfrmMain::CloseSequence()
{
    closed_ = true;
    ApplicationTitle = corvane::ClosingTitle();
    connection_->IdleTimer().stop();
    connection_->ReconnectTimer().stop();
    if (connection_->State > ssConnecting && connection_->State != ssStarting)
        ftp_->Quote(QStringLiteral("QUIT"));
    // A batch cut short by the close is offered again at the next start (a stored site only).
    const bool batchLeft = transfers_->BatchRunning() || IsTransferring(connection_->State);
    if (IsTransferring(connection_->State))
        ftp_->Abort();
    ftp_->Close();
    tray_->RemoveIcon();

    // Each save on its own: a file the system refuses to write is reported, and the rest is
    // still saved.
    QStringList failures;
    if (batchLeft && transfers_->QueueCount() > 0) {
        try {
            const QString error =
                transfers_->SavePendingBatchAtClose(*settings_, DataFilePath(QString::fromLatin1(PendingBatchFileName)));
            if (!error.isEmpty())
                failures << error;
        } catch (const TIniError& e) {
            failures << e.Message();
        }
    }
    try {
        SaveLoginHistory();
    } catch (const TIniError& e) {
        failures << e.Message();
    }
    try {
        SaveWindowState();
    } catch (const TIniError& e) {
        failures << e.Message();
    }
    for (const QString& message : failures)
        prompts_->ShowError(message);
}

// =============================================================================================
// Startup messages and the command line

void TfrmMain::ProcessCommandLine(const QStringList& arguments)
{
    QStringList args;
    for (const QString& a : arguments)
        if (!a.toUpper().contains(QLatin1String("CORVANE.EXE")))
            args << a;
    if (args.isEmpty()) {
        if (!settings_->ReadString(QStringLiteral("Queue"), QStringLiteral("Site")).isEmpty())
            QTimer::singleShot(0, this, &TfrmMain::OfferUnfinishedBatch);
        else if (setup_.ShowSiteManager)
            QTimer::singleShot(0, this, &TfrmMain::ShowSiteManagerAtStart);
        return;
    }
    // Plain server text: a host, "host:user:pass:port", an ftp:// address or a site name (which
    // may arrive split at its blanks).
    // Keyword arguments, scripts and upload lists belong to the automation.
    if (automation_->ProcessCommandLine(args))
        return;
    TQuickConnectFields fields = bar_->Fields();
    fields.server += args.join(QLatin1Char(' '));
    bar_->SetFields(fields);
    // "&New Session" hands a password over a pipe on standard input, never on the command line.
    connection_->HandedPassword = TakeHandedPassword();
    connection_->StartConnection();
}

void TfrmMain::OfferUnfinishedBatch()
{
    const QString qfile = DataFilePath(QStringLiteral("qfile.dat"));
    try {
        if (!QFileInfo::exists(qfile)) {
            settings_->EraseSection(QStringLiteral("Queue"));
            return;
        }
        const QString site = settings_->ReadString(QStringLiteral("Queue"), QStringLiteral("Site"));
        const TPromptResult answer = prompts_->MessageBox(
            TMessageKind::Information,
            QStringLiteral("A transfer batch to \"") + site
                + QStringLiteral("\" was not completed.  Do you want to connect and finish the transfer now? "),
            QString(), TMessageButtons::YesNoCancel);
        if (answer == prNo)
            return;
        // A session started while the question was open (the clipboard, a command) goes first.
        if (answer != prYes || connection_->State != ssNotConnected) {
            settings_->EraseSection(QStringLiteral("Queue"));
            return;
        }
        // The batch's entries back into the queue (the file goes once read whole), then the
        // site is connected and the login's listing takes the batch up.
        const QString error = transfers_->TakePendingBatchAtStart(*settings_, qfile);
        if (!error.isEmpty())
            prompts_->ShowError(error);
        if (transfers_->QueueCount() == 0)
            return;
        connection_->PendingAction = paRunQueue;
        TQuickConnectFields fields = bar_->Fields();
        fields.server = site;
        bar_->SetFields(fields);
        connection_->StartConnection();
    } catch (const TIniError& e) {
        prompts_->ShowError(e.Message());
    }
}

void TfrmMain::ShowSiteManagerAtStart()
{
    siteCommands_->ShowSiteManager();
}

// =============================================================================================
// Window commands

void TfrmMain::mnuExitClick()
{
    close();
}

void TfrmMain::mnuShowToolbarClick()
{
    toolbar_->setVisible(actions_.mnuShowToolbar->isChecked());
}

void TfrmMain::mnuShowPromptsClick()
{
    bar_->PromptPanel()->setVisible(actions_.mnuShowPrompts->isChecked());
}

void TfrmMain::mnuShowQueueClick()
{
    const bool show = actions_.mnuShowQueue->isChecked();
    if (!show && !queue_->isHidden())
        queueWidth_ = queueSplitter_->sizes().value(0);
    queue_->setVisible(show);
    if (show && splittersApplied_)
        SetFirstPart(queueSplitter_, queueWidth_);
}

void TfrmMain::mnuOpenURLClick()
{
    QString url = QStringLiteral("http://");
    if (prompts_->InputBox(QStringLiteral("Open URL"), QStringLiteral("URL to Open"), url))
        QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

void TfrmMain::mnuRunProgramClick()
{
    const QString program = QFileDialog::getOpenFileName(this, QStringLiteral("Run Program"), CurrentLocalDir(),
                                                         QStringLiteral("Executable files (*)"));
    if (!program.isEmpty() && !QProcess::startDetached(program, {}))
        prompts_->ShowError(corvane::CouldNotExecuteMessage(program));
}

QString TfrmMain::ManualIndexPath()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString& candidate :
         {appDir + QStringLiteral("/docs/manual/index.html"), appDir + QStringLiteral("/../docs/manual/index.html"),
          appDir + QStringLiteral("/../share/corvane/manual/index.html"),
          QStringLiteral(CORVANE_SOURCE_DIR "/docs/manual/index.html")}) {
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

void TfrmMain::mnuContentsClick()
{
    const QString index = ManualIndexPath();
    if (index.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(index)))
        prompts_->ShowError(corvane::CouldNotExecuteMessage(QStringLiteral("index.html")));
}

void TfrmMain::mnuNewSessionClick()
{
    // The argument never holds a password: a process list shows every argument to every user.
    const TNewSessionStart start = NewSessionStart(connection_->CurrentSiteName, bar_->Fields());
    const QString password = start.password.isEmpty() && connection_->CurrentSiteName.isEmpty()
        ? bar_->ChosenHistoryPassword()
        : start.password;
    const QString program = QCoreApplication::applicationFilePath();
    if (!StartProgram(program, {start.argument}, password))
        prompts_->ShowError(corvane::CouldNotExecuteMessage(program));
}

void TfrmMain::mnuClearHistoryClick()
{
    try {
        ClearLoginHistory(*settings_);
    } catch (const TIniError& e) {
        prompts_->ShowError(e.Message());
    }
    bar_->LoginHistory().clear();
    bar_->LoginHistoryChanged();
}

void TfrmMain::mnuCopyLogClick()
{
    console_->CopyToClipboard();
}

void TfrmMain::mnuHideClick()
{
    HideToTray();
}

void TfrmMain::HideToTray()
{
    tray_->HideToTray(ApplicationTitle);
}

void TfrmMain::RestoreFromTray()
{
    tray_->RestoreFromTray();
}

void TfrmMain::ApplyTransferCompleteChoice()
{
    ApplyTransferComplete(completionChoice_.Choice(),
                          {[this] { connection_->ResetToDisconnected(); },
                           [this] { HangUpDialUp(DialUpFactory); },
                           [this] { close(); }});
}

void TfrmMain::ClipboardChanged()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Connection control asks for the text only when a session could use it, and then only for
    // plain text: the clipboard's other formats are never fetched.
    const bool taken = connection_->ClipboardChanged([clipboard] {
        const QMimeData* data = clipboard->mimeData();
        return data && data->hasText() ? clipboard->text() : QString();
    });
    if (taken) {
        QSignalBlocker block(clipboard);
        clipboard->clear();
    }
}

// =============================================================================================
// The desktop's side of a session

void TfrmMain::ShowServerMessage(const QString& caption, const QStringList& lines)
{
    // A window of its own that does not block the session; it takes the focus only from this one.
    ::ShowServerMessage(messageWindow_, this, caption, lines, isActiveWindow());
}

void TfrmMain::ShowSecurity(const QString& text)
{
    status_->Panels().SetSecurityText(text);
}

void TfrmMain::PlayEventSound(int kind, const QString& file)
{
    TEventSound::For(this).Play(kind, file);
}
