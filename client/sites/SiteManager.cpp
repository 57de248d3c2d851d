/*
 * Backs the Site Manager dialog: it converts between the site pages' controls and stored records,
 * checks the numeric fields, and carries out every command against the site database. Each command
 * reads or writes the database directly. It then rebuilds the group and site lists with ListGroups
 * or ListSites, and clears or reloads the pages with Unload, LoadSite or ShowStoredSite.
 * UpdateButtons recomputes the button flags from these fields, so it runs after each change of
 * Loaded, Form, Modified or Selected. Commands that leave a loaded site call OfferSave first, and
 * changes that the sites menu lists end with SitesChanged; a TIniError from a write is shown as an
 * error box instead of escaping.
 */
#include "client/sites/SiteManager.h"

#include "platform/Prompts.h"

#include <algorithm>

namespace {

// Every name comparison in this file ignores letter case, so "Work" and "work" count as the same
// site or group.
bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool ContainsName(const QStringList& names, const QString& name)
{
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return SameName(n, name); });
}

// Sorted without letter case, each name once: a hand-edited list may name a site twice.
QStringList SortedUnique(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names) {
        // Empty names are dropped, and of names differing only in case the first spelling wins:
        // {"b", "A", "a", ""} keeps {"b", "A"} and sorts to {"A", "b"}.
        if (!n.isEmpty() && !ContainsName(out, n))
            out.append(n);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

// Accepts only the digits 0-9 with no sign or blanks, then checks the range: "070" for the port
// gives 70, "+5" and " 5" fail, and "65536" fails the range.
std::optional<int> WholeNumber(const QString& text, const TSiteNumberField& field)
{
    // At most six digits keeps toInt within int (999999 at most) while still covering the widest
    // range, 1-65535.
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int value = text.toInt();
    if (value < field.Lowest || value > field.Highest)
        return std::nullopt;
    return value;
}

// For the port this gives "1-65535".
QString RangeText(const TSiteNumberField& field)
{
    return QString::number(field.Lowest) + u'-' + QString::number(field.Highest);
}

}  // namespace

// ---- The form ------------------------------------------------------------------------------

TSiteRecord TSiteForm::ToRecord(const QString& resume) const
{
    TSiteRecord r;
    r.IP = Server;
    r.Port = Port;
    r.User = Username;
    // An unchecked "Save Password" keeps the password out of the file: the login asks for it.
    r.Pass = SavePassword ? Password : QString();
    r.Account = Account;
    r.LocalDir = LocalPath;
    r.RemoteDir = RemotePath;
    r.LocalFilter = LocalFilter;
    r.RemoteFilter = RemoteFilter;
    r.Retry = Retry;
    r.Timeout = Timeout;
    // The option boxes are packed into the record's single Options string; FromRecord unpacks it
    // with SiteOptions::Parse.
    SiteOptions o;
    o.TransferMode = TransferMode;
    o.AntiIdle = AntiIdle;
    o.RestoreState = RestoreState;
    o.LogSession = LogSession;
    o.RenameExtensions = RenameExtensions;
    o.ShowHidden = ShowHidden;
    o.ServerTypeIndex = ServerType;
    r.Options = o.ToString();
    // The form has no control for Resume, so the caller supplies the value it kept from the last
    // load; a save then writes it back unchanged.
    r.Resume = resume;
    r.Notes = Notes;
    r.Security = SiteSecurityText(Security);
    r.TrustedCert = TrustedCert;
    r.Encoding = Encoding;
    return r;
}

