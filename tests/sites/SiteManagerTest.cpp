// The Site Manager's logic without a window: naming, saving, the modified flag, moving, deleting,
// importing, and hand-edited files that must open and lose nothing.
#include "client/sites/SiteManager.h"
#include "platform/IniFile.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include <QMap>

namespace {

// %1 takes the name as the user typed it, not as the existing site is spelt.
const QString ExistsText = QStringLiteral("A site named \"%1\" already exists.  Please choose another name.");

class SiteManagerTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Work lists its sites out of order and Home holds one site, so tests can see sorting and
        // moves between groups; Import=1 lets tests check that group changes keep it.
        PutFile(Path("sites.ini"), "[_Groups_]\r\ng1=Work\r\ng2=Home\r\nImport=1\r\n"
                                   "[_Work_]\r\ns1=beta\r\ns2=Alpha\r\ns3=gamma\r\n"
                                   "[Alpha]\r\nIP=alpha.example\r\nUser=al\r\nOptions=3000000000\r\n"
                                   "[beta]\r\nIP=beta.example\r\nPort=2121\r\n"
                                   "[gamma]\r\nIP=gamma.example\r\n"
                                   "[_Home_]\r\ns1=Nas\r\n[Nas]\r\nIP=nas.local\r\n");
    }
    // Each call builds a new database and manager over the file as it is now, replacing the
    // earlier ones, so every loop pass starts from what is on disk.
    TSiteManager& Manager(bool autoSave = true)
    {
        db_ = std::make_unique<TSiteDatabase>(Path("sites.ini"), prompts_);
        manager_ = std::make_unique<TSiteManager>(*db_, prompts_, nullptr, autoSave);
        // The counter is hooked before Open, so any menu rebuild Open itself asks for is counted
        // too.
        manager_->OnSitesChanged = [this] { ++menuRebuilds_; };
        manager_->Open();
        return *manager_;
    }
    // Every section of the file with its values, for "nothing else changed".
    QMap<QString, TIniValues> Sections() const
    {
        QMap<QString, TIniValues> all;
        TIniFile ini(Path("sites.ini"));
        for (const QString& s : ini.ReadSections())
            all.insert(s.toLower(), ini.ReadSection(s).Values());
        return all;
    }

    TScriptedPrompts prompts_;
    std::unique_ptr<TSiteDatabase> db_;
    std::unique_ptr<TSiteManager> manager_;
    int menuRebuilds_ = 0;
};

