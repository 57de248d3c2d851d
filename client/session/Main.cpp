#include "client/session/Main.h"

#include "client/dialogs/AboutDialog.h"
#include "client/panes/FtpRemoteSource.h"
#include "client/panes/PaneDialogs.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/Panes.h"
#include "client/dialogs/DialogPrompts.h"
#include "client/dialogs/ServerMessageWindow.h"
#include "client/session/CrashReport.h"
#include "client/session/QtPrompts.h"
#include "client/session/Settings.h"
#include "client/session/StatusBarController.h"
#include "client/session/TrayIcon.h"
#include "client/session/WindowPlacement.h"
#include "client/sites/Scramble.h"
#include "client/sites/SiteDatabase.h"
#include "client/sites/SiteRecord.h"
#include "controls/cXConsole.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/DataDir.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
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

const QString kProductTitle = QStringLiteral("Corvane 2.50");

// The window as designed, before any saved state is applied.
constexpr int kDesignedLeft = 40;
constexpr int kDesignedTop = 30;
constexpr int kDesignedWidth = 1000;
constexpr int kDesignedHeight = 680;

std::uint32_t LogKindColour(TLogKind kind)
{
    // 0xBBGGRR
    switch (kind) {
    case lkCommand: return 0x008000;   // green
    case lkReply: return 0x800000;     // navy
    case lkError: return 0x0000FF;     // red
    default: return 0x000000;          // black
    }
}

// The window as the panes see it: the session state and the shared operations.
class TWindowPaneHost : public TPaneHost {
public:
    explicit TWindowPaneHost(TfrmMain& window) : w_(window) {}
    TSessionState SessionState() const override { return w_.Connection().State; }
    void SetSessionState(TSessionState state) override { w_.Connection().State = state; }
    void SetBusy() override { w_.Connection().SetBusy(); }
    void SetReady() override { w_.Connection().SetReady(); }
    void ShowStatus(int code) override { w_.Connection().ShowStatus(code); }
    void LogLine(const QString& text, TLogKind kind) override { w_.LogLine(text, kind); }
    bool ScriptRunning() const override { return w_.ScriptRunning(); }
    // Nothing waits for a listing yet (queue and tree commands come with the transfer engine).
    void RemoteListingFinished() override { w_.Connection().SetReady(); }
    QFont LogFont() const override { return w_.Console().font(); }

private:
    TfrmMain& w_;
};

// One line edit of the quick-connect bar: Enter in it starts a connection.
class TEnterFilter : public QObject {
public:
    TEnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), onEnter_(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        onEnter_();
        return true; // swallowed
    }

private:
    std::function<void()> onEnter_;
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

    // The session component and connection control come first: the state is ssStarting until
    // the first resize.
    ftp_ = new TFtp(this);
    connection_ = std::make_unique<TConnectionControl>(*ftp_, *this);
    connection_->State = ssStarting;

    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TfrmMain::ClipboardChanged);
    setWindowTitle(kProductTitle);
    ApplicationTitle = kProductTitle;

    BuildLayout();
    BuildMenus();
    BuildToolbar();
    ConnectCommands();
    EnableBuiltCommands();
    Action(QStringLiteral("btnConnect"))->setEnabled(false);
    Action(QStringLiteral("btnDisconnect"))->setEnabled(false);
    RemotePane().PathBox()->setEnabled(false);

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
    LoadConnectionOptions();
    // There is never an older settings file on this platform: the import is done once and for all.
    try {
        if (sites_->Ini().ReadInteger(QStringLiteral("_Groups_"), QStringLiteral("Import"), 0) == 0)
            sites_->Ini().WriteInteger(QStringLiteral("_Groups_"), QStringLiteral("Import"), 1);
        sites_->SetImportFlag(1);
    } catch (const TIniError& e) {
        prompts_->ShowError(e.Message());
    }

    LoadDisplaySettings(*settings_, setup_);
    connection_->Options.proxyHost = setup_.ProxyHost;
    console_->SetMaxLines(setup_.BuffSize);
    ftp_->ProxyHost = setup_.ProxyHost;
    ftp_->ProxyPort = setup_.ProxyPort;
    ftp_->ProxyUser = setup_.ProxyUser;
    ftp_->ProxyPass = setup_.ProxyPass;
    ftp_->LogFile = setup_.LogFile;
    status_->Panels().Meter().ShowCps = setup_.ShowCps;
    ResetCompletionAction(false);
    LoadPaneOptions();

    pnlTransferMode_->setText(QStringLiteral("Auto"));

    LoadLoginHistory();

    QString path = setup_.Path;
    if (!path.isEmpty() && !QFileInfo(path).isDir())
        path = QDir::rootPath();

    LoadWindowState(*settings_, setup_, design);
    LoadWindowSettings();

    panes_->Local().SetCurrentLocalDir(path.isEmpty() ? QCoreApplication::applicationDirPath() : path);
    panes_->Local().ReadLocalDirectory();
    status_->ShowStatus(0);
}

