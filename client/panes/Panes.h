#pragma once
// TPanes: the two file panes side by side and the commands that work on "the active pane"
// (change directory, refresh, filters, selection, find, view styles and arrangement, the view
// popup) plus the remote directory's raw view, save and print. The main window creates one,
// puts LocalPane() and RemotePane() into its layout, connects the FTP component's listing and
// directory events straight to Remote(), connects its menu actions to the slots below, and hands
// it to connection control as the panes' TPaneControl.
#include "client/common/PaneControl.h"
#include "client/panes/LocalPaneController.h"
#include "client/panes/PaneHost.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/RemotePaneController.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class QPoint;

class TPanes : public QObject, public TPaneControl {
    Q_OBJECT
public:
    TPanes(TPaneHost& host, TRemoteSource& source, TPrompts& prompts, TPaneDialogs& dialogs,
           TPaneOptions& options, QObject* parent = nullptr);
    ~TPanes() override;

    // The widgets (path box, list, count line); the window takes them into its layout.
    TLocalPane* LocalPane() const { return localPane_; }
    TRemotePane* RemotePane() const { return remotePane_; }
    TLocalPaneController& Local() { return *local_; }
    TRemotePaneController& Remote() { return *remote_; }
    TPaneOptions& Options() { return options_; }

    QString CurrentLocalDir() const override { return local_->CurrentLocalDir(); }
    QString CurrentRemoteDir() const { return remote_->CurrentRemoteDir(); }

    // Which pane the commands apply to: the remote pane once it was clicked or focused, the
    // local pane once it was, or when any other control is active (SetRemoteActive(false)).
    bool RemoteActive() const { return remoteActive_; }
    void SetRemoteActive(bool remote);

    // Busy and ready as the panes show them (called by the window's SetBusy and SetReady).
    void SetBusy();
    void SetReady();

    // ---- TPaneControl: the panes as connection control drives them ----
    void ShowBusyLook(bool transferring) override;
    void ShowReadyLook() override;
    void ShowDisconnectedLook() override;
    void FocusLocalPane() override;
    void RefreshRemoteListing() override { remote_->RefreshRemoteListing(); }
    bool RemotePaneEmpty() const override;
    void StartConnection() override { remote_->StartConnection(); }
    void ApplySiteFilters(const QString& localFilter, const QString& remoteFilter) override;
    void ShowLocalDirectory(const QString& dir) override;

    // The view popup's "Make Directory", "Refresh" and "Change Directory" entries.
    bool ViewCommandsEnabled() const;
    bool FindNextEnabled() const { return findNextEnabled_; }
    // The view popup for the active pane, checks and enabled states set as when it opens.
    QMenu* ViewPopup();
    // The view popup's "Make &Directory" (the file operations'); without it the entry is left out.
    std::function<void()> MakeDirectoryCommand;

    // Text lines of the remote directory for "&Save" and "&Print".
    QStringList RemoteDirectorySaveLines(const QDateTime& now) const;
    QStringList RemoteDirectoryPrintLines(const QDateTime& now) const;

public slots:
    void ChangeDirectory();          // "C&hange Directory"
    void Refresh();                  // F5, "&Refresh"
    void FilterFiles();              // "Fi&lter Files"
    void ToggleFilterDirectories();  // "Filter &Directories"
    void ToggleShowLinks();          // "&Show Links"
    void ToggleResolveLinks();       // "&Resolve Links as Files"
    void SelectAll();                // "&Select All"
    void InvertSelection();          // "&Invert Selection"
    void GroupSelect();              // "&Group Select"
    void FindFile();                 // "&Find File"
    void FindNext();                 // "F&ind Next"
    void SetViewStyle(int style);    // "Lar&ge Icons" 0, "S&mall Icons" 1, "&List" 2, "&Details" 3
    void ToggleAutoArrange();        // "Auto Arrange"
    void LineUpIcons();              // "Line &Up Icons"
    void ArrangeBy(int column);      // "by Name" 0, "by Size" 1, "by Date" 2
    void ArrangeByExtension();       // "by Extension"
    void ViewRawDirectory();         // "&View Raw Directory"
    void SaveRemoteDirectory();      // "&Save"
    void PrintRemoteDirectory();     // "&Print"
    void FlushCache();               // "Fl&ush Cache"
    void ResetToDisconnected();      // the remote side of the window's ResetToDisconnected

public:
    // Selects the rows matching a mask ("&Group Select"); the parent row never.
    static void SelectByMask(TCorvListView& view, const QString& mask);
    // Searches captions containing `text` (ignoring case) from `from` on; -1 when none.
    static int FindCaption(const TCorvListView& view, const QString& text, int from);
    // Starts a search from the first row (the find dialog's Find button).
    void FindFirst(const QString& text);

signals:
    void findNextEnabledChanged(bool enabled);
    // The commands on the listed remote directory ("&View Raw Directory", "&Save", "&Print")
    // work only while the session is ready.
    void remoteDirectoryCommandsEnabled(bool enabled);
    // A right click on a pane with a selection: the command popup (transfer and file commands).
    void commandPopupRequested(bool remote, const QPoint& globalPos);

private:
    TCorvListView& ActiveView();
    void SetFindNextEnabled(bool enabled);
    void ShowRow(TCorvListView& view, int row);
    void ContextMenu(bool remote, const QPoint& globalPos);
    void ButtonReleased(bool remote);

    TPaneHost& host_;
    TRemoteSource& source_;
    TPrompts& prompts_;
    TPaneDialogs& dialogs_;
    TPaneOptions& options_;
    // Guarded: once the window has taken them into its layout, it may destroy them first.
    QPointer<TLocalPane> localPane_;
    QPointer<TRemotePane> remotePane_;
    TLocalPaneController* local_;
    TRemotePaneController* remote_;
    QMenu* viewPopup_ = nullptr;
    bool remoteActive_ = false;
    bool findNextEnabled_ = false;
    bool autoArrange_ = false;
    QString findText_;
};
