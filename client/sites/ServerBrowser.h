#pragma once
// The server browser's logic, without a window: a second FTP session of its own on the current
// session's server, the directory it shows, its rows and path box, viewing and editing files, and
// what it hands to the main window's transfer queue. TfrmBrowseServer shows it.
#include "ftp/FtpTypes.h"
#include "ftp/ListParser.h"
#include "net/TlsContext.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class TFtp;
class TPrompts;

// What the browser takes from the session when it opens.
struct TBrowseSession {
    QString Server;
    quint16 Port = 21;
    QString User;
    QString Password;
    QString InitialDirectory;  // the main window's current remote directory
    bool UsePasv = true;
    QString ProxyHost;
    int ProxyPort = 0;
    bool Socks = false;        // the proxy is enabled and is a SOCKS firewall
    TTlsMode TlsMode = TTlsMode::tmPlain;  // the main session's security, never less
    TTlsSettings TlsSettings;  // with the certificate the main session trusted
    QString Encoding;          // the site's encoding of names; empty: UTF-8 with the Latin-1 fallback
};

// One row of the list: icon 0 "..", 1 folder, 2 link, 3 file (the panes' row kinds).
struct TBrowseRow {
    QString Caption, Size, Date, Attrib;
    int Icon = 3;
    bool operator==(const TBrowseRow&) const = default;
};

class TServerBrowser : public QObject {
    Q_OBJECT
public:
    explicit TServerBrowser(TPrompts& prompts, QObject* parent = nullptr);
    ~TServerBrowser() override;

    TFtp& Ftp2() { return *ftp_; }

    // The main window's "&Show Links" and "&Resolve Links as Files", read for every listing line.
    std::function<bool()> ShowLinks = [] { return true; };
    std::function<bool()> ResolveLinks = [] { return false; };
    // Viewing and editing a fetched file. Edit answers whether to upload it again.
    std::function<void(const QString& localFile)> ViewFile;
    std::function<bool(const QString& localFile)> EditFile;

    // ---- State ----
    QString BrowseDirectory;  // the directory last listed, with its separator
    bool LoggedIn = false;
    bool Busy = false;
    bool Editing = false;
    QString Status;
    std::vector<TBrowseRow> Rows;
    QStringList PathItems;    // the browse directory, then its ancestors up to the root

    // ---- Operations ----
    void Open(const TBrowseSession& session);
    void ChangeDirectory(const QString& directory);   // path box, "&Change Dir"
    void DoubleClick(int row);
    // "&Queue": the selected rows (not "..") handed to the main window's queue.
    void Queue(const std::vector<int>& rows);
    void View(int row);
    void Edit(int row);
    void CloseClick();     // "&Close", "E&xit": QUIT, the window closes on the quit event
    void WindowClosing();  // any way of closing the window

    // The path box's items for a directory (separator taken from the text).
    static QStringList PathBoxItems(const QString& directory);

signals:
    void statusChanged(const QString& status);
    void busyChanged(bool busy);
    void consoleLine(const QString& text, bool command);
    void listingStarted();
    void listingDone();
    // Rows of the browse directory for the transfer queue, as if dropped on it.
    void queueRequested(const QString& browseDirectory, const std::vector<TBrowseRow>& rows);
    // The connection ended: the window closes.
    void closeRequested();

private:
    void SetStatus(const QString& status);
    void SetBusy(bool busy);
    void FtpInfo(int info, const QString& text);
    void FtpError(int error, const QString& text);
    void LoggedInEvent();
    void List();
    void AddListingLine(const QString& line);
    void ListingDoneEvent();
    void FileReceived();
    void FileStored();
    void QuitEvent();
    void Fetch(int row, bool editing);
    void RequestClose();

    TPrompts& prompts_;
    TFtp* ftp_ = nullptr;
    TListingParser parser_;
    QTemporaryDir temp_;
    bool closing_ = false;
};
