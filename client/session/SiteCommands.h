#pragma once
// The main window's site commands: the Sites menu and its states, the sites pop-up menu (on the
// "FTP Server" button), Site Manager, Add Current Site, Edit Current Site, Create Shortcut, Save
// Local/Remote Path, Browse Server. Made once by the window with the parts it needs.
#include "client/sites/SiteManager.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QMenu;
class TFtp;
class TIniFile;
class TPrompts;
class TQuickConnectBar;
class TSiteDatabase;
class TTransferControl;
class TfrmBrowseServer;
struct TMainActions;
struct TSettings;

namespace corvane::session {
class TConnectionControl;
}

// Columns of a group's entry in the sites menu: the 20th, 40th, ... site starts a new column.
QList<int> SiteMenuColumns(int siteCount);

// Statistics of stats.dat as the Site Manager shows them.
class TStatisticsFileSource : public TSiteStatsSource {
public:
    explicit TStatisticsFileSource(TIniFile& file) : file_(file) {}
    TSiteStatsView Read(const QString& siteName) override;
    void Reset(const QString& siteName) override;

private:
    TIniFile& file_;
};

class TSiteCommands : public QObject {
    Q_OBJECT
public:
    struct TParts {
        TSiteDatabase& Sites;
        TIniFile& StatisticsFile;
        corvane::session::TConnectionControl& Connection;
        TQuickConnectBar& Bar;
        TFtp& Ftp;
        TTransferControl& Transfers;
        TPrompts& Prompts;
        const TSettings& Settings;
        const TMainActions& Actions;
        QWidget* Window;
        std::function<QString()> CurrentLocalDir;
        std::function<QString()> CurrentRemoteDir;
    };
    explicit TSiteCommands(const TParts& parts, QObject* parent = nullptr);
    ~TSiteCommands() override;

    // Wires the menu entries, toolbar buttons, the "FTP Server" button and the frame menu entry.
    void ConnectCommands(QMenu* sitesMenu);

    // How a modal dialog runs: exec() by default; tests drive the dialog and return its result.
    std::function<int(QDialog&)> RunDialog;
    // The program a shortcut starts (the running executable by default).
    QString ProgramPath;
    // The edit step for a file the browser fetched; answers whether to upload it again. Unset:
    // the file opens in the desktop's editor and the user is asked.
    std::function<bool(const QString& localFile)> EditFile;

    QMenu* SitesPopup() const { return sitesPopup_; }
    // The open server browser, or null.
    TfrmBrowseServer* Browser() const;

    // ---- Commands ----
    void SitesMenuOpened();                 // enables the entries (rule 20)
    void RebuildSitesMenu();                // rule 21
    void SiteMenuClick(const QString& site, int groupPosition);  // rule 22
    void ShowSiteManager();
    void AddCurrentSite();                  // rule 23
    void EditCurrentSite();                 // rule 24
    void SaveLocalPath();                   // rule 25
    void SaveRemotePath();
    void CreateShortcut();                  // rule 26
    void BrowseServer();
    // The group position of the current site in the sites menu.
    int CurrentGroupPosition = -1;

signals:
    // The session title became the site name (Add Current Site).
    void applicationTitleChanged(const QString& title);

private:
    void OpenManager(const std::optional<QString>& site);
    bool QuickConnectEmpty() const;
    void WriteKey(const QString& key, const QString& value);

    TParts parts_;
    TStatisticsFileSource stats_;
    QMenu* sitesPopup_ = nullptr;
    QPointer<QWidget> browser_;
};
