/*
 * Runs a second FTP session for the browser window, driven by the engine's events. Open configures
 * and connects. The login event starts a listing, and listing lines become Rows. The listing-done
 * event then sets the browse directory, the path box items and the ".." row. A directory change
 * leads back to List through the directory-changed event, so every change ends in a fresh listing.
 * View and Edit download one row into a temporary directory, and an accepted edit is uploaded
 * again and relisted. Errors, a lost connection and the quit event all end in RequestClose, which
 * runs once and emits closeRequested on a later turn of the event loop.
 */
#include "client/sites/ServerBrowser.h"

#include "client/panes/PathHelpers.h"
#include "ftp/Ftp.h"
#include "platform/Prompts.h"

#include <QLocale>
#include <QTimer>

TServerBrowser::TServerBrowser(TPrompts& prompts, QObject* parent) : QObject(parent), prompts_(prompts)
{
    ftp_ = new TFtp(this);
    // Its own quiet session: no log, no retries, hidden files not asked for, detection on.
    ftp_->LogSession = false;
    ftp_->Retry = 0;
    ftp_->RetryDelay = 0;
    ftp_->ShowHiddenFiles = false;
    ftp_->ServerDetect = true;
    ftp_->TransferMode = BinaryTransfer;
    ftp_->TimeOutConnect = 0;
    ftp_->ServerType = ftpstDefault;

    connect(ftp_, &TFtp::OnFtpInfo, this, [this](TFtp*, int info, const QString& text) { FtpInfo(info, text); });
    connect(ftp_, &TFtp::OnFtpError, this, [this](TFtp*, int error, const QString& text) { FtpError(error, text); });
    connect(ftp_, &TFtp::OnLoggedIn, this, [this] { LoggedInEvent(); });
    // A directory change is followed at once by a listing; this is the only path by which
    // ChangeDirectory ends in new rows.
    connect(ftp_, &TFtp::OnDirectoryChanged, this, [this] { List(); });
    connect(ftp_, &TFtp::OnListingDone, this, [this] { ListingDoneEvent(); });
    connect(ftp_, &TFtp::OnFileReceived, this, [this] { FileReceived(); });
    connect(ftp_, &TFtp::OnFileStored, this, [this] { FileStored(); });
    connect(ftp_, &TFtp::OnFtpQuit, this, [this] { QuitEvent(); });
}

TServerBrowser::~TServerBrowser()
{
    // Member destruction runs after this body, but the engine is a child and is deleted later, by
    // QObject's destructor. Disconnecting first keeps late engine events from reaching parser_,
    // temp_ or Rows after they are gone.
    disconnect(ftp_, nullptr, this, nullptr);
}

void TServerBrowser::SetStatus(const QString& status)
{
    Status = status;
    emit statusChanged(status);
}

void TServerBrowser::SetBusy(bool busy)
{
    // Only a real change is signalled. Fetch followed by an upload sets Busy to true twice but
    // emits busyChanged once.
    if (Busy == busy)
        return;
    Busy = busy;
    emit busyChanged(busy);
}

void TServerBrowser::Open(const TBrowseSession& session)
{
    // Every engine setting is copied before Connect, which must come last; under SOCKS the server
    // and port set here are replaced just below.
    ftp_->SetFtpServer(session.Server.trimmed());
    ftp_->FtpPort = session.Port;
    ftp_->UserName = session.User;
    ftp_->UserPassword = session.Password;
    ftp_->InitialDirectory = session.InitialDirectory;
    ftp_->UsePasv = session.UsePasv;
    ftp_->ProxyHost = session.ProxyHost;
    ftp_->ProxyPort = session.ProxyPort;
    ftp_->FirewallType = session.Socks ? fwSocks : fwNone;
    ftp_->TlsMode = session.TlsMode;
    ftp_->TlsSettings = session.TlsSettings;
    ftp_->NameCodec = TNameCodec(session.Encoding);
    if (session.Socks) {
        // The SOCKS request names the real server; the connection goes to the proxy.
        ftp_->SocksHost = session.Server.trimmed();
        ftp_->SocksPort = session.Port;
        ftp_->SetFtpServer(session.ProxyHost.trimmed());
        ftp_->FtpPort = static_cast<std::uint16_t>(session.ProxyPort);
    }
    SetStatus(QStringLiteral("Connecting to server"));
    // Busy stays true through login and the first listing; ListingDoneEvent, FtpError or
    // RequestClose clears it.
    SetBusy(true);
    ftp_->Connect();
}

