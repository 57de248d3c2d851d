#pragma once
// A headless stand-in for the main window around the file operations: the real FTP component,
// the real pane controllers on real list views, scripted prompts, a launcher that records what
// it would start, and the event routing the window does (listing lines and directory changes to
// the remote pane, the post-listing step to the file operations, OnFtpReady and raw-command
// replies to SetReady as connection control does).
#include "client/panes/FileOperations.h"
#include "client/panes/FtpRemoteSource.h"
#include "client/panes/LocalPaneController.h"
#include "client/panes/RemotePaneController.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/ScriptedPrompts.h"

#include <QStringList>

#include <functional>
#include <memory>

bool WaitFor(const std::function<bool()>& done, int ms = 20000);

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

class TFileOpsRig : public TPaneHost, public TSessionControl, public TStatusLog, public TScriptControl {
public:
    TFileOpsRig();
    ~TFileOpsRig() override;

    QObject owner;
    TFtp* ftp = nullptr;
    TCorvListView localView, remoteView;
    TSettings settings;
    TPaneOptions paneOptions{settings};
    TScriptedPrompts prompts;
    TRecordingLauncher launcher;
    TRecordingDialogs dialogs;
    QStringList editorValues;
    std::unique_ptr<TFtpRemoteSource> source;
    std::unique_ptr<TLocalPaneController> local;
    std::unique_ptr<TRemotePaneController> remote;
    std::unique_ptr<TFileOperations> ops;
    bool remoteActive = true;

    TSessionState state = ssNotConnected;
    QStringList journal;   // log lines and "ready"
    QStringList errors;
    QString panel0, panel1;
    QStringList panel1History;
    int readyCount = 0;

    bool Connect(const QString& host, quint16 port, const QString& user, const QString& password,
                 const QString& initialDir = QString(), int ms = 20000);
    bool WaitReady(int ms = 60000);
    // Enters a remote directory and waits until it is listed.
    bool Enter(const QString& dir, int ms = 20000);
    void ShowLocal(const QString& dir);
    void Select(TCorvListView& view, const QStringList& captions);
    QStringList RemoteCaptions() const;

    // ---- TPaneHost / TSessionControl ----
    TSessionState SessionState() const override { return state; }
    void SetSessionState(TSessionState s) override { state = s; }
    void SetBusy() override {}
    void SetReady() override;
    void ShowStatus(int) override {}
    void LogLine(const QString& text, TLogKind) override { journal << text; }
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
