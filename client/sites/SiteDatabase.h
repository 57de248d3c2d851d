#pragma once
// The site database sites.ini: groups, the sites filed under them, and one section per site.
//
//   [_Groups_]   g1, g2, ... group names in menu order; Import = 1 once the first-run import ran
//   [_<group>_]  s1, s2, ... the names of the group's sites
//   [<site>]     the keys of TSiteRecord
//
// Every operation reads and writes the file at once (see TIniFile).
#include "client/sites/Scramble.h"
#include "client/sites/SiteRecord.h"
#include "platform/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TPrompts;

struct TImportCounts {
    int New = 0;
    int Updated = 0;
    int Skipped = 0;  // lines or entries left out (existing name, no host, unusable name)
};

struct TSiteMenuGroup {
    QString Name;
    QStringList Sites;
};

class TSiteDatabase {
public:
    // Reads the import flag once; prompts answer the site-name rule and the import report.
    TSiteDatabase(const QString& fileName, TPrompts& prompts);

    TIniFile& Ini() { return FIni; }
    QString FileName() const { return FIni.FileName(); }

    bool SiteExists(const QString& siteName) const;
    // The site-name rule; refusals other than an empty name are shown as error boxes. A name is
    // taken when its site exists, or when a group lists it or its section is there (a site added
    // but not yet given a host). `renamedFrom` is the name being renamed: a change of letter case
    // only is not a clash with itself.
    bool CheckSiteName(const QString& siteName, const QString& renamedFrom = QString());
    // Whether any group lists the site.
    bool SiteListed(const QString& siteName) const;
    // The same rule for group names, against the groups listed now (or about to be written).
    bool CheckGroupName(const QString& groupName, const QStringList& existingGroups);

    QStringList ReadGroupNames() const;
    // Refuses (TIniError, file untouched) a list with an empty, unusable or duplicate name.
    void WriteGroupNames(const QStringList& groups);
    QStringList ReadGroupSites(const QString& group) const;
    void WriteGroupSites(const QString& group, const QStringList& sites);

    TSiteRecord ReadSite(const QString& siteName) const;
    void WriteSite(const QString& siteName, const TSiteRecord& site);
    void EraseSite(const QString& siteName);
    void AddSiteToGroup(const QString& group, const QString& siteName);

    // The groups and their sites, as the sites menu lists them.
    QList<TSiteMenuGroup> ReadMenuData() const;

    // "name:host:user:password[:port]" lines into a group; reports the counts in an information
    // box. A file that cannot be read raises TIniError; sites imported before stay.
    TImportCounts ImportSiteTextFile(const QString& path, const QString& group);
    // Sites of an older version's settings file ([Servers] s1, s2, ... and a section per site).
    TImportCounts ImportOldSiteList(const QString& path, const QString& group, bool firstRun);
    // At startup: the older settings file is imported into "Personal" once, if it exists.
    // Returns true when the import ran.
    bool RunFirstRunImport(const QString& olderSettingsPath);

    int ImportFlag() const { return FImportFlag; }
    void SetImportFlag(int flag) { FImportFlag = flag; }

    // Called during a first-run import with the older settings file, so that its settings become
    // the current ones (the general settings loader).
    std::function<void(TIniFile& olderSettings)> OnLoadOlderSettings;

    // Site and group names that can name a section without clashing with another one; used to
    // leave out unusable names during imports.
    static bool IsUsableSiteName(const QString& siteName);
    static QString GroupSection(const QString& group);

    // Note lines: empty lines, lines with leading or trailing blanks, and lines in double quotes
    // are stored in double quotes; a stored value in double quotes is read without them.
    static QString EncodeNoteLine(const QString& line);
    static QString DecodeNoteLine(const QString& stored);

private:
    QString GroupNamesProblem(const QStringList& groups) const;

    TIniFile FIni;
    TPrompts& FPrompts;
    int FImportFlag = 0;
};