TSiteForm TSiteForm::FromRecord(const QString& siteName, const TSiteRecord& record)
{
    TSiteForm f;
    f.SiteName = siteName;
    f.Server = record.IP;
    f.Port = record.Port;
    f.Username = record.User;
    f.Password = record.Pass;
    f.LocalPath = record.LocalDir;
    f.RemotePath = record.RemoteDir;
    f.LocalFilter = record.LocalFilter;
    f.RemoteFilter = record.RemoteFilter;
    f.Retry = record.Retry;
    f.Timeout = record.Timeout;
    f.Account = record.Account;
    // A record without a user shows as anonymous. Save Password is checked when a password is
    // stored or the site is anonymous, so a user with no stored password reloads unchecked and
    // keeps saving an empty password.
    f.Anonymous = record.User.isEmpty();
    f.SavePassword = !record.Pass.isEmpty() || f.Anonymous;
    const SiteOptions o = SiteOptions::Parse(record.Options);
    f.TransferMode = o.TransferMode;
    f.AntiIdle = o.AntiIdle;
    f.RestoreState = o.RestoreState;
    f.LogSession = o.LogSession;
    f.RenameExtensions = o.RenameExtensions;
    f.ShowHidden = o.ShowHidden;
    f.ServerType = o.ServerTypeIndex;
    f.Notes = record.Notes;
    f.Security = ParseSiteSecurity(record.Security);
    f.TrustedCert = record.TrustedCert;
    f.Encoding = record.Encoding;
    return f;
}

std::optional<QString> RangeProblem(const QString& text, const TSiteNumberField& field)
{
    // While typing, an empty field passes, and only non-empty text that is not a whole number in
    // range yields the message.
    if (text.isEmpty() || WholeNumber(text, field))
        return std::nullopt;
    return QStringLiteral("Value must be in the range ") + RangeText(field);
}

std::optional<QString> SaveProblem(const TSiteForm& form)
{
    // The fields are checked in the order Port, Timeout, Retry, and only the first failure is
    // reported.
    const std::pair<const QString*, const TSiteNumberField*> fields[] = {
        {&form.Port, &SitePortField}, {&form.Timeout, &SiteTimeoutField}, {&form.Retry, &SiteRetryField}};
    for (const auto& [text, field] : fields) {
        // Time-out and retry may stay empty (the program's settings apply); the port may not.
        if (text->isEmpty() && field != &SitePortField)
            continue;
        if (!WholeNumber(*text, *field))
            return QStringLiteral("%1 must be a whole number in the range %2.")
                .arg(QLatin1String(field->Name), RangeText(*field));
    }
    return std::nullopt;
}

// ---- The manager ---------------------------------------------------------------------------

TSiteManager::TSiteManager(TSiteDatabase& sites, TPrompts& prompts, TSiteStatsSource* stats, bool autoSave)
    : sites_(sites), prompts_(prompts), stats_(stats), autoSave_(autoSave)
{
}

void TSiteManager::Open()
{
    // Opening always starts with no site loaded and every button off. An empty group list gets
    // "Personal" so there is a group to add sites to; if that write fails, the error is shown and
    // the list may stay empty (GroupIndex -1).
    Unload();
    DeleteEnabled = EditEnabled = ConnectEnabled = false;
    if (sites_.ReadGroupNames().isEmpty()) {
        try {
            sites_.WriteGroupNames({QStringLiteral("Personal")});
        } catch (const TIniError& e) {
            prompts_.ShowError(e.Message());
        }
    }
    ListGroups(QString());
}

void TSiteManager::OpenOnSite(const QString& siteName)
{
    Open();
    // The first group, in sorted order, that lists the site becomes the shown one; when no group
    // lists it, the group chosen by Open stays and the site is still loaded by its name.
    for (int i = 0; i < Groups.size(); ++i) {
        if (ContainsName(sites_.ReadGroupSites(Groups[i]), siteName)) {
            GroupIndex = i;
            ListSites();
            break;
        }
    }
    // The list's spelling is preferred, because SelectionChanged matches Selected against Sites
    // exactly.
    const auto listed = std::find_if(Sites.begin(), Sites.end(), [&](const QString& s) { return SameName(s, siteName); });
    const QString name = listed != Sites.end() ? *listed : siteName;
    Selected = {name};
    LoadSite(name);
    EditEnabled = DeleteEnabled = true;
}

void TSiteManager::ListGroups(const QString& choose)
{
    // The group matching `choose` without letter case is shown, otherwise the first one; an empty
    // `choose` always picks the first.
    Groups = SortedUnique(sites_.ReadGroupNames());
    GroupIndex = Groups.isEmpty() ? -1 : 0;
    for (int i = 0; i < Groups.size(); ++i) {
        if (SameName(Groups[i], choose))
            GroupIndex = i;
    }
    ListSites();
}

