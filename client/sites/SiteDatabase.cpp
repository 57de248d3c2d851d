/*
 * Keeps the site list in one settings file. Each site is a section named after the site. The group
 * list is the "_Groups_" section, with numbered "g" keys plus an import flag. Each group's members
 * sit in a "_group_" section with numbered "s" keys. The name checks keep site and group names
 * from colliding with those sections and from characters the file cannot hold, and report the
 * reason through the prompts. Reading and writing a site map record fields to keys, scramble the
 * password and account, and keep keys the record does not know. Two imports add sites: a
 * colon-separated text file, and an older version's list, which also runs once on first start
 * under the stored flag.
 */
#include "client/sites/SiteDatabase.h"

#include "platform/Prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString GroupsSection = QStringLiteral("_Groups_");
// The import flag lives in the group list's section and is written again with every
// WriteGroupNames.
const QString ImportKey = QStringLiteral("Import");
const QString ServersSection = QStringLiteral("Servers");  // in an older version's settings file

// Names compare without case throughout, so "Home" and "home" are the same site or group.
bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool ContainsName(const QStringList& names, const QString& name)
{
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return SameName(n, name); });
}

// A site section named "_x_" would be the section of group "x" (and "_Groups_" the group list).
bool LooksLikeGroupSection(const QString& name)
{
    // At least two characters: "_x_" matches, while a lone "_" does not.
    return name.size() >= 2 && name.front() == u'_' && name.back() == u'_';
}

bool HasSiteNameCharacter(const QString& name)
{
    for (const QChar c : name) {
        if (c == u'[' || c == u']' || c == u'/' || c == u'\\' || c == u'=')
            return true;
    }
    return false;
}

QString DecodeTextLine(QByteArrayView bytes)
{
    // Each line is read as UTF-8 when valid, else as Latin-1, line by line, so a file in an 8-bit
    // encoding still loads.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes.data(), bytes.size()) : text;
}

// Takes the text up to the next ":" off the front of rest; with no ":" left, an empty field and
// rest unchanged.
QString TakeField(QString& rest)
{
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0)
        return QString();
    QString field = rest.left(colon);
    rest = rest.mid(colon + 1);
    return field;
}

// The keys WriteSite writes: a cleared field's key goes, every other key stays.
bool IsSiteRecordKey(const QString& key)
{
    static const char* const known[] = {"IP", "Port", "User", "Pass", "Account", "LocalDir", "RemoteDir",
                                        "LocalFilter", "RemoteFilter", "Retry", "Timeout", "Options", "Resume",
                                        "Security", "TrustedCert", "Encoding"};
    for (const char* k : known) {
        if (SameName(key, QLatin1String(k)))
            return true;
    }
    // Note keys are "n" or "N" followed by an integer, e.g. "n3". "n" alone or "nx" is not a
    // record key, so such a key survives a write.
    if (key.size() >= 2 && (key[0] == u'n' || key[0] == u'N')) {
        bool number = false;
        key.mid(1).toInt(&number);
        return number;
    }
    return false;
}

void SortNames(QStringList& names)
{
    // stable_sort keeps names that differ only in case in their existing order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

}  // namespace

TSiteDatabase::TSiteDatabase(const QString& fileName, TPrompts& prompts) : FIni(fileName), FPrompts(prompts)
{
    // Read once here; when the key is absent it is 0, which lets RunFirstRunImport try the older
    // settings file.
    FImportFlag = FIni.ReadInteger(GroupsSection, ImportKey, 0);
}

// E.g. group "Work" is stored in section "_Work_".
QString TSiteDatabase::GroupSection(const QString& group) { return u'_' + group + u'_'; }

bool TSiteDatabase::SiteExists(const QString& siteName) const
{
    // A site counts as existing only when its section has a non-empty IP; a section without one is
    // no site.
    return !siteName.isEmpty() && !FIni.ReadString(siteName, QStringLiteral("IP")).isEmpty();
}

bool TSiteDatabase::IsUsableSiteName(const QString& siteName)
{
    // The same rules as CheckSiteName, with no prompts and no duplicate test. A first character
    // above 32 rules out a leading space or control character.
    return !siteName.isEmpty() && !HasSiteNameCharacter(siteName) && siteName.front().unicode() > 32
           && !LooksLikeGroupSection(siteName) && TIniDocument::CheckSectionName(siteName).isEmpty();
}

