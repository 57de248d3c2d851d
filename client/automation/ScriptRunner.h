#pragma once
// TScriptRunner: the executor of the command language and the script that runs through it.
//
// ExecuteCommand runs one encoded command against the window (TScriptHost). A script is a list of
// encoded commands; ContinueScript takes the next one whenever the previous one is done: at once
// for commands that finish at once, from SetReady / ResetToDisconnected for the ones that start
// an operation, from the raw-command reply, the DELAY timer or the dial-up link. The executor does
// not know where a command came from: a command that goes on at once continues a running script
// also when it was typed into the Script Command box or poked over the endpoint.
//
// A scripted run also keeps its outcome (ExitStatus): 2 when the script could not be read or
// encoded, 1 when a command failed (the first failure is logged with the command), else 0.
#include "client/automation/CommandLanguage.h"
#include "client/automation/DdeClient.h"
#include "client/automation/ScriptHost.h"
#include "client/common/ScriptControl.h"
#include "client/common/StatusLog.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class TPrompts;

namespace corvane::dialup {
class TScriptDial;
}

namespace corvane::automation {

enum TScriptExitStatus : int { sxSucceeded = 0, sxCommandFailed = 1, sxUnreadable = 2 };

class TScriptRunner : public QObject, public TScriptControl {
    Q_OBJECT
public:
    using TDialFactory = std::function<std::unique_ptr<dialup::TScriptDial>()>;
    TScriptRunner(TScriptHost& host, TStatusLog& log, TPrompts& prompts, TDdeClient& dde,
                  TDialFactory makeDial = {}, QObject* parent = nullptr);
    ~TScriptRunner() override;

    // ---- TScriptControl ----
    bool ScriptRunning() const override { return running_; }
    void ContinueScript() override;
    void StopScript() override;

    // ---- The executor and its sources ----
    void ExecuteCommand(const QString& encoded);
    // Reads, encodes and starts a script file. False when nothing was started.
    bool RunScript(const QString& fileName);
    // The Script Command box (line -1): encoded and executed, or "Invalid command: ..." logged.
    void ExecuteTypedCommand(const QString& text);
    // A command from the endpoint: executed, or false when it does not encode (the caller
    // answers over the client link).
    bool ExecutePokedCommand(const QString& text);
    // The encoder with its error reporting: the box for script lines, the DDE notice.
    TEncodeResult Encode(const QString& text, int line);

    // ---- A failure of the command in progress (the window reports it) ----
    void CommandFailed(const QString& reason);

    // ---- State, for the window and the tests ----
    const QStringList& ScriptList() const { return script_; }
    int LoopIndex() const { return loopIndex_; }
    QTimer& ScriptTimer() { return scriptTimer_; }
    int ExitStatus() const { return exitStatus_; }
    // The command being executed or waited for, as text ("CD-R:/pub"); empty between commands.
    QString CurrentCommand() const { return current_; }
    // The script ended: by its last command, by Stop, or (headless runs) by a read error.
    std::function<void()> OnScriptEnded;

    // How DIAL makes its dial-up component (tests give one over a private bus); before the first DIAL.
    void SetDialFactory(TDialFactory makeDial) { makeDial_ = std::move(makeDial); }

    // The command text of an encoded command, for the log ("302$/pub" → "CD-R:/pub").
    static QString CommandText(const QString& encoded);

private:
    void RunLoop();
    void EndScript();
    void Execute(const TCommand& command, const QString& encoded);
    void ExecuteTransfer(const TCommand& command);
    void ExecuteLocal(const TCommand& command);
    bool ExecuteRemote(const TCommand& command);
    void StartLoop(const QString& argument);
    void EndLoop();
    void StartDelay(const QString& argument);
    void SendStatus();
    void EnsureDial();
    void Dial(const QString& entry);
    void HangUp();
    QString LocalPath(const QString& name) const;
    // The command is done: a running script goes on.
    void Done();

    TScriptHost& host_;
    TStatusLog& log_;
    TPrompts& prompts_;
    TDdeClient& dde_;
    TDialFactory makeDial_;
    std::unique_ptr<dialup::TScriptDial> dial_;

    bool running_ = false;
    QStringList script_;
    int loopIndex_ = 0;
    QTimer scriptTimer_;
    // The run loop: commands that finish at once are taken in a loop, not by recursion.
    bool inLoop_ = false;
    bool continueWanted_ = false;
    // A GET, PUT or TRANSFER started a batch: its end is checked for entries left behind.
    bool awaitingBatch_ = false;
    QString current_;
    int exitStatus_ = sxSucceeded;
};

} // namespace corvane::automation