void TServerBrowser::FtpInfo(int info, const QString& text)
{
    switch (info) {
    case ftpInfoConnected:
        SetStatus(QStringLiteral("Connected to server"));
        break;
    case ftpInfoNotConnected:
        // After a login the connection has ended; before it, the failed attempt reports itself.
        if (LoggedIn) {
            LoggedIn = false;
            prompts_.ShowError(QStringLiteral("Server disconnected."));
            RequestClose();
        }
        break;
    case ftpInfoAllAttemptsFailed:
        // The engine reports a refused login or connection this way, not with an error event.
        FtpError(ftpErrGeneral, text);
        break;
    case ftpInfoReply:
        // The second argument tells the console a reply (false) from a command sent (true).
        emit consoleLine(text, false);
        break;
    case ftpInfoCommand:
        // The password never reaches the console, whatever the engine did with it.
        emit consoleLine(text.trimmed().startsWith(QLatin1String("PASS"), Qt::CaseInsensitive)
                             ? QStringLiteral("PASS xxxxxx")
                             : text,
                         true);
        break;
    case ftpInfoListingLine:
        // Listing lines arrive as info events between List and the listing-done event, each parsed
        // on its own.
        AddListingLine(text);
        break;
    default:
        break;
    }
}

void TServerBrowser::FtpError(int, const QString&)
{
    // Once closing has begun through RequestClose or WindowClosing, errors from the ending
    // connection are neither shown nor acted on.
    if (closing_)
        return;
    LoggedIn = false;
    SetBusy(false);
    prompts_.ShowError(QStringLiteral("Unable to browse server"));
    // The quit event closes the window; without a connection (or while the engine cannot take
    // QUIT) there will be none.
    if (ftp_->SessionConnected && !ftp_->Busy)
        ftp_->Quit();
    else
        RequestClose();
}

void TServerBrowser::LoggedInEvent()
{
    LoggedIn = true;
    SetStatus(QStringLiteral("Logged in"));
    List();
}

void TServerBrowser::List()
{
    SetBusy(true);
    // Rows are emptied and the parser reset before the engine lists, so listingStarted's receivers
    // see an empty list. The parser takes the engine's current server type and name codec.
    Rows.clear();
    parser_.BeginListing(ftp_->ServerType);
    parser_.SetNameCodec(&ftp_->NameCodec);
    emit listingStarted();
    ftp_->List();
}