// The file lists Work first, yet the groups come sorted, and the manager starts on the first one,
// Home.
TEST_F(SiteManagerTest, OpensOnTheFirstGroupSortedWithNothingLoaded)
{
    TSiteManager& m = Manager();
    EXPECT_EQ(m.Groups, (QStringList{"Home", "Work"}));
    EXPECT_EQ(m.CurrentGroup(), "Home");
    m.ChooseGroup(1);
    // Sites of the chosen group are sorted ignoring letter case; choosing a group loads no site,
    // so every button stays off.
    EXPECT_EQ(m.Sites, (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_FALSE(m.Loaded);
    EXPECT_FALSE(m.EditEnabled || m.DeleteEnabled || m.ConnectEnabled || m.SaveEnabled);
}

TEST_F(SiteManagerTest, AnEmptyDatabaseGetsTheGroupPersonal)
{
    PutFile(Path("sites.ini"), "");
    TSiteManager& m = Manager();
    EXPECT_EQ(m.Groups, QStringList{"Personal"});
    EXPECT_TRUE(m.Sites.isEmpty());
    // An empty file gets the group Personal written to it, not only shown.
    EXPECT_EQ(db_->ReadGroupNames(), QStringList{"Personal"});
}

// Adding and renaming apply one naming rule; a refused name leaves the file as it was.
TEST_F(SiteManagerTest, AddAndRenameRefuseBadNamesWithAMessage)
{
    struct TCase {
        const char* typed;
        QString message;  // empty: accepted (or, for an empty name on Add, refused silently)
    };
    const TCase cases[] = {
        {"Brackets [x]", "Site names cannot contain any of the following characters: ] [ = / \\"},
        {"a=b", "Site names cannot contain any of the following characters: ] [ = / \\"},
        {"path/name", "Site names cannot contain any of the following characters: ] [ = / \\"},
        {"_Groups_", "Site names cannot begin and end with \"_\"."},
        {"_Work_", "Site names cannot begin and end with \"_\"."},
        {"NAS", ExistsText.arg("NAS")},        // another group's site, other letter case
        {"alpha", ExistsText.arg("alpha")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh manager each pass keeps a refused name from one case out of the next.
        TSiteManager& m = Manager();
        m.ChooseGroup(1);
        const auto before = Sections();

        prompts_.Clear();
        prompts_.QueueInput(QString::fromUtf8(c.typed));
        m.AddSite();
        // After a refusal only the prompt and the message appear, and Sections shows the file
        // untouched.
        EXPECT_EQ(prompts_.Texts(), (QStringList{"Enter site name", c.message}));
        EXPECT_EQ(Sections(), before);

        // Rename needs a loaded site; loading beta first also lets the test see that a refused
        // rename keeps it loaded.
        m.SelectionChanged({"beta"});
        m.Edit();
        prompts_.Clear();
        prompts_.QueueInput(QString::fromUtf8(c.typed));
        EXPECT_FALSE(m.RenameSite());
        EXPECT_EQ(prompts_.Texts(), (QStringList{"New Name", c.message}));
        EXPECT_EQ(Sections(), before);
        EXPECT_EQ(m.LoadedSite, "beta");
    }

    // Empty: Add stops silently, Rename says why.
    TSiteManager& m = Manager();
    m.ChooseGroup(1);
    m.SelectionChanged({"beta"});
    m.Edit();
    prompts_.Clear();
    // The blanks trim to an empty name; the expected texts show Add's prompt alone and Rename's
    // prompt followed by its reason.
    prompts_.QueueInput("   ");
    m.AddSite();
    prompts_.QueueInput("   ");
    EXPECT_FALSE(m.RenameSite());
    EXPECT_EQ(prompts_.Texts(), (QStringList{"Enter site name", "New Name", "A site needs a name."}));
}

TEST_F(SiteManagerTest, AddedSiteIsStoredAtOnceTrimmedAndItsNameIsTakenBeforeItHasAHost)
{
    TSiteManager& m = Manager();
    m.ChooseGroup(1);
    // The name is trimmed, and "-" sorts before letters, so the new site heads the list.
    prompts_.QueueInput("  -dash site  ");
    m.AddSite();
    EXPECT_EQ(m.Sites, (QStringList{"-dash site", "Alpha", "beta", "gamma"}));
    EXPECT_TRUE(m.Loaded);
    EXPECT_EQ(m.LoadedSite, "-dash site");
    // The new site is written at once with the default option string and listed in its group, and
    // the menu is rebuilt once.
    EXPECT_EQ(db_->Ini().ReadString("-dash site", "Options"), "3000000000");
    EXPECT_EQ(db_->ReadGroupSites("Work"), (QStringList{"-dash site", "Alpha", "beta", "gamma"}));
    EXPECT_EQ(menuRebuilds_, 1);

    // Without a host the site does not exist yet, but its name is not free again.
    prompts_.Clear();
    prompts_.QueueInput("-DASH SITE");
    m.AddSite();
    EXPECT_EQ(prompts_.Texts(), (QStringList{"Enter site name", ExistsText.arg("-DASH SITE")}));
    // The refused name leaves the group with its four entries.
    EXPECT_EQ(db_->ReadGroupSites("Work").size(), 4);
}

TEST_F(SiteManagerTest, AddWithoutAnyGroupSaysSoAndAddsNothing)
{
    PutFile(Path("sites.ini"), "");
    TSiteManager& m = Manager();
    // The empty file first gets Personal; deleting it, answered Yes, leaves no group at all.
    prompts_.QueueAnswer(prYes);
    m.DeleteGroup();
    ASSERT_TRUE(m.Groups.isEmpty());
    prompts_.Clear();
    m.AddSite();
    EXPECT_EQ(prompts_.Texts(), QStringList{"You must create a site group before you can add a site."});
}

TEST_F(SiteManagerTest, RenameMovesTheSectionAndTheListEntryAndMayChangeLetterCase)
{
    TSiteManager& m = Manager();
    m.ChooseGroup(1);
    m.SelectionChanged({"beta"});
    m.Edit();
    prompts_.QueueInput("Delta");
    // The section moves under the new name with its values, beta's section is gone, and the group
    // list stays sorted.
    ASSERT_TRUE(m.RenameSite());
    EXPECT_FALSE(db_->Ini().SectionExists("beta"));
    EXPECT_EQ(db_->ReadSite("Delta").Port, "2121");
    EXPECT_EQ(db_->ReadGroupSites("Work"), (QStringList{"Alpha", "Delta", "gamma"}));
    EXPECT_EQ(m.LoadedSite, "Delta");

    // Renaming a site to its own name in other letters is accepted, not refused as a name already
    // taken.
    prompts_.QueueInput("DELTA");
    ASSERT_TRUE(m.RenameSite());
    EXPECT_EQ(db_->ReadSite("DELTA").IP, "beta.example");
    EXPECT_EQ(db_->ReadGroupSites("Work"), (QStringList{"Alpha", "DELTA", "gamma"}));
}

// Port, time-out and retry must be whole numbers in range when the site is saved.
TEST_F(SiteManagerTest, SaveRefusesNumbersOutOfRangeNamingTheField)
{
    struct TCase {
        QString port, timeout, retry, message;
    };
    // A port with a leading space or an empty port is refused, while empty time-out and retry
    // fields are accepted; the bounds 1-65535, 0-255 and 0-32000 are inclusive.
    const TCase cases[] = {
        {"abc", "", "", "Port must be a whole number in the range 1-65535."},
        {"0", "", "", "Port must be a whole number in the range 1-65535."},
        {"65536", "", "", "Port must be a whole number in the range 1-65535."},
        {"", "", "", "Port must be a whole number in the range 1-65535."},
        {" 21", "", "", "Port must be a whole number in the range 1-65535."},
        {"21", "256", "", "Timeout must be a whole number in the range 0-255."},
        {"21", "1.5", "", "Timeout must be a whole number in the range 0-255."},
        {"21", "", "-1", "Retry must be a whole number in the range 0-32000."},
        {"21", "", "99999999999", "Retry must be a whole number in the range 0-32000."},
        {"65535", "255", "32000", ""},
        {"1", "0", "0", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.port + "/" + c.timeout + "/" + c.retry).toStdString());
        TSiteManager& m = Manager();
        m.ChooseGroup(1);
        m.SelectionChanged({"gamma"});
        m.Edit();
        const auto before = Sections();
        TSiteForm f = m.Form;
        f.Port = c.port;
        f.Timeout = c.timeout;
        f.Retry = c.retry;
        // FormEdited takes the whole changed form, as the window would hand it over.
        m.FormEdited(f);
        prompts_.Clear();
        EXPECT_EQ(m.Save(), c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts_.Texts().isEmpty());
            // The accepted time-out is stored as typed.
            EXPECT_EQ(db_->ReadSite("gamma").Timeout, c.timeout);
        } else {
            EXPECT_EQ(prompts_.Texts(), QStringList{c.message});
            // A refused save writes nothing and leaves the site marked as modified.
            EXPECT_EQ(Sections(), before);
            EXPECT_TRUE(m.Modified);
        }
    }
}

TEST_F(SiteManagerTest, TypedNumbersAreCheckedWhileTyping)
{
    TSiteManager& m = Manager();
    // While typing, an empty field is accepted, unlike on save; a number out of range or a
    // non-number is refused with the field's range.
    EXPECT_TRUE(m.CheckTyped("", SitePortField));
    EXPECT_TRUE(m.CheckTyped("8021", SitePortField));
    EXPECT_FALSE(m.CheckTyped("70000", SitePortField));
    EXPECT_FALSE(m.CheckTyped("x", SiteRetryField));
    EXPECT_EQ(prompts_.Texts(), (QStringList{"Value must be in the range 1-65535", "Value must be in the range 0-32000"}));
}

TEST_F(SiteManagerTest, EveryFieldRoundTripsAndAnUncheckedSavePasswordKeepsThePasswordOut)
{
    TSiteManager& m = Manager();
    m.ChooseGroup(1);
    m.SelectionChanged({"Alpha"});
    m.Edit();
    TSiteForm f = m.Form;
    f.Server = "files.example";
    f.Port = "2100";
    f.Username = "alice";
    f.Password = "s3cret:pw";
    // Alpha has a user name but no stored password, so Save Password starts unchecked.
    EXPECT_FALSE(f.SavePassword);  // a user name and no stored password
    f.SavePassword = true;
    f.LocalPath = "/home/alice/dl";
    f.RemotePath = "/pub";
    f.Notes = {"line one", "", "  indented"};
    f.ServerType = 3;
    f.Account = "acct";
    f.Timeout = "30";
    f.Retry = "4";
    f.LocalFilter = "*.txt";
    f.RemoteFilter = "*.zip";
    f.TransferMode = 1;
    f.AntiIdle = TSiteForm::Checked;
    f.RestoreState = TSiteForm::Unchecked;
    f.LogSession = TSiteForm::Checked;
    f.RenameExtensions = true;
    f.ShowHidden = TSiteForm::Unchecked;
    f.Security = TTlsMode::tmExplicitRequired;
    f.Encoding = "windows-1252";
    m.FormEdited(f);
    EXPECT_FALSE(m.Form.Anonymous);
    EXPECT_TRUE(m.SaveEnabled);
    ASSERT_TRUE(m.Save());
    EXPECT_FALSE(m.SaveEnabled);
    // The form's server type 3 lands as "03" in positions 7-8 and RenameExtensions as "1" in
    // position 5, the SiteOptions layout.
    EXPECT_EQ(db_->Ini().ReadString("Alpha", "Options"), "1121120300");
    // Revert reloads from the file, so the form must equal the edited one apart from Anonymous.
    m.Revert();
    TSiteForm expected = f;
    expected.Anonymous = false;
    EXPECT_EQ(m.Form, expected);

    // "Save Password" unchecked: no Pass key at all; loading shows it unchecked.
    f = m.Form;
    f.SavePassword = false;
    m.FormEdited(f);
    ASSERT_TRUE(m.Save());
    // With Save Password unchecked the Pass key is dropped entirely rather than written empty, and
    // the user name stays.
    EXPECT_TRUE(db_->Ini().ReadString("Alpha", "Pass").isEmpty());
    EXPECT_FALSE(FileBytes(Path("sites.ini")).contains("Pass="));
    m.Revert();
    EXPECT_FALSE(m.Form.SavePassword);
    EXPECT_TRUE(m.Form.Password.isEmpty());
    EXPECT_EQ(db_->ReadSite("Alpha").User, "alice");
}

// New sites ask for TLS where the server offers it; sites stored before TLS load as plain FTP and
// stay so through a save. Implicit TLS suggests its port only over the plain default, and the
// always-trusted certificate can be forgotten.
TEST_F(SiteManagerTest, SecurityOfNewAndOlderSitesImplicitPortAndForgettingTheCertificate)
{
    TSiteManager& m = Manager();
    prompts_.QueueInput("fresh");
    m.AddSite();
    // A site added now asks for TLS if offered, written as "1".
    EXPECT_EQ(m.Form.Security, TTlsMode::tmExplicitIfOffered);
    EXPECT_EQ(db_->Ini().ReadString("fresh", "Security"), "1");

    m.ChooseGroup(1);
    m.SelectionChanged({"gamma"});
    m.Edit();
    EXPECT_EQ(m.Form.Security, TTlsMode::tmPlain);
    TSiteForm f = m.Form;
    f.Notes = {"edited"};
    m.FormEdited(f);
    ASSERT_TRUE(m.Save());
    // gamma has no Security key and loads as plain; saving it after an unrelated edit still writes
    // none.
    EXPECT_EQ(db_->Ini().ReadSection("gamma").Value("Security", "none"), "none");

    const struct {
        const char* portBefore;
        TTlsMode from, to;
        const char* portAfter;
    } ports[] = {
        {"21", TTlsMode::tmPlain, TTlsMode::tmImplicit, "990"},
        {"2121", TTlsMode::tmPlain, TTlsMode::tmImplicit, "2121"},
        {"990", TTlsMode::tmImplicit, TTlsMode::tmExplicitRequired, "21"},
        {"9990", TTlsMode::tmImplicit, TTlsMode::tmPlain, "9990"},
        {"21", TTlsMode::tmPlain, TTlsMode::tmExplicitRequired, "21"},
    };
    // Each case first sets port and starting mode in one edit, so the second edit changes only the
    // mode; just 21 to implicit becomes 990 and just 990 from implicit becomes 21, and other ports
    // stay.
    for (const auto& c : ports) {
        f = m.Form;
        f.Port = c.portBefore;
        f.Security = c.from;
        m.FormEdited(f);
        f = m.Form;
        f.Security = c.to;
        m.FormEdited(f);
        EXPECT_EQ(m.Form.Port, c.portAfter) << c.portBefore << " " << int(c.from) << " -> " << int(c.to);
    }

    // The certificate is written straight into the file so that Revert picks it up without marking
    // the site modified.
    db_->Ini().WriteString("gamma", "TrustedCert", "AB:CD");
    m.Revert();
    EXPECT_EQ(m.Form.TrustedCert, "AB:CD");
    EXPECT_FALSE(m.Modified);
    m.ForgetCertificate();
    EXPECT_TRUE(m.Form.TrustedCert.isEmpty());
    EXPECT_TRUE(m.SaveEnabled);
    ASSERT_TRUE(m.Save());
    // Forgetting the certificate enables Save, and the save removes the key rather than leaving it
    // empty.
    EXPECT_EQ(db_->Ini().ReadSection("gamma").Value("TrustedCert", "gone"), "gone");
}

TEST_F(SiteManagerTest, LeavingAModifiedSiteSavesOrAsksAndRevertDropsChanges)
{
    // AutoSave on: choosing another group saves without a question.
    {
        TSiteManager& m = Manager(true);
        m.ChooseGroup(1);
        m.SelectionChanged({"gamma"});
        m.Edit();
        TSiteForm f = m.Form;
        f.RemotePath = "/auto";
        m.FormEdited(f);
        // With AutoSave on, leaving for another group saves the change silently and unloads the
        // site.
        m.ChooseGroup(0);
        EXPECT_TRUE(prompts_.Texts().isEmpty());
        EXPECT_EQ(db_->ReadSite("gamma").RemoteDir, "/auto");
        EXPECT_FALSE(m.Loaded);
    }
    // AutoSave off: asked; No loses the change, Yes saves it.
    for (const TPromptResult answer : {prNo, prYes}) {
        // Each pass reopens the same file, so the "/no" pass starts from the "/auto" the first
        // block saved and must leave it there.
        TSiteManager& m = Manager(false);
        m.ChooseGroup(1);
        m.SelectionChanged({"gamma"});
        m.Edit();
        TSiteForm f = m.Form;
        f.RemotePath = answer == prYes ? "/yes" : "/no";
        m.FormEdited(f);
        prompts_.Clear();
        prompts_.QueueAnswer(answer);
        // Exit asks one question; No drops the change and Yes writes it.
        ASSERT_TRUE(m.Exit());
        EXPECT_EQ(prompts_.Texts(), QStringList{"Save changes to current site ?"});
        EXPECT_EQ(db_->ReadSite("gamma").RemoteDir, answer == prYes ? "/yes" : "/auto");
    }
    // Revert reloads; a site without a host cannot be saved (Save stays disabled).
    TSiteManager& m = Manager(false);
    m.ChooseGroup(1);
    m.SelectionChanged({"gamma"});
    m.Edit();
    TSiteForm f = m.Form;
    f.Server.clear();
    m.FormEdited(f);
    EXPECT_TRUE(m.Modified);
    EXPECT_FALSE(m.SaveEnabled);
    // With nothing selected, a loaded site without a host does not enable Connect.
    EXPECT_FALSE(m.ConnectEnabled && m.Selected.isEmpty());
    m.Revert();
    EXPECT_EQ(m.Form.Server, "gamma.example");
    EXPECT_FALSE(m.Modified);
}

TEST_F(SiteManagerTest, SelectionEnablesEditForOneAndDeleteAndMoveForSeveral)
{
    TSiteManager& m = Manager();
    m.ChooseGroup(1);
    // The selection is kept sorted ignoring case; three sites allow Delete and Connect but not
    // Edit, which needs exactly one.
    m.SelectionChanged({"gamma", "Alpha", "beta"});
    EXPECT_EQ(m.Selected, (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_FALSE(m.EditEnabled);
    EXPECT_TRUE(m.DeleteEnabled);
    EXPECT_TRUE(m.ConnectEnabled);

    // Move all three into Home, after its own entry, sorted.
    m.OnChooseGroup = [](const QStringList& groups) -> std::optional<QString> {
        // The callback gets the group names and returns the chosen one; returning no value would
        // move nothing.
        EXPECT_EQ(groups, (QStringList{"Home", "Work"}));
        return QStringLiteral("Home");
    };
    m.MoveSites();
    EXPECT_TRUE(m.Sites.isEmpty());
    EXPECT_TRUE(db_->ReadGroupSites("Work").isEmpty());
    // The moved sites join Nas in Home, sorted, and their sections stay as they were; the menu is
    // rebuilt once.
    EXPECT_EQ(db_->ReadGroupSites("Home"), (QStringList{"Alpha", "beta", "gamma", "Nas"}));
    EXPECT_EQ(db_->ReadSite("beta").Port, "2121");
    EXPECT_EQ(menuRebuilds_, 1);
}

TEST_F(SiteManagerTest, DeleteAsksErasesAndKeepsASiteThatAnotherGroupAlsoLists)
{
    PutFile(Path("sites.ini"), "[_Groups_]\r\ng1=Work\r\ng2=Home\r\n"
                               "[_Work_]\r\ns1=Alpha\r\ns2=Shared\r\n[_Home_]\r\ns1=Shared\r\n"
                               "[Alpha]\r\nIP=a\r\n[Shared]\r\nIP=s\r\n");
    TSiteManager& m = Manager();
    m.ChooseGroup(1);
    m.SelectionChanged({"Alpha", "Shared"});
    // The first question is answered No, which must leave both sites listed.
    prompts_.QueueAnswer(prNo);
    m.DeleteSites();
    EXPECT_EQ(db_->ReadGroupSites("Work").size(), 2);
    prompts_.QueueAnswer(prYes);
    m.DeleteSites();
    EXPECT_EQ(prompts_.Texts(), (QStringList{"Remove site(s) from the database ?", "Remove site(s) from the database ?"}));
    EXPECT_TRUE(db_->ReadGroupSites("Work").isEmpty());
    EXPECT_FALSE(db_->SiteExists("Alpha"));
    // Alpha is erased, but Shared keeps its section because Home still lists it.
    EXPECT_TRUE(db_->SiteExists("Shared"));
    // After the delete nothing is loaded or selected, so every button is off.
    EXPECT_FALSE(m.DeleteEnabled || m.ConnectEnabled || m.Loaded);
}

TEST_F(SiteManagerTest, GroupsAreAddedCheckedAndDeletedWithTheirSites)
{
    TSiteManager& m = Manager();
    // The name is trimmed to Zeta and placed in sorted order, and the Import key survives the
    // rewrite.
    prompts_.QueueInput(" Zeta ");
    m.AddGroup();
    EXPECT_EQ(db_->ReadGroupNames(), (QStringList{"Home", "Work", "Zeta"}));
    EXPECT_EQ(db_->Ini().ReadInteger("_Groups_", "Import", 0), 1);
    // work differs from Work only in letter case and is refused.
    prompts_.QueueInput("work");
    m.AddGroup();
    EXPECT_EQ(prompts_.Texts().last(), "A group named \"work\" already exists.  Please choose another name.");

    m.ChooseGroup(1);
    prompts_.QueueAnswer(prYes);
    // Deleting a group, answered Yes, removes its list and each of its sites' sections; Nas in
    // Home stays, and Home becomes the current group.
    m.DeleteGroup();
    EXPECT_EQ(db_->ReadGroupNames(), (QStringList{"Home", "Zeta"}));
    EXPECT_FALSE(db_->Ini().SectionExists("_Work_"));
    for (const char* site : {"Alpha", "beta", "gamma"})
        EXPECT_FALSE(db_->Ini().SectionExists(site)) << site;
    EXPECT_TRUE(db_->SiteExists("Nas"));
    EXPECT_EQ(m.CurrentGroup(), "Home");
}

TEST_F(SiteManagerTest, ImportListsTheGroupFromTheDatabaseAfterwards)
{
    // Each line holds colon-separated fields; the second line's host matches Alpha's IP apart from
    // case, so Alpha gets the new user instead of a new site named "ignored".
    PutFile(Path("list.txt"), "New One:new.example:u:p:2121\nignored:ALPHA.example:al2:pw\n");
    TSiteManager& m = Manager();
    m.ChooseGroup(1);
    m.OnChooseImportFile = [this]() -> std::optional<TSiteManager::TImportChoice> {
        return TSiteManager::TImportChoice{Path("list.txt"), true};
    };
    m.Import();
    EXPECT_EQ(prompts_.Texts(), QStringList{"Import Complete: 1 new entries, 1 updated entries."});
    // The site list is read back from the database after the import, so the new site appears
    // sorted in the open group.
    EXPECT_EQ(m.Sites, (QStringList{"Alpha", "beta", "gamma", "New One"}));
    EXPECT_EQ(db_->ReadSite("Alpha").User, "al2");
}

TEST_F(SiteManagerTest, ConnectNamesTheLastSelectedSiteOrTheLoadedOne)
{
    TSiteManager& m = Manager();
    m.ChooseGroup(1);
    m.SelectionChanged({"Alpha", "beta"});
    // With two sites selected, Connect names the last of them.
    EXPECT_EQ(m.Connect(), "beta");
    m.SelectionChanged({"gamma"});
    m.Edit();
    m.SelectionChanged({});
    // With nothing selected, Connect falls back to the loaded site.
    EXPECT_EQ(m.Connect(), "gamma");
}

// Hand-edited files: the manager opens, shows what it can, and a save changes only the saved site.
TEST_F(SiteManagerTest, HandEditedFilesOpenAndLoseNothingOnSave)
{
    // Every printable punctuation character except those the name rule refuses, in site names.
    QByteArray punctuation;
    // Bytes 33 to 126 minus letters, digits and the five characters the name rule refuses give
    // every punctuation mark a name may hold.
    for (char c = 33; c < 127; ++c) {
        if (!QChar(c).isLetterOrNumber() && !QByteArray("[]=/\\").contains(c))
            punctuation += c;
    }
    // g2 appears twice, Missing has no section and Orphans belongs to no group, so the file breaks
    // the usual layout in several ways at once.
    QByteArray big = "[_Groups_]\r\ng1=Big\r\ng2=Dupes\r\ng3=Missing\r\ng4=Punct\r\ng2=Dupes\r\n[_Big_]\r\n";
    QByteArray sections;
    // Ten thousand sites in one group test that opening copes with a large list.
    for (int i = 1; i <= 10000; ++i) {
        big += "s" + QByteArray::number(i) + "=site " + QByteArray::number(i) + "\r\n";
        sections += "[site " + QByteArray::number(i) + "]\r\nIP=h" + QByteArray::number(i) + ".example\r\n";
    }
    // Dupes lists twice and Twice, which differ only in case, and a site that Big lists too;
    // [twice] appears as two sections.
    big += "[_Dupes_]\r\ns1=twice\r\ns2=Twice\r\ns3=site 7\r\n[twice]\r\nIP=t.example\r\n[twice]\r\nUser=second\r\n";
    big += "[_Punct_]\r\n";
    QStringList punctNames;
    for (int i = 0; i < punctuation.size(); ++i) {
        // Each name starts with "p", one punctuation mark and "x", then all the marks, so every
        // name is distinct.
        const QByteArray name = "p" + punctuation.mid(i, 1) + "x" + punctuation;
        punctNames.append(QString::fromLatin1(name));
        big += "s" + QByteArray::number(i + 1) + "=" + name + "\r\n";
        sections += "[" + name + "]\r\nIP=p" + QByteArray::number(i) + ".example\r\nNotes=keep\r\n";
    }
    big += "[_Orphans_]\r\ns1=site 1\r\n";
    PutFile(Path("sites.ini"), big + sections);
    const auto before = Sections();

    TSiteManager& m = Manager();
    // The repeated g2 key does not add a second Dupes group.
    EXPECT_EQ(m.Groups, (QStringList{"Big", "Dupes", "Missing", "Punct"}));
    EXPECT_EQ(m.Sites.size(), 10000);
    m.ChooseGroup(1);
    // twice and Twice show as one entry, and site 7 is listed here as well as in Big.
    EXPECT_EQ(m.Sites, (QStringList{"site 7", "twice"}));
    m.ChooseGroup(2);
    EXPECT_TRUE(m.Sites.isEmpty());
    m.ChooseGroup(3);
    ASSERT_EQ(m.Sites.size(), punctNames.size());
    for (const QString& name : punctNames)
        EXPECT_TRUE(m.Sites.contains(name)) << name.toStdString();

    // Load and save each punctuation site: it reads back the same, nothing else changes.
    for (const QString& name : punctNames) {
        m.SelectionChanged({name});
        m.Edit();
        // Each site's host begins with "p", which shows its section was found under the
        // punctuation name.
        ASSERT_EQ(m.Form.Server.left(1), "p") << name.toStdString();
        TSiteForm f = m.Form;
        f.RemotePath = "/x";
        m.FormEdited(f);
        ASSERT_TRUE(m.Save()) << name.toStdString();
        EXPECT_EQ(db_->ReadSite(name).RemoteDir, "/x");
    }
    auto after = Sections();
    // Every saved section must still exist; removing those from both maps then shows that no other
    // section changed.
    for (const QString& name : punctNames) {
        ASSERT_TRUE(after.contains(name.toLower())) << name.toStdString();
        after.remove(name.toLower());
    }
    auto expected = before;
    for (const QString& name : punctNames)
        expected.remove(name.toLower());
    EXPECT_EQ(after, expected);
    // Not one message was shown while opening, loading or saving.
    EXPECT_TRUE(prompts_.Texts().isEmpty());
}

}  // namespace

// Outside the unnamed namespace, so gtest can find it when it prints a TSiteForm in a failed
// comparison.
void PrintTo(const TSiteForm& f, std::ostream* os)
{
    *os << "{" << f.SiteName.toStdString() << "|" << f.Server.toStdString() << "|" << f.Port.toStdString() << "|"
        << f.Username.toStdString() << "|anon " << f.Anonymous << "|" << f.Password.toStdString() << "|save "
        << f.SavePassword << "|" << f.LocalPath.toStdString() << "|" << f.RemotePath.toStdString() << "|notes "
        << f.Notes.join("/").toStdString() << "|type " << f.ServerType << "|" << f.Account.toStdString() << "|"
        << f.Timeout.toStdString() << "|" << f.Retry.toStdString() << "|" << f.LocalFilter.toStdString() << "|"
        << f.RemoteFilter.toStdString() << "|mode " << f.TransferMode << "|" << f.AntiIdle << f.RestoreState
        << f.LogSession << f.RenameExtensions << f.ShowHidden << "}";
}