TfrmMain::~TfrmMain()
{
    // The pane widgets go with the layout before the panes' logic, which outlives them safely;
    // nothing may reach either through the application's event filter or the session meanwhile.
    qApp->removeEventFilter(this);
    disconnect(ftp_, nullptr, this, nullptr);
    delete centralWidget();
    panes_.reset();
    // Connection control unhooks itself from the component before the component goes.
    connection_.reset();
}

void TfrmMain::LoadConnectionOptions()
{
    const TSettings& g = setup_;
    TConnectionOptions& o = connection_->Options;
    o.email = g.Email;
    o.delay = g.Delay;
    o.retry = g.Retry;
    o.retryDelay = g.RetryDelay;
    o.showHidden = g.ShowHidden;
    o.usePasv = g.UsePasv;
    o.idleTime = g.IdleTime;
    o.antiIdle = g.Antiidle;
    o.autoRefresh = g.AutoRefresh;
    o.restoreState = g.RestoreState;
    o.showMessages = g.ShowMessages;
    o.messageWin = g.MessageWin;
    o.enableProxy = g.EnableProxy;
    o.proxyMode = g.ProxyMode;
    o.proxyHost = g.ProxyHost;
    o.showCps = g.ShowCps;
    o.connectSound = g.ConnectSound;
    o.connectWav = g.ConnectWav;
    o.log = g.Log;
    ftp_->NoProxyHost = g.NoProxyHosts;
}

void TfrmMain::BuildLayout()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);

    BuildQuickConnectBar(central);
    layout->addWidget(quickBar_);

    bottomSplitter_ = new QSplitter(Qt::Vertical, central);
    bottomSplitter_->setObjectName(QStringLiteral("BottomSplitter"));
    paneSplitter_ = new QSplitter(Qt::Horizontal, bottomSplitter_);
    paneSplitter_->setObjectName(QStringLiteral("PaneSplitter"));
    paneHost_ = std::make_unique<TWindowPaneHost>(*this);
    remoteSource_ = std::make_unique<TFtpRemoteSource>(*ftp_);
    paneDialogs_ = std::make_unique<TQtPaneDialogs>(this);
    panes_ = std::make_unique<TPanes>(*paneHost_, *remoteSource_, *prompts_, *paneDialogs_, paneOptions_);
    paneSplitter_->addWidget(panes_->LocalPane());
    paneSplitter_->addWidget(panes_->RemotePane());
    // The end of a listing is the remote pane's; set once, as every listing ends there.
    connect(ftp_, &TFtp::OnListingDone, this, [this] { panes_->Remote().FinishRemoteListing(); });
    bottomSplitter_->addWidget(paneSplitter_);

    queueSplitter_ = new QSplitter(Qt::Horizontal, bottomSplitter_);
    queueSplitter_->setObjectName(QStringLiteral("QueueSplitter"));
    queueSplitter_->setMinimumHeight(70);
    queue_ = new TCorvListView(queueSplitter_);
    queue_->setObjectName(QStringLiteral("queTransfer"));
    queue_->AddColumn(QStringLiteral("Name"), 120);
    queue_->AddColumn(QStringLiteral("Size"), 70, Qt::AlignRight);
    queue_->AddColumn(QStringLiteral("Target"), 160);
    queue_->SetViewStyle(vsReport);
    queue_->SetAcceptFiles(true);
    console_ = new TcXConsole(queueSplitter_);
    console_->setObjectName(QStringLiteral("Console"));
    console_->SetBorder(false);
    console_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(console_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("&Copy to clipboard"), this, [this] { console_->CopyToClipboard(); });
        menu.addAction(QStringLiteral("C&lear"), this, [this] { console_->Clear(); });
        menu.exec(console_->mapToGlobal(pos));
    });
    queueSplitter_->addWidget(queue_);
    queueSplitter_->addWidget(console_);
    bottomSplitter_->addWidget(queueSplitter_);
    bottomSplitter_->setCollapsible(1, false);
    layout->addWidget(bottomSplitter_, 1);
    setCentralWidget(central);

    status_ = new TStatusBarController(statusBar(), this);
    status_->Panels().Progress = [this] {
        return std::pair<qint64, qint64>{ftp_->BytesTransferred, ftp_->ResumePos};
    };
    tray_ = new TTrayController(this, this);
    // The meter's estimate goes into the application title, and the tray icon's tip follows it.
    connect(&status_->Panels(), &TStatusBar::TitleChanged, this, [this](const QString& title) {
        ApplicationTitle = title;
        tray_->SetToolTip(title);
    });

    connect(paneSplitter_, &QSplitter::splitterMoved, this, [this] {
        LocalPane().List()->AutoSizeColumns();
        RemotePane().List()->AutoSizeColumns();
    });
    connect(queueSplitter_, &QSplitter::splitterMoved, this, [this] { queue_->AutoSizeColumns(); });

    // Escape minimizes, wherever the focus is in the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { showMinimized(); });

    qApp->installEventFilter(this);
}

