/*
 * Connects the main window's site actions, the sites pop-up with its group submenus and the Site
 * Manager dialog to the connection, quick-connect bar, FTP engine and site database that TParts
 * holds by reference. ConnectCommands must run once before any of this works: it wires each action
 * to its command, fills the pop-up, and hooks the Sites menu so SitesMenuOpened narrows the
 * enabled entries only while that menu is shown. Commands that start a connection write the site
 * or server into the bar's fields and CurrentSiteName first, then call StartConnection. Ini and
 * shell errors are shown through Prompts, not thrown.
 */
#include "client/session/SiteCommands.h"

#include "client/common/TransferControl.h"
#include "client/session/ConnectionControl.h"
#include "client/session/MainActions.h"
#include "client/session/QuickConnectBar.h"
#include "client/session/Settings.h"
#include "client/session/Statistics.h"
#include "client/sites/BrowseServerWindow.h"
#include "client/sites/Scramble.h"
#include "client/sites/SiteDatabase.h"
#include "client/sites/SiteManagerDialog.h"
#include "ftp/Ftp.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"
#include "shell/ProgramLaunchers.h"
#include "shell/WinShell.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <QUrl>

using corvane::session::TConnectionControl;

// Splits a group's site count into per-column entry counts; zero or a negative count gives an
// empty list.
QList<int> SiteMenuColumns(int siteCount)
{
    // The 20th, 40th, 60th, ... entry starts a new column: 19 in the first, 20 in each further.
    QList<int> columns;
    int left = siteCount;
    int room = 19;
    // Example: 45 sites give [19, 20, 6]: 45 takes 19 leaving 26, then 20 leaving 6, then the last
    // 6, after which left drops below zero.
    while (left > 0) {
        columns.append(std::min(left, room));
        left -= room;
        room = 20;
    }
    return columns;
}

// ---- Statistics ------------------------------------------------------------------------------

TSiteStatsView TStatisticsFileSource::Read(const QString& siteName)
{
    // An empty site name yields all zeros, and a stored value that is not a number raises
    // TIniError, which is not caught here.
    const TSiteStatistics s = TStatistics(file_).Read(siteName);
    const QLocale locale;
    // Counts are cut to whole numbers and grouped by the current locale, e.g. 1234567 becomes
    // "1,234,567" in an English locale.
    auto whole = [&locale](double value) { return locale.toString(qlonglong(value)); };
    return {whole(s.ConnectCount),
            s.LastConnect.isEmpty() ? QStringLiteral("Unknown") : s.LastConnect,
            whole(s.FilesUp),
            whole(s.FilesDown),
            whole(s.BytesUp),
            whole(s.BytesDown)};
}

// Erases the site's whole section of the statistics file; an empty name changes nothing.
void TStatisticsFileSource::Reset(const QString& siteName)
{
    TStatistics(file_).Reset(siteName);
}

// ---- Commands --------------------------------------------------------------------------------

TSiteCommands::TSiteCommands(const TParts& parts, QObject* parent)
    : QObject(parent), parts_(parts), stats_(parts.StatisticsFile)
{
    // Every modal dialog of these commands goes through RunDialog, so replacing it changes how all
    // of them run.
    RunDialog = [](QDialog& dialog) { return dialog.exec(); };
    ProgramPath = QCoreApplication::applicationFilePath();
    // Parented to the main window, so its lifetime is bounded by the window; it stays empty until
    // RebuildSitesMenu fills it.
    sitesPopup_ = new QMenu(parts_.Window);
    sitesPopup_->setObjectName(QStringLiteral("popSites"));
}

TfrmBrowseServer* TSiteCommands::Browser() const
{
    // browser_ is a QPointer, so it is null once the browser window has been destroyed, and
    // qobject_cast passes that null through.
    return qobject_cast<TfrmBrowseServer*>(browser_.data());
}

TSiteCommands::~TSiteCommands()
{
    // The browser window is made without a parent in BrowseServer, so nothing else closes it when
    // these commands go away.
    if (browser_)
        browser_->close();
}

