#pragma once
// What the "C&ommands" menu and the panes' command popup offer, as pure functions of the
// session state and the active pane's selection. The window applies the result to its actions
// each time the menu or the popup opens.
#include "client/common/SessionTypes.h"

#include <QString>

struct TCommandContext {
    TSessionState State = ssNotConnected;
    bool RemoteActive = false;      // else the local pane (or another control) is active
    bool HasSelection = false;      // the active pane has selected rows
    bool FolderSelected = false;    // one of them is a folder
    bool LocalPathBoxEnabled = true;
    bool CustomCommands = false;    // the custom command menu has entries
};

struct TCommandMenuState {
    bool Upload = false, Download = false, View = false, Edit = false, Execute = false, Move = false;
    bool Delete = false, Rename = false, Properties = false, MakeDir = false, ManualDownload = false;
    bool Chmod = false, ChangeDir = false, CustomCommands = false;
    bool ExecuteVisible = true;
    bool operator==(const TCommandMenuState&) const = default;
};

// Opening "C&ommands".
TCommandMenuState CommandMenuState(const TCommandContext& context);

struct TCommandPopupState {
    bool Transfer = false;          // the first entry
    QString TransferCaption;        // "Download" (remote pane) or "Upload" (local pane)
    bool View = true, Edit = true, Execute = true, Move = true;
    bool ExecuteVisible = true, ChmodVisible = false;
    bool operator==(const TCommandPopupState&) const = default;
};

// Opening the command popup of a pane.
TCommandPopupState CommandPopupState(const TCommandContext& context);