void TfrmMain::BuildQuickConnectBar(QWidget* parent)
{
    quickBar_ = new QWidget(parent);
    quickBar_->setObjectName(QStringLiteral("QuickConnectBar"));
    auto* bar = new QHBoxLayout(quickBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);

    auto* siteButton = new QToolButton(quickBar_);
    siteButton->setObjectName(QStringLiteral("btnFTPServer"));
    siteButton->setText(QStringLiteral("FTP Server"));
    siteButton->setToolTip(QStringLiteral("Click for site list"));
    bar->addWidget(siteButton);

    txtFTPServer_ = new QComboBox(quickBar_);
    txtFTPServer_->setObjectName(QStringLiteral("txtFTPServer"));
    txtFTPServer_->setEditable(true);
    txtFTPServer_->setInsertPolicy(QComboBox::NoInsert);
    txtFTPServer_->setToolTip(QStringLiteral("IP:<user>:<pass>:<port>"));
    txtFTPServer_->setMinimumWidth(200);
    bar->addWidget(txtFTPServer_, 1);

    pnlPrompts_ = new QWidget(quickBar_);
    pnlPrompts_->setObjectName(QStringLiteral("pnlPrompts"));
    auto* prompts = new QHBoxLayout(pnlPrompts_);
    prompts->setContentsMargins(0, 0, 0, 0);
    prompts->setSpacing(4);
    txtUser_ = new QLineEdit(pnlPrompts_);
    txtUser_->setObjectName(QStringLiteral("txtUser"));
    txtUser_->setToolTip(QStringLiteral("Username (leave blank for anonymous)"));
    txtUser_->setPlaceholderText(QStringLiteral("User"));
    txtPassword_ = new QLineEdit(pnlPrompts_);
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->setToolTip(QStringLiteral("Password"));
    txtPassword_->setPlaceholderText(QStringLiteral("Password"));
    txtPort_ = new QLineEdit(pnlPrompts_);
    txtPort_->setObjectName(QStringLiteral("txtPort"));
    txtPort_->setToolTip(QStringLiteral("Port"));
    txtPort_->setText(QStringLiteral("21"));
    txtPort_->setMaximumWidth(60);
    prompts->addWidget(txtUser_);
    prompts->addWidget(txtPassword_);
    prompts->addWidget(txtPort_);
    bar->addWidget(pnlPrompts_);

    pnlTransferMode_ = new QLabel(QStringLiteral("Auto"), quickBar_);
    pnlTransferMode_->setObjectName(QStringLiteral("pnlTransferMode"));
    pnlTransferMode_->setToolTip(QStringLiteral("Transfer Mode (click to change)"));
    pnlTransferMode_->setFrameShape(QFrame::Panel);
    pnlTransferMode_->setFrameShadow(QFrame::Raised);
    pnlTransferMode_->setAlignment(Qt::AlignCenter);
    pnlTransferMode_->setMinimumWidth(60);
    pnlTransferMode_->installEventFilter(this);
    bar->addWidget(pnlTransferMode_);

    auto enter = [this] { connection_->QuickConnectEnter(); };
    for (QWidget* field : {static_cast<QWidget*>(txtFTPServer_), static_cast<QWidget*>(txtUser_),
                           static_cast<QWidget*>(txtPassword_), static_cast<QWidget*>(txtPort_)})
        field->installEventFilter(new TEnterFilter(field, enter));
    txtFTPServer_->lineEdit()->installEventFilter(new TEnterFilter(txtFTPServer_, enter));

    // Only the user's own edits count as editing (setting the field from code does not).
    connect(txtFTPServer_->lineEdit(), &QLineEdit::textEdited, this, [this] { connection_->ServerFieldEdited(); });
    connect(txtFTPServer_, qOverload<int>(&QComboBox::activated), this, [this] { connection_->ServerFieldEdited(); });

    quickBar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(quickBar_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { frameMenu_->exec(quickBar_->mapToGlobal(pos)); });
}

void TfrmMain::ConnectCommands()
{
    auto on = [this](const char* name, auto handler) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    TConnectionControl* cc = connection_.get();
    on("mnuConnect", [cc] { cc->btnConnectClick(); });
    on("btnConnect", [cc] { cc->btnConnectClick(); });
    on("mnuDisconnect", [cc] { cc->btnDisconnectClick(); });
    on("btnDisconnect", [cc] { cc->btnDisconnectClick(); });
    on("mnuReconnect", [cc] { cc->mnuReconnectClick(); });
    on("mnuAbort", [cc] { cc->btnAbortClick(); });
    on("mnuRawCommand", [cc] { cc->mnuRawCommandClick(); });
    on("mnuHaltTransfer", [this, cc] {
        bool checked = false;
        cc->mnuHaltTransferClick(&checked);
        Action(QStringLiteral("mnuHaltTransfer"))->setChecked(checked);
    });
    on("mnuExit", [this] { mnuExitClick(); });
    on("mnuShowToolbar", [this] { mnuShowToolbarClick(); });
    on("mnuShowPrompts", [this] { mnuShowPromptsClick(); });
    on("mnuShowQueue", [this] { mnuShowQueueClick(); });
    on("mnuOpenURL", [this] { mnuOpenURLClick(); });
    on("mnuRunProgram", [this] { mnuRunProgramClick(); });
    on("mnuContents", [this] { mnuContentsClick(); });
    on("mnuNewSession", [this] { mnuNewSessionClick(); });
    on("mnuClearHistory", [this] { mnuClearHistoryClick(); });
    on("mnuCopyLog", [this] { mnuCopyLogClick(); });
    on("mnuHide", [this] { mnuHideClick(); });
    on("mnuAbout", [this] { ShowAboutBox(this); });

    auto* completion = new QActionGroup(this);
    for (const char* name : {"mnuCompleteIdle", "mnuCompleteDisconnect", "mnuCompleteHangup", "mnuCompleteQuit"})
        completion->addAction(Action(QString::fromLatin1(name)));
    completion->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The check marks are the user's view of the choice the end of a batch applies.
    for (int i = 0; i < 4; ++i) {
        QAction* entry = completion->actions().at(i);
        connect(entry, &QAction::triggered, this, [this, i](bool checked) {
            if (checked)
                completionChoice_.Choose(static_cast<TCompletionAction>(i));
            else
                completionChoice_.Reset(-1, true);
        });
    }

    ConnectPaneCommands();

    connect(serverMenu_, &QMenu::aboutToShow, this, &TfrmMain::ServerMenuOpened);
    connect(viewMenu_, &QMenu::aboutToShow, this, &TfrmMain::ViewMenuOpened);
    connect(optionsMenu_, &QMenu::aboutToShow, this, &TfrmMain::OptionsMenuOpened);
    toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolbar_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { frameMenu_->exec(toolbar_->mapToGlobal(pos)); });
}