void TSiteCommands::ConnectCommands(QMenu* sitesMenu)
{
    const TMainActions& a = parts_.Actions;
    // Each handler is connected with this as context, so the connection ends when these commands
    // are destroyed.
    auto on = [this](QAction* action, auto handler) { connect(action, &QAction::triggered, this, handler); };
    on(a.mnuSiteManager, [this] { ShowSiteManager(); });
    on(a.mnuFrameSiteManager, [this] { ShowSiteManager(); });
    on(a.mnuAddSite, [this] { AddCurrentSite(); });
    on(a.mnuEditSite, [this] { EditCurrentSite(); });
    on(a.mnuSaveLocalPath, [this] { SaveLocalPath(); });
    on(a.mnuSaveRemotePath, [this] { SaveRemotePath(); });
    on(a.mnuCreateShortcut, [this] { CreateShortcut(); });
    on(a.mnuBrowseServer, [this] { BrowseServer(); });
    // The commands check their own conditions: keys and toolbar buttons work without the menu.
    for (QAction* action : {a.mnuSiteManager, a.mnuFrameSiteManager, a.mnuAddSite, a.mnuEditSite, a.mnuSaveLocalPath,
                            a.mnuSaveRemotePath, a.mnuCreateShortcut, a.mnuBrowseServer})
        action->setEnabled(true);
    // The aboutToHide handler below leaves out the two Site Manager actions because
    // SitesMenuOpened never disables them.
    connect(sitesMenu, &QMenu::aboutToShow, this, &TSiteCommands::SitesMenuOpened);
    // After the menu closed, keys and buttons are back to checking for themselves.
    connect(sitesMenu, &QMenu::aboutToHide, this, [this] {
        const TMainActions& a = parts_.Actions;
        for (QAction* action : {a.mnuAddSite, a.mnuEditSite, a.mnuSaveLocalPath, a.mnuSaveRemotePath,
                                a.mnuCreateShortcut, a.mnuBrowseServer})
            action->setEnabled(true);
    });
    QToolButton* button = parts_.Bar.SiteButton();
    connect(button, &QToolButton::pressed, this, [this, button] {
        // The pop-up opens at the button's bottom-left corner in screen coordinates, so it drops
        // down below the button.
        sitesPopup_->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    // Fills the pop-up once at wiring time; later changes come through OnSitesChanged and
    // AddCurrentSite.
    RebuildSitesMenu();
}

bool TSiteCommands::QuickConnectEmpty() const
{
    // A server field of only spaces counts as empty.
    return parts_.Bar.Fields().server.trimmed().isEmpty();
}

void TSiteCommands::SitesMenuOpened()
{
    const TMainActions& a = parts_.Actions;
    // All five start disabled and are re-enabled case by case: with no server text none; with a
    // named site Edit, Create Shortcut and Save Local Path, plus Save Remote Path only while
    // Ftp.SessionConnected; with an unnamed quick connection only Add Current Site.
    for (QAction* action : {a.mnuAddSite, a.mnuEditSite, a.mnuCreateShortcut, a.mnuSaveLocalPath, a.mnuSaveRemotePath})
        action->setEnabled(false);
    // Browse Server depends only on the connection state, so it is set before the early return for
    // an empty server.
    a.mnuBrowseServer->setEnabled(parts_.Connection.State != ssNotConnected);
    if (QuickConnectEmpty())
        return;
    if (!parts_.Connection.CurrentSiteName.isEmpty()) {
        a.mnuEditSite->setEnabled(true);
        a.mnuCreateShortcut->setEnabled(true);
        a.mnuSaveLocalPath->setEnabled(true);
        a.mnuSaveRemotePath->setEnabled(parts_.Ftp.SessionConnected);
    } else {
        a.mnuAddSite->setEnabled(true);
    }
}

void TSiteCommands::RebuildSitesMenu()
{
    // Clearing first makes each rebuild replace the old entries instead of adding to them.
    sitesPopup_->clear();
    const QList<TSiteMenuGroup> groups = parts_.Sites.ReadMenuData();
    for (int g = 0; g < groups.size(); ++g) {
        QMenu* group = sitesPopup_->addMenu(groups[g].Name);
        group->setObjectName(QStringLiteral("popSiteGroup"));
        // Columns: this platform's menus cannot start a new column at a given entry; each further
        // column becomes a continuation entry at the end of the one before.
        QMenu* column = group;
        // index runs on across columns so each site is taken once: with 45 sites the group menu
        // holds sites 0-18 and a "More..." submenu, which holds 19-38 and another "More..." with
        // 39-44.
        int index = 0;
        const QList<int> columns = SiteMenuColumns(int(groups[g].Sites.size()));
        for (int c = 0; c < columns.size(); ++c) {
            if (c > 0)
                column = column->addMenu(QStringLiteral("More..."));
            for (int i = 0; i < columns[c]; ++i, ++index) {
                const QString site = groups[g].Sites[index];
                // The lambda copies the site name and group index, so it stays valid after the
                // loop's locals and the groups list are gone.
                column->addAction(site, this, [this, site, g] { SiteMenuClick(site, g); });
            }
        }
    }
}

void TSiteCommands::SiteMenuClick(const QString& site, int groupPosition)
{
    TConnectionControl& cc = parts_.Connection;
    // A running transfer blocks the switch entirely; any other connected state is torn down before
    // the new connection starts.
    if (cc.State != ssNotConnected && IsTransferring(cc.State)) {
        parts_.Prompts.ShowError(QStringLiteral(
            "A file transfer is in progress.  You must stop the transfer before you can log on another server."));
        return;
    }
    if (cc.State != ssNotConnected)
        cc.ResetToDisconnected();
    // StartConnection takes no arguments, so the bar's server field and CurrentSiteName are set to
    // the site first.
    auto fields = parts_.Bar.Fields();
    fields.server = site;
    parts_.Bar.SetFields(fields);
    // SiteMenuClick is the only command in this file that sets CurrentGroupPosition.
    CurrentGroupPosition = groupPosition;
    cc.CurrentSiteName = site;
    parts_.Ftp.InitialDirectory.clear();
    cc.StartConnection();
}

void TSiteCommands::OpenManager(const std::optional<QString>& site)
{
    // The dialog reads statistics through stats_, which wraps the same statistics file for every
    // dialog opened.
    TfrmSite dialog(parts_.Sites, parts_.Prompts, &stats_, parts_.Settings.AutoSave, parts_.Window);
    // Site edits rebuild the pop-up while the dialog is still open, so the menu is current when it
    // closes.
    dialog.Manager().OnSitesChanged = [this] { RebuildSitesMenu(); };
    dialog.Manager().OnChooseImportFile = [this]() -> std::optional<TSiteManager::TImportChoice> {
        QFileDialog files(parts_.Window, QStringLiteral("Import"));
        files.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("Corvane 1.X files (corvane.ini)")});
        files.setDefaultSuffix(QStringLiteral("txt"));
        files.setFileMode(QFileDialog::ExistingFile);
        if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
            return std::nullopt;
        // The second field is true when the "Text files" filter was chosen and false for the
        // corvane.ini filter; a cancelled dialog or empty selection gives nullopt.
        return TSiteManager::TImportChoice{files.selectedFiles().first(),
                                           files.selectedNameFilter().startsWith(QLatin1String("Text"))};
    };
    if (site)
        dialog.OpenOnSite(*site);
    const int result = RunDialog(dialog);
    // Any non-accepted result, or closing with no site to connect to, leaves the connection
    // untouched.
    if (result != QDialog::Accepted || dialog.ConnectSite().isEmpty())
        return;
    TConnectionControl& cc = parts_.Connection;
    auto fields = parts_.Bar.Fields();
    fields.server = dialog.ConnectSite();
    parts_.Bar.SetFields(fields);
    if (cc.State != ssNotConnected)
        cc.ResetToDisconnected();
    cc.StartConnection();
}

