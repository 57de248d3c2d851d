/*
 * Binds the script automation to the main window. Compose builds the DDE client link, the command
 * endpoint and the script runner. It routes endpoint pokes to the runner, sends log lines to the
 * client link (and to standard output when headless), and hooks up the menu actions. The
 * TScriptHost methods turn script commands into calls on connection control, the panes, the
 * transfer queue or the FTP component. A remote command first passes StartRemote, which records a
 * TRemoteStep; the FTP event handlers act only when the step matches, report refusals through
 * CommandFailed and clear the step, so events of commands the script did not send are ignored.
 */
#include "client/session/AutomationLink.h"

#include "client/automation/ScriptReader.h"
#include "client/panes/Panes.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/PathHelpers.h"
#include "client/session/Main.h"
#include "client/session/QuickConnectBar.h"
#include "client/session/StatusLogView.h"
#include "client/session/WindowTransfers.h"
#include "client/panes/QueueEntry.h"
#include "client/panes/TransferEngine.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "shell/ProgramLaunchers.h"
#include "shell/WinShell.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace corvane::automation;

namespace corvane::session {

namespace {

// Appends a slash only when the text lacks one: "/pub" becomes "/pub/", while "/pub/" stays as it
// is.
QString WithSeparator(const QString& dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

} // namespace

// Only stores references; the link, endpoint and runner exist only after Compose, so Runner(),
// DdeClient() and Endpoint() dereference null before it.
TAutomation::TAutomation(TfrmMain& window) : window_(window), ftp_(window.Ftp()) {}

TAutomation::~TAutomation() = default;

// True only when the first argument starts with '+' and the Qt platform plugin is "offscreen" or
// "minimal"; a "+script" run on a normal display is not headless.
bool TAutomation::IsHeadlessRun(const QStringList& arguments)
{
    if (arguments.isEmpty() || !arguments.first().startsWith(QLatin1Char('+')))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void TAutomation::Compose()
{
    // Built before the runner, because the runner takes the DDE link by reference.
    dde_ = std::make_unique<TDdeClientLink>(window_.Setup(), window_.StatusLog(), this);
    endpoint_ = std::make_unique<TCommandEndpoint>(window_.StatusLog(), this);
    runner_ = std::make_unique<TScriptRunner>(*this, window_.StatusLog(), window_.Prompts(), *dde_,
                                              TScriptRunner::TDialFactory(), this);
    // Only a headless run winds down when a script ends; a windowed run stays open.
    runner_->OnScriptEnded = [this] {
        if (Headless)
            EndHeadlessRun();
    };
    // Text poked at the endpoint runs as a script command; Setup is read on each poke, so a change
    // to DDEShow applies to the next poke.
    endpoint_->OnCommandPoke = [this](const QString& text) { return runner_->ExecutePokedCommand(text); };
    endpoint_->EchoPokes = [this] { return window_.Setup().DDEShow; };
    endpoint_->SendToClient = [this](const QString& message) { dde_->SendToDdeClient(message); };

    // Every log line: to the client link (DDEFilter), and to standard output in a headless run.
    connect(&window_.StatusLog(), &TStatusLogView::lineLogged, this, [this](const QString& text, int kind) {
        dde_->ForwardLogLine(text, TLogKind(kind));
        if (Headless) {
            // Flushed after every line, so a process reading the pipe sees each line as it is
            // logged and not only at exit.
            std::fprintf(stdout, "%s\n", qPrintable(text));
            std::fflush(stdout);
        }
    });
    // Keeps the menu check in step when the link opens or closes by some other path than the menu.
    connect(dde_.get(), &TDdeClientLink::openChanged, this,
            [this](bool open) { window_.Actions().mnuDDEClient->setChecked(open); });

    const TMainActions& a = window_.Actions();
    connect(a.mnuRunScript, &QAction::triggered, this, &TAutomation::mnuRunScriptClick);
    connect(a.btnRunScript, &QAction::triggered, this, &TAutomation::mnuRunScriptClick);
    connect(a.mnuScriptCommand, &QAction::triggered, this, &TAutomation::mnuScriptCommandClick);
    connect(a.mnuScriptShortcut, &QAction::triggered, this, &TAutomation::mnuScriptShortcutClick);
    // The check is set from the link's real state after the click, because opening can fail and
    // leave the link closed.
    connect(a.mnuDDEClient, &QAction::triggered, this, [this] {
        mnuDDEClientClick();
        window_.Actions().mnuDDEClient->setChecked(dde_->IsOpen());
    });
    // The actions are enabled only after all handlers are wired.
    for (QAction* action : {a.mnuRunScript, a.btnRunScript, a.mnuScriptCommand, a.mnuScriptShortcut, a.mnuDDEClient})
        action->setEnabled(true);
    WireEngineEvents();
}

void TAutomation::WireEngineEvents()
{
    // Connected before connection control's handlers, so a refusal is seen here before the
    // ready state that follows takes the script's next command.
    connect(&ftp_, &TFtp::OnFtpReady, this, [this] {
        // If the ready state arrives while a step is still set, the command did not reach the
        // completion handler that clears it, so it counts as refused and any pending DEL/CHMOD
        // rows are dropped.
        if (step_ == TRemoteStep::None)
            return;
        selectionSteps_.clear();
        step_ = TRemoteStep::None;
        if (runner_->ScriptRunning())
            runner_->CommandFailed(QStringLiteral("the server refused it"));
    });
    // The component asks PWD after any answer to CWD: a refused CWD is known by its reply.
    connect(&ftp_, &TFtp::OnDirectoryChanged, this, [this] {
        if (step_ != TRemoteStep::ChangeDir)
            return;
        step_ = TRemoteStep::None;
        // Only a reply starting with 4 or 5 fails the command. For example, "550 No such
        // directory" fails it with that whole reply in the message.
        if ((lastReply_.startsWith(QLatin1Char('4')) || lastReply_.startsWith(QLatin1Char('5')))
            && runner_->ScriptRunning())
            runner_->CommandFailed(QStringLiteral("the server answered ") + lastReply_);
    });
    // MKD, RMD and rename end through RemoteStepEnded, whose listing refresh makes the session
    // ready again.
    connect(&ftp_, &TFtp::OnDirectoryCreated, this, [this] {
        if (step_ == TRemoteStep::MakeDir)
            RemoteStepEnded(ftp_.Success, QStringLiteral("MKD"));
    });
    connect(&ftp_, &TFtp::OnDirectoryDeleted, this, [this] {
        if (step_ == TRemoteStep::RemoveDir)
            RemoteStepEnded(ftp_.Success, QStringLiteral("RMD"));
        else if (step_ == TRemoteStep::Delete)
            NextSelectionStep();
    });
    connect(&ftp_, &TFtp::OnFileRenamed, this, [this] {
        if (step_ == TRemoteStep::Rename)
            RemoteStepEnded(ftp_.Success, QStringLiteral("rename"));
    });
    connect(&ftp_, &TFtp::OnFileDeleted, this, [this] {
        if (step_ != TRemoteStep::Delete)
            return;
        // A refused file delete fails the command, but the remaining rows are still sent one by
        // one.
        if (!ftp_.Success && runner_->ScriptRunning())
            runner_->CommandFailed(QStringLiteral("the server refused to delete a file"));
        NextSelectionStep();
    });
    connect(&ftp_, &TFtp::OnFileCHMOD, this, [this] {
        if (step_ != TRemoteStep::Chmod)
            return;
        if (!ftp_.Success && runner_->ScriptRunning())
            runner_->CommandFailed(QStringLiteral("the server refused a permission change"));
        NextSelectionStep();
    });
    // The component giving up after all connect attempts also fails the running command.
    connect(&ftp_, &TFtp::OnFtpInfo, this, [this](TFtp*, int info, const QString& text) {
        // While CD-R runs, the first reply (CWD's own) is kept: PWD's answer follows it.
        if (info == ftpInfoReply && (step_ != TRemoteStep::ChangeDir || lastReply_.isEmpty()))
            lastReply_ = text;
        else if (info == ftpInfoAllAttemptsFailed && runner_->ScriptRunning())
            runner_->CommandFailed(QStringLiteral("the connection failed"));
    });
    connect(&ftp_, &TFtp::OnRawCommand, this, [this] {
        if (step_ != TRemoteStep::Raw)
            return;
        step_ = TRemoteStep::None;
        // In the raw command's message only the three-digit code is shown, e.g. "the server
        // answered 500".
        if ((lastReply_.startsWith(QLatin1Char('4')) || lastReply_.startsWith(QLatin1Char('5')))
            && runner_->ScriptRunning())
            runner_->CommandFailed(QStringLiteral("the server answered ") + lastReply_.left(3));
    });
    connect(&ftp_, &TFtp::OnFtpError, this, [this](TFtp*, int, const QString& text) {
        // Any component error fails the script's current command, whether or not a remote step is
        // in progress.
        if (runner_->ScriptRunning())
            runner_->CommandFailed(text);
    });
}

// ---------------------------------------------------------------------------------------------
// TScriptControl

void TAutomation::ContinueScript()
{
    // Guarded, so a call made before Compose has built the runner does nothing.
    if (runner_)
        runner_->ContinueScript();
}

void TAutomation::StopScript()
{
    if (runner_)
        runner_->StopScript();
}

// ---------------------------------------------------------------------------------------------
// The session

TSessionState TAutomation::SessionState() const
{
    return window_.Connection().State;
}

void TAutomation::Connect(const QString& serverText)
{
    TConnectionControl& cc = window_.Connection();
    // A session that is up ends quietly first; its end must not take the script's next command.
    if (ftp_.SessionConnected)
        ftp_.Close();
    // The server text goes into a fresh set of bar fields as if typed. Clearing the current site
    // stops the "save the changes?" question about the previous site's login from appearing.
    TQuickConnectFields fields;
    fields.server = serverText;
    window_.Bar().SetFields(fields);
    cc.CurrentSiteName.clear();
    // The same pending action and state that btnConnectClick sets before StartConnection.
    cc.PendingAction = paNone;
    cc.State = ssLoggingIn;
    cc.StartConnection();
}

void TAutomation::Disconnect()
{
    window_.Connection().btnDisconnectClick();
}

void TAutomation::Abort()
{
    window_.Connection().btnAbortClick();
}

// Works only from ssReady and otherwise sends nothing. Before the command goes out, it records the
// step and clears the last reply, so a reply from an earlier command cannot be read as this one's.
// It then marks the session busy in ssCommand.
bool TAutomation::StartRemote(TRemoteStep step)
{
    if (window_.Connection().State != ssReady)
        return false;
    step_ = step;
    lastReply_.clear();
    window_.Connection().SetBusy();
    window_.Connection().State = ssCommand;
    return true;
}

void TAutomation::RemoteStepEnded(bool success, const QString& what)
{
    step_ = TRemoteStep::None;
    if (!success && runner_->ScriptRunning())
        runner_->CommandFailed(QStringLiteral("the server refused ") + what);
    // The listing that follows makes the session ready (and the script goes on).
    window_.Panes().RefreshRemoteListing();
}

bool TAutomation::RemoteChangeDir(const QString& dir)
{
    if (!StartRemote(TRemoteStep::ChangeDir))
        return false;
    ftp_.ChangeDir(dir);
    return true;
}

bool TAutomation::RemoteMakeDir(const QString& dir)
{
    if (!StartRemote(TRemoteStep::MakeDir))
        return false;
    ftp_.MakeDir(dir);
    return true;
}

bool TAutomation::RemoteRemoveDir(const QString& dir)
{
    if (!StartRemote(TRemoteStep::RemoveDir))
        return false;
    ftp_.RemoveDir(dir);
    return true;
}

bool TAutomation::RemoteRename(const QString& oldName, const QString& newName)
{
    if (!StartRemote(TRemoteStep::Rename))
        return false;
    ftp_.RenameFile(oldName, newName);
    return true;
}

// Captions are collected before anything is sent; a row counts as a folder when its image is
// pekFolder. An empty selection returns false without touching the session state.
bool TAutomation::RemoteDeleteSelection()
{
    TCorvListView& view = window_.Panes().Remote().View();
    QList<std::pair<QString, bool>> steps;
    for (int row : view.SelectedRows())
        steps.append({view.Model().Caption(row), view.Model().ImageIndex(row) == pekFolder});
    if (steps.isEmpty() || !StartRemote(TRemoteStep::Delete))
        return false;
    selectionSteps_ = steps;
    NextSelectionStep();
    return true;
}

// The folder flag is always false here, because NextSelectionStep sends CHMOD for every row
// regardless. The state becomes ssChmod after StartRemote has set ssCommand.
bool TAutomation::RemoteChmodSelection(const QString& mode)
{
    TCorvListView& view = window_.Panes().Remote().View();
    QList<std::pair<QString, bool>> steps;
    for (int row : view.SelectedRows())
        steps.append({view.Model().Caption(row), false});
    if (steps.isEmpty() || !StartRemote(TRemoteStep::Chmod))
        return false;
    window_.Connection().State = ssChmod;
    chmodMode_ = mode;
    selectionSteps_ = steps;
    NextSelectionStep();
    return true;
}

// Sends one row per call, and each completion handler calls back here, so the rows go strictly one
// after another. With folder a and file b: RMD a, then its deletion event sends DELE b. The next
// event finds the list empty, clears the step and refreshes the listing, whose end makes the
// session ready.
void TAutomation::NextSelectionStep()
{
    if (selectionSteps_.isEmpty()) {
        step_ = TRemoteStep::None;
        window_.Panes().RefreshRemoteListing();
        return;
    }
    const auto [name, folder] = selectionSteps_.takeFirst();
    if (step_ == TRemoteStep::Chmod)
        ftp_.Chmod(name, chmodMode_);
    else if (folder)
        ftp_.RemoveDir(name);
    else
        ftp_.DeleteFile(name);
}

// Unlike StartRemote, this neither marks the session busy nor changes State; OnRawCommand judges
// the outcome from lastReply_. It also requires the component's session to be connected.
bool TAutomation::Quote(const QString& command)
{
    if (window_.Connection().State != ssReady || !ftp_.SessionConnected)
        return false;
    step_ = TRemoteStep::Raw;
    lastReply_.clear();
    ftp_.Quote(command);
    return true;
}

void TAutomation::RefreshRemoteListing()
{
    window_.Panes().RefreshRemoteListing();
}

// ---------------------------------------------------------------------------------------------
// The panes

QString TAutomation::CurrentLocalDir() const
{
    return window_.CurrentLocalDir();
}

QString TAutomation::CurrentRemoteDir() const
{
    return WithSeparator(window_.CurrentRemoteDir());
}

void TAutomation::ShowLocalDirectory(const QString& dir)
{
    window_.Panes().ShowLocalDirectory(dir);
}

// Returns the selection count after the mask is applied, so the caller can tell whether anything
// matched.
int TAutomation::SelectMatching(TPaneSide side, const QString& mask)
{
    TCorvListView& view = side == TPaneSide::Local ? window_.Panes().Local().View() : window_.Panes().Remote().View();
    TPanes::SelectByMask(view, mask);
    return view.SelectedCount();
}

void TAutomation::ClearRemoteSelection()
{
    window_.Panes().Remote().View().ClearSelection();
}

void TAutomation::SetFilter(TPaneSide side, const QString& mask)
{
    if (side == TPaneSide::Local) {
        window_.Panes().Local().SetFilterMask(mask);
        // The local pane is read again at once, so the new filter shows immediately.
        window_.Panes().Local().ReadLocalDirectory();
    } else {
        // Applied by the next listing: a listing now would end in a second ready state.
        window_.Panes().Remote().SetFilterMask(mask);
    }
}

void TAutomation::FocusPane(TPaneSide side)
{
    window_.Panes().SetRemoteActive(side == TPaneSide::Remote);
}

// ---------------------------------------------------------------------------------------------
// The queue and the transfer engine

int TAutomation::QueueCount() const
{
    return window_.Transfers().QueueCount();
}

void TAutomation::AppendDownload(const QString& remotePath, const QString& localPath)
{
    QueueEntry entry;
    entry.Kind = qekRemoteFile;
    entry.Source = remotePath;
    entry.Target = localPath;
    window_.WindowTransfers().Queue().Append(entry);
    // The engine recounts after each append, so QueueCount reflects the new entry straight away.
    window_.WindowTransfers().Engine().RecountQueue();
}

void TAutomation::AppendUpload(const QString& localPath, const QString& remotePath)
{
    const QFileInfo info(localPath);
    QueueEntry entry;
    // A folder is queued as qekLocalFolder with a trailing slash on both paths. A file also
    // records its size as text, which is "0" when the file does not exist at queue time.
    if (info.isDir()) {
        entry.Kind = qekLocalFolder;
        entry.Source = WithSeparator(localPath);
        entry.Target = WithSeparator(remotePath);
    } else {
        entry.Kind = qekLocalFile;
        entry.Source = localPath;
        entry.SizeText = QString::number(info.exists() ? info.size() : 0);
        entry.Target = remotePath;
    }
    window_.WindowTransfers().Queue().Append(entry);
    window_.WindowTransfers().Engine().RecountQueue();
}

void TAutomation::TransferSelection(TPaneSide side)
{
    // The remote pane's selection is downloaded and the local pane's is uploaded.
    if (side == TPaneSide::Remote)
        window_.Transfers().StartDownload(true);
    else
        window_.Transfers().StartUpload(true);
}

void TAutomation::QueueSelection(TPaneSide side)
{
    window_.Transfers().AddSelectionToQueue(side == TPaneSide::Remote ? TTransferSide::Remote : TTransferSide::Local);
}

bool TAutomation::TransferQueue()
{
    return window_.Transfers().TransferQueue();
}

QString TAutomation::LoadQueue(const QString& file)
{
    QString error;
    // An empty result means success; otherwise it holds the error text given by the transfers.
    return window_.Transfers().LoadQueueFile(file, &error) ? QString() : error;
}

QString TAutomation::SaveQueue(const QString& file)
{
    QString error;
    return window_.Transfers().SaveQueueFile(file, &error) ? QString() : error;
}

void TAutomation::ClearQueue()
{
    window_.Transfers().ClearQueue();
}

// ---------------------------------------------------------------------------------------------
// The window

void TAutomation::HideWindow()
{
    // The tray is skipped in a headless run, where there is no window to hide or restore.
    if (!Headless)
        window_.HideToTray();
}

void TAutomation::UnhideWindow()
{
    if (!Headless)
        window_.RestoreFromTray();
}

void TAutomation::ExitProgram()
{
    // After the handler that runs the command: the window closes from the event loop.
    QTimer::singleShot(0, &window_, [this] {
        // Headless closes without a question, since nobody is there to answer one.
        if (Headless)
            window_.CloseWithoutQuery();
        else
            window_.close();
    });
}

void TAutomation::SetTransferMode(int mode)
{
    window_.Bar().SetTransferModeDisplay(mode);
}

void TAutomation::ShowScriptRunning(bool running)
{
    // The same menu entry stops a running script, so its text follows the running state.
    window_.Actions().mnuRunScript->setText(running ? QStringLiteral("Stop &Script") : QStringLiteral("Run &Script"));
}

// ---------------------------------------------------------------------------------------------
// Menu commands

void TAutomation::mnuRunScriptClick()
{
    // A click while a script runs stops it instead of opening a file dialog.
    if (runner_->ScriptRunning()) {
        runner_->StopScript();
        return;
    }
    const QString file = QFileDialog::getOpenFileName(&window_, QStringLiteral("Run Script"), CurrentLocalDir(),
                                                      QStringLiteral("Script files (*.txt)"));
    // A cancelled dialog returns an empty name, and then nothing runs.
    if (!file.isEmpty())
        runner_->RunScript(file);
}

void TAutomation::mnuScriptCommandClick()
{
    QString command;
    // A cancelled box or an empty command runs nothing.
    if (!window_.Prompts().InputBox(QStringLiteral("Script Command"), QStringLiteral("Command to execute"), command)
        || command.isEmpty())
        return;
    runner_->ExecuteTypedCommand(command);
}

void TAutomation::mnuScriptShortcutClick()
{
    const QString script = QFileDialog::getOpenFileName(&window_, QStringLiteral("Browse Script"), CurrentLocalDir(),
                                                        QStringLiteral("Script files (*.txt)"));
    if (script.isEmpty())
        return;
    // Shell and registry errors while creating the shortcut are shown to the user and do not leave
    // the handler.
    try {
        // The launcher starts this program with "+" and the script's path, quoted for the desktop.
        CreateScriptShortcut(QCoreApplication::applicationFilePath(), script);
    } catch (const EShellOleError& e) {
        window_.Prompts().ShowError(e.Message());
    } catch (const ERegistryException& e) {
        window_.Prompts().ShowError(e.Message());
    }
}

// Toggles the link: an open link closes, a closed one is opened.
void TAutomation::mnuDDEClientClick()
{
    if (dde_->IsOpen()) {
        dde_->CloseDdeClient();
        return;
    }
    if (!dde_->OpenDdeClient()) {
        window_.StatusLog().LogLine(QStringLiteral("ERROR: DDE link failed."), lkInfo);
        return;
    }
    // With DDEPrompt set, the stored DDE command is offered for editing each time the link opens;
    // cancelling keeps the stored one.
    if (window_.Setup().DDEPrompt) {
        QString command = window_.Setup().DDECommand;
        if (window_.Prompts().InputBox(QStringLiteral("DDE Command"), QStringLiteral("Enter DDE command"), command))
            window_.Setup().DDECommand = command;
    }
}

// ---------------------------------------------------------------------------------------------
// The command line

bool TAutomation::ProcessCommandLine(const QStringList& arguments)
{
    // The parser gets a file-existence test for the paths it has to classify.
    const TCommandLine line = ParseCommandLine(arguments, [](const QString& path) { return QFileInfo::exists(path); });
    if (Headless && window_.Connection().State == ssStarting)
        window_.Connection().State = ssNotConnected; // never shown: no first resize ends the start
    switch (line.Form) {
    case TCommandLineForm::None:
    // These two forms are left to the caller: false means the arguments are treated as server
    // text.
    case TCommandLineForm::ServerText:
        return false;
    case TCommandLineForm::Script:
        // A headless run whose script cannot start ends at once instead of leaving a process with
        // no window.
        if (!runner_->RunScript(line.ScriptFile) && Headless)
            EndHeadlessRun();
        return true;
    case TCommandLineForm::Upload:
        QueueUploadPaths(line.Paths);
        return true;
    case TCommandLineForm::Keywords:
        ApplyKeywords(line.Keywords);
        return true;
    }
    return false;
}

// Each keyword rereads the bar's fields and writes them back, so HOST, USER, PASS and PORT build
// up in argument order. paCommandLine makes StartConnection use ftp_.InitialDirectory (set by
// REMOTEDIR) and, with entries queued, run the queue after login. The connection starts only after
// every keyword is applied, and only when a HOST was given.
void TAutomation::ApplyKeywords(const std::vector<TKeywordArgument>& keywords)
{
    TConnectionControl& cc = window_.Connection();
    cc.PendingAction = paCommandLine;
    bool host = false;
    for (const TKeywordArgument& k : keywords) {
        TQuickConnectFields fields = window_.Bar().Fields();
        if (k.Key == QLatin1String("HOST")) {
            fields.server = k.Value;
            host = true;
        } else if (k.Key == QLatin1String("USER")) {
            fields.user = k.Value;
        } else if (k.Key == QLatin1String("PASS")) {
            fields.password = k.Value;
        } else if (k.Key == QLatin1String("PORT")) {
            fields.port = k.Value;
        } else if (k.Key == QLatin1String("QUEUE")) {
            const QString error = LoadQueue(k.Value);
            if (!error.isEmpty())
                window_.Prompts().ShowError(error);
        } else if (k.Key == QLatin1String("SCRIPT")) {
            runner_->RunScript(k.Value);
        } else if (k.Key == QLatin1String("DDE")) {
            mnuDDEClientClick();
        } else if (k.Key == QLatin1String("GET")) {
            // The download lands in the given directory, else in the Path setting, else in the
            // current local directory, under the path's last component. For example, /pub/a.zip
            // with directory /dl gives /dl/a.zip.
            const TPathAndDirectory get = SplitAtBar(k.Value);
            const QString dir = get.Directory.isEmpty() ? window_.Setup().Path : get.Directory;
            AppendDownload(get.Path, WithSeparator(dir.isEmpty() ? CurrentLocalDir() : dir) + LastComponent(get.Path));
        } else if (k.Key == QLatin1String("PUT")) {
            const TPathAndDirectory put = SplitAtBar(k.Value);
            // Without a directory, the upload goes to the remote home "~/".
            const QString dir = put.Directory.isEmpty() ? QStringLiteral("~/") : WithSeparator(put.Directory);
            AppendUpload(put.Path, dir + LastComponent(put.Path));
        } else if (k.Key == QLatin1String("QUIT")) {
            // QUIT selects quit as the completion action and checks its menu entry, so the program
            // can end after the queue.
            window_.CompletionChoice().Choose(caQuit);
            window_.Actions().CompletionEntry(caQuit)->setChecked(true);
        } else if (k.Key == QLatin1String("LOCALDIR")) {
            ShowLocalDirectory(WithSeparator(k.Value));
        } else if (k.Key == QLatin1String("REMOTEDIR")) {
            // Only sets the initial directory, which the connection started below uses.
            ftp_.InitialDirectory = WithSeparator(k.Value);
        }
        window_.Bar().SetFields(fields);
    }
    if (host)
        cc.StartConnection();
}

// Each path is uploaded to the remote home under its last component; a folder gets a trailing
// slash on both sides.
void TAutomation::QueueUploadPaths(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir())
            AppendUpload(WithSeparator(path), QStringLiteral("~/") + LastComponent(path) + QLatin1Char('/'));
        else
            AppendUpload(path, QStringLiteral("~/") + LastComponent(path));
    }
}

// ending_ makes this run only once, even when both the script-end handler and a failed start call
// it; the close is deferred to the event loop.
void TAutomation::EndHeadlessRun()
{
    if (ending_)
        return;
    ending_ = true;
    QTimer::singleShot(0, &window_, [this] { window_.CloseWithoutQuery(); });
}

} // namespace corvane::session