void TfrmMain::EnableBuiltCommands()
{
    for (const char* name :
         {"mnuConnect", "mnuExit", "mnuNewSession", "mnuAbort", "btnAbort", "mnuAntiIdle", "mnuOpenURL",
          "mnuRunProgram", "mnuClearHistory", "mnuShowQueue", "mnuShowToolbar", "mnuShowPrompts",
          "mnuSiteResumes", "mnuCompleteIdle", "mnuCompleteDisconnect", "mnuCompleteHangup",
          "mnuCompleteQuit", "mnuCopyLog", "mnuContents", "mnuRawCommand", "mnuAbout", "mnuHide",
          // the panes' commands
          "mnuChangeDir", "mnuRefresh", "mnuFilterFiles", "mnuFilterDirs", "mnuShowLinks", "mnuResolveLinks",
          "mnuSelectAll", "mnuInvertSelection", "mnuGroupSelect", "mnuFindFile", "mnuLargeIcons",
          "mnuSmallIcons", "mnuList", "mnuDetails", "mnuByName", "mnuByExtension", "mnuBySize", "mnuByDate",
          "mnuAutoArrange", "mnuLineUp", "mnuFlushCache"})
        Action(QString::fromLatin1(name))->setEnabled(true);
    // These need a listed remote directory and an idle session.
    PaneCommandsForState(false);
}

void TfrmMain::ConnectPaneCommands()
{
    TPanes* p = panes_.get();
    auto on = [this](const char* name, auto handler) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    on("mnuChangeDir", [p] { p->ChangeDirectory(); });
    on("mnuRefresh", [this, p] {
        // From any other control than the panes, Refresh means the local pane.
        QWidget* focus = QApplication::focusWidget();
        const bool inPanes = focus && (LocalPane().isAncestorOf(focus) || RemotePane().isAncestorOf(focus));
        if (!inPanes)
            p->SetRemoteActive(false);
        p->Refresh();
    });
    on("mnuFilterFiles", [p] { p->FilterFiles(); });
    on("mnuFilterDirs", [this, p] {
        p->ToggleFilterDirectories();
        Action(QStringLiteral("mnuFilterDirs"))->setChecked(paneOptions_.FilterDirectories);
    });
    on("mnuShowLinks", [this, p] {
        p->ToggleShowLinks();
        Action(QStringLiteral("mnuShowLinks"))->setChecked(paneOptions_.ShowLinks);
    });
    on("mnuResolveLinks", [this, p] {
        p->ToggleResolveLinks();
        Action(QStringLiteral("mnuResolveLinks"))->setChecked(paneOptions_.ResolveFile);
    });
    on("mnuSelectAll", [p] { p->SelectAll(); });
    on("mnuInvertSelection", [p] { p->InvertSelection(); });
    on("mnuGroupSelect", [p] { p->GroupSelect(); });
    on("mnuFindFile", [p] { p->FindFile(); });
    on("mnuFindNext", [p] { p->FindNext(); });
    connect(p, &TPanes::findNextEnabledChanged, Action(QStringLiteral("mnuFindNext")), &QAction::setEnabled);
    const char* styles[] = {"mnuLargeIcons", "mnuSmallIcons", "mnuList", "mnuDetails"};
    for (int style = 0; style < 4; ++style)
        on(styles[style], [p, style] { p->SetViewStyle(style); });
    on("mnuByName", [p] { p->ArrangeBy(0); });
    on("mnuBySize", [p] { p->ArrangeBy(1); });
    on("mnuByDate", [p] { p->ArrangeBy(2); });
    on("mnuByExtension", [p] { p->ArrangeByExtension(); });
    on("mnuAutoArrange", [p] { p->ToggleAutoArrange(); });
    on("mnuLineUp", [p] { p->LineUpIcons(); });
    on("mnuViewRawDir", [p] { p->ViewRawDirectory(); });
    on("mnuSave", [p] { p->SaveRemoteDirectory(); });
    on("mnuPrint", [p] { p->PrintRemoteDirectory(); });
    on("mnuFlushCache", [p] { p->FlushCache(); });
}

