// sites.ini: groups, site records, the site-name rule.
#include "client/sites/SiteDatabase.h"
#include "platform/ScriptedPrompts.h"
#include "support/TempHome.h"
#include "support/QtPrinters.h"

namespace {

// Each test works on sites.ini under the fixture's temporary Path; FPrompts records every message
// the database shows, so tests can check them without a dialog.
class SiteDatabaseTest : public TempHomeTest {
protected:
    QString SitesPath() const { return Path("sites.ini"); }
    TScriptedPrompts FPrompts;
};

TEST_F(SiteDatabaseTest, PortDefaultsTo21AndIsNotStoredWhen21)
{
    // The section is written as "Box" but read as "box": section lookup ignores letter case.
    PutFile(SitesPath(), "[Box]\r\nIP=box.example\r\n");
    TSiteDatabase db(SitesPath(), FPrompts);
    TSiteRecord r = db.ReadSite("box");
    EXPECT_EQ(r.Port, "21");
    db.WriteSite("Box", r);
    // Reading with the default "none" tells an absent key from an empty one: a port of 21 leaves
    // no Port key at all.
    EXPECT_FALSE(db.Ini().ReadSection("Box").Value("Port", "none") != "none");
    r.Port = "2121";
    db.WriteSite("Box", r);
    EXPECT_EQ(db.Ini().ReadString("Box", "Port"), "2121");
}

TEST_F(SiteDatabaseTest, WriteSiteRoundTripsAndDropsClearedFields)
{
    TSiteDatabase db(SitesPath(), FPrompts);
    TSiteRecord r;
    r.IP = "ftp.example.org";
    r.Port = "990";
    r.User = "bob";
    r.Pass = "p@ss:word";
    r.Account = "acct";
    r.LocalDir = "/home/bob";
    r.RemoteDir = "/pub";
    r.LocalFilter = "*.txt";
    r.RemoteFilter = "*.zip";
    r.Retry = "5";
    r.Timeout = "60";
    r.Options = "2121211503";
    r.Resume = "1";
    // The notes include an empty line, leading and trailing spaces and quotes, and each must come
    // back unchanged.
    r.Notes = {"first", "", "  indented", "\"quoted\"", "last "};
    r.Security = "2";
    r.TrustedCert = "AB:CD";
    r.Encoding = "windows-1252";
    db.WriteSite("Work", r);
    EXPECT_EQ(db.ReadSite("work"), r);
    // The password is stored scrambled, so its plain text never reaches the file.
    EXPECT_FALSE(FileBytes(SitesPath()).contains("p@ss"));
    EXPECT_TRUE(AllLinesEndCrLf(FileBytes(SitesPath())));

    TSiteRecord cleared;
    cleared.IP = "ftp.example.org";
    // Writing a record with only a host removes the other keys the earlier save wrote; Options is
    // the only one kept beside IP.
    db.WriteSite("Work", cleared);
    const TIniSection s = db.Ini().ReadSection("Work");
    QStringList keys;
    for (const auto& [k, v] : s.Values())
        keys.append(k);
    EXPECT_EQ(keys, (QStringList{"IP", "Options"}));
    EXPECT_EQ(db.ReadSite("Work"), cleared);
}

// The security keys: a site from before TLS has none and stays plain; a value this version does
// not know never means plain; a save by a version that does not know the keys keeps them (they
// are not its keys), and a save by this one drops a cleared one.
TEST_F(SiteDatabaseTest, SecurityKeysReadOlderSitesAsPlainAndUnknownValuesAsRequired)
{
    const struct {
        const char* stored;
        TTlsMode mode;
    } cases[] = {
        {nullptr, TTlsMode::tmPlain},  {"", TTlsMode::tmPlain},  {"0", TTlsMode::tmPlain},
        {"1", TTlsMode::tmExplicitIfOffered}, {" 2 ", TTlsMode::tmExplicitRequired}, {"3", TTlsMode::tmImplicit},
        {"4", TTlsMode::tmExplicitRequired}, {"plain", TTlsMode::tmExplicitRequired}, {"-1", TTlsMode::tmExplicitRequired},
    };
    // Each case writes a fresh file and opens a fresh database, so no value carries over from the
    // case before.
    for (const auto& c : cases) {
        QByteArray file = "[Box]\r\nIP=box.example\r\n";
        if (c.stored)
            file += QByteArray("Security=") + c.stored + "\r\n";
        PutFile(SitesPath(), file);
        TSiteDatabase db(SitesPath(), FPrompts);
        EXPECT_EQ(ParseSiteSecurity(db.ReadSite("Box").Security), c.mode) << (c.stored ? c.stored : "(missing)");
    }
    // Plain is written as empty text, which is why a site saved as plain keeps no Security key.
    EXPECT_EQ(SiteSecurityText(TTlsMode::tmPlain), QString());
    // Each mode the list offers must survive the trip to text and back.
    for (const TSecurityEntry& entry : SecurityList())
        EXPECT_EQ(ParseSiteSecurity(SiteSecurityText(entry.Mode)), entry.Mode) << entry.Name;

    // Security, Encoding and the unknown key Later must outlive a rewrite; only the cleared
    // TrustedCert goes.
    PutFile(SitesPath(), "[Box]\r\nIP=box.example\r\nSecurity=3\r\nTrustedCert=AB:CD\r\nEncoding=KOI8-R\r\nLater=kept\r\n");
    TSiteDatabase db(SitesPath(), FPrompts);
    TSiteRecord r = db.ReadSite("Box");
    r.TrustedCert.clear();
    db.WriteSite("Box", r);
    const TIniSection s = db.Ini().ReadSection("Box");
    EXPECT_EQ(s.Value("Security"), "3");
    EXPECT_EQ(s.Value("Encoding"), "KOI8-R");
    EXPECT_EQ(s.Value("TrustedCert", "gone"), "gone");
    EXPECT_EQ(s.Value("Later"), "kept");
}

TEST_F(SiteDatabaseTest, AccountIsStoredScrambledLikeThePasswordAndOlderClearAccountsStillRead)
{
    TSiteDatabase db(SitesPath(), FPrompts);
    TSiteRecord r;
    r.IP = "ftp.example.org";
    r.Account = "billing-7731";
    db.WriteSite("Work", r);
    // The account is scrambled in the file like the password and read back in plain text.
    EXPECT_FALSE(FileBytes(SitesPath()).contains("billing-7731"));
    EXPECT_EQ(db.ReadSite("Work").Account, "billing-7731");

    // The same database object sees the replaced file, whose Account holds plain text and still
    // reads as it stands.
    PutFile(SitesPath(), "[Old]\r\nIP=h\r\nAccount=plain acct\r\n");
    EXPECT_EQ(db.ReadSite("Old").Account, "plain acct");
}

TEST_F(SiteDatabaseTest, NotesOfOlderFilesStillRead)
{
    // n3 is empty, so reading stops there and n4 is never reached; the quotes round n2 are
    // removed.
    PutFile(SitesPath(), "[Old]\r\nIP=h\r\nn1=line one\r\nn2=\"was quoted\"\r\nn3=\r\nn4=lost\r\n");
    TSiteDatabase db(SitesPath(), FPrompts);
    EXPECT_EQ(db.ReadSite("Old").Notes, (QStringList{"line one", "was quoted"}));
}

TEST_F(SiteDatabaseTest, SiteExistsOnlyWithAHost)
{
    // Site B has a section and a user but an empty IP, so it does not count as a site.
    PutFile(SitesPath(), "[A]\r\nIP=a.example\r\n[B]\r\nIP=\r\nUser=x\r\n");
    TSiteDatabase db(SitesPath(), FPrompts);
    EXPECT_TRUE(db.SiteExists("a"));
    EXPECT_FALSE(db.SiteExists("B"));
    EXPECT_FALSE(db.SiteExists("C"));
    db.EraseSite("A");
    EXPECT_FALSE(db.SiteExists("A"));
}

TEST_F(SiteDatabaseTest, ListsStopAtTheFirstGap)
{
    // g2 is missing, so g3 is not read; s2 is empty, so s3 is not read; the Import key is read
    // apart from the list.
    PutFile(SitesPath(), "[_Groups_]\r\ng1=Work\r\ng3=Lost\r\nImport=1\r\n[_Work_]\r\ns1=A\r\ns2=\r\ns3=B\r\n");
    TSiteDatabase db(SitesPath(), FPrompts);
    EXPECT_EQ(db.ReadGroupNames(), QStringList{"Work"});
    EXPECT_EQ(db.ReadGroupSites("Work"), QStringList{"A"});
    EXPECT_EQ(db.ImportFlag(), 1);
}

struct NameCase {
    const char* name;
    bool accepted;
    const char* message;  // nullptr: no message
};

// Leading whitespace gets its own message, while a leading dash or underscore is accepted; " [x"
// shows that the character check comes first.
TEST_F(SiteDatabaseTest, SiteNameRule)
{
    PutFile(SitesPath(), "[_Groups_]\r\ng1=Other\r\n[_Other_]\r\ns1=Taken\r\n[Taken]\r\nIP=t.example\r\n");
    TSiteDatabase db(SitesPath(), FPrompts);
    const char* chars = "Site names cannot contain any of the following characters: ] [ = / \\";
    const char* alnum = "Site name must begin with an alphanumeric character.";
    const NameCase cases[] = {
        {"", false, nullptr},
        {"My [Site]", false, chars}, {"a]b", false, chars}, {"a/b", false, chars},
        {"a\\b", false, chars},      {"a=b", false, chars}, {" [x", false, chars},
        {" lead", false, alnum},     {"\tlead", false, alnum},
        {"-dash", true, nullptr},    {"Fine site", true, nullptr},
        {"Taken", false, "A site named \"Taken\" already exists.  Please choose another name."},
        {"TAKEN", false, "A site named \"TAKEN\" already exists.  Please choose another name."},
        {"_Groups_", false, "Site names cannot begin and end with \"_\"."},
        {"_Other_", false, "Site names cannot begin and end with \"_\"."},
        {"_x", true, nullptr},
    };
    for (const NameCase& c : cases) {
        // Clearing before each call makes Questions hold only the message of that one check.
        FPrompts.Clear();
        // Taken and TAKEN are both refused, and the message quotes the name as typed, not as
        // stored.
        EXPECT_EQ(db.CheckSiteName(QString::fromLatin1(c.name)), c.accepted) << c.name;
        if (!c.message) {
            EXPECT_TRUE(FPrompts.Questions().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(FPrompts.Questions().size(), 1) << c.name;
        EXPECT_EQ(FPrompts.Questions()[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(FPrompts.Questions()[0].messageKind, TMessageKind::Error);
        EXPECT_EQ(FPrompts.Questions()[0].buttons, TMessageButtons::Ok);
    }
}

TEST_F(SiteDatabaseTest, GroupNamesAreCheckedBeforeTheyAreWritten)
{
    TSiteDatabase db(SitesPath(), FPrompts);
    db.WriteGroupNames({"Personal", "Work"});
    const QByteArray before = FileBytes(SitesPath());
    // An empty entry, brackets, "=", the same name twice ignoring case and the reserved name in
    // lower case each make WriteGroupNames throw.
    const QStringList bad[] = {{"Personal", ""}, {"a[b"}, {"x]"}, {"k=v"}, {"Work", "work"}, {"groups"}};
    for (const QStringList& groups : bad) {
        EXPECT_THROW(db.WriteGroupNames(groups), TIniError) << groups.join(',').toStdString();
    }
    // The file is byte for byte as before, so a bad list is refused before anything is written.
    EXPECT_EQ(FileBytes(SitesPath()), before);
    EXPECT_EQ(db.ReadGroupNames(), (QStringList{"Personal", "Work"}));

    const struct {
        const char* name;
        bool ok;
        const char* message;
    } rows[] = {{"", false, nullptr},
                {"New", true, nullptr},
                {"a[b", false, "Group names cannot contain any of the following characters: ] [ ="},
                {"a=b", false, "Group names cannot contain any of the following characters: ] [ ="},
                {"WORK", false, "A group named \"WORK\" already exists.  Please choose another name."},
                {"Groups", false, "\"Groups\" is a reserved name.  Please choose another name."}};
    for (const auto& r : rows) {
        FPrompts.Clear();
        // Unlike site names, group names may hold "/" and "\", and "Groups" is refused as
        // reserved.
        EXPECT_EQ(db.CheckGroupName(QString::fromLatin1(r.name), db.ReadGroupNames()), r.ok) << r.name;
        EXPECT_EQ(FPrompts.Texts(), r.message ? QStringList{QString::fromLatin1(r.message)} : QStringList{}) << r.name;
    }
}

TEST_F(SiteDatabaseTest, WriteGroupNamesKeepsTheImportFlag)
{
    TSiteDatabase db(SitesPath(), FPrompts);
    db.SetImportFlag(1);
    db.WriteGroupNames({"A", "B"});
    // Rewriting the group list must keep the Import key of the same section.
    EXPECT_EQ(db.Ini().ReadInteger("_Groups_", "Import", 0), 1);
    db.WriteGroupNames({"B"});
    // Shrinking the list to one group removes the old g2 key, so no stale entry is read later.
    EXPECT_EQ(db.Ini().ReadString("_Groups_", "g2", "none"), "none");
}

TEST_F(SiteDatabaseTest, AddSiteToGroupSortsIgnoringCase)
{
    TSiteDatabase db(SitesPath(), FPrompts);
    db.WriteGroupSites("Work", {"beta", "gamma"});
    // The new site goes into its place in case-insensitive order, which makes Alpha the new s1 and
    // moves the others down.
    db.AddSiteToGroup("Work", "Alpha");
    EXPECT_EQ(db.Ini().ReadString("_Work_", "s1"), "Alpha");
    EXPECT_EQ(db.ReadGroupSites("Work"), (QStringList{"Alpha", "beta", "gamma"}));
    db.AddSiteToGroup("Work", "Delta");
    // A name already listed, ignoring letter case, is not added a second time.
    db.AddSiteToGroup("Work", "delta");  // listed already
    EXPECT_EQ(db.ReadGroupSites("Work"), (QStringList{"Alpha", "beta", "Delta", "gamma"}));
}

TEST_F(SiteDatabaseTest, MenuDataListsGroupsAndTheirSites)
{
    TSiteDatabase db(SitesPath(), FPrompts);
    db.WriteGroupNames({"Personal", "Work"});
    db.WriteGroupSites("Work", {"A", "B"});
    // Groups come in their stored order; Personal has no site section and yields an empty list.
    const QList<TSiteMenuGroup> menu = db.ReadMenuData();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0].Name, "Personal");
    EXPECT_TRUE(menu[0].Sites.isEmpty());
    EXPECT_EQ(menu[1].Sites, (QStringList{"A", "B"}));
}

}  // namespace
