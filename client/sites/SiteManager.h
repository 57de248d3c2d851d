#pragma once
// The Site Manager's logic, without a window: the groups and sites it lists, the loaded site with
// its modified flag, every command of the dialog, and the states of its buttons. TfrmSite shows
// this object and forwards the user's actions to it; tests drive it directly.
//
// Every read and write goes straight to the site database; the manager keeps no copy beyond what
// the dialog's controls show (the form below).
#include "client/sites/SiteDatabase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TPrompts;

// The controls of the site pages ("General", "Advanced"). A default-constructed form holds the
// fresh-site defaults.
struct TSiteForm {
    // A three-state box: grey (the program's setting), checked, unchecked.
    enum TTriState : int { Grey = 0, Checked = 1, Unchecked = 2 };

    QString SiteName;
    QString Server;
    QString Port = QStringLiteral("21");
    QString Username;
    bool Anonymous = true;
    QString Password;
    bool SavePassword = true;
    QString LocalPath;
    QString RemotePath;
    QStringList Notes;
    int ServerType = 0;  // index in ServerTypeList()
    QString Account;
    QString Timeout;
    QString Retry;
    QString LocalFilter;
    QString RemoteFilter;
    int TransferMode = 3;  // 0 ASCII, 1 Binary, 2 Auto, 3 Use Default
    int AntiIdle = Grey;
    int RestoreState = Grey;
    int LogSession = Grey;
    bool RenameExtensions = false;
    int ShowHidden = Grey;
    TTlsMode Security = NewSiteSecurity;
    QString Encoding;     // empty: UTF-8 with the Latin-1 fallback
    QString TrustedCert;  // shown; "Forget" clears it

    bool operator==(const TSiteForm&) const = default;

    // The record a save writes (the password only when "Save Password" is checked), and the form
    // a load shows.
    TSiteRecord ToRecord(const QString& resume) const;
    static TSiteForm FromRecord(const QString& siteName, const TSiteRecord& record);
};

// The numeric fields of a site and their ranges.
struct TSiteNumberField {
    const char* Name;  // as the page labels it
    int Lowest, Highest;
};
inline constexpr TSiteNumberField SitePortField{"Port", 1, 65535};
inline constexpr TSiteNumberField SiteTimeoutField{"Timeout", 0, 255};
inline constexpr TSiteNumberField SiteRetryField{"Retry", 0, 32000};

// Rule 4 while typing: an empty field or a whole number in range passes; otherwise the error text
// ("Value must be in the range 1-65535").
std::optional<QString> RangeProblem(const QString& text, const TSiteNumberField& field);
// On save: the problem of the first numeric field that is not a whole number in range, naming the
// field ("Port must be a whole number in the range 1-65535."); an empty port is refused too.
std::optional<QString> SaveProblem(const TSiteForm& form);

// A site's statistics as the "Site Stats" page shows them (texts already formatted).
struct TSiteStatsView {
    QString TotalConnects, LastConnected, FilesUploaded, FilesDownloaded, BytesUploaded, BytesDownloaded;
};

// Where the statistics come from (the statistics file of the session).
class TSiteStatsSource {
public:
    virtual ~TSiteStatsSource() = default;
    virtual TSiteStatsView Read(const QString& siteName) = 0;
    virtual void Reset(const QString& siteName) = 0;
};

class TSiteManager {
public:
    // `autoSave`: leaving a modified site saves it without asking.
    TSiteManager(TSiteDatabase& sites, TPrompts& prompts, TSiteStatsSource* stats, bool autoSave);

    // ---- What the dialog shows ----
    QStringList Groups;            // sorted
    int GroupIndex = -1;           // the group shown
    QStringList Sites;             // the sites of that group, sorted
    QStringList Selected;          // the selected sites, in list order
    TSiteForm Form;                // the site pages' controls
    bool Loaded = false;           // pages, "&Save" and "&Revert" shown
    QString LoadedSite;            // Revert reloads it
    bool Modified = false;
    bool SaveEnabled = false;
    bool ConnectEnabled = false;
    bool EditEnabled = false;
    bool DeleteEnabled = false;
    TSiteStatsView Stats;

    QString CurrentGroup() const { return GroupIndex >= 0 && GroupIndex < Groups.size() ? Groups[GroupIndex] : QString(); }

    // Called after every change that the menus of the main window list (the sites menu).
    std::function<void()> OnSitesChanged;
    // The "Move Site" dialog: the chosen group, or nothing on Cancel.
    std::function<std::optional<QString>(const QStringList& groups)> OnChooseGroup;
    // The "&Import" file dialog: the chosen file and whether the text-list filter was chosen.
    struct TImportChoice {
        QString Path;
        bool TextList = true;
    };
    std::function<std::optional<TImportChoice>()> OnChooseImportFile;

    // ---- Commands (rule numbers of the dialog's description) ----
    void Open();                                   // 1
    // Opens on the group that holds `siteName` with that site loaded and selected (Edit Current Site).
    void OpenOnSite(const QString& siteName);
    void ChooseGroup(int index);                   // offers to save first
    // Any change in a site page: the new form. Sets the modified flag (rule 3). Choosing
    // implicit TLS while the port is 21 suggests 990 (and leaving it, 21 again).
    void FormEdited(const TSiteForm& form);
    // The site's always-trusted certificate is forgotten (a modification, saved as usual).
    void ForgetCertificate();
    // Rule 4: true when the text is fine, otherwise the error was shown.
    bool CheckTyped(const QString& text, const TSiteNumberField& field);
    void PressList();                              // 5, before the selection changes: offer to save
    void SelectionChanged(const QStringList& selected);  // 5, on release
    void Click();                                  // 5: a click while a site is loaded loads the last selected
    void DoubleClick();                            // 5
    void Edit();                                   // "&Edit", pop-up "Edit"
    void LoadSite(const QString& siteName);        // 6
    bool Save();                                   // 7; false when refused (message shown)
    void Revert();                                 // 8
    void AddSite();                                // 9
    void DeleteSites();                            // 10
    bool RenameSite();                             // 11; false when refused or cancelled
    void MoveSites();                              // 12
    void AddGroup();                               // 13
    void DeleteGroup();                            // 13
    void ResetStats();                             // 14
    void Import();                                 // 15
    void BrowseLocalPath();                        // 16
    // 17: the site to connect to, or nothing (the dialog stays open when a save was refused).
    std::optional<QString> Connect();
    // 18 "E&xit": false when a refused save keeps the dialog open.
    bool Exit();
    // Every way of closing.
    void Closed();

    // 2: the offer to save before leaving a loaded site; false when the user must stay (a save
    // was refused).
    bool OfferSave();

private:
    void ListGroups(const QString& choose);
    void ListSites();
    void Unload();
    // A site just written (added or renamed): listed, selected and loaded as stored.
    void ShowStoredSite(const TSiteForm& form);
    void UpdateButtons();
    bool ListedElsewhere(const QString& site) const;
    void SitesChanged();
    void FillStats();

    TSiteDatabase& sites_;
    TPrompts& prompts_;
    TSiteStatsSource* stats_;
    bool autoSave_;
    QString resume_;
};