bool TSiteDatabase::SiteListed(const QString& siteName) const
{
    // Reads every group's list, so the cost grows with the number of groups and sites.
    for (const QString& group : ReadGroupNames()) {
        if (ContainsName(ReadGroupSites(group), siteName))
            return true;
    }
    return false;
}

bool TSiteDatabase::CheckSiteName(const QString& siteName, const QString& renamedFrom)
{
    if (siteName.isEmpty())
        return false;
    if (HasSiteNameCharacter(siteName)) {
        FPrompts.ShowError(QStringLiteral("Site names cannot contain any of the following characters: ] [ = / \\"));
        return false;
    }
    if (siteName.front().unicode() <= 32) {
        FPrompts.ShowError(QStringLiteral("Site name must begin with an alphanumeric character."));
        return false;
    }
    if (LooksLikeGroupSection(siteName)) {
        FPrompts.ShowError(QStringLiteral("Site names cannot begin and end with \"_\"."));
        return false;
    }
    if (!TIniDocument::CheckSectionName(siteName).isEmpty()) {
        FPrompts.ShowError(QStringLiteral("The name \"%1\" cannot be used for a site.").arg(siteName));
        return false;
    }
    // Renaming a site to its own name in another case passes, e.g. "home" to "Home". Otherwise an
    // IP, a section or a group listing under the name blocks it.
    const bool itself = !renamedFrom.isEmpty() && SameName(siteName, renamedFrom);
    if (!itself && (SiteExists(siteName) || FIni.SectionExists(siteName) || SiteListed(siteName))) {
        FPrompts.ShowError(QStringLiteral("A site named \"%1\" already exists.  Please choose another name.").arg(siteName));
        return false;
    }
    return true;
}

bool TSiteDatabase::CheckGroupName(const QString& groupName, const QStringList& existingGroups)
{
    if (groupName.isEmpty())
        return false;
    for (const QChar c : groupName) {
        // Control characters below 32 are refused too, though the message names only the brackets
        // and "=".
        if (c == u'[' || c == u']' || c == u'=' || c.unicode() < 32) {
            FPrompts.ShowError(QStringLiteral("Group names cannot contain any of the following characters: ] [ ="));
            return false;
        }
    }
    // "Groups" would make the section "_Groups_", which holds the group list itself.
    if (SameName(groupName, QStringLiteral("Groups"))) {
        FPrompts.ShowError(QStringLiteral("\"Groups\" is a reserved name.  Please choose another name."));
        return false;
    }
    if (ContainsName(existingGroups, groupName)) {
        FPrompts.ShowError(QStringLiteral("A group named \"%1\" already exists.  Please choose another name.").arg(groupName));
        return false;
    }
    return true;
}

QString TSiteDatabase::GroupNamesProblem(const QStringList& groups) const
{
    for (int i = 0; i < groups.size(); ++i) {
        const QString& g = groups[i];
        if (g.isEmpty())
            return QStringLiteral("An empty group name cannot be saved.");
        if (g.contains(u'[') || g.contains(u']') || g.contains(u'=') || SameName(g, QStringLiteral("Groups"))
            || !TIniDocument::CheckSectionName(GroupSection(g)).isEmpty() || !TIniDocument::CheckValue(g).isEmpty())
            return QStringLiteral("The group name \"%1\" cannot be saved.").arg(g);
        // Each name is compared only with the ones before it, so the second of two equal names is
        // the one reported.
        if (ContainsName(groups.mid(0, i), g))
            return QStringLiteral("The group \"%1\" is listed twice.").arg(g);
    }
    return {};
}

QStringList TSiteDatabase::ReadGroupNames() const { return FIni.ReadList(GroupsSection, QStringLiteral("g")); }

void TSiteDatabase::WriteGroupNames(const QStringList& groups)
{
    // Checked before anything is erased: a bad name would cut the list short when read back.
    const QString problem = GroupNamesProblem(groups);
    if (!problem.isEmpty())
        throw TIniError(problem);
    // Numbered g1, g2, ... followed by the import flag. Replacing the whole section drops groups
    // no longer in the list.
    TIniValues values = IniNumberedValues(QStringLiteral("g"), groups);
    values.append({ImportKey, QString::number(FImportFlag)});
    FIni.ReplaceSection(GroupsSection, values);
}

QStringList TSiteDatabase::ReadGroupSites(const QString& group) const
{
    return FIni.ReadList(GroupSection(group), QStringLiteral("s"));
}