void TSiteManager::ListSites()
{
    // Relisting clears the selection and the Edit and Delete buttons but leaves the loaded pages
    // as they are.
    Sites = GroupIndex >= 0 ? SortedUnique(sites_.ReadGroupSites(CurrentGroup())) : QStringList();
    Selected.clear();
    DeleteEnabled = EditEnabled = false;
    UpdateButtons();
}

void TSiteManager::Unload()
{
    // The pages go back to the fresh-site defaults, and the kept resume value and the stats are
    // dropped with them.
    Form = TSiteForm();
    Loaded = false;
    LoadedSite.clear();
    Modified = false;
    SaveEnabled = false;
    resume_.clear();
    Stats = TSiteStatsView();
    UpdateButtons();
}

void TSiteManager::UpdateButtons()
{
    // A form lacking a server, port or name leaves SaveEnabled at its previous value. Connect is
    // possible from a complete form or from any selection.
    const bool complete = Loaded && !Form.Server.isEmpty() && !Form.Port.isEmpty() && !Form.SiteName.isEmpty();
    if (complete)
        SaveEnabled = Modified;
    ConnectEnabled = complete || !Selected.isEmpty();
}

void TSiteManager::SitesChanged()
{
    if (OnSitesChanged)
        OnSitesChanged();
}

bool TSiteManager::OfferSave()
{
    // There is nothing to offer without a loaded site or an unsaved change. With autoSave set, the
    // question is skipped and the site is saved. "No" clears SaveEnabled so the offer is not
    // repeated, while the edits stay in Form; a refused save returns false and the caller stays.
    if (!Loaded || !SaveEnabled)
        return true;
    if (!autoSave_
        && prompts_.MessageBox(TMessageKind::Information, QStringLiteral("Save changes to current site ?"), QString(),
                               TMessageButtons::YesNo)
            != prYes) {
        SaveEnabled = false;
        return true;
    }
    return Save();
}

void TSiteManager::ChooseGroup(int index)
{
    // Choosing the shown group or an index outside the list does nothing, and a refused save keeps
    // the current group.
    if (index == GroupIndex || index < 0 || index >= Groups.size())
        return;
    if (!OfferSave())
        return;
    GroupIndex = index;
    Unload();
    ListSites();
}

void TSiteManager::FormEdited(const TSiteForm& form)
{
    // An unchanged form is not a modification, so passing the same controls back leaves Modified
    // as it was.
    if (form == Form)
        return;
    TSiteForm next = form;
    // Anonymous follows the username only when the username itself changed; otherwise the form's
    // own Anonymous value is kept.
    if (next.Username != Form.Username)
        next.Anonymous = next.Username.isEmpty();
    // The port is swapped only when security changed and the port is exactly the default of the
    // mode being left: "21" becomes ImplicitTlsPort on choosing implicit TLS, and ImplicitTlsPort
    // becomes "21" on leaving it. Any other port is kept.
    if (next.Security != Form.Security) {
        const QString plainPort = QStringLiteral("21"), implicitPort = QString::number(ImplicitTlsPort);
        if (next.Security == TTlsMode::tmImplicit && next.Port.trimmed() == plainPort)
            next.Port = implicitPort;
        else if (Form.Security == TTlsMode::tmImplicit && next.Port.trimmed() == implicitPort)
            next.Port = plainPort;
    }
    Form = next;
    Modified = true;
    UpdateButtons();
}

void TSiteManager::ForgetCertificate()
{
    // Going through FormEdited makes forgetting a modification, so Save is enabled and the offer
    // to save applies.
    if (!Loaded || Form.TrustedCert.isEmpty())
        return;
    TSiteForm next = Form;
    next.TrustedCert.clear();
    FormEdited(next);
}

bool TSiteManager::CheckTyped(const QString& text, const TSiteNumberField& field)
{
    if (const std::optional<QString> problem = RangeProblem(text, field)) {
        prompts_.ShowError(*problem);
        return false;
    }
    return true;
}

