// The text import, the older version's site list and the first-run import.
#include "client/sites/SiteDatabase.h"
#include "platform/ScriptedPrompts.h"
#include "support/TempHome.h"
#include "support/QtPrinters.h"

namespace {

// Every test starts from a site list with two groups: Work holding Box (host Box.Example.org, port
// 2100) and Home holding Nas. The list already has Import=1.
class ImportTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        PutFile(Path("sites.ini"), "[_Groups_]\r\ng1=Work\r\ng2=Home\r\nImport=1\r\n"
                                   "[_Work_]\r\ns1=Box\r\n[Box]\r\nIP=Box.Example.org\r\nUser=old\r\nPort=2100\r\n"
                                   "[_Home_]\r\ns1=Nas\r\n[Nas]\r\nIP=nas.local\r\n");
    }
    // Records each message the database shows; the tests read them back through Texts and
    // Questions.
    TScriptedPrompts FPrompts;
};

TEST_F(ImportTest, TextImportUpdatesByHostAddsNewAndSkipsExistingNames)
{
    // Expected outcome of these lines. The first matches Box by host regardless of case and
    // updates it, so the name "Ignored" is never used. The colonless line is skipped. Nas is
    // skipped because that name exists in Home. The empty-name and empty-host lines are skipped.
    // Fresh, Port21 and Anon are new: 3 new, 1 updated.
    PutFile(Path("list.txt"), "Ignored:box.example.ORG:alice:pw1:2121\r\n"
                              "no colon here\n"
                              "Fresh:fresh.example:carl:pw2\n"
                              "Nas:other.example:dan:pw3\n"          // name used in another group
                              "Port21:p21.example:eve:pw4:21\n"
                              "Anon:anon.example::\n"
                              ":nohost.example:x:y\n"
                              "NoHost::x:y\n");
    TSiteDatabase db(Path("sites.ini"), FPrompts);
    const TImportCounts counts = db.ImportSiteTextFile(Path("list.txt"), "Work");
    EXPECT_EQ(counts.New, 3);
    EXPECT_EQ(counts.Updated, 1);
    EXPECT_EQ(FPrompts.Texts(), QStringList{"Import Complete: 3 new entries, 1 updated entries."});
    EXPECT_EQ(FPrompts.Questions()[0].messageKind, TMessageKind::Information);

    const TSiteRecord box = db.ReadSite("Box");
    // The host is stored as written in the text, with its case, not as it was in the list.
    EXPECT_EQ(box.IP, "box.example.ORG");
    EXPECT_EQ(box.User, "alice");
    EXPECT_EQ(box.Pass, "pw1");
    EXPECT_EQ(box.Port, "2121");
    EXPECT_FALSE(db.SiteExists("Ignored"));

    EXPECT_EQ(db.ReadGroupSites("Work"), (QStringList{"Box", "Fresh", "Port21", "Anon"}));
    // A newly added site gets this Options value written.
    EXPECT_EQ(db.Ini().ReadString("Fresh", "Options"), "3000000000");
    EXPECT_EQ(db.ReadSite("Fresh").Pass, "pw2");
    // Port 21 leaves no Port key at all, so the read falls back to the "none" default.
    EXPECT_EQ(db.Ini().ReadString("Port21", "Port", "none"), "none");
    EXPECT_EQ(db.ReadSite("Nas").IP, "nas.local");  // untouched
    // An empty password is stored as the marker alone and reads back empty.
    EXPECT_EQ(db.Ini().ReadString("Anon", "Pass"), QString(PasswordMarker));
    EXPECT_EQ(db.ReadSite("Anon").Pass, "");
    // The password does not appear as plain text anywhere in the stored file.
    EXPECT_FALSE(FileBytes(Path("sites.ini")).contains("pw2"));
}

TEST_F(ImportTest, TextImportFieldsFollowTheColons)
{
    // name:host:rest -> the user field is empty and the rest is the password.
    PutFile(Path("list.txt"), "Short:short.example:onlypass\n");
    TSiteDatabase db(Path("sites.ini"), FPrompts);
    db.ImportSiteTextFile(Path("list.txt"), "Home");
    const TSiteRecord r = db.ReadSite("Short");
    EXPECT_EQ(r.IP, "short.example");
    EXPECT_EQ(r.User, "");
    EXPECT_EQ(r.Pass, "onlypass");
}

TEST_F(ImportTest, TextImportOfAMissingFileRaisesAnErrorAndChangesNothing)
{
    TSiteDatabase db(Path("sites.ini"), FPrompts);
    const QByteArray before = FileBytes(Path("sites.ini"));
    // A missing file throws TIniError before anything is written, and no message is shown.
    EXPECT_THROW(db.ImportSiteTextFile(Path("missing.txt"), "Work"), TIniError);
    EXPECT_EQ(FileBytes(Path("sites.ini")), before);
    EXPECT_TRUE(FPrompts.Questions().isEmpty());
}