void TSiteDatabase::WriteGroupSites(const QString& group, const QStringList& sites)
{
    // Checked before anything is written, so a refused list leaves the group's section as it was.
    if (std::any_of(sites.begin(), sites.end(), [](const QString& s) { return s.isEmpty(); }))
        throw TIniError(QStringLiteral("An empty site name cannot be saved in the group \"%1\".").arg(group));
    FIni.WriteList(GroupSection(group), QStringLiteral("s"), sites);
}

QString TSiteDatabase::EncodeNoteLine(const QString& line)
{
    // Wraps a line in quotes when it is empty, starts or ends with a space or tab, or is itself
    // quoted, so that DecodeNoteLine's removal of one outer pair gives it back. E.g. " x" becomes
    // "" x"", and ""a"" becomes """a""", which decodes to ""a"".
    const bool blankEdge = !line.isEmpty() && (line.front() == u' ' || line.front() == u'\t' || line.back() == u' '
                                               || line.back() == u'\t');
    const bool quoted = line.size() >= 2 && line.front() == u'"' && line.back() == u'"';
    if (line.isEmpty() || blankEdge || quoted)
        return u'"' + line + u'"';
    return line;
}

QString TSiteDatabase::DecodeNoteLine(const QString& stored)
{
    // Only a pair is stripped: a lone quote character is left as it is.
    if (stored.size() >= 2 && stored.front() == u'"' && stored.back() == u'"')
        return stored.mid(1, stored.size() - 2);
    return stored;
}

TSiteRecord TSiteDatabase::ReadSite(const QString& siteName) const
{
    const TIniSection s = FIni.ReadSection(siteName);
    TSiteRecord r;
    r.IP = s.Value(QStringLiteral("IP"));
    // Port defaults to "21" when absent, matching WriteSite, which leaves a port of 21 out.
    r.Port = s.Value(QStringLiteral("Port"), QStringLiteral("21"));
    r.User = s.Value(QStringLiteral("User"));
    const QString pass = s.Value(QStringLiteral("Pass"));
    // An empty Pass stays empty and is not unscrambled.
    r.Pass = pass.isEmpty() ? QString() : UnscramblePassword(pass);
    // The account is a secret like the password and stored the same way; older files hold it
    // in clear, without the marker.
    const QString account = s.Value(QStringLiteral("Account"));
    r.Account = account.startsWith(PasswordMarker) ? UnscramblePassword(account) : account;
    r.LocalDir = s.Value(QStringLiteral("LocalDir"));
    r.RemoteDir = s.Value(QStringLiteral("RemoteDir"));
    r.LocalFilter = s.Value(QStringLiteral("LocalFilter"));
    r.RemoteFilter = s.Value(QStringLiteral("RemoteFilter"));
    r.Retry = s.Value(QStringLiteral("Retry"));
    r.Timeout = s.Value(QStringLiteral("Timeout"));
    r.Options = s.Value(QStringLiteral("Options"));
    r.Resume = s.Value(QStringLiteral("Resume"));
    r.Security = s.Value(QStringLiteral("Security"));
    r.TrustedCert = s.Value(QStringLiteral("TrustedCert"));
    r.Encoding = s.Value(QStringLiteral("Encoding"));
    // Notes come from the numbered "n" keys in list order, each unquoted.
    for (const QString& line : s.List(QStringLiteral("n")))
        r.Notes.append(DecodeNoteLine(line));
    return r;
}

void TSiteDatabase::WriteSite(const QString& siteName, const TSiteRecord& site)
{
    TIniValues v;
    auto putIfSet = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            v.append({QLatin1String(key), value});
    };
    // IP and Options are always written, even when empty. Other fields go through putIfSet, and
    // Port is written only when it is not "21".
    v.append({QStringLiteral("IP"), site.IP});
    v.append({QStringLiteral("Options"), site.Options});
    putIfSet("User", site.User);
    if (!site.Pass.isEmpty())
        v.append({QStringLiteral("Pass"), ScramblePassword(site.Pass)});
    if (!site.Account.isEmpty())
        v.append({QStringLiteral("Account"), ScramblePassword(site.Account)});
    if (site.Port != QLatin1String("21"))
        v.append({QStringLiteral("Port"), site.Port});
    putIfSet("LocalDir", site.LocalDir);
    putIfSet("RemoteDir", site.RemoteDir);
    putIfSet("LocalFilter", site.LocalFilter);
    putIfSet("RemoteFilter", site.RemoteFilter);
    putIfSet("Resume", site.Resume);
    putIfSet("Retry", site.Retry);
    putIfSet("Timeout", site.Timeout);
    putIfSet("Security", site.Security);
    putIfSet("TrustedCert", site.TrustedCert);
    putIfSet("Encoding", site.Encoding);
    // Notes are numbered from 1: n1, n2, ...
    for (int i = 0; i < site.Notes.size(); ++i)
        v.append({u'n' + QString::number(i + 1), EncodeNoteLine(site.Notes[i])});
    // Keys this record does not know (added by hand or by a newer version) stay as they are.
    const TIniSection stored = FIni.ReadSection(siteName);
    for (const auto& [key, value] : stored.Values()) {
        if (!IsSiteRecordKey(key))
            v.append({key, value});
    }
    // Erase and rewrite in one replacement of the file: a crash leaves the old site or the new one.
    FIni.ReplaceSection(siteName, v);
}