void TfrmMain::LoadPaneOptions()
{
    const TSettings& g = setup_;
    TPaneOptions& o = paneOptions_;
    o.AutoSort = g.AutoSort;
    o.AlphaSort = g.AlphaSort;
    o.LocalAutoSize = g.LocalAutoSize;
    o.RemoteAutoSize = g.RemoteAutoSize;
    o.AutoRefresh = g.AutoRefresh;
    o.DoubleClick = g.DoubleClick;
    o.Path = g.Path;
}

void TfrmMain::PaneCommandsForState(bool ready)
{
    for (const char* name : {"mnuViewRawDir", "mnuSave", "mnuPrint"})
        Action(QString::fromLatin1(name))->setEnabled(ready);
}

void TfrmMain::ViewMenuOpened()
{
    const int style = int((panes_->RemoteActive() ? RemotePane() : static_cast<TPaneWidget&>(LocalPane()))
                              .View()
                              .ViewStyle());
    const char* styles[] = {"mnuLargeIcons", "mnuSmallIcons", "mnuList", "mnuDetails"};
    for (int i = 0; i < 4; ++i)
        Action(QString::fromLatin1(styles[i]))->setChecked(i == style);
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

void TfrmMain::ServerMenuOpened()
{
    const bool connectOn = Action(QStringLiteral("btnConnect"))->isEnabled();
    const bool disconnectOn = Action(QStringLiteral("btnDisconnect"))->isEnabled();
    Action(QStringLiteral("mnuConnect"))->setEnabled(connectOn);
    Action(QStringLiteral("mnuDisconnect"))->setEnabled(disconnectOn);
    Action(QStringLiteral("mnuReconnect"))->setEnabled(disconnectOn);
}

void TfrmMain::OptionsMenuOpened()
{
    const TSessionState s = connection_->State;
    Action(QStringLiteral("mnuHaltTransfer"))->setEnabled(IsTransferring(s));
    Action(QStringLiteral("mnuSiteResumes"))->setEnabled(s != ssNotConnected && s != ssConnecting);
}

// ---- Window state ----------------------------------------------------------------------------

void TfrmMain::LoadWindowSettings()
{
    const TSettings& w = setup_;
    setGeometry(kDesignedLeft, kDesignedTop, kDesignedWidth, kDesignedHeight);

    queue_->setVisible(w.QueueVisible);
    paneSplitter_->setSizes({std::max(1, kDesignedWidth - w.RemoteSize), w.RemoteSize});
    queueSplitter_->setSizes({w.QueueSize, std::max(1, kDesignedWidth - w.QueueSize)});
    bottomSplitter_->setSizes({std::max(1, kDesignedHeight - w.ServerSize), w.ServerSize});

    toolbar_->setVisible(w.ShowToolbar);
    Action(QStringLiteral("mnuShowToolbar"))->setChecked(w.ShowToolbar);
    pnlPrompts_->setVisible(w.ShowInfoPanel);
    Action(QStringLiteral("mnuShowPrompts"))->setChecked(w.ShowInfoPanel);
    paneOptions_.ResolveFile = w.ResolveFile;
    paneOptions_.ShowLinks = w.ShowLinks;
    Action(QStringLiteral("mnuResolveLinks"))->setChecked(w.ResolveFile);
    Action(QStringLiteral("mnuShowLinks"))->setChecked(w.ShowLinks);
    Action(QStringLiteral("mnuShowQueue"))->setChecked(w.ShowQueue);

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
    state.RemoteSize = paneSplitter_->sizes().value(1);
    state.ServerSize = bottomSplitter_->sizes().value(1);
    state.QueueSize = queueSplitter_->sizes().value(0);
    state.RemoteIcon = int(RemotePane().List()->ViewStyle());
    state.LocalIcon = int(LocalPane().List()->ViewStyle());
    state.ShowLinks = paneOptions_.ShowLinks;
    state.ShowQueue = Action(QStringLiteral("mnuShowQueue"))->isChecked();
    state.ShowToolbar = Action(QStringLiteral("mnuShowToolbar"))->isChecked();
    state.ShowInfoPanel = Action(QStringLiteral("mnuShowPrompts"))->isChecked();
    state.QueueVisible = !queue_->isHidden();
    state.ResolveFile = paneOptions_.ResolveFile;
    ::SaveWindowState(*settings_, state);
}

void TfrmMain::LoadLoginHistory()
{
    loginHistory_ = ReadLoginHistory(*settings_);
    LoginHistoryChanged();
}

void TfrmMain::SaveLoginHistory()
{
    WriteLoginHistory(*settings_, loginHistory_);
}

void TfrmMain::LoginHistoryChanged()
{
    const QString text = txtFTPServer_->currentText();
    QSignalBlocker block(txtFTPServer_);
    txtFTPServer_->clear();
    txtFTPServer_->addItems(loginHistory_);
    txtFTPServer_->setEditText(text);
}

// ---- Resize, show, keys, wheel ---------------------------------------------------------------

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (connection_->State == ssStarting && !firstResizeDone_)
        FirstResize();
    if (!IsTransferring(connection_->State))
        status_->LayoutForWidth(width(), isMaximized());
}

