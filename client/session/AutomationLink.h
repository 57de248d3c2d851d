#pragma once
// The automation as the window composes it: the script runner (the window's TScriptControl), the
// command endpoint "corvane.link", the outgoing DDE client link, and the window's side of the
// executor (TScriptHost) over connection control, the panes, the queue and the FTP component.
// It also applies the command-line forms that belong to the automation (keyword arguments,
// "+script", paths to upload) and runs headless scripts.
#include "client/automation/CommandLine.h"
#include "client/automation/DdeLink.h"
#include "client/automation/ScriptHost.h"
#include "client/automation/ScriptRunner.h"
#include "client/common/ScriptControl.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class TfrmMain;
class TFtp;

namespace corvane::session {

class TAutomation : public QObject, public TScriptControl, public corvane::automation::TScriptHost {
    Q_OBJECT
public:
    explicit TAutomation(TfrmMain& window);
    ~TAutomation() override;

    // Made once the window's log, panes and connection control stand.
    void Compose();
    // A script given on the command line runs without a window or question.
    bool Headless = false;
    // Whether this run is a headless script run: "+script" under a platform without a display.
    static bool IsHeadlessRun(const QStringList& arguments);

    corvane::automation::TScriptRunner& Runner() { return *runner_; }
    corvane::automation::TDdeClientLink& DdeClient() { return *dde_; }
    corvane::automation::TCommandEndpoint& Endpoint() { return *endpoint_; }
    // The process's exit status: the outcome of the scripts run (0 when none failed).
    int ExitStatus() const { return runner_ ? runner_->ExitStatus() : 0; }

    // The command-line forms of the automation; false when the arguments are server text.
    bool ProcessCommandLine(const QStringList& arguments);

    // ---- Menu commands ----
    void mnuRunScriptClick();
    void mnuScriptCommandClick();
    void mnuScriptShortcutClick();
    void mnuDDEClientClick();

    // ---- TScriptControl ----
    bool ScriptRunning() const override { return runner_ && runner_->ScriptRunning(); }
    void ContinueScript() override;
    void StopScript() override;

    // ---- TScriptHost ----
    TSessionState SessionState() const override;
    void Connect(const QString& serverText) override;
    void Disconnect() override;
    void Abort() override;
    bool RemoteChangeDir(const QString& dir) override;
    bool RemoteMakeDir(const QString& dir) override;
    bool RemoteRemoveDir(const QString& dir) override;
    bool RemoteRename(const QString& oldName, const QString& newName) override;
    bool RemoteDeleteSelection() override;
    bool RemoteChmodSelection(const QString& mode) override;
    bool Quote(const QString& command) override;
    void RefreshRemoteListing() override;
    QString CurrentLocalDir() const override;
    QString CurrentRemoteDir() const override;
    void ShowLocalDirectory(const QString& dir) override;
    int SelectMatching(corvane::automation::TPaneSide side, const QString& mask) override;
    void ClearRemoteSelection() override;
    void SetFilter(corvane::automation::TPaneSide side, const QString& mask) override;
    void FocusPane(corvane::automation::TPaneSide side) override;
    int QueueCount() const override;
    void AppendDownload(const QString& remotePath, const QString& localPath) override;
    void AppendUpload(const QString& localPath, const QString& remotePath) override;
    void TransferSelection(corvane::automation::TPaneSide side) override;
    void QueueSelection(corvane::automation::TPaneSide side) override;
    bool TransferQueue() override;
    QString LoadQueue(const QString& file) override;
    QString SaveQueue(const QString& file) override;
    void ClearQueue() override;
    void HideWindow() override;
    void UnhideWindow() override;
    void ExitProgram() override;
    void SetTransferMode(int mode) override;
    void ShowScriptRunning(bool running) override;

private:
    // A remote command of the executor in progress, so that its ending event is known as ours.
    enum class TRemoteStep { None, ChangeDir, MakeDir, RemoveDir, Rename, Delete, Chmod, Raw };

    void WireEngineEvents();
    bool StartRemote(TRemoteStep step);
    void RemoteStepEnded(bool success, const QString& what);
    void NextSelectionStep();
    void ApplyKeywords(const std::vector<corvane::automation::TKeywordArgument>& keywords);
    void QueueUploadPaths(const QStringList& paths);
    void EndHeadlessRun();

    TfrmMain& window_;
    TFtp& ftp_;
    std::unique_ptr<corvane::automation::TDdeClientLink> dde_;
    std::unique_ptr<corvane::automation::TCommandEndpoint> endpoint_;
    std::unique_ptr<corvane::automation::TScriptRunner> runner_;

    TRemoteStep step_ = TRemoteStep::None;
    // DEL-R and CHMOD: the selected rows still to do (name, folder), and the mode.
    QList<std::pair<QString, bool>> selectionSteps_;
    QString chmodMode_;
    QString lastReply_;
    bool ending_ = false;
};

} // namespace corvane::session