void TSiteDatabase::EraseSite(const QString& siteName) { FIni.EraseSection(siteName); }

void TSiteDatabase::AddSiteToGroup(const QString& group, const QString& siteName)
{
    // The whole list is sorted after the add, so a group's sites stay in case-insensitive order.
    QStringList sites = ReadGroupSites(group);
    if (!ContainsName(sites, siteName))  // a name listed twice would show twice and be erased once
        sites.append(siteName);
    SortNames(sites);
    WriteGroupSites(group, sites);
}

QList<TSiteMenuGroup> TSiteDatabase::ReadMenuData() const
{
    // One entry per group, in stored order, each with its sites as stored.
    QList<TSiteMenuGroup> menu;
    for (const QString& group : ReadGroupNames())
        menu.append({group, ReadGroupSites(group)});
    return menu;
}

TImportCounts TSiteDatabase::ImportSiteTextFile(const QString& path, const QString& group)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TIniError(QStringLiteral("Unable to read %1: %2").arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TIniError(QStringLiteral("Unable to read %1: %2").arg(QFileInfo(path).absoluteFilePath(), file.errorString()));

    // The group's sites with their hosts, kept up to date as lines add and update sites.
    QStringList sites = ReadGroupSites(group);
    QStringList hosts;
    for (const QString& s : sites)
        hosts.append(FIni.ReadString(s, QStringLiteral("IP")));

    TImportCounts counts;
    // Lines are split on LF with a trailing CR dropped, so CRLF files read the same. Lines without
    // ":" are ignored and not counted as skipped.
    for (const QByteArray& line : bytes.split('\n')) {
        QByteArrayView raw(line);
        if (raw.endsWith('\r'))
            raw.chop(1);
        QString rest = DecodeTextLine(raw);
        if (!rest.contains(u':'))
            continue;
        // Fields are name:host:user:password[:port]. "Home:h:me:pw:2121" gives port 2121, and
        // "Home:h:me:pw" leaves port empty. The password ends at the next ":", so it cannot
        // contain one. "Home:h" yields an empty host and is skipped.
        const QString name = TakeField(rest);
        const QString host = TakeField(rest);
        const QString user = TakeField(rest);
        QString password = rest, port;
        const qsizetype colon = rest.indexOf(u':');
        if (colon >= 0) {
            password = rest.left(colon);
            port = rest.mid(colon + 1);
        }
        // A line that cannot make a site is left out rather than stored half: without a host the
        // site would be listed but not exist; some names cannot name a section.
        if (host.isEmpty() || !TIniDocument::CheckValue(host + user + password + port).isEmpty()) {
            ++counts.Skipped;
            continue;
        }
        TIniValues v{{QStringLiteral("IP"), host},
                     {QStringLiteral("User"), user},
                     {QStringLiteral("Pass"), ScramblePassword(password)}};
        if (!port.isEmpty() && port != QLatin1String("21"))
            v.append({QStringLiteral("Port"), port});

        // The match is by host, not by name. A line whose host a site of this group already has
        // writes its values into that site, whatever name it gives, and counts as updated.
        const auto match = std::find_if(hosts.begin(), hosts.end(), [&](const QString& h) { return SameName(h, host); });
        if (match != hosts.end()) {
            const qsizetype index = match - hosts.begin();
            FIni.WriteValues(sites[index], v);
            hosts[index] = host;
            ++counts.Updated;
            continue;
        }
        // A new site needs a usable name that no existing site has; otherwise the line is skipped.
        if (!IsUsableSiteName(name) || SiteExists(name)) {
            ++counts.Skipped;
            continue;
        }
        // A new name goes into the group as the next "s" key, e.g. the third as s3. If the group
        // already lists the name without a site, only its host is recorded.
        if (!ContainsName(sites, name)) {
            sites.append(name);
            hosts.append(host);
            FIni.WriteString(GroupSection(group), u's' + QString::number(sites.size()), name);
        } else {
            hosts[sites.indexOf(name)] = host;
        }
        // Only new sites get the default Options; updated sites keep their own.
        v.append({QStringLiteral("Options"), DefaultSiteOptions});
        FIni.WriteValues(name, v);
        ++counts.New;
    }
    // The message counts new and updated sites only; Skipped is returned but not shown.
    FPrompts.ShowInformation(QStringLiteral("Import Complete: %1 new entries, %2 updated entries.")
                                 .arg(counts.New)
                                 .arg(counts.Updated));
    return counts;
}