void TfrmMain::FirstResize()
{
    firstResizeDone_ = true;
    if (!ftp_->Description.isEmpty())
        LogLine(ftp_->Description, lkInfo);
    if (FirstRun) {
        const int half = width() / 2;
        queueSplitter_->setSizes({half, std::max(1, width() - half)});
        paneSplitter_->setSizes({std::max(1, width() - half), half});
    }
    LocalPane().List()->AutoSizeColumns();
    RemotePane().List()->AutoSizeColumns();
    queue_->AutoSizeColumns();
    console_->viewport()->update();
    connection_->State = ssNotConnected;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    txtFTPServer_->setFocus();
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
    if (watched == pnlTransferMode_ && event->type() == QEvent::MouseButtonRelease) {
        pnlTransferModeClick();
        return true;
    }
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
            const int notches = event->angleDelta().y() / -120;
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
    if (setup_.ConfirmQueue && QueueCount() > 0) {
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
}

void TfrmMain::CloseSequence()
{
    closed_ = true;
    ApplicationTitle = QStringLiteral("Closing Corvane...");
    connection_->IdleTimer().stop();
    connection_->ReconnectTimer().stop();
    if (connection_->State > ssConnecting && connection_->State != ssStarting)
        ftp_->Quote(QStringLiteral("QUIT"));
    if (IsTransferring(connection_->State))
        ftp_->Abort();
    ftp_->Close();
    tray_->RemoveIcon();

    // Each save on its own: a file the system refuses to write is reported, and the rest is
    // still saved.
    QStringList failures;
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
    const QString first = args.first();
    if (first.contains(QLatin1Char('=')) || first.startsWith(QLatin1Char('+'))
        || (first.size() >= 3 && first[1] == QLatin1Char(':') && first[2] == QLatin1Char('\\')))
        return; // keyword arguments, scripts and upload lists belong to the automation
    txtFTPServer_->setEditText(txtFTPServer_->currentText() + args.join(QLatin1Char(' ')));
    TQuickConnectFields fields = QuickConnectFields();
    if (fields.password.isEmpty()) {
        // "&New Session" hands a password over in the environment, never on the command line.
        const QByteArray handed = qgetenv("CORVANE_SESSION_PASSWORD");
        if (!handed.isEmpty()) {
            qunsetenv("CORVANE_SESSION_PASSWORD");
            connection_->HandedPassword = QString::fromUtf8(handed);
        }
    }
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
        settings_->EraseSection(QStringLiteral("Queue"));
        if (answer != prYes)
            return;
        // Loading the queue file is the queue's work; this window only connects to the site.
        connection_->PendingAction = paRunQueue;
        TQuickConnectFields fields = QuickConnectFields();
        fields.server = site;
        SetQuickConnectFields(fields);
        connection_->StartConnection();
    } catch (const TIniError& e) {
        prompts_->ShowError(e.Message());
    }
}

void TfrmMain::ShowSiteManagerAtStart()
{
    // The site manager window is not part of this program yet.
}

// =============================================================================================
// Window commands

void TfrmMain::mnuExitClick()
{
    close();
}

void TfrmMain::mnuShowToolbarClick()
{
    toolbar_->setVisible(Action(QStringLiteral("mnuShowToolbar"))->isChecked());
}

void TfrmMain::mnuShowPromptsClick()
{
    pnlPrompts_->setVisible(Action(QStringLiteral("mnuShowPrompts"))->isChecked());
}

void TfrmMain::mnuShowQueueClick()
{
    queue_->setVisible(Action(QStringLiteral("mnuShowQueue"))->isChecked());
}

void TfrmMain::pnlTransferModeClick()
{
    const QString text = pnlTransferMode_->text();
    if (text == QLatin1String("Auto"))
        pnlTransferMode_->setText(QStringLiteral("ASCII"));
    else if (text == QLatin1String("ASCII"))
        pnlTransferMode_->setText(QStringLiteral("Binary"));
    else
        pnlTransferMode_->setText(QStringLiteral("Auto"));
}