void TSiteCommands::ShowSiteManager()
{
    OpenManager(std::nullopt);
}

void TSiteCommands::EditCurrentSite()
{
    // Without a current site name there is nothing to edit, so no dialog opens.
    const QString site = parts_.Connection.CurrentSiteName;
    if (!site.isEmpty())
        OpenManager(site);
}

void TSiteCommands::AddCurrentSite()
{
    TConnectionControl& cc = parts_.Connection;
    // Only an unnamed quick connection with server text can be added; a session that already has a
    // site name is left alone.
    if (!cc.CurrentSiteName.isEmpty() || QuickConnectEmpty())
        return;
    TfrmSiteGroup dialog(parts_.Sites.ReadGroupNames(), &parts_.Sites, false, parts_.Window);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.SiteName();
    // The chosen name becomes the session's site name even when empty; an empty name then stops
    // before anything is written.
    cc.CurrentSiteName = name;
    if (name.isEmpty())
        return;
    const auto fields = parts_.Bar.Fields();
    try {
        // Adding to the group and writing the values share one try, so a TIniError from either is
        // shown and the menu is not rebuilt.
        parts_.Sites.AddSiteToGroup(dialog.Group(), name);
        TIniFile& ini = parts_.Sites.Ini();
        // A zero FtpPort is stored as "21"; a port of 2121 is stored as "2121".
        TIniValues values{{QStringLiteral("IP"), fields.server.trimmed()},
                          {QStringLiteral("Port"), QString::number(parts_.Ftp.FtpPort ? parts_.Ftp.FtpPort : 21)}};
        // Blank or anonymous logins store neither User nor Pass; the password is stored only in
        // scrambled form.
        if (!fields.user.isEmpty() && fields.user != QLatin1String("anonymous")) {
            values.append({QStringLiteral("User"), fields.user});
            values.append({QStringLiteral("Pass"), ScramblePassword(fields.password)});
        }
        // The site keeps the security this session was made with (an ftpes:// address: required).
        if (const QString security = SiteSecurityText(parts_.Ftp.TlsMode); !security.isEmpty())
            values.append({QStringLiteral("Security"), security});
        ini.WriteValues(name, values);
    } catch (const TIniError& e) {
        parts_.Prompts.ShowError(e.Message());
        return;
    }
    // The pop-up and window title change only after a successful write.
    RebuildSitesMenu();
    emit applicationTitleChanged(name);
}