TEST_F(ImportTest, OldFormatImportCopiesSitesAndMarkerPasswordsAsTheyAre)
{
    const QByteArray marker = QString(PasswordMarker).toUtf8();
    // Only Legacy and Plain are expected in the group. Nas already exists, Empty has no IP, and
    // Beyond, listed as s6 after a gap at s5, is not imported either.
    PutFile(Path("old.ini"), "[Servers]\r\ns1=Legacy\r\ns2=Nas\r\ns3=Plain\r\ns4=Empty\r\ns6=Beyond\r\n"
                             "[Legacy]\r\nIP=legacy.example\r\nPort=21\r\nUser=u\r\nPass=" + marker + "tAuB\r\n"
                             "LocalDir=C:\\ftp\r\nTransMode=1\r\n"
                             "[Nas]\r\nIP=should.not.copy\r\n"
                             "[Plain]\r\nIP=plain.example\r\nPort=2021\r\nPass=clear\r\nRemoteDir=/x\r\n"
                             "[Empty]\r\nUser=nobody\r\n"
                             "[Beyond]\r\nIP=beyond.example\r\n");
    TSiteDatabase db(Path("sites.ini"), FPrompts);
    const TImportCounts counts = db.ImportOldSiteList(Path("old.ini"), "Imported", false);
    EXPECT_EQ(counts.New, 2);
    EXPECT_EQ(db.ReadGroupNames(), (QStringList{"Work", "Home", "Imported"}));
    EXPECT_EQ(db.ReadGroupSites("Imported"), (QStringList{"Legacy", "Plain"}));
    // A password that already carries the marker is copied byte for byte. Port 21 is dropped, and
    // TransMode=1 is written as this Options value.
    EXPECT_EQ(db.Ini().ReadString("Legacy", "Pass"), QString(PasswordMarker) + "tAuB");
    EXPECT_EQ(db.Ini().ReadString("Legacy", "Port", "none"), "none");
    EXPECT_EQ(db.Ini().ReadString("Legacy", "Options"), "3000000000");
    EXPECT_EQ(db.Ini().ReadString("Legacy", "LocalDir"), "C:\\ftp");
    EXPECT_EQ(db.ReadSite("Plain").Pass, "clear");
    // Plain's clear password is stored behind the marker and reads back as "clear"; it has no
    // TransMode, so no Options key is written.
    EXPECT_TRUE(db.Ini().ReadString("Plain", "Pass").startsWith(PasswordMarker));
    EXPECT_EQ(db.Ini().ReadString("Plain", "Port"), "2021");
    EXPECT_EQ(db.Ini().ReadString("Plain", "Options", "none"), "none");  // TransMode 2 by default
    EXPECT_EQ(db.ReadSite("Nas").IP, "nas.local");
    // The Import flag set up by SetUp is left at 1.
    EXPECT_EQ(db.Ini().ReadInteger("_Groups_", "Import", -1), 1);

    // A second run adds the group once and skips the sites that exist now.
    EXPECT_EQ(db.ImportOldSiteList(Path("old.ini"), "imported", false).New, 0);
    // The lower-case "imported" finds the existing group, so the group count stays at 3.
    EXPECT_EQ(db.ReadGroupNames().size(), 3);
    EXPECT_EQ(db.ReadGroupSites("Imported").size(), 2);
}

TEST_F(ImportTest, FirstRunImportsIntoPersonalAndLoadsTheOlderSettings)
{
    // With an empty site list the Import flag reads 0, which allows the first-run import to run.
    PutFile(Path("sites.ini"), "");
    PutFile(Path("old.ini"), "[Setup]\r\nDelay=77\r\n[Servers]\r\ns1=Legacy\r\n[Legacy]\r\nIP=legacy.example\r\n");
    TSiteDatabase db(Path("sites.ini"), FPrompts);
    EXPECT_EQ(db.ImportFlag(), 0);
    int loadedDelay = 0;
    // The callback receives the older file, so settings such as [Setup] Delay can be taken over.
    db.OnLoadOlderSettings = [&](TIniFile& older) { loadedDelay = older.ReadInteger("Setup", "Delay", 0); };
    EXPECT_TRUE(db.RunFirstRunImport(Path("old.ini")));
    EXPECT_EQ(loadedDelay, 77);
    EXPECT_EQ(db.ImportFlag(), 1);
    EXPECT_EQ(db.Ini().ReadInteger("_Groups_", "Import", 0), 1);
    // On first run everything goes into a single new group named Personal.
    EXPECT_EQ(db.ReadGroupNames(), QStringList{"Personal"});
    EXPECT_EQ(db.ReadGroupSites("Personal"), QStringList{"Legacy"});

    // Once done, never again.
    TSiteDatabase again(Path("sites.ini"), FPrompts);
    loadedDelay = 0;
    // The same callback is reused, so loadedDelay would change if the older settings were loaded a
    // second time.
    again.OnLoadOlderSettings = db.OnLoadOlderSettings;
    // The flag is already 1, so the import and the callback are both skipped.
    EXPECT_FALSE(again.RunFirstRunImport(Path("old.ini")));
    EXPECT_EQ(loadedDelay, 0);
}

TEST_F(ImportTest, FirstRunWithoutAnOlderFileMarksTheImportDone)
{
    PutFile(Path("sites.ini"), "");
    TSiteDatabase db(Path("sites.ini"), FPrompts);
    // Returns false when there is no older file, but still sets the flag so the import is not
    // tried again.
    EXPECT_FALSE(db.RunFirstRunImport(Path("absent.ini")));
    EXPECT_EQ(db.Ini().ReadInteger("_Groups_", "Import", 0), 1);
    // Rewriting the group names keeps the Import key in [_Groups_].
    db.WriteGroupNames({"Personal"});
    EXPECT_EQ(db.Ini().ReadInteger("_Groups_", "Import", 0), 1);
}

}  // namespace
