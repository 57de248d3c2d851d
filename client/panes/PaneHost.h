#pragma once
// What the panes need from the rest of the program, as three narrow interfaces:
//  - TPaneHost: the session's shared operations (state, busy and ready, status, the session log,
//    the continuation after a listing, the DDE client link). In the window it forwards to
//    connection control (TSessionControl) and the log (TStatusLog); nothing passes the window;
//  - TRemoteSource: the FTP component as the remote pane sees it (directory, listing, server
//    kind). TFtpRemoteSource adapts TFtp; tests feed listings through a fake without a server;
//  - TPaneDialogs: the dialogs of the panes that are more than a message or an input box (find,
//    save, print, the raw directory window). Message and input boxes go through TPrompts.
//    The real ones show Qt dialogs; tests answer from a script and never wait on a dialog.
// TPaneOptions is the panes' view of the settings.
#include "client/common/SessionTypes.h"
#include "client/common/SettingsValues.h"
#include "ftp/FtpTypes.h"
#include "ftp/RawListing.h"
#include "platform/Prompts.h"

#include <QFont>
#include <QString>
#include <QStringList>

class TNameCodec;

class TPaneHost {
public:
    virtual ~TPaneHost() = default;
    virtual TSessionState SessionState() const = 0;
    virtual void SetSessionState(TSessionState state) = 0;
    virtual void SetBusy() = 0;
    virtual void SetReady() = 0;
    virtual void ShowStatus(int code) = 0;
    virtual void LogLine(const QString& text, TLogKind kind) = 0;
    virtual bool ScriptRunning() const { return false; }
    // The last step after a remote listing is shown: go on with the batch that waits for it
    // (queue start, next file, tree delete) or, when nothing waits, SetReady.
    virtual void RemoteListingFinished() { SetReady(); }
    // The DDE client link ("&DDE Client" checked) and one line sent through it.
    virtual bool DdeClientOn() const { return false; }
    virtual void SendDdeLine(const QString& /*line*/) {}
    // The font of the session log (printing uses it at size 12).
    virtual QFont LogFont() const { return QFont(); }
};

class TRemoteSource {
public:
    virtual ~TRemoteSource() = default;
    // The server's current directory (the answer to PWD), possibly without a trailing "/".
    virtual QString InitialDirectory() const = 0;
    virtual void SetInitialDirectory(const QString& dir) = 0;
    virtual TFTPServerType ServerType() const = 0;
    virtual QString FtpServer() const = 0;
    // Asks for a listing of the current directory: every line then reaches
    // TRemotePaneController::AddRemoteListingLine (or is read from ArrivingLines), the end
    // FinishRemoteListing.
    virtual void List() = 0;
    // CWD then PWD; the end is TRemotePaneController::FTPDirectoryChanged.
    virtual void ChangeDir(const QString& dir) = 0;
    virtual void ChangeDirUp() = 0;
    virtual void SetBytesTransferred(qint64 bytes) = 0;
    // The raw lines of the last listing from the server (shared, not copied).
    virtual TRawListing Listing() const = 0;
    // The listing as it arrives, when the source does not hand its lines over one by one: the
    // pane then reads the new lines from it as bytes (TRemotePaneController::TakeArrivedLines).
    // Null when every line reaches AddRemoteListingLine.
    virtual const TRawListing* ArrivingLines() const { return nullptr; }
    // Whether the last listing from the server ended well (false when it was cut short).
    virtual bool ListingSucceeded() const = 0;
    // How the session reads and writes names (the site's encoding); null: names read as UTF-8.
    virtual TNameCodec* NameCodec() { return nullptr; }
};

class TPaneDialogs {
public:
    virtual ~TPaneDialogs() = default;
    // The find dialog: the text to look for; false when closed without Find.
    virtual bool FindText(QString& text) = 0;
    // A save dialog; empty when cancelled. `filter` uses the Qt form "Text files (*.txt)".
    virtual QString SaveFileName(const QString& title, const QString& filter) = 0;
    // The print dialog, then the lines printed as plain text in `font`; false when cancelled.
    virtual bool PrintLines(const QStringList& lines, const QFont& font) = 0;
    // The non-modal message window with a caption and lines.
    virtual void ShowMessageWindow(const QString& caption, const QStringList& lines) = 0;
};

// What the panes read: a view of the program's one settings object (AutoSort, AlphaSort,
// LocalAutoSize, RemoteAutoSize, AutoRefresh, DoubleClick, Path, and the ShowLinks and ResolveFile
// check marks, which the menu toggles change in place and the close sequence saves), plus the one
// menu check that is not a setting.
struct TPaneOptions {
    TSettings& Settings;
    bool FilterDirectories = false; // "Filter &Directories"
};