void TSiteCommands::WriteKey(const QString& key, const QString& value)
{
    const QString site = parts_.Connection.CurrentSiteName;
    // With no current site name nothing is written; ini errors are shown and not rethrown.
    if (site.isEmpty())
        return;
    try {
        parts_.Sites.Ini().WriteString(site, key, value);
    } catch (const TIniError& e) {
        parts_.Prompts.ShowError(e.Message());
    }
}

void TSiteCommands::SaveLocalPath()
{
    WriteKey(QStringLiteral("LocalDir"), parts_.CurrentLocalDir());
}

void TSiteCommands::SaveRemotePath()
{
    WriteKey(QStringLiteral("RemoteDir"), parts_.CurrentRemoteDir());
}

void TSiteCommands::CreateShortcut()
{
    if (QuickConnectEmpty())
        return;
    const QString site = parts_.Connection.CurrentSiteName;
    // An unnamed quick connection passes its trimmed server text to CreateSiteShortcut in place of
    // a site name.
    const QString text = site.isEmpty() ? parts_.Bar.Fields().server.trimmed() : site;
    try {
        CreateSiteShortcut(ProgramPath, text);
    } catch (const EShellOleError& e) {
        parts_.Prompts.ShowError(e.Message());
    } catch (const ERegistryException& e) {
        parts_.Prompts.ShowError(e.Message());
    }
}

