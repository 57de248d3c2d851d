/*
 * Derives what the Commands menu and a pane's popup enable from the context alone, without
 * touching widgets. On the remote pane, every command needs the session to be ssReady. On the
 * local pane, only Upload and the transfer entry need that.
 */
#include "client/panes/CommandMenus.h"

TCommandMenuState CommandMenuState(const TCommandContext& c)
{
    TCommandMenuState m;
    const bool ready = c.State == ssReady;
    m.CustomCommands = ready && c.CustomCommands;
    if (c.RemoteActive) {
        m.ExecuteVisible = false;
        // When the remote pane is active and the session is not ready, every entry stays off:
        // CustomCommands is already false and Execute is hidden.
        if (!ready)
            return m;
        m.ManualDownload = m.MakeDir = m.ChangeDir = true;
        if (c.HasSelection)
            m.Delete = m.Rename = m.Properties = m.View = m.Download = m.Chmod = m.Edit = m.Move = true;
        return m;
    }
    m.ExecuteVisible = true;
    // A local folder can be made in any state except while a download runs.
    m.MakeDir = c.State != ssDownloading;
    m.ChangeDir = c.LocalPathBoxEnabled;
    if (c.HasSelection) {
        m.Upload = ready;
        m.Delete = m.Rename = m.Properties = m.Move = true;
        // With a local folder selected, Edit, View and Execute stay off, while Delete, Rename,
        // Properties and Move remain on.
        if (!c.FolderSelected)
            m.Edit = m.View = m.Execute = true;
    }
    return m;
}

TCommandPopupState CommandPopupState(const TCommandContext& c)
{
    TCommandPopupState p;
    const bool ready = c.State == ssReady;
    // The first popup entry is enabled only in ssReady, whichever pane is active.
    p.Transfer = ready;
    if (c.RemoteActive) {
        p.TransferCaption = QStringLiteral("Download");
        // On the remote popup View, Execute and Move keep their default true, but Execute is
        // hidden.
        p.Edit = !c.FolderSelected;
        p.ExecuteVisible = false;
        p.ChmodVisible = true;
    } else {
        p.TransferCaption = QStringLiteral("Upload");
        p.ExecuteVisible = true;
        if (c.FolderSelected)
            p.Edit = p.View = p.Execute = false;
    }
    return p;
}
