#pragma once
// TfrmMain: the client's main window. It is a composition: connection control, the two panes, the
// queue list, the session-log console and the status bar are objects of their own; the window lays
// them out, owns the menus and the toolbar, and forwards commands to the object that handles them.
// The handler names of the window's commands (btnConnectClick, mnuExitClick, ...) are its entry
// points.
#include "client/dialogs/ServerMessageWindow.h"
#include "client/panes/PaneHost.h"
#include "client/session/ConnectionControl.h"
#include "client/session/SessionHost.h"
#include "client/session/Settings.h"
#include "client/session/StatisticsUpdates.h"
#include "client/session/TransferComplete.h"
#include "controls/WheelNotches.h"
#include "platform/Prompts.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class QAction;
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
class TPanes;
class TRemotePane;
class TStatusBarController;
class TTrayController;

class TfrmMain : public QMainWindow, public corvane::session::TSessionHost {
    Q_OBJECT
public:
    // `prompts` answers every modal question (the window owns it); null means Qt dialogs.
    explicit TfrmMain(std::unique_ptr<TPrompts> prompts = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- The concerns ----
    corvane::session::TConnectionControl& Connection() { return *connection_; }
    TFtp& Ftp() { return *ftp_; }
    TStatusBarController& Status() { return *status_; }
    TTrayController& Tray() { return *tray_; }
    TTransferCompleteChoice& CompletionChoice() { return completionChoice_; }
    TPrompts& Prompts() { return *prompts_; }
    TIniFile& SettingsFile() { return *settings_; }
    // The settings as loaded at start (general, display and window keys).
    TSettings& Setup() { return setup_; }
    TPanes& Panes() { return *panes_; }
    TLocalPane& LocalPane();
    TRemotePane& RemotePane();
    TCorvListView& Queue() { return *queue_; }
    TcXConsole& Console() { return *console_; }

    // A command of the menus by its object name ("mnuConnect", ...) or a toolbar button ("btnConnect").
    QAction* Action(const QString& name) const { return actions_.value(name); }
    QComboBox* ServerField() const { return txtFTPServer_; }
    QLineEdit* UserField() const { return txtUser_; }
    QLineEdit* PasswordField() const { return txtPassword_; }
    QLineEdit* PortField() const { return txtPort_; }
    QLabel* TransferModePanel() const { return pnlTransferMode_; }
    QToolBar* Toolbar() const { return toolbar_; }
    QWidget* PromptPanel() const { return pnlPrompts_; }
    QSplitter* PaneSplitter() const { return paneSplitter_; }
    QSplitter* BottomSplitter() const { return bottomSplitter_; }
    QSplitter* QueueSplitter() const { return queueSplitter_; }

    // The directories the panes show (each with a trailing "/").
    QString CurrentLocalDir() const;
    QString CurrentRemoteDir() const;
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
    void pnlTransferModeClick();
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

    // The end of a transfer batch: what the "T&ransfer Complete" choice asks for.
    void ApplyTransferCompleteChoice();
    // The dial-up component, made when needed; null where the platform has none.
    TDialUpFactory DialUpFactory;
    // Statistics the transfer engine adds to after each file.
    TStatisticsUpdates& Statistics() { return *statistics_; }

    // The manual's index page, found next to the program or in the source tree.
    static QString ManualIndexPath();

    // ---- TSessionHost ----
    corvane::session::TQuickConnectFields QuickConnectFields() const override;
    void SetQuickConnectFields(const corvane::session::TQuickConnectFields& fields) override;
    QStringList& LoginHistory() override { return loginHistory_; }
    void LoginHistoryChanged() override;
    void SetConnectEnabled(bool on) override;
    bool ConnectEnabled() const override;
    void SetDisconnectEnabled(bool on) override;
    int CurrentTransferMode() const override;
    void SetTransferModeDisplay(int mode) override;
    void LogLine(const QString& text, TLogKind kind) override;
    void ClearLog() override;
    void ShowStatus(int code, const corvane::session::TStatusContext& ctx) override;
    void SetStatusPanel(int panel, const QString& text) override;
    void SetCaption(const QString& windowCaption, const QString& applicationTitle) override;
    void ShowBusyLook(bool transferring) override;
    void ShowReadyLook() override;
    void ShowDisconnectedLook() override;
    void FocusLocalPane() override;
    void RefreshRemoteListing() override;
    // The remote pane takes the directory from the session's InitialDirectory itself.
    void SetCurrentRemoteDir(const QString&) override {}
    bool RemotePaneEmpty() const override;
    void RemoteListingLine(const QString& line) override;
    void AddRemotePathToBox(const QString& dir) override;
    void ClearListingCache() override;
    void ClearLinkFollow() override;
    void DirectoryChangedBookkeeping() override;
    void ApplySiteFilters(const QString& localFilter, const QString& remoteFilter) override;
    void ShowLocalDirectory(const QString& dir) override;
    int QueueCount() const override;
    void AppendUrlDownload(const QString& remotePath) override;
    void BeginBatch() override {}
    void ChangeToUploadTarget() override {}
    bool MeterShown() const override;
    void StopTransferMeter() override;
    void StartMeterTimer() override;
    void SetFileProgressPercent(int percent) override;
    void ExpectedFileSize(const QString& text) override;
    bool AntiIdleChecked() const override;
    void SetAntiIdleChecked(bool on) override;
    void SetSiteResumesChecked(bool on) override;
    void ResetCompletionAction(bool clearOnly) override;
    bool ScriptRunning() const override { return false; }
    void ContinueScript() override {}
    void StopScript() override {}
    std::optional<corvane::session::TSessionSite> ReadSite(const QString& name) override;
    void SaveSiteLogin(const QString& name, const QString& user, const QString& pass) override;
    void RecordLogin(const QString& siteName) override;
    bool ConfirmSaveChangedLogin() override;
    bool AskPassword(QString& user, QString& pass) override;
    std::optional<QString> AskRawCommand() override;
    bool AskHaltTransfer() override;
    void ShowServerMessage(const QString& caption, const QStringList& lines) override;
    void PlayEventSound(int kind, const QString& file) override;
    bool FindAndConfirmRedialWindow() override { return false; }
    bool DialUpActive() override { return ::DialUpActive(DialUpFactory); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildQuickConnectBar(QWidget* parent);
    void BuildMenus();
    void BuildToolbar();
    QAction* AddAction(QMenu* menu, const char* name, const QString& text,
                       const QKeySequence& key = QKeySequence(), bool checkable = false);
    void ConnectCommands();
    void EnableBuiltCommands();
    void ServerMenuOpened();
    void OptionsMenuOpened();
    void ViewMenuOpened();
    void ConnectPaneCommands();
    void LoadPaneOptions();
    void PaneCommandsForState(bool ready);

    void LoadWindowSettings();
    void LoadConnectionOptions();
    void LoadLoginHistory();
    void SaveLoginHistory();
    void SaveWindowState();
    void CloseSequence();
    void FirstResize();
    void ClipboardChanged();
    bool WheelToFocusedList(QWheelEvent* event);
    int LocalPaneWidth() const;

    std::unique_ptr<TPrompts> prompts_;
    std::unique_ptr<TIniFile> settings_;
    std::unique_ptr<TSiteDatabase> sites_;
    std::unique_ptr<TIniFile> stats_;
    TFtp* ftp_ = nullptr;
    std::unique_ptr<corvane::session::TConnectionControl> connection_;
    TStatusBarController* status_ = nullptr;
    TTrayController* tray_ = nullptr;
    std::unique_ptr<TStatisticsUpdates> statistics_;
    TTransferCompleteChoice completionChoice_;
    // The panes and what they are given: the window's side of them, the session as their listing
    // source, their dialogs and their options. Declared before panes_, which uses them.
    std::unique_ptr<TPaneHost> paneHost_;
    std::unique_ptr<TRemoteSource> remoteSource_;
    std::unique_ptr<TPaneDialogs> paneDialogs_;
    TPaneOptions paneOptions_;
    std::unique_ptr<TPanes> panes_;

    QHash<QString, QAction*> actions_;
    QToolBar* toolbar_ = nullptr;
    QWidget* quickBar_ = nullptr;
    QWidget* pnlPrompts_ = nullptr;
    QComboBox* txtFTPServer_ = nullptr;
    QLineEdit* txtUser_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QLineEdit* txtPort_ = nullptr;
    QLabel* pnlTransferMode_ = nullptr;
    TCorvListView* queue_ = nullptr;
    TcXConsole* console_ = nullptr;
    QSplitter* paneSplitter_ = nullptr;
    QSplitter* bottomSplitter_ = nullptr;
    QSplitter* queueSplitter_ = nullptr;
    QMenu* serverMenu_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* frameMenu_ = nullptr;
    QPointer<TfrmMessageWindow> messageWindow_;

    TSettings setup_;
    TWheelNotches wheelNotches_;
    QStringList loginHistory_;
    bool closed_ = false;
    bool skipQuery_ = false;
    bool firstResizeDone_ = false;
};