void TSiteCommands::BrowseServer()
{
    TConnectionControl& cc = parts_.Connection;
    // With no connection there are no credentials to hand over, so no browser opens.
    if (cc.State == ssNotConnected)
        return;
    const TSettings& settings = parts_.Settings;
    const TFtp& ftp = parts_.Ftp;
    TBrowseSession session;
    // The session's real server: behind a proxy, the engine's server is the proxy.
    const bool proxied = ftp.FirewallType != fwNone;
    // Example: with a firewall type set but SocksHost empty, FtpServer is used; a zero SocksPort
    // likewise falls back to FtpPort.
    session.Server = proxied && !ftp.SocksHost.isEmpty() ? ftp.SocksHost : ftp.FtpServer;
    session.Port = proxied && ftp.SocksPort ? quint16(ftp.SocksPort) : ftp.FtpPort;
    session.User = ftp.UserName;
    session.Password = ftp.UserPassword;
    session.InitialDirectory = parts_.CurrentRemoteDir();
    session.UsePasv = settings.UsePasv;
    session.ProxyHost = settings.ProxyHost;
    session.ProxyPort = settings.ProxyPort;
    session.Socks = settings.EnableProxy && settings.ProxyMode == 2;
    // The browser logs in as securely as the session, and trusts the certificate it trusted.
    session.TlsMode = ftp.TlsMode;
    session.TlsSettings = ftp.TlsSettings;
    session.Encoding = ftp.NameCodec.Encoding();
    if (ftp.Encrypted())
        session.TlsSettings.TrustedFingerprints.append(ftp.TlsInfo().Peer.Sha256);

    // Its own window on the desktop, with its own entry in the task bar.
    auto* window = new TfrmBrowseServer(parts_.Prompts, nullptr);
    // Each call opens a further window; browser_ tracks only the newest, and the destructor closes
    // only that one.
    browser_ = window;
    TServerBrowser& b = window->Browser();
    // The link options are read at each call, so toggling them in the main menu affects an already
    // open browser.
    b.ShowLinks = [this] { return parts_.Actions.mnuShowLinks->isChecked(); };
    b.ResolveLinks = [this] { return parts_.Actions.mnuResolveLinks->isChecked(); };
    b.ViewFile = [this](const QString& file) {
        const TSettings& s = parts_.Settings;
        // The desktop's handler opens the file when the default viewer is chosen or no viewer
        // command is set; otherwise the command line is split, its first word run as the program
        // and the file appended as the last argument.
        if (s.DefaultViewer || s.Viewer.trimmed().isEmpty()) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
            return;
        }
        QStringList command = QProcess::splitCommand(s.Viewer);
        const QString program = command.takeFirst();
        if (!QProcess::startDetached(program, command << file))
            parts_.Prompts.ShowError(QStringLiteral("Could not execute ") + program);
    };
    b.EditFile = [this](const QString& file) {
        // A set EditFile hook decides alone; otherwise openUrl returns once the editor is
        // launched, so the question is what holds the upload back, and only Yes returns true.
        if (EditFile)
            return EditFile(file);
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        return parts_.Prompts.MessageBox(TMessageKind::Confirmation,
                                         QStringLiteral("Upload the edited file to the server ?"), QString(),
                                         TMessageButtons::YesNo)
            == prYes;
    };
    // Links count as folders unless they are resolved as files (their row then shows a file).
    connect(&b, &TServerBrowser::queueRequested, this, [this](const QString& dir, const std::vector<TBrowseRow>& rows) {
        // Each row becomes a reference of caption, folder flag and size, queued under the
        // directory the browser sent.
        std::vector<TRemoteRowRef> refs;
        for (const TBrowseRow& r : rows)
            refs.push_back({r.Caption, r.Icon == 1 || r.Icon == 2, r.Size});
        parts_.Transfers.AddRemoteRowsToQueue(dir, refs);
    });
    // The window title is the session title, or the server when the session has none.
    window->Open(session, cc.SessionTitle.isEmpty() ? session.Server : cc.SessionTitle, parts_.Settings.SelectLine);
}
