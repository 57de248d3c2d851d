#pragma once
// Every command of the main window's menus and toolbar as a typed member. The window builds them
// once (MainMenus.cpp) and hands the struct to the parts that enable, check or trigger them;
// nobody looks a command up by its name except the automation and the tests (ByName).
#include <QString>

class QAction;

// The one list of the commands, in menu order; each becomes a member named as the command.
#define CORVANE_MAIN_ACTIONS(X)                                                                    \
    /* &Server */                                                                                  \
    X(mnuConnect) X(mnuDisconnect) X(mnuReconnect) X(mnuSave) X(mnuPrint) X(mnuHide) X(mnuExit)    \
    /* S&ites */                                                                                   \
    X(mnuSiteManager) X(mnuAddSite) X(mnuEditSite) X(mnuCreateShortcut) X(mnuSaveLocalPath)        \
    X(mnuSaveRemotePath) X(mnuBrowseServer) X(mnuNewSession)                                       \
    /* C&ommands */                                                                                \
    X(mnuDownload) X(mnuUpload) X(mnuEdit) X(mnuView) X(mnuMove) X(mnuExecute)                     \
    X(mnuManualDownload) X(mnuDelete) X(mnuChmod) X(mnuRename) X(mnuProperties) X(mnuMakeDir)      \
    X(mnuChangeDir) X(mnuAbort)                                                                    \
    /* &Queue */                                                                                   \
    X(mnuQueueAdd) X(mnuQueueDelete) X(mnuQueueEditTarget) X(mnuQueueUp) X(mnuQueueDown)           \
    X(mnuQueueInfo) X(mnuLoadQueue) X(mnuSaveQueue) X(mnuClearQueue) X(mnuTransferQueue)           \
    /* &View */                                                                                    \
    X(mnuLargeIcons) X(mnuSmallIcons) X(mnuList) X(mnuDetails) X(mnuByName) X(mnuByExtension)      \
    X(mnuBySize) X(mnuByDate) X(mnuAutoArrange) X(mnuLineUp) X(mnuSelectAll)                       \
    X(mnuInvertSelection) X(mnuRefresh)                                                            \
    /* &Tools */                                                                                   \
    X(mnuAntiIdle) X(mnuRunScript) X(mnuScriptShortcut) X(mnuScriptCommand) X(mnuOpenURL)          \
    X(mnuRunProgram) X(mnuClearHistory) X(mnuFlushCache) X(mnuRawCommand)                          \
    /* O&ptions */                                                                                 \
    X(mnuShowQueue) X(mnuShowToolbar) X(mnuShowPrompts) X(mnuSiteResumes) X(mnuHaltTransfer)       \
    X(mnuCompleteIdle) X(mnuCompleteDisconnect) X(mnuCompleteHangup) X(mnuCompleteQuit)            \
    X(mnuDDEClient) X(mnuPrefGeneral) X(mnuPrefCustomCommands) X(mnuPrefAsciiExtensions)           \
    X(mnuPrefRenameExtensions)                                                                     \
    /* &Directory */                                                                               \
    X(mnuFilterFiles) X(mnuFilterDirs) X(mnuGroupSelect) X(mnuFindFile) X(mnuFindNext)             \
    X(mnuViewRawDir) X(mnuCopyLog) X(mnuResolveLinks) X(mnuShowLinks)                              \
    /* &Help, the frame menu */                                                                    \
    X(mnuContents) X(mnuAbout) X(mnuFrameSiteManager)                                              \
    /* the toolbar */                                                                              \
    X(btnConnect) X(btnDisconnect) X(btnAbort) X(btnSiteManager) X(btnPreferences)                 \
    X(btnSendQueue) X(btnAddQueue) X(btnClearQueue) X(btnViewFile) X(btnEditFile)                  \
    X(btnDeleteFile) X(btnProperties) X(btnAddSite) X(btnShortcut) X(btnRunScript)                 \
    X(btnChangeDir) X(btnRefresh)

struct TMainActions {
#define CORVANE_ACTION_MEMBER(name) QAction* name = nullptr;
    CORVANE_MAIN_ACTIONS(CORVANE_ACTION_MEMBER)
#undef CORVANE_ACTION_MEMBER

    // The "T&ransfer Complete" entries in the order of TCompletionAction.
    QAction* CompletionEntry(int index) const;
    // A command by its name ("mnuConnect"); null for an unknown name.
    QAction* ByName(const QString& name) const;
};