TImportCounts TSiteDatabase::ImportOldSiteList(const QString& path, const QString& group, bool firstRun)
{
    TIniFile older(path);
    TImportCounts counts;

    QStringList groups = ReadGroupNames();
    // A missing group is added as the next "g" key, but only after the whole list with it added
    // passes GroupNamesProblem.
    if (!ContainsName(groups, group)) {
        if (!GroupNamesProblem(groups + QStringList{group}).isEmpty())
            throw TIniError(QStringLiteral("The group name \"%1\" cannot be saved.").arg(group));
        FIni.WriteString(GroupsSection, u'g' + QString::number(groups.size() + 1), group);
    }

    QStringList sites = ReadGroupSites(group);
    // Sites come from the older file's numbered "s" keys in its "Servers" section, each site with
    // a section of its own.
    for (const QString& name : older.ReadList(ServersSection, QStringLiteral("s"))) {
        const TIniSection old = older.ReadSection(name);
        const QString ip = old.Value(QStringLiteral("IP"));
        // Sites that already exist, unusable names and entries without an IP are skipped, never
        // overwritten.
        if (SiteExists(name) || !IsUsableSiteName(name) || ip.isEmpty()) {
            ++counts.Skipped;
            continue;
        }
        TIniValues v{{QStringLiteral("IP"), ip}};
        const QString port = old.Value(QStringLiteral("Port"), QStringLiteral("21"));
        if (port != QLatin1String("21"))
            v.append({QStringLiteral("Port"), port});
        const QString user = old.Value(QStringLiteral("User"));
        if (!user.isEmpty())
            v.append({QStringLiteral("User"), user});
        const QString pass = old.Value(QStringLiteral("Pass"));
        if (!pass.isEmpty())
            v.append({QStringLiteral("Pass"), pass.front() == PasswordMarker ? pass : ScramblePassword(pass)});
        for (const char* key : {"LocalDir", "RemoteDir"}) {
            const QString dir = old.Value(QLatin1String(key));
            if (!dir.isEmpty())
                v.append({QLatin1String(key), dir});
        }
        // An old ASCII or Binary choice is not carried over: every setting starts at its default.
        if (old.Value(QStringLiteral("TransMode"), QStringLiteral("2")) != QLatin1String("2"))
            v.append({QStringLiteral("Options"), DefaultSiteOptions});

        if (!ContainsName(sites, name)) {
            sites.append(name);
            FIni.WriteString(GroupSection(group), u's' + QString::number(sites.size()), name);
        }
        FIni.WriteValues(name, v);
        ++counts.New;
    }

    // Only on first run are the older file's other settings handed to OnLoadOlderSettings, and the
    // flag is stored as 1 so the import does not run again.
    if (firstRun) {
        if (OnLoadOlderSettings)
            OnLoadOlderSettings(older);
        FImportFlag = 1;
        FIni.WriteInteger(GroupsSection, ImportKey, 1);
    }
    return counts;
}

bool TSiteDatabase::RunFirstRunImport(const QString& olderSettingsPath)
{
    // Runs only when the flag is 0 and the older settings file exists as a regular file; its sites
    // go into the group "Personal".
    if (FImportFlag == 0 && !olderSettingsPath.isEmpty() && QFileInfo(olderSettingsPath).isFile()) {
        ImportOldSiteList(olderSettingsPath, QStringLiteral("Personal"), true);
        return true;
    }
    // Held as 1 too, so that a later WriteGroupNames does not put the 0 back.
    FImportFlag = 1;
    FIni.WriteInteger(GroupsSection, ImportKey, 1);
    return false;
}
