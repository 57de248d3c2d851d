#pragma once
// The two file panes as connection control drives them. TPanes implements it.
#include <QString>

class TPaneControl {
public:
    virtual ~TPaneControl() = default;
    // The looks of SetBusy, SetReady and ResetToDisconnected (cursors, path boxes, drops).
    virtual void ShowBusyLook(bool transferring) = 0;
    virtual void ShowReadyLook() = 0;
    virtual void ShowDisconnectedLook() = 0;
    virtual void FocusLocalPane() = 0;
    // Lists the server's current directory (from the cache or the server).
    virtual void RefreshRemoteListing() = 0;
    virtual bool RemotePaneEmpty() const = 0;
    // A new connection starts: empty listing cache, no remembered links.
    virtual void StartConnection() = 0;
    virtual void ApplySiteFilters(const QString& localFilter, const QString& remoteFilter) = 0;
    virtual void ShowLocalDirectory(const QString& dir) = 0;
    virtual QString CurrentLocalDir() const = 0;
};
