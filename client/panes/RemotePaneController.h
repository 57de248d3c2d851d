#pragma once
// The remote pane's logic: the listing from the server or from the listing cache, the rows,
// the post-listing step, the remote path box, navigation with the link return stack, and the
// count line. The FTP component is reached through TRemoteSource, so tests feed listings
// without a server.
#include "client/panes/ListingCache.h"
#include "client/panes/PaneHost.h"
#include "ftp/ListParser.h"
#include "ftp/RawListing.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TCorvListView;

class TRemotePaneController : public QObject {
    Q_OBJECT
public:
    TRemotePaneController(TCorvListView& view, TPaneHost& host, TRemoteSource& source,
                          TPaneOptions& options, QObject* parent = nullptr);
    ~TRemotePaneController() override;

    TCorvListView& View() { return view_; }

    // The current remote directory, always with a trailing "/".
    QString CurrentRemoteDir() const { return currentDir_; }

    QString FilterMask() const { return mask_; }
    void SetFilterMask(const QString& mask) { mask_ = mask; }

    int FolderCount() const { return folders_; }
    int FileCount() const { return files_; }

    // ---- the listing ----
    // After every change of the remote directory: takes CurrentRemoteDir from the component,
    // then (with "AutoRefresh" on or a script running) lists it from the cache or the server;
    // otherwise only SetReady.
    void RefreshRemoteListing();
    // Clears the pane and asks the component for a listing, capturing it into the cache.
    void ListRemoteDirectory();
    // One raw line of the listing, the server's bytes (a line the component announced with its
    // info code 15, or one read from the source's arriving listing).
    void AddRemoteListingLine(QByteArrayView line);
    // The same for a line given as text (UTF-8 on the way to the parser).
    void AddRemoteListingLine(const QString& line) { AddRemoteListingLine(QByteArrayView(line.toUtf8())); }
    // The lines that arrived since the last call, read as bytes from the source's arriving
    // listing (TRemoteSource::ArrivingLines; nothing when it has none). The window calls this
    // once per received block; FinishRemoteListing takes the rest.
    void TakeArrivedLines();
    // The end of a listing (the component's OnListingDone): the post-listing step.
    void FinishRemoteListing();
    // Steps of the post-listing step that the menu toggles repeat on the rows shown: parent
    // row, sort, fit, counts.
    void RepeatPostListing();
    // The component's OnDirectoryChanged: the two steps below, then RefreshRemoteListing.
    void FTPDirectoryChanged();
    // Puts the directory (with "/") at the top of the path box unless it is already there.
    void AddRemotePathToBox(const QString& dir);
    // After a directory change: completes the link return stack's last entry with the new
    // directory when a link was being followed.
    void DirectoryChangedBookkeeping();

    // ---- the cache ----
    TListingCache& Cache() { return cache_; }
    void DiscardCacheEntry(const QString& dir);
    void FlushListingCache();

    // ---- navigation ----
    void RemoteDblClick(int row);
    void EnterKey();
    void BackspaceKey();
    const QStringList& LinkReturnStack() const { return linkReturnStack_; }
    void ClearLinkReturnStack();

    // ---- the path box ----
    const QStringList& PathBoxItems() const { return pathItems_; }
    int PathBoxIndex() const { return pathIndex_; }
    // Choosing an entry: a directory other than CurrentRemoteDir is entered as a remote command.
    void RemotePathBoxChange(int index);
    bool PathBoxEnabled() const { return pathEnabled_; }
    void SetPathBoxEnabled(bool enabled);

    // ---- the count line ----
    void ShowListedCounts();
    void ShowSelectionSummary();
    QString CountText() const { return countText_; }

    // The raw lines of the listing shown (from the server or from the cache).
    const TRawListing& RawListing() const { return rawListing_; }
    bool Filling() const { return filling_; }

    // Back to not connected: no rows, no counts, an empty and disabled path box, no cache.
    void ResetToDisconnected();
    // A new connection starts: an empty cache and no remembered links.
    void StartConnection();

signals:
    void pathBoxChanged();
    void countTextChanged(const QString& text);

private:
    void BeginFill();
    void EndFill();
    void ReadCachedListing(const QString& dir, const QString& path);
    void UpdatePathBoxAfterListing();
    void PostListingRows();
    void StartRemoteCommand();
    bool Transferring() const;

    TCorvListView& view_;
    TPaneHost& host_;
    TRemoteSource& source_;
    TPaneOptions& options_;
    TListingParser parser_;
    TListingCache cache_;
    QString currentDir_ = QStringLiteral("/");
    QString mask_ = QStringLiteral("*.*");
    int folders_ = 0;
    int files_ = 0;
    int savedStyle_ = 3;
    bool filling_ = false;
    TRawListing rawListing_;
    bool fillFromServer_ = false;
    int rowsSinceGather_ = 0;     // rows added since the name order was last brought up to date
    qsizetype linesTaken_ = 0;    // lines of the source's arriving listing already added
    // The Attrib cell of the last line, by the line's first word: the lines of a listing mostly
    // repeat a few permission texts, which then share one string.
    QByteArray attribWord_;
    QString attribText_;
    QStringList linkReturnStack_;
    bool linkFlag_ = false;
    QStringList pathItems_;
    int pathIndex_ = -1;
    bool pathEnabled_ = false;
    QString countText_;
};