void TfrmMain::mnuOpenURLClick()
{
    QString url = QStringLiteral("http://");
    if (prompts_->InputBox(QStringLiteral("Open URL"), QStringLiteral("URL to Open"), url))
        QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

namespace {

bool RunProgram(TPrompts& prompts, const QString& program, const QStringList& arguments, const QString& shownName)
{
    if (QProcess::startDetached(program, arguments))
        return true;
    prompts.ShowError(QStringLiteral("Could not execute the program \"") + shownName
                      + QStringLiteral("\"  Check to make sure the file path is correct, and that all libraries are available."));
    return false;
}

} // namespace

void TfrmMain::mnuRunProgramClick()
{
    const QString program = QFileDialog::getOpenFileName(this, QStringLiteral("Run Program"), CurrentLocalDir(),
                                                         QStringLiteral("Executable files (*)"));
    if (!program.isEmpty())
        RunProgram(*prompts_, program, {}, program);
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
        prompts_->ShowError(QStringLiteral("Could not execute the program \"") + QStringLiteral("index.html")
                            + QStringLiteral("\"  Check to make sure the file path is correct, and that all libraries are available."));
}

void TfrmMain::mnuNewSessionClick()
{
    const TQuickConnectFields fields = QuickConnectFields();
    QString argument;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!connection_->CurrentSiteName.isEmpty()) {
        argument = connection_->CurrentSiteName;
    } else {
        // The password would be readable by every user in the process list; it travels in the
        // new process's environment instead, which only its owner can read.
        TQuickConnectFields shown = fields;
        if (!shown.password.isEmpty())
            env.insert(QStringLiteral("CORVANE_SESSION_PASSWORD"), shown.password);
        shown.password.clear();
        argument = NewSessionArgument(QString(), shown);
    }
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({argument});
    process.setProcessEnvironment(env);
    if (!process.startDetached())
        prompts_->ShowError(QStringLiteral("Could not execute the program \"") + QCoreApplication::applicationFilePath()
                            + QStringLiteral("\"  Check to make sure the file path is correct, and that all libraries are available."));
}

void TfrmMain::mnuClearHistoryClick()
{
    loginHistory_.clear();
    LoginHistoryChanged();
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
    bool take = false;
    connection_->ClipboardChanged(clipboard->text(), &take);
    if (take) {
        QSignalBlocker block(clipboard);
        clipboard->clear();
    }
}

// =============================================================================================
// TSessionHost

TQuickConnectFields TfrmMain::QuickConnectFields() const
{
    return TQuickConnectFields{txtFTPServer_->currentText(), txtUser_->text(), txtPassword_->text(), txtPort_->text()};
}

void TfrmMain::SetQuickConnectFields(const TQuickConnectFields& fields)
{
    if (txtFTPServer_->currentText() != fields.server)
        txtFTPServer_->setEditText(fields.server);
    txtUser_->setText(fields.user);
    txtPassword_->setText(fields.password);
    txtPort_->setText(fields.port);
}

void TfrmMain::SetConnectEnabled(bool on)
{
    Action(QStringLiteral("btnConnect"))->setEnabled(on);
}

bool TfrmMain::ConnectEnabled() const
{
    return Action(QStringLiteral("btnConnect"))->isEnabled();
}

void TfrmMain::SetDisconnectEnabled(bool on)
{
    Action(QStringLiteral("btnDisconnect"))->setEnabled(on);
}

int TfrmMain::CurrentTransferMode() const
{
    const QString text = pnlTransferMode_->text();
    if (text == QLatin1String("ASCII"))
        return 0;
    if (text == QLatin1String("Binary"))
        return 1;
    return 2;
}

void TfrmMain::SetTransferModeDisplay(int mode)
{
    pnlTransferMode_->setText(mode == 0 ? QStringLiteral("ASCII") : mode == 1 ? QStringLiteral("Binary")
                                                                              : QStringLiteral("Auto"));
}

void TfrmMain::LogLine(const QString& text, TLogKind kind)
{
    console_->AddLine(text, LogKindColour(kind));
}

void TfrmMain::ClearLog()
{
    console_->Clear();
}

void TfrmMain::ShowStatus(int code, const TStatusContext& ctx)
{
    status_->ShowStatus(code, ctx);
}

void TfrmMain::SetStatusPanel(int panel, const QString& text)
{
    status_->SetPanelText(panel, text);
}

void TfrmMain::SetCaption(const QString& windowCaption, const QString& applicationTitle)
{
    setWindowTitle(windowCaption);
    ApplicationTitle = applicationTitle;
}

void TfrmMain::ShowBusyLook(bool)
{
    panes_->SetBusy();
    PaneCommandsForState(false);
}

void TfrmMain::ShowReadyLook()
{
    panes_->SetReady();
    PaneCommandsForState(true);
}

void TfrmMain::ShowDisconnectedLook()
{
    panes_->ResetToDisconnected();
    PaneCommandsForState(false);
}

void TfrmMain::FocusLocalPane()
{
    LocalPane().View().setFocus();
}

void TfrmMain::RefreshRemoteListing()
{
    panes_->Remote().RefreshRemoteListing();
}

void TfrmMain::RemoteListingLine(const QString& line)
{
    panes_->Remote().AddRemoteListingLine(line);
}

bool TfrmMain::RemotePaneEmpty() const
{
    return panes_->RemotePane()->View().RowCount() == 0;
}

void TfrmMain::AddRemotePathToBox(const QString& dir)
{
    panes_->Remote().AddRemotePathToBox(dir);
}

void TfrmMain::ClearListingCache()
{
    panes_->Remote().FlushListingCache();
}

void TfrmMain::ClearLinkFollow()
{
    panes_->Remote().ClearLinkReturnStack();
}

void TfrmMain::DirectoryChangedBookkeeping()
{
    panes_->Remote().DirectoryChangedBookkeeping();
}

