#pragma once
// TFileOperations: what the panes do with the files they show besides transfers: view, edit
// (a remote file is fetched, edited and put back), execute, delete (remote folders recursively,
// local files to the desktop's trash), move, rename, make a directory, CHMOD batches, properties.
//
// Each remote operation runs in its own session state (ssViewDownload, ssEditDownload,
// ssDeletingTree and ssRemovingDir, ssChmod, ssCommand) and ends by listing the remote directory
// again or with SetReady. The object listens itself to the FTP component's events and acts only
// on the operations it started; the session hands it the remote pane's post-listing step
// (ContinueAfterListing) and "&Abort" (AbortRequested).
//
// Files fetched for viewing and editing go into a private folder of this session (mode 0700,
// removed with this object), under their own names once those pass the safe-name check.
#include "client/common/FileDialogs.h"
#include "client/common/ScriptControl.h"
#include "client/common/SessionControl.h"
#include "client/common/SettingsValues.h"
#include "client/common/StatusLog.h"
#include "client/panes/EditorAssociations.h"
#include "client/panes/TreeDelete.h"
#include "ftp/FtpTypes.h"
#include "platform/ProgramLauncher.h"
#include "platform/Prompts.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class TFtp;
class TLocalPaneController;
class TRemotePaneController;

// Everything the file operations reach, handed over when the window is composed.
struct TFileOpsParts {
    TFtp& Ftp;
    TSessionControl& Session;
    TStatusLog& Log;
    TScriptControl& Scripts;
    TPrompts& Prompts;
    TLocalPaneController& Local;
    TRemotePaneController& Remote;
    std::function<bool()> RemoteActive;
    const TSettings& Settings;
    // The "Editors" section's values in key order (e1, e2, ...).
    std::function<QStringList()> EditorValues;
    // ASCII or binary for a file name, as a transfer would choose it.
    std::function<TTransferType(const QString&)> TransferModeFor;
    TProgramLauncher& Launcher;
    TFileDialogs& Dialogs;
};

class TFileOperations : public QObject {
    Q_OBJECT
public:
    explicit TFileOperations(const TFileOpsParts& parts, QObject* parent = nullptr);
    ~TFileOperations() override;

    // ---- Commands of the menus, the popups and the toolbar ----
    void popViewClick();
    void popEditClick();
    void popExecuteClick();
    void popDeleteClick();
    void popMoveClick();
    void popRenameClick();
    void popNewFoldClick();
    void popCHMODClick();
    void popPropertiesClick();
    // Rows dragged onto a folder row of the same pane.
    void DropOnFolder(bool remote, const QString& folder);

    // ---- The sequences (also for the command language) ----
    void DeleteSelection(bool remote);
    void ChmodSelection(const QString& mode);
    void MoveRemoteSelection(const QString& target);
    // False when a row could not be moved (reported; the rows before it stay moved).
    bool MoveLocalSelection(const QString& target);
    // Starts a program with the file as its one argument; reports a failure with `shownName`.
    bool RunCommand(const TProgramCommand& command, const QString& path, const QString& shownName);

    // ---- Handed over by the session ----
    // The remote pane's post-listing step; false when no delete waits for the listing.
    bool ContinueAfterListing();
    // "&Abort": a running delete stops after the current command and returns to its start.
    void AbortRequested();

    // ---- State, for the status bar and the tests ----
    // The private folder of fetched files (created on first use); empty when it cannot be made.
    QString TempFolder();
    const TRemoteTreeDelete& TreeDelete() const { return tree_; }

private:
    enum class TPending : std::uint8_t { None, TreeDelete, Move, Rename, MakeDir, Chmod, View, Edit, Upload };

    // The selected rows of a pane as (caption, kind) in pane order, without the parent row.
    struct TRow {
        QString Caption;
        int Kind = 0;
        QString SizeText, DateText;
    };
    std::vector<TRow> Selection(bool remote) const;

    void RunTreeCommand(const TTreeDeleteCommand& command);
    void MoveStep();
    void ChmodStep();
    void FetchForViewOrEdit(TSessionState state, const QString& caption);
    bool FetchFromRemotePane(TSessionState state);
    std::vector<TRow> LocalFilesToOpen() const;
    void OpenForViewing(const QString& path);
    bool StartAssociatedEditor(const QString& path);
    void EditLocalFile(const QString& path);
    void EditedFileArrived();
    void ReUpload();
    void DeleteLocalSelection();
    void EndWithListing();
    bool AnswerStillApplies(TSessionState expected) const;

    void FTPFileDeleted();
    void FTPDirectoryDeleted();
    void FTPFileRenamed();
    void FTPFileCHMOD();
    void FTPDirectoryCreated();
    void FTPFileReceived();
    void FTPFileStored();
    void FTPReady();

    TFileOpsParts parts_;
    TFtp& ftp_;
    TRemoteTreeDelete tree_;
    bool mlsdDropped_ = false; // a tree delete took MLSD from a session: cached listings may be MLSD's
    TPending pending_ = TPending::None;
    QStringList names_;        // names to move or CHMOD, first first
    QString moveTarget_;
    QString movingName_;
    QString chmodMode_;
    QString fetchedName_;      // the file being viewed or edited
    std::unique_ptr<QTemporaryDir> temp_;
};
