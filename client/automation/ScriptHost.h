#pragma once
// What the script executor needs of the window, beyond the session log (TStatusLog) and the
// prompts: the session's commands, the panes, the queue and the transfer engine, the window's
// own commands. The window implements it over its concerns when it is composed
// (client/session/AutomationLink.cpp); tests use a small fake.
//
// Every operation that ends later reports its end the usual way: SetReady or
// ResetToDisconnected call TScriptControl::ContinueScript, the raw-command reply too.
#include "client/common/SessionTypes.h"

#include <QString>

namespace corvane::automation {

enum class TPaneSide { Local, Remote };

class TScriptHost {
public:
    virtual ~TScriptHost() = default;

    // ---- The session ----
    virtual TSessionState SessionState() const = 0;
    // The server field := text; a connection starts (site name, quick-connect text, ftp:// address).
    virtual void Connect(const QString& serverText) = 0;
    virtual void Disconnect() = 0;
    virtual void Abort() = 0;
    // Remote commands of the FTP component. Each returns false when it could not start (the
    // session is not ready); the listing that follows its end makes the session ready again.
    virtual bool RemoteChangeDir(const QString& dir) = 0;
    virtual bool RemoteMakeDir(const QString& dir) = 0;
    virtual bool RemoteRemoveDir(const QString& dir) = 0;
    virtual bool RemoteRename(const QString& oldName, const QString& newName) = 0;
    // The selected remote rows deleted (DEL-R), or their permissions changed (CHMOD).
    virtual bool RemoteDeleteSelection() = 0;
    virtual bool RemoteChmodSelection(const QString& mode) = 0;
    // RAW: ends with the reply (ContinueScript from the raw-command handler).
    virtual bool Quote(const QString& command) = 0;
    // DIR-R: the remote listing again (its entries also go to the DDE client link).
    virtual void RefreshRemoteListing() = 0;

    // ---- The panes ----
    virtual QString CurrentLocalDir() const = 0;   // with a trailing "/"
    virtual QString CurrentRemoteDir() const = 0;  // with a trailing "/"
    virtual void ShowLocalDirectory(const QString& dir) = 0;
    // Selects the rows of a pane that match the mask; returns how many.
    virtual int SelectMatching(TPaneSide side, const QString& mask) = 0;
    virtual void ClearRemoteSelection() = 0;
    virtual void SetFilter(TPaneSide side, const QString& mask) = 0;
    virtual void FocusPane(TPaneSide side) = 0;

    // ---- The queue and the transfer engine ----
    virtual int QueueCount() const = 0;
    // A download entry: remote file → local file; an upload entry: local file (its size) → remote file.
    virtual void AppendDownload(const QString& remotePath, const QString& localPath) = 0;
    virtual void AppendUpload(const QString& localPath, const QString& remotePath) = 0;
    // The selection transferred like the Download or Upload command.
    virtual void TransferSelection(TPaneSide side) = 0;
    // The selection added to the queue as if dragged there.
    virtual void QueueSelection(TPaneSide side) = 0;
    // Runs the queue when the session is ready and the queue holds entries; false when nothing
    // was started.
    virtual bool TransferQueue() = 0;
    // Returns an error text, empty when it worked.
    virtual QString LoadQueue(const QString& file) = 0;
    virtual QString SaveQueue(const QString& file) = 0;
    virtual void ClearQueue() = 0;

    // ---- The window ----
    virtual void HideWindow() = 0;
    virtual void UnhideWindow() = 0;
    virtual void ExitProgram() = 0;
    // The mode panel: 0 ASCII, 1 Binary, 2 Auto.
    virtual void SetTransferMode(int mode) = 0;
    // "Run &Script" / "Stop &Script" on the menu.
    virtual void ShowScriptRunning(bool running) = 0;
};

} // namespace corvane::automation