void TSiteManager::PressList()
{
    // The result is ignored: a refused save does not stop the selection from changing.
    OfferSave();
}

void TSiteManager::SelectionChanged(const QStringList& selected)
{
    Selected.clear();
    // Selected is rebuilt in list order from exact matches against Sites, and names not in the
    // shown group are dropped.
    for (const QString& site : Sites) {
        if (selected.contains(site))
            Selected.append(site);
    }
    DeleteEnabled = !Selected.isEmpty();
    // Delete works on any selection, Edit only on exactly one site.
    EditEnabled = Selected.size() == 1;
    UpdateButtons();
}

void TSiteManager::Click()
{
    // No offer to save here; PressList made it before the selection changed.
    if (Loaded && !Selected.isEmpty())
        LoadSite(Selected.last());
}

void TSiteManager::DoubleClick()
{
    if (Selected.size() == 1)
        LoadSite(Selected.first());
}

void TSiteManager::Edit()
{
    if (Selected.size() == 1)
        LoadSite(Selected.first());
}

void TSiteManager::LoadSite(const QString& siteName)
{
    // The resume value is kept aside because the form has no field for it; a fresh load is
    // unmodified, and its stats are refilled.
    const TSiteRecord record = sites_.ReadSite(siteName);
    Form = TSiteForm::FromRecord(siteName, record);
    resume_ = record.Resume;
    Loaded = true;
    LoadedSite = siteName;
    Modified = false;
    SaveEnabled = false;
    UpdateButtons();
    FillStats();
}

bool TSiteManager::Save()
{
    if (!Loaded)
        return false;
    // Nothing is written while a numeric field is invalid. On that or a failed write, Modified
    // stays set so the offer to save comes again.
    if (const std::optional<QString> problem = SaveProblem(Form)) {
        prompts_.ShowError(*problem);
        return false;
    }
    try {
        sites_.WriteSite(Form.SiteName, Form.ToRecord(resume_));
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
        return false;
    }
    Modified = false;
    SaveEnabled = false;
    UpdateButtons();
    return true;
}

void TSiteManager::Revert()
{
    if (Loaded)
        LoadSite(LoadedSite);
}

