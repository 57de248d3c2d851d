#pragma once
// TfrmMain: the client's main window. It composes the concerns and lays out their widgets; it is
// not a switchboard. Each concern gets the narrow interfaces it needs when the window is made
// (see ConnectionParts.h for who implements which), and the FTP component's events go straight
// to the concerns that handle them. The window itself keeps its own commands (exit, hide, the
// toolbar and prompt toggles, open URL, run program, new session, help), the layout and the
// window state, startup and shutdown, and the desktop's side of a session (titles, server
// messages, sounds).
#include "client/common/ScriptControl.h"
#include "client/session/AutomationLink.h"
#include "client/dialogs/ServerMessageWindow.h"
#include "client/panes/PaneHost.h"
#include "client/session/ConnectionControl.h"
#include "client/session/MainActions.h"
#include "client/session/Settings.h"
#include "client/session/StatisticsUpdates.h"
#include "client/session/TransferComplete.h"
#include "controls/WheelNotches.h"
#include "platform/Prompts.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class QWidget;
class TcXConsole;
class TCorvListView;
class TFtp;
class TIniFile;
class TSiteDatabase;
class TLocalPane;
class TFileOperations;
class TFileDialogs;
class TProgramLauncher;
struct TCommandContext;
class TPanes;
class TQuickConnectBar;
class TRemotePane;
class TSessionSites;
class TSiteCommands;
class TStatusBarController;
class TStatusLogView;
class TTrayController;
class TWindowTransfers;
class TCustomCommandMenu;
class TCustomCommandRunner;