void TServerBrowser::AddListingLine(const QString& line)
{
    ListEntry entry;
    if (!parser_.ParseListLine(line, entry))
        return;
    // The current and parent entries from the server are dropped; ListingDoneEvent adds its own
    // ".." row.
    if (entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."))
        return;
    if (entry.IsLink && !ShowLinks())
        return;
    TBrowseRow row;
    row.Caption = entry.Name;
    bool number = false;
    // A numeric size is shown with the locale's grouping, e.g. 1234567 as "1,234,567" in an
    // English locale; any other text is shown as given.
    const qlonglong size = entry.Size.toLongLong(&number);
    row.Size = number ? QLocale().toString(size) : entry.Size;
    row.Date = entry.Date;
    const QString firstWord = line.section(u' ', 0, 0, QString::SectionSkipEmpty);
    // Only a first word of ten characters, the length of a Unix mode string such as "drwxr-xr-x",
    // is kept as attributes; other formats leave Attrib empty.
    if (firstWord.size() == 10)
        row.Attrib = firstWord;
    // A folder gets 1. A link gets 3 when links resolve as files, else 2. Any other entry gets 3.
    // Icon 0 only ever comes from ListingDoneEvent.
    row.Icon = entry.IsDirectory ? 1 : entry.IsLink ? (ResolveLinks() ? 3 : 2) : 3;
    Rows.push_back(row);
}

void TServerBrowser::ListingDoneEvent()
{
    // The trailing separator lets a row's caption be appended directly, as DoubleClick and Fetch
    // do.
    BrowseDirectory = AddTrailingSeparator(ftp_->InitialDirectory);
    PathItems = PathBoxItems(BrowseDirectory);
    // Every directory but a one-character root gets a ".." row: "/pub/" has one, "/" does not.
    if (BrowseDirectory.size() > 1)
        Rows.insert(Rows.begin(), TBrowseRow{QStringLiteral(".."), QString(), QString(), QString(), 0});
    SetBusy(false);
    SetStatus(QStringLiteral("Ready"));
    emit listingDone();
}

QStringList TServerBrowser::PathBoxItems(const QString& directory)
{
    QStringList items{directory};
    QString rest = directory;
    // Each ancestor ends with its separator; the last character is not considered.
    while (rest.size() > 1) {
        qsizetype cut = -1;
        for (qsizetype i = rest.size() - 2; i >= 0; --i) {
            if (rest[i] == u'/' || rest[i] == u'\\') {
                cut = i;
                break;
            }
        }
        if (cut < 0)
            break;
        rest = rest.left(cut + 1);
        items.append(rest);
    }
    return items;
}

void TServerBrowser::ChangeDirectory(const QString& directory)
{
    // Refused while busy, so no second command starts over a running one. Success shows up as the
    // directory-changed event and its listing.
    if (Busy || directory.isEmpty())
        return;
    SetBusy(true);
    SetStatus(QStringLiteral("Changing directory"));
    ftp_->ChangeDir(directory);
}

void TServerBrowser::DoubleClick(int row)
{
    if (Busy || row < 0 || row >= int(Rows.size()))
        return;
    const TBrowseRow& r = Rows[std::size_t(row)];
    // Double-clicking a file queues it; ".." goes to the parent, and a folder or an unresolved
    // link goes into its name under the browse directory.
    if (r.Icon == 3) {
        Queue({row});
        return;
    }
    ChangeDirectory(r.Icon == 0 ? ExtractParentPath(BrowseDirectory) : BrowseDirectory + r.Caption);
}

void TServerBrowser::Queue(const std::vector<int>& rows)
{
    std::vector<TBrowseRow> chosen;
    for (const int row : rows) {
        // Out-of-range indexes and the ".." row are left out; if none remain, nothing is emitted.
        if (row >= 0 && row < int(Rows.size()) && Rows[std::size_t(row)].Icon != 0)
            chosen.push_back(Rows[std::size_t(row)]);
    }
    if (!chosen.empty())
        emit queueRequested(BrowseDirectory, chosen);
}

void TServerBrowser::View(int row) { Fetch(row, false); }

void TServerBrowser::Edit(int row) { Fetch(row, true); }

void TServerBrowser::Fetch(int row, bool editing)
{
    // An invalid temp_ means no temporary directory exists to receive the file, so nothing is
    // fetched.
    if (Busy || row < 0 || row >= int(Rows.size()) || !temp_.isValid())
        return;
    const QString caption = Rows[std::size_t(row)].Caption;
    // A listed name becomes a local file name only when it is one component.
    if (!IsSafeLocalName(caption)) {
        SetStatus(QStringLiteral("Not a usable file name: ") + caption);
        return;
    }
    SetStatus((editing ? QStringLiteral("Editing: ") : QStringLiteral("Viewing: ")) + caption);
    Editing = editing;
    SetBusy(true);
    // ASCII mode is set on the engine here and nothing in this file sets it back, so a following
    // upload of the edited file uses it too.
    ftp_->TransferMode = AsciiTransfer;
    ftp_->LocalFile = temp_.filePath(caption);
    ftp_->RemoteFile = BrowseDirectory + caption;
    ftp_->Download(false);
}

void TServerBrowser::FileReceived()
{
    // Viewing ends once the viewer has the file. For editing, EditFile's answer decides whether
    // the file is sent back to RemoteFile, whose stored event lists the directory again.
    if (!Editing) {
        if (ViewFile)
            ViewFile(ftp_->LocalFile);
        SetBusy(false);
        SetStatus(QStringLiteral("Ready"));
        return;
    }
    if (EditFile && EditFile(ftp_->LocalFile)) {
        SetStatus(QStringLiteral("Updating: ") + ftp_->RemoteFile);
        SetBusy(true);
        // The whole file is sent, starting from offset 0 rather than from any earlier resume
        // position.
        ftp_->ResumePos = 0;
        ftp_->Upload();
        return;
    }
    SetBusy(false);
    SetStatus(QStringLiteral("Ready"));
}

void TServerBrowser::FileStored()
{
    List();
}

void TServerBrowser::QuitEvent()
{
    RequestClose();
}

void TServerBrowser::RequestClose()
{
    if (closing_)
        return;
    // Set first, so FtpError and any later RequestClose do nothing while the close is pending.
    closing_ = true;
    SetBusy(false);
    // After the handler that ended the connection has returned.
    QTimer::singleShot(0, this, [this] { emit closeRequested(); });
}

void TServerBrowser::CloseClick()
{
    // Clearing LoggedIn first keeps the not-connected info that follows QUIT from showing "Server
    // disconnected.".
    LoggedIn = false;
    if (ftp_->SessionConnected && !ftp_->Busy)
        ftp_->Quit();
    else
        RequestClose();
}

void TServerBrowser::WindowClosing()
{
    // Any route of closing the window ends here. closing_ silences later errors, QUIT goes out as
    // a quoted command when connected, and the engine is closed at once without waiting for a quit
    // event.
    closing_ = true;
    LoggedIn = false;
    if (ftp_->SessionConnected)
        ftp_->Quote(QStringLiteral("QUIT"));
    ftp_->Close();
}