void TSiteManager::AddSite()
{
    if (!OfferSave())
        return;
    // The new site is filed under the shown group, so a group must exist.
    if (GroupIndex < 0) {
        prompts_.ShowInformation(QStringLiteral("You must create a site group before you can add a site."));
        return;
    }
    QString name;
    if (!prompts_.InputBox(QStringLiteral("Add a site"), QStringLiteral("Enter site name"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty() || !sites_.CheckSiteName(name))
        return;
    TSiteForm fresh;
    fresh.SiteName = name;
    // The group list is written before the site's section. If either write fails, ListSites
    // rereads the group so the list shows what the file holds.
    QStringList sites = Sites;
    sites.append(name);
    try {
        sites_.WriteGroupSites(CurrentGroup(), SortedUnique(sites));
        // The new site is stored at once with the defaults and no host, so its section exists
        // straight away.
        sites_.WriteSite(name, fresh.ToRecord(QString()));
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
        ListSites();
        return;
    }
    // A new site has no resume value.
    resume_.clear();
    ShowStoredSite(fresh);
}

void TSiteManager::ShowStoredSite(const TSiteForm& form)
{
    // ListSites runs first because it clears the selection and buttons, which are then set for the
    // stored site; the form shown is what was written, so it is unmodified.
    ListSites();
    Form = form;
    Loaded = true;
    LoadedSite = form.SiteName;
    Modified = false;
    SaveEnabled = false;
    Selected = {form.SiteName};
    EditEnabled = DeleteEnabled = true;
    UpdateButtons();
    FillStats();
    SitesChanged();
}

bool TSiteManager::ListedElsewhere(const QString& site) const
{
    // Every group other than the shown one, compared without letter case, is read from the file on
    // each call.
    for (const QString& group : sites_.ReadGroupNames()) {
        if (!SameName(group, CurrentGroup()) && ContainsName(sites_.ReadGroupSites(group), site))
            return true;
    }
    return false;
}

void TSiteManager::DeleteSites()
{
    if (Selected.isEmpty())
        return;
    // Each selected site is removed from the shown group, and its section is erased only when no
    // other group lists it.
    if (prompts_.MessageBox(TMessageKind::Confirmation, QStringLiteral("Remove site(s) from the database ?"), QString(),
                            TMessageButtons::YesNo)
        != prYes)
        return;
    QStringList sites = Sites;
    try {
        for (const QString& site : Selected) {
            sites.removeAll(site);
            // A hand-edited file may list the site in another group too; it stays there.
            if (!ListedElsewhere(site))
                sites_.EraseSite(site);
        }
        // The group list is written after the erasures; if an erase throws, the rest, including
        // this write, is skipped, and ListSites then shows what the file holds.
        sites_.WriteGroupSites(CurrentGroup(), sites);
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
    }
    Unload();
    ListSites();
    ConnectEnabled = false;
    SitesChanged();
}

bool TSiteManager::RenameSite()
{
    if (!Loaded)
        return false;
    // The prompt starts with the current name. Leaving it exactly as it was cancels; a change of
    // letter case only goes on, because CheckSiteName is told the old name.
    QString name = LoadedSite;
    if (!prompts_.InputBox(QStringLiteral("Rename Site"), QStringLiteral("New Name"), name))
        return false;
    name = name.trimmed();
    if (name == LoadedSite)
        return false;
    if (name.isEmpty()) {
        prompts_.ShowError(QStringLiteral("A site needs a name."));
        return false;
    }
    if (!sites_.CheckSiteName(name, LoadedSite))
        return false;
    // The site is written from the controls: what they hold must be savable.
    if (const std::optional<QString> problem = SaveProblem(Form)) {
        prompts_.ShowError(*problem);
        return false;
    }
    const QString old = LoadedSite;
    TSiteForm renamed = Form;
    renamed.SiteName = name;
    try {
        // The new section is written before the old one goes, so that a failed write loses
        // nothing; a change of letter case only names the same section.
        if (SameName(name, old)) {
            // The erase must come first here, otherwise it would remove the section just written
            // under the new spelling.
            sites_.EraseSite(old);
            sites_.WriteSite(name, renamed.ToRecord(resume_));
        } else {
            sites_.WriteSite(name, renamed.ToRecord(resume_));
            sites_.EraseSite(old);
        }
        // The old name is removed by its exact spelling, the new one appended, and the list
        // resorted before it is written.
        QStringList sites = Sites;
        sites.removeAll(old);
        sites.append(name);
        sites_.WriteGroupSites(CurrentGroup(), SortedUnique(sites));
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
        return false;
    }
    ShowStoredSite(renamed);
    return true;
}

void TSiteManager::MoveSites()
{
    // Moving needs the group dialog, and a site is appended to the target group only when the
    // target does not already list it in any letter case; choosing the shown group does nothing.
    if (Selected.isEmpty() || !OnChooseGroup)
        return;
    if (!OfferSave())
        return;
    const std::optional<QString> target = OnChooseGroup(Groups);
    if (!target || target->isEmpty() || SameName(*target, CurrentGroup()))
        return;
    QStringList targetSites = sites_.ReadGroupSites(*target);
    QStringList sites = Sites;
    for (const QString& site : Selected) {
        if (!ContainsName(targetSites, site))
            targetSites.append(site);
        sites.removeAll(site);
    }
    try {
        // Only the two group lists change; the sites' sections are not touched.
        sites_.WriteGroupSites(CurrentGroup(), sites);
        sites_.WriteGroupSites(*target, SortedUnique(targetSites));
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
    }
    Unload();
    ListSites();
    SitesChanged();
}

void TSiteManager::AddGroup()
{
    QString name;
    if (!prompts_.InputBox(QStringLiteral("Add Site Group"), QStringLiteral("Enter Group Name"), name))
        return;
    name = name.trimmed();
    // The new name is checked against the groups listed now, and the sorted list is written before
    // the in-memory one is rebuilt.
    if (!sites_.CheckGroupName(name, Groups))
        return;
    const QString shown = CurrentGroup();
    try {
        QStringList groups = Groups;
        groups.append(name);
        sites_.WriteGroupNames(SortedUnique(groups));
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
        return;
    }
    Groups = SortedUnique(Groups + QStringList{name});
    // The shown group keeps showing by looking up its spelling. With no group shown before,
    // indexOf of the empty name gives -1, so the index becomes 0 and that group's sites are
    // listed.
    GroupIndex = int(Groups.indexOf(shown));
    if (GroupIndex < 0) {
        GroupIndex = 0;
        ListSites();
    }
    SitesChanged();
}

void TSiteManager::DeleteGroup()
{
    if (GroupIndex < 0)
        return;
    if (prompts_.MessageBox(TMessageKind::Warning,
                            QStringLiteral("Are you sure you want to delete this group?  All site entries for this "
                                           "group will be lost!"),
                            QString(), TMessageButtons::YesNo)
        != prYes)
        return;
    const QString group = CurrentGroup();
    try {
        for (const QString& site : Sites) {
            // Sites also listed in another group keep their sections; the group's own section and
            // its name in the group list go.
            if (!ListedElsewhere(site))
                sites_.EraseSite(site);
        }
        sites_.Ini().EraseSection(TSiteDatabase::GroupSection(group));
        QStringList groups = Groups;
        groups.removeAt(GroupIndex);
        sites_.WriteGroupNames(groups);
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
    }
    // The pages of an erased site are not kept: saving them would bring it back outside any group.
    Unload();
    // The first remaining group is shown afterwards.
    ListGroups(QString());
    SitesChanged();
}

void TSiteManager::FillStats()
{
    // The stats are cleared first, so with no source, no loaded site or a failed read, the page
    // shows empty texts.
    Stats = TSiteStatsView();
    if (stats_ && Loaded) {
        try {
            Stats = stats_->Read(LoadedSite);
        } catch (const TIniError& e) {
            prompts_.ShowError(e.Message());
        }
    }
}

void TSiteManager::ResetStats()
{
    if (!stats_ || !Loaded)
        return;
    try {
        stats_->Reset(LoadedSite);
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
    }
    // The stats are reread even when the reset failed, so the page shows what the file holds.
    FillStats();
}

void TSiteManager::Import()
{
    if (!OnChooseImportFile)
        return;
    if (GroupIndex < 0) {
        prompts_.ShowInformation(QStringLiteral("You must create a site group before you can add a site."));
        return;
    }
    const std::optional<TImportChoice> choice = OnChooseImportFile();
    if (!choice)
        return;
    try {
        // Both imports file sites under the shown group; the older-settings import runs with
        // firstRun false.
        if (choice->TextList)
            sites_.ImportSiteTextFile(choice->Path, CurrentGroup());
        else
            sites_.ImportOldSiteList(choice->Path, CurrentGroup(), false);
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
    }
    Unload();
    ListSites();
    SitesChanged();
}

void TSiteManager::BrowseLocalPath()
{
    QString folder;
    // The dialog starts at the current local path, and the chosen folder goes through FormEdited,
    // so it counts as a modification.
    if (!prompts_.BrowseDirectory(QStringLiteral("Select Initial Local Directory"), Form.LocalPath, false, folder))
        return;
    TSiteForm form = Form;
    form.LocalPath = folder;
    FormEdited(form);
}

std::optional<QString> TSiteManager::Connect()
{
    // After the offer to save, the last selected site wins, otherwise the loaded site's name; with
    // neither, there is nothing to connect to.
    if (!OfferSave())
        return std::nullopt;
    const QString name = Selected.isEmpty() ? Form.SiteName : Selected.last();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

bool TSiteManager::Exit()
{
    // The dialog closes only when OfferSave lets it, so a refused save keeps it open.
    return OfferSave();
}

void TSiteManager::Closed()
{
    // The sites menu is refreshed on every way of closing.
    SitesChanged();
}