class TfrmMain : public QMainWindow, public corvane::session::TSessionDesktop {
    Q_OBJECT
public:
    // `prompts` answers every modal question (the window owns it); null means Qt dialogs.
    explicit TfrmMain(std::unique_ptr<TPrompts> prompts = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- The concerns ----
    corvane::session::TConnectionControl& Connection() { return *connection_; }
    TFtp& Ftp() { return *ftp_; }
    TStatusBarController& Status() { return *status_; }
    TStatusLogView& StatusLog() { return *statusLog_; }
    TTrayController& Tray() { return *tray_; }
    TTransferCompleteChoice& CompletionChoice() { return completionChoice_; }
    // The transfers as every other concern and the automation drive them (usable hidden).
    TTransferControl& Transfers();
    // The same with the queue pane's commands and the engine itself.
    TWindowTransfers& WindowTransfers() { return *transfers_; }
    // Scripts, the command endpoint and the DDE client link.
    corvane::session::TAutomation& Automation() { return *automation_; }
    TPrompts& Prompts() { return *prompts_; }
    TIniFile& SettingsFile() { return *settings_; }
    // The one settings object, as loaded at start (general, display and window keys).
    TSettings& Setup() { return setup_; }
    TPanes& Panes() { return *panes_; }
    TFileOperations& FileOps() { return *fileOps_; }
    TLocalPane& LocalPane();
    TRemotePane& RemotePane();
    TCorvListView& Queue() { return *queue_; }
    TcXConsole& Console() { return *console_; }
    TQuickConnectBar& Bar() { return *bar_; }
    // The Sites menu's commands, the sites pop-up menu and the server browser.
    TSiteCommands& SiteCommands() { return *siteCommands_; }

    // Every command of the menus and the toolbar.
    const TMainActions& Actions() const { return actions_; }
    // A command by its name ("mnuConnect", "btnConnect"), for the automation and the tests.
    QAction* Action(const QString& name) const { return actions_.ByName(name); }
    QComboBox* ServerField() const;
    QLineEdit* UserField() const;
    QLineEdit* PasswordField() const;
    QLineEdit* PortField() const;
    QLabel* TransferModePanel() const;
    QToolBar* Toolbar() const { return toolbar_; }
    QWidget* PromptPanel() const;
    QSplitter* PaneSplitter() const { return paneSplitter_; }
    QSplitter* BottomSplitter() const { return bottomSplitter_; }
    QSplitter* QueueSplitter() const { return queueSplitter_; }

    // The directories the panes show (each with a trailing "/").
    QString CurrentLocalDir() const;
    QString CurrentRemoteDir() const;
    // What the task bar and the tray show: the session title, the transfer meter's estimate.
    QString ApplicationTitle;
    bool FirstRun = false;

    // ---- Startup (called by the program entry after construction) ----
    // Every argument except the executable's own path; see ProcessCommandLine.
    void ProcessCommandLine(const QStringList& arguments);
    void OfferUnfinishedBatch();
    void ShowSiteManagerAtStart();

    // ---- Shutdown ----
    bool CloseQuery();
    // Closes without asking (SIGTERM, the desktop session ending).
    void CloseWithoutQuery();
    bool Closed() const { return closed_; }

    // ---- Commands handled by the window itself ----
    void mnuExitClick();
    void mnuShowToolbarClick();
    void mnuShowPromptsClick();
    void mnuShowQueueClick();
    void mnuOpenURLClick();
    void mnuRunProgramClick();
    void mnuContentsClick();
    void mnuNewSessionClick();
    void mnuClearHistoryClick();
    void mnuCopyLogClick();
    void mnuHideClick();
    // The HIDE and UNHIDE commands of the automation.
    void HideToTray();
    void RestoreFromTray();

    // ---- Preferences, extension lists, custom commands (MainPreferences.cpp) ----
    void mnuPrefGeneralClick();
    void mnuPrefAsciiExtensionsClick();
    void mnuPrefRenameExtensionsClick();
    void mnuPrefCustomCommandsClick();
    TCustomCommandMenu& CustomCommands() { return *customMenu_; }
    TCustomCommandRunner& CustomCommandRunner() { return *customRunner_; }

    // The end of a transfer batch: what the "T&ransfer Complete" choice asks for.
    void ApplyTransferCompleteChoice();
    // The dial-up component, made when needed; null where the platform has none.
    TDialUpFactory DialUpFactory;
    // Statistics the transfer engine adds to after each file.
    TStatisticsUpdates& Statistics() { return *statistics_; }
    // How a program start is done ("&New Session"); tests replace it.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& password)> StartProgram;

    // The command popup, filled and enabled; shown at the point unless a test takes it here.
    std::function<void(QMenu& popup)> CommandPopupShown;
    void ShowCommandPopup(bool remote, const QPoint& globalPos);
    void mnuManualDownloadClick();

    // The manual's index page, found next to the program or in the source tree.
    static QString ManualIndexPath();

    // ---- TSessionDesktop ----
    void SetTitles(const QString& windowCaption, const QString& applicationTitle) override;
    void ShowServerMessage(const QString& caption, const QStringList& lines) override;
    void PlayEventSound(int kind, const QString& file) override;
    bool FindAndConfirmRedialWindow() override { return false; }
    bool DialUpActive() override { return ::DialUpActive(DialUpFactory); }
    void ShowSecurity(const QString& text) override;

signals:
    // The close sequence ran: the program ends. Emitted whether the window was shown or hidden in
    // the tray, so the process never outlives its window.
    void sessionEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ComposeConcerns();
    void WireEngineEvents();
    void BuildLayout();
    void BuildMenus();
    void BuildToolbar();
    QAction* AddAction(QMenu* menu, QAction*& member, const char* name, const QString& text,
                       const QKeySequence& key = QKeySequence(), bool checkable = false);
    void ConnectCommands();
    void ConnectCompletionChoice();
    void EnableBuiltCommands();
    void ServerMenuOpened();
    void OptionsMenuOpened();
    void ViewMenuOpened();
    void ConnectPaneCommands();
    // The file operations (MainFileCommands.cpp).
    void ComposeFileOperations();
    void ConnectFileCommands();
    void CommandsMenuOpened();
    void CommandsMenuClosed();
    TCommandContext FileCommandContext() const;
    QList<QAction*> FileCommandActions() const;
    void ConnectTransferCommands();
    void ShowWindowTitle();

    void LoadWindowSettings();
    void ApplySavedSplitters();
    void ApplyDisplaySettings();
    void ConnectPreferenceCommands();
    // corvane.ini read again after the preferences changed it, and applied everywhere.
    void ApplyPreferences();
    void LoadLoginHistory();
    void SaveLoginHistory();
    void SaveWindowState();
    void CloseSequence();
    void FirstResize();
    void ClipboardChanged();
    bool WheelToFocusedList(QWheelEvent* event);
    int LocalPaneWidth() const;

    std::unique_ptr<TPrompts> prompts_;
    TMainActions actions_;
    std::unique_ptr<TIniFile> settings_;
    std::unique_ptr<TSiteDatabase> sites_;
    std::unique_ptr<TIniFile> stats_;
    TSettings setup_;
    TFtp* ftp_ = nullptr;
    std::unique_ptr<TStatisticsUpdates> statistics_;
    TTransferCompleteChoice completionChoice_;
    // Before the concerns that are handed it as their TScriptControl; destroyed after them.
    std::unique_ptr<corvane::session::TAutomation> automation_;

    // The concerns, in the order they are composed (each may use those above it).
    TQuickConnectBar* bar_ = nullptr;
    TStatusBarController* status_ = nullptr;
    TStatusLogView* statusLog_ = nullptr;
    TTrayController* tray_ = nullptr;
    std::unique_ptr<TSessionSites> sessionSites_;
    std::unique_ptr<TPaneHost> paneHost_;
    std::unique_ptr<TRemoteSource> remoteSource_;
    std::unique_ptr<TPaneDialogs> paneDialogs_;
    std::unique_ptr<TPaneOptions> paneOptions_;
    std::unique_ptr<TPanes> panes_;
    std::unique_ptr<TWindowTransfers> transfers_;
    std::unique_ptr<corvane::session::TConnectionControl> connection_;
    std::unique_ptr<TSiteCommands> siteCommands_;
    std::unique_ptr<TCustomCommandRunner> customRunner_;
    TCustomCommandMenu* customMenu_ = nullptr;
    std::unique_ptr<TProgramLauncher> launcher_;
    std::unique_ptr<TFileDialogs> fileDialogs_;
    std::unique_ptr<TFileOperations> fileOps_;

    QToolBar* toolbar_ = nullptr;
    TCorvListView* queue_ = nullptr;
    TcXConsole* console_ = nullptr;
    QSplitter* paneSplitter_ = nullptr;
    QSplitter* bottomSplitter_ = nullptr;
    QSplitter* queueSplitter_ = nullptr;
    QMenu* serverMenu_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* frameMenu_ = nullptr;
    QMenu* sitesMenu_ = nullptr;
    QPointer<TfrmMessageWindow> messageWindow_;

    TWheelNotches wheelNotches_;
    // The window caption as the session sets it; the title shown also carries ApplicationTitle.
    QString caption_;
    // The queue's width while it is hidden (a hidden queue has no width of its own to save).
    int queueWidth_ = 0;
    bool splittersApplied_ = false;
    bool reapplySplitters_ = false;
    bool closed_ = false;
    bool skipQuery_ = false;
    bool firstResizeDone_ = false;
};
