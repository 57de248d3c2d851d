#pragma once
// A headless stand-in for the main window around the file operations: the shared pane rig (the
// real FTP component, the real pane controllers on real list views, scripted prompts, the routing
// of the component's events to the remote pane) with the file operations, a launcher that
// records what it would start, and the rest of the routing connection control does (the
// post-listing step to the file operations, OnFtpReady and raw-command replies to SetReady).
#include "client/panes/FileOperations.h"
#include "support/PaneRig.h"

#include <QStringList>

#include <functional>
#include <memory>

// Records every start; OpenWithAssociation and StartProgram answer as told. With `real` set,
// programs are really started (through the system launcher, with an argument list).
class TRecordingLauncher : public TProgramLauncher {
public:
    struct TStart {
        QString Program;
        QStringList Arguments;
    };
    QList<TStart> Started;
    QStringList Opened;
    bool OpenResult = true;
    bool StartResult = true;
    bool Real = false;
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        Started.append({program, arguments});
        return Real ? TSystemLauncher().StartProgram(program, arguments) : StartResult;
    }
    bool OpenWithAssociation(const QString& path) override
    {
        Opened << path;
        return OpenResult;
    }
};

class TRecordingDialogs : public TFileDialogs {
public:
    QList<TPropertiesSubject> Shown;
    TPropertiesOutcome Outcome;
    QStringList Edited;
    // What the built-in editor does to the file before it closes; true: "&Re-Upload".
    std::function<bool(const QString& path)> Editor = [](const QString&) { return false; };
    TPropertiesOutcome ShowProperties(const TPropertiesSubject& subject) override
    {
        Shown << subject;
        return Outcome;
    }
    bool EditFile(const QString& path) override
    {
        Edited << path;
        return Editor(path);
    }
};

class TFileOpsRig : public TPaneRig, public TSessionControl, public TStatusLog, public TScriptControl {
public:
    TFileOpsRig();
    ~TFileOpsRig() override;

    // The shared rig's members, and:
    TRecordingLauncher launcher;
    TRecordingDialogs dialogs;
    QStringList editorValues;
    std::unique_ptr<TFileOperations> ops;
    bool remoteActive = true;

    QString panel0, panel1;
    QStringList panel1History;

    bool WaitReady(int ms = 60000);
    // Enters a remote directory and waits until it is listed.
    bool Enter(const QString& dir, int ms = 20000);
    void ShowLocal(const QString& dir);
    QStringList RemoteCaptions() const;

    // ---- TPaneHost / TSessionControl ----
    TSessionState SessionState() const override { return state; }
    void SetSessionState(TSessionState s) override { state = s; }
    void SetBusy() override {}
    void SetReady() override { TPaneRig::SetReady(); }
    void ShowStatus(int code) override { TPaneRig::ShowStatus(code); }
    void LogLine(const QString& text, TLogKind kind) override { TPaneRig::LogLine(text, kind); }
    bool ScriptRunning() const override { return false; }
    void RemoteListingFinished() override;
    // ---- TStatusLog ----
    void ClearLog() override {}
    void SetStatusPanel(int panel, const QString& text) override;
    // ---- TScriptControl ----
    void ContinueScript() override {}
    void StopScript() override {}

private:
    void Wire();
};