void TfrmMain::ApplySiteFilters(const QString& localFilter, const QString& remoteFilter)
{
    panes_->Local().SetFilterMask(localFilter);
    panes_->Remote().SetFilterMask(remoteFilter);
}

void TfrmMain::ShowLocalDirectory(const QString& dir)
{
    panes_->Local().SetCurrentLocalDir(dir);
    panes_->Local().ReadLocalDirectory();
}

int TfrmMain::QueueCount() const
{
    return queue_->RowCount();
}

void TfrmMain::AppendUrlDownload(const QString& remotePath)
{
    // A download entry: the file's name, size unknown, into the current local directory.
    const qsizetype last = std::max(remotePath.lastIndexOf(QLatin1Char('/')), remotePath.lastIndexOf(QLatin1Char('\\')));
    TListRow row;
    row.Caption = remotePath;
    row.ImageIndex = 3;
    row.SubItems << QString() << CurrentLocalDir() + remotePath.mid(last + 1);
    queue_->Model().AddRow(row);
}

bool TfrmMain::MeterShown() const
{
    return status_->MeterShown();
}

void TfrmMain::StopTransferMeter()
{
    status_->StopTransferMeter(LocalPaneWidth());
}

int TfrmMain::LocalPaneWidth() const
{
    return panes_->LocalPane()->width();
}

void TfrmMain::SetFileProgressPercent(int percent)
{
    // Each file starts its meter afresh; the percent itself is the meter's to work out.
    if (percent == 0)
        status_->Panels().ResetTransferMeter();
}

void TfrmMain::ExpectedFileSize(const QString& text)
{
    status_->Panels().Meter().SizeAnnounced(text);
}

void TfrmMain::StartMeterTimer()
{
    status_->StartMeterTimer();
}

bool TfrmMain::AntiIdleChecked() const
{
    return Action(QStringLiteral("mnuAntiIdle"))->isChecked();
}

void TfrmMain::SetAntiIdleChecked(bool on)
{
    Action(QStringLiteral("mnuAntiIdle"))->setChecked(on);
}

void TfrmMain::SetSiteResumesChecked(bool on)
{
    Action(QStringLiteral("mnuSiteResumes"))->setChecked(on);
}

void TfrmMain::ResetCompletionAction(bool clearOnly)
{
    const char* names[] = {"mnuCompleteIdle", "mnuCompleteDisconnect", "mnuCompleteHangup", "mnuCompleteQuit"};
    completionChoice_.Reset(setup_.XferOption, clearOnly);
    const std::optional<TCompletionAction> choice = completionChoice_.Choice();
    for (int i = 0; i < 4; ++i)
        Action(QString::fromLatin1(names[i]))->setChecked(choice && int(*choice) == i);
}

std::optional<TSessionSite> TfrmMain::ReadSite(const QString& name)
{
    if (!sites_->SiteExists(name))
        return std::nullopt;
    const TSiteRecord r = sites_->ReadSite(name);
    return TSessionSite{r.IP, r.Port, r.User, r.Pass, r.Account, r.LocalDir, r.RemoteDir,
                        r.LocalFilter, r.RemoteFilter, r.Retry, r.Timeout, r.Options};
}

void TfrmMain::SaveSiteLogin(const QString& name, const QString& user, const QString& pass)
{
    try {
        sites_->Ini().WriteString(name, QStringLiteral("User"), user);
        sites_->Ini().WriteString(name, QStringLiteral("Pass"), ScramblePassword(pass));
    } catch (const TIniError& e) {
        prompts_->ShowError(e.Message());
    }
}

void TfrmMain::RecordLogin(const QString& siteName)
{
    statistics_->LoggedIn(siteName, QDateTime::currentDateTime());
}

bool TfrmMain::ConfirmSaveChangedLogin()
{
    return prompts_->MessageBox(
               TMessageKind::Confirmation,
               QStringLiteral("The username or password for this site does not match the site database.  Do you want to save the changes ?"),
               QString(), TMessageButtons::YesNo)
        == prYes;
}

bool TfrmMain::AskPassword(QString& user, QString& pass)
{
    return prompts_->EnterPassword(user, pass);
}

std::optional<QString> TfrmMain::AskRawCommand()
{
    QString command;
    if (!prompts_->InputBox(QStringLiteral("Raw Command"), QStringLiteral("Enter Raw Command"), command))
        return std::nullopt;
    return command;
}

bool TfrmMain::AskHaltTransfer()
{
    return prompts_->MessageBox(TMessageKind::Information, QStringLiteral("Stop transfer after current file has finished ?"),
                                QString(), TMessageButtons::YesNo)
        == prYes;
}

void TfrmMain::ShowServerMessage(const QString& caption, const QStringList& lines)
{
    // A window of its own that does not block the session; it takes the focus only from this one.
    messageWindow_ = ShowMessageWindow(this, caption, lines, isActiveWindow());
}

void TfrmMain::PlayEventSound(int kind, const QString& file)
{
    Q_UNUSED(file);
    // Wave files need a player this program does not carry; every sound kind is a beep here.
    if (kind >= 1 && kind <= 6)
        QApplication::beep();
}
