// corvane.ini: the settings table, loaders, saves, login history and the range check.
#include "client/session/Settings.h"
#include "client/sites/Scramble.h"
#include "platform/IniFile.h"
#include "platform/ScriptedPrompts.h"
#include "support/TempHome.h"
#include "support/QtPrinters.h"

namespace {

class SettingsTest : public TempHomeTest {
protected:
    QString IniPath() const { return Path(SettingsFileName); }
};

TEST_F(SettingsTest, MissingFileGivesTheDocumentedDefaults)
{
    TIniFile ini(IniPath());
    TSettings s = DefaultSettings({10, 20, 801, 600});
    s.Delay = -1;  // the loaders must set every key they own
    s.FontSize = -1;
    LoadSettings(ini, s);
    LoadDisplaySettings(ini, s);
    LoadWindowState(ini, s, {10, 20, 801, 600});
    EXPECT_EQ(s.Editor, "") << "the desktop's choice, not a program name of another platform";
    EXPECT_EQ(s.Delay, 30);
    EXPECT_EQ(s.Retry, 10);
    EXPECT_EQ(s.IdleTime, 45);
    EXPECT_TRUE(s.UsePasv);
    EXPECT_FALSE(s.ShowHidden);
    EXPECT_EQ(s.ProxyPort, 21);
    EXPECT_EQ(s.BuffSize, 200);
    EXPECT_EQ(s.FontName, "MS Sans Serif");
    EXPECT_EQ(s.FontSize, 8);
    EXPECT_EQ(s.RemoteSize, 400);  // half the width, remainder dropped
    EXPECT_EQ(s.QueueSize, 400);
    EXPECT_EQ(s.ServerSize, 80);
    EXPECT_EQ(s.WindowState, 3);
    EXPECT_EQ(s.Top, 10);
    EXPECT_EQ(s.Height, 600);
    EXPECT_FALSE(s.Email.isEmpty());
    EXPECT_FALSE(ini.FileExists());  // reading never creates the file
}

TEST_F(SettingsTest, TableHasEveryKeyOnceWithItsLoader)
{
    QStringList keys;
    for (const TSettingDef& def : SettingsTable()) {
        EXPECT_FALSE(keys.contains(QString::fromLatin1(def.Key), Qt::CaseInsensitive)) << def.Key;
        keys.append(QString::fromLatin1(def.Key));
    }
    EXPECT_EQ(keys.size(), 79);
    const struct {
        const char* key;
        TSettingLoader loader;
        bool owned;
    } rows[] = {{"Editor", TSettingLoader::General, true},  {"ProxyHost", TSettingLoader::Display, true},
                {"BuffSize", TSettingLoader::Display, false}, {"ServerSize", TSettingLoader::Window, false},
                {"ShowDirMessage", TSettingLoader::None, true}, {"Version", TSettingLoader::None, false},
                {"ConnectWav", TSettingLoader::General, true}, {"LogFile", TSettingLoader::Display, true}};
    for (const auto& r : rows) {
        const TSettingDef* def = FindSetting(QString::fromLatin1(r.key).toLower());
        ASSERT_NE(def, nullptr) << r.key;
        EXPECT_EQ(def->Loader, r.loader) << r.key;
        EXPECT_EQ(def->OwnedByPreferences, r.owned) << r.key;
    }
}

TEST_F(SettingsTest, HexIntegersAndNonNumbersInSetup)
{
    PutFile(IniPath(), "[Setup]\r\nDelay=0x1F\r\nRetry=many\r\nUsePasv=yes\r\nShowHidden=yes\r\n"
                       "Antiidle=0\r\nFontSize=0X0C\r\n");
    TIniFile ini(IniPath());
    TSettings s = DefaultSettings();
    LoadSettings(ini, s);
    LoadDisplaySettings(ini, s);
    EXPECT_EQ(s.Delay, 31);
    EXPECT_EQ(s.Retry, 10);
    EXPECT_TRUE(s.UsePasv);      // default true
    EXPECT_FALSE(s.ShowHidden);  // default false
    EXPECT_FALSE(s.Antiidle);
    EXPECT_EQ(s.FontSize, 12);
}

TEST_F(SettingsTest, ListsOfTheGeneralLoader)
{
    PutFile(IniPath(), "[Extensions]\r\ne1=.txt\r\ne2=.\r\ne3=*.htm\r\ne4=readme\r\n"
                       "[Skip]\r\ns1=*.bak\r\ns3=*.tmp\r\nEnabled=1\r\n"
                       "[Rename]\r\nr1=htm,html\r\n"
                       "[Proxy]\r\np1=intranet.local\r\np2=\r\np3=other.local\r\n");
    TIniFile ini(IniPath());
    TSettings s = DefaultSettings();
    s.NoProxyHosts = {"stale.example"};
    LoadSettings(ini, s);
    EXPECT_EQ(s.Extensions, (QStringList{"*.txt", ".", "*.htm", "readme"}));
    EXPECT_EQ(s.SkipList, QStringList{"*.bak"});
    EXPECT_TRUE(s.SkipEnabled);
    EXPECT_EQ(s.RenameRules, QStringList{"htm,html"});
    EXPECT_EQ(s.NoProxyHosts, QStringList{"intranet.local"});
}

TEST_F(SettingsTest, ServerSizeZeroReadsAsHundred)
{
    const struct {
        const char* value;
        int expected;
    } rows[] = {{"0", 100}, {"", 80}, {"120", 120}, {"x", 80}};
    for (const auto& r : rows) {
        PutFile(IniPath(), QByteArray("[Setup]\r\nServerSize=") + r.value + "\r\n");
        TIniFile ini(IniPath());
        TSettings s = DefaultSettings();
        LoadWindowState(ini, s, {0, 0, 800, 600});
        EXPECT_EQ(s.ServerSize, r.expected) << r.value;
    }
}

TEST_F(SettingsTest, SavingPreferencesKeepsBuffSizeAndWindowKeys)
{
    PutFile(IniPath(), "[Setup]\r\nBuffSize=500\r\nRemoteSize=123\r\nWindowState=1\r\nTop=7\r\nDelay=99\r\n"
                       "[History]\r\nh1=ftp.example.org\r\n");
    TIniFile ini(IniPath());
    TSettings s = DefaultSettings();
    LoadSettings(ini, s);
    s.Delay = 15;
    s.BuffSize = 9999;   // not the dialog's key
    s.RemoteSize = 1;    // nor this
    SavePreferences(ini, s, {"txt,gedit"}, {});
    EXPECT_EQ(ini.ReadInteger("Setup", "BuffSize", 0), 500);
    EXPECT_EQ(ini.ReadInteger("Setup", "RemoteSize", 0), 123);
    EXPECT_EQ(ini.ReadInteger("Setup", "WindowState", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Setup", "Top", 0), 7);
    EXPECT_EQ(ini.ReadInteger("Setup", "Delay", 0), 15);
    EXPECT_EQ(ini.ReadString("History", "h1"), "ftp.example.org");
    EXPECT_TRUE(AllLinesEndCrLf(FileBytes(IniPath())));
}

TEST_F(SettingsTest, PreferencesRoundTripThroughTheLoaders)
{
    TIniFile ini(IniPath());
    TSettings s = DefaultSettings();
    // Flip every key the dialog owns.
    for (const TSettingDef& def : SettingsTable()) {
        if (!def.OwnedByPreferences)
            continue;
        if (auto f = std::get_if<QString TSettings::*>(&def.Field))
            s.**f = QStringLiteral("v-") + QLatin1String(def.Key);
        else if (auto f = std::get_if<int TSettings::*>(&def.Field))
            s.**f = 1000 + int(qstrlen(def.Key));
        else if (auto f = std::get_if<bool TSettings::*>(&def.Field))
            s.*(*f) = !(s.*(*f));
    }
    s.SkipList = {"*.bak", "", "*.tmp"};
    s.SkipEnabled = true;
    SavePreferences(ini, s, {}, {"short", "123456", "1234567", "intranet.example"});
    TSettings loaded = DefaultSettings();
    LoadSettings(ini, loaded);
    LoadDisplaySettings(ini, loaded);
    s.SkipList = {"*.bak", "*.tmp"};
    s.NoProxyHosts = {"1234567", "intranet.example"};  // lines of 6 characters or fewer are left out
    s.BuffSize = loaded.BuffSize;
    EXPECT_EQ(loaded, s);
    EXPECT_EQ(ini.ReadString("Proxy", "p1"), "1234567");
    EXPECT_EQ(ini.ReadBool("Setup", "ShowDirMessage", true), s.MessageWin);
}

TEST_F(SettingsTest, ProxyPasswordIsStoredScrambled)
{
    TIniFile ini(IniPath());
    TSettings s = DefaultSettings();
    s.ProxyPass = "hunter2";
    SavePreferences(ini, s, {}, {});
    EXPECT_FALSE(FileBytes(IniPath()).contains("hunter2"));
    EXPECT_TRUE(ini.ReadString("Setup", "ProxyPass").startsWith(PasswordMarker));
    TSettings loaded = DefaultSettings();
    LoadDisplaySettings(ini, loaded);
    EXPECT_EQ(loaded.ProxyPass, "hunter2");
}

TEST_F(SettingsTest, WindowStateAtClose)
{
    const struct {
        TWindowShowState show;
        bool active;
        int expected;
        bool rect;
    } rows[] = {{TWindowShowState::Normal, true, 1, true},     {TWindowShowState::Maximized, true, 2, false},
                {TWindowShowState::Minimized, true, 0, false}, {TWindowShowState::Normal, false, 2, true},
                {TWindowShowState::Minimized, false, 2, false}};
    for (const auto& r : rows) {
        QFile::remove(IniPath());
        TIniFile ini(IniPath());
        TWindowCloseState w;
        w.Show = r.show;
        w.Active = r.active;
        w.Top = 5;
        w.Left = 6;
        w.Width = 700;
        w.Height = 500;
        w.RemoteSize = 350;
        SaveWindowState(ini, w);
        EXPECT_EQ(ini.ReadInteger("Setup", "WindowState", -1), r.expected);
        EXPECT_EQ(ini.ReadSection("Setup").Value("Top").isEmpty(), !r.rect);
    }
    const QByteArray bytes = FileBytes(IniPath());
    EXPECT_EQ(bytes,
              "[Setup]\r\nVersion=2.50\r\nWindowState=2\r\nRemoteSize=350\r\nServerSize=0\r\nRemoteIcon=3\r\n"
              "LocalIcon=3\r\nShowLinks=1\r\nShowQueue=1\r\nShowToolbar=1\r\nShowInfoPanel=1\r\n"
              "QueueVisible=1\r\nQueueSize=0\r\nResolveFile=0\r\n");
}

TEST_F(SettingsTest, LoginHistoryHidesPasswordsAndReadsOlderPlainEntries)
{
    const QStringList entries{"ftp.example.org", "files.example.net:2121", "host.example:bob:s3cr:et:2121",
                              "other.example:alice:pw", "x.example:carol:"};
    TIniFile ini(IniPath());
    WriteLoginHistory(ini, entries);
    const QByteArray bytes = FileBytes(IniPath());
    EXPECT_FALSE(bytes.contains("s3cr"));
    EXPECT_FALSE(bytes.contains(":pw"));
    EXPECT_TRUE(bytes.contains("h2=files.example.net:2121\r\n"));
    EXPECT_EQ(ReadLoginHistory(ini), entries);

    PutFile(IniPath(), "[History]\r\nh1=old.example:dave:plain:21\r\nh2=old2.example\r\nh4=gap.example\r\n");
    EXPECT_EQ(ReadLoginHistory(ini), (QStringList{"old.example:dave:plain:21", "old2.example"}));
}

TEST_F(SettingsTest, CheckRangeAcceptsWholeNumbersInRangeOnly)
{
    const struct {
        const char* text;
        int low, high;
        bool ok;
    } rows[] = {{"0", 0, 255, true},     {"255", 0, 255, true}, {"256", 0, 255, false}, {"-1", 0, 255, false},
                {"abc", 0, 255, false},  {"", 0, 255, false},   {"1.5", 0, 255, false}, {" 5", 0, 255, false},
                {"32000", 0, 32000, true}, {"99999999999999999999", 0, 32000, false}, {"-", 0, 10, false}};
    for (const auto& r : rows) {
        TScriptedPrompts prompts;
        EXPECT_EQ(CheckRange(prompts, QString::fromLatin1(r.text), r.low, r.high), r.ok) << r.text;
        if (r.ok) {
            EXPECT_TRUE(prompts.Questions().isEmpty());
        } else {
            ASSERT_EQ(prompts.Questions().size(), 1) << r.text;
            const auto& q = prompts.Questions().front();
            EXPECT_EQ(q.messageKind, TMessageKind::Error);
            EXPECT_EQ(q.buttons, TMessageButtons::Ok);
            EXPECT_EQ(q.text, QStringLiteral("Value must be in the range %1-%2").arg(r.low).arg(r.high));
        }
    }
}

}  // namespace
