// The preferences dialog's "&OK" as file work: the form read from the held settings and
// corvane.ini, checked as a whole, written, and read back as the program reads it at start.
#include "client/session/PreferencesFile.h"
#include "client/session/Settings.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

namespace {

// Each test builds the settings file's path with the fixture's Path and SettingsFileName, so every
// read and write in the test touches that one file.
class PreferencesFileTest : public TempHomeTest {
protected:
    QString IniPath() const { return Path(SettingsFileName); }

    // What the program holds after reading the file, as at start.
    TSettings Held(const TIniFile& ini) const
    {
        // Starting from DefaultSettings and then letting ReloadSettings overwrite from the ini
        // means any key missing from the file keeps its default; the missing-keys test depends on
        // this.
        TSettings s = DefaultSettings();
        ReloadSettings(ini, s);
        return s;
    }
};

// One changed value per key, on every page; each must come back through the file.
struct TPageChange {
    // The page a failure message names, so a broken key can be found in the dialog.
    TPreferencesPage page;
    const char* key;
    // Several changes type extra blanks (Email, Retry, Editor), so this is the trimmed text
    // expected in the file, not the text put into the form.
    const char* stored;  // the key's text in [Setup] afterwards
    // Edits either a TSettings value or a raw NumberTexts entry. By this table, index 0 is Delay,
    // 1 Retry, 2 RetryDelay, 3 IdleTime and 4 ProxyPort.
    std::function<void(TPreferencesForm&)> change;
};

const std::vector<TPageChange>& PageChanges()
{
    // A function-local static, built on the first call and shared by both loops of the round-trip
    // test, so the keys checked in the file are exactly the keys that were changed.
    static const std::vector<TPageChange> changes{
        {ppGeneral, "Email", "me@example.org", [](auto& f) { f.Values.Email = "  me@example.org "; }},
        {ppGeneral, "Path", "/srv/files", [](auto& f) { f.Values.Path = "/srv/files"; }},
        {ppGeneral, "Log", "1", [](auto& f) { f.Values.Log = true; }},
        {ppGeneral, "LogFile", "/tmp/x/corvane.log", [](auto& f) { f.Values.LogFile = "/tmp/x/corvane.log"; }},
        {ppGeneral, "DefaultViewer", "0", [](auto& f) { f.Values.DefaultViewer = false; }},
        {ppGeneral, "Viewer", "/usr/bin/less", [](auto& f) { f.Values.Viewer = "/usr/bin/less"; }},
        {ppAdvanced, "Delay", "12", [](auto& f) { f.NumberTexts[0] = "12"; }},
        {ppAdvanced, "Retry", "3", [](auto& f) { f.NumberTexts[1] = " 3"; }},
        {ppAdvanced, "RetryDelay", "7", [](auto& f) { f.NumberTexts[2] = "7"; }},
        {ppAdvanced, "DoubleClick", "3", [](auto& f) { f.Values.DoubleClick = 3; }},
        {ppAdvanced, "ConnectSound", "6", [](auto& f) { f.Values.ConnectSound = 6; }},
        {ppAdvanced, "ConnectWav", "/snd/up.wav", [](auto& f) { f.Values.ConnectWav = "/snd/up.wav"; }},
        {ppAdvanced, "TransferSound", "2", [](auto& f) { f.Values.TransferSound = 2; }},
        {ppAdvanced, "TransferWav", "/snd/done.wav", [](auto& f) { f.Values.TransferWav = "/snd/done.wav"; }},
        {ppAdvanced, "ShowSiteManager", "1", [](auto& f) { f.Values.ShowSiteManager = true; }},
        {ppView, "AutoSort", "4", [](auto& f) { f.Values.AutoSort = 4; }},
        {ppView, "AlphaSort", "1", [](auto& f) { f.Values.AlphaSort = true; }},
        {ppView, "ReceiveRefresh", "0", [](auto& f) { f.Values.ReceiveRefresh = false; }},
        {ppView, "LocalAutoSize", "0", [](auto& f) { f.Values.LocalAutoSize = false; }},
        {ppView, "AutoRefresh", "0", [](auto& f) { f.Values.AutoRefresh = false; }},
        {ppView, "RemoteAutoSize", "0", [](auto& f) { f.Values.RemoteAutoSize = false; }},
        {ppView, "SelectLine", "1", [](auto& f) { f.Values.SelectLine = true; }},
        {ppView, "HideHeader", "1", [](auto& f) { f.Values.HideHeader = true; }},
        {ppOptions, "FontName", "DejaVu Sans", [](auto& f) { f.Values.FontName = "DejaVu Sans"; }},
        {ppOptions, "FontSize", "11", [](auto& f) { f.Values.FontSize = 11; }},
        {ppOptions, "ConfirmDel", "0", [](auto& f) { f.Values.ConfirmDel = false; }},
        {ppOptions, "ExitWarn", "0", [](auto& f) { f.Values.ExitWarn = false; }},
        {ppOptions, "ConfirmQueue", "0", [](auto& f) { f.Values.ConfirmQueue = false; }},
        {ppOptions, "ConfirmMove", "0", [](auto& f) { f.Values.ConfirmMove = false; }},
        {ppOptions, "PreserveDate", "1", [](auto& f) { f.Values.PreserveDate = true; }},
        {ppOptions, "Hide", "1", [](auto& f) { f.Values.Hide = true; }},
        {ppOptions, "ShowHidden", "1", [](auto& f) { f.Values.ShowHidden = true; }},
        {ppOptions, "AutoSave", "0", [](auto& f) { f.Values.AutoSave = false; }},
        {ppOptions, "ShowMessages", "0", [](auto& f) { f.Values.ShowMessages = false; }},
        {ppOptions, "MessageWin", "0", [](auto& f) { f.Values.MessageWin = false; }},
        {ppOptions, "AntiIdle", "0", [](auto& f) { f.Values.Antiidle = false; }},
        {ppOptions, "IdleTime", "255", [](auto& f) { f.NumberTexts[3] = "255"; }},
        {ppOptions, "FreeSpace", "0", [](auto& f) { f.Values.FreeSpace = false; }},
        {ppOptions, "RestoreState", "0", [](auto& f) { f.Values.RestoreState = false; }},
        {ppTransfer, "ForceLowerCase", "2", [](auto& f) { f.Values.ForceLowerCase = 2; }},
        {ppTransfer, "ShowCps", "1", [](auto& f) { f.Values.ShowCps = true; }},
        {ppTransfer, "ResumeMode", "3", [](auto& f) { f.Values.ResumeMode = 3; }},
        {ppTransfer, "UploadMode", "2", [](auto& f) { f.Values.UploadMode = 2; }},
        {ppTransfer, "XferOption", "3", [](auto& f) { f.Values.XferOption = 3; }},
        {ppSkipList, "SkipNull", "1", [](auto& f) { f.Values.SkipNull = true; }},
        {ppSkipList, "SkipDir", "1", [](auto& f) { f.Values.SkipDir = true; }},
        {ppEditors, "Editor", "/usr/bin/vim", [](auto& f) { f.Values.Editor = "/usr/bin/vim "; }},
        {ppDDE, "DDEService", "svc", [](auto& f) { f.Values.DDEService = "svc"; }},
        {ppDDE, "DDETopic", "top", [](auto& f) { f.Values.DDETopic = "top"; }},
        {ppDDE, "DDECommand", "cmd", [](auto& f) { f.Values.DDECommand = "cmd"; }},
        {ppDDE, "DDEPrompt", "1", [](auto& f) { f.Values.DDEPrompt = true; }},
        {ppDDE, "DDEFilter", "1", [](auto& f) { f.Values.DDEFilter = true; }},
        {ppDDE, "DDEShow", "0", [](auto& f) { f.Values.DDEShow = false; }},
        {ppProxy, "UsePasv", "0", [](auto& f) { f.Values.UsePasv = false; }},
        {ppProxy, "EnableProxy", "1", [](auto& f) { f.Values.EnableProxy = true; }},
        {ppProxy, "ProxyHost", "proxy.example", [](auto& f) { f.Values.ProxyHost = "proxy.example"; }},
        {ppProxy, "ProxyPort", "8021", [](auto& f) { f.NumberTexts[4] = "8021"; }},
        {ppProxy, "ProxyUser", "pu", [](auto& f) { f.Values.ProxyUser = "pu"; }},
        {ppProxy, "ProxyMode", "3", [](auto& f) { f.Values.ProxyMode = 3; }},
    };
    return changes;
}

// Every key is changed at once, written in one WritePreferencesForm call, checked as file text,
// then read back the way the program reads it at start and compared with the edited form.
TEST_F(PreferencesFileTest, EveryPageKeyRoundTripsThroughTheFile)
{
    TIniFile ini(IniPath());
    // The form comes from the held settings and from the ini itself, the same way the dialog is
    // filled when it opens.
    TPreferencesForm form = ReadPreferencesForm(Held(ini), ini);
    for (const TPageChange& c : PageChanges())
        c.change(form);
    form.Values.ProxyPass = " secret with blanks ";
    form.Values.SkipEnabled = true;
    // A blank-only mask and a trailing blank: the file shows the blank entry dropped and "*.tmp "
    // trimmed, so it is stored as s2.
    form.Values.SkipList = {"*.bak", " ", "*.tmp "};
    form.Editors = {{".htm;.html", "/usr/bin/bluefish"}, {".c", "/usr/bin/vim,with,commas"}};
    // An empty line and a five-character line are in the form, but only the two longer lines reach
    // the Proxy list in the file.
    form.ProxyLines = {"intranet.example", "", "short", "10.0.0.0/8"};
    // A std::nullopt result means nothing was refused. ASSERT stops the test here so the checks
    // below never read a file that was not written.
    ASSERT_EQ(WritePreferencesForm(ini, form), std::nullopt);

    for (const TPageChange& c : PageChanges())
        EXPECT_EQ(ini.ReadString("Setup", c.key), QString::fromLatin1(c.stored))
            << c.key << " (page " << PreferencesPageCaption(c.page).toStdString() << ")";
    EXPECT_NE(ini.ReadString("Setup", "ProxyPass"), "secret with blanks");  // scrambled
    EXPECT_EQ(ini.ReadString("Skip", "s2"), "*.tmp");
    EXPECT_EQ(ini.ReadString("Skip", "Enabled"), "1");
    // An editor row is written as extension, ",", then the editor path with its own commas kept.
    // The round trip works only because reading splits at the first comma.
    EXPECT_EQ(ini.ReadString("Editors", "e2"), ".c,/usr/bin/vim,with,commas");
    // ReadList gathers the numbered p keys of [Proxy] into one list.
    EXPECT_EQ(ini.ReadList("Proxy", "p"), QStringList({"intranet.example", "10.0.0.0/8"}));

    // The program reads it back at the next start; the dialog opens with what was written.
    const TSettings held = Held(ini);
    // The password comes back with its leading and trailing blanks, unlike Email, which comes back
    // trimmed.
    EXPECT_EQ(held.ProxyPass, " secret with blanks ");
    EXPECT_EQ(held.Email, "me@example.org");
    EXPECT_EQ(held.Delay, 12);
    EXPECT_EQ(held.ProxyPort, 8021);
    const TPreferencesForm reopened = ReadPreferencesForm(held, ini);
    form.Values.NoProxyHosts = {"intranet.example", "10.0.0.0/8"};  // lines of 6 characters or fewer go
    // This compares the whole TSettings, so any page key, list or flag that does not survive the
    // file makes this one check fail.
    EXPECT_EQ(reopened.Values, form.Values);
    EXPECT_EQ(reopened.Editors, form.Editors);  // split at the first ","
    // The numbers come back as plain text: " 3" has lost its blank, and each value is what was
    // written.
    EXPECT_EQ(reopened.NumberTexts, QStringList({"12", "3", "7", "255", "8021"}));
}

TEST_F(PreferencesFileTest, MissingKeysOpenAtTheirDefaultsAndAreWrittenWithThem)
{
    TIniFile ini(IniPath());
    TPreferencesForm form = ReadPreferencesForm(Held(ini), ini);
    // Defaults by index, from DefaultSettings: Delay 30, Retry 10, RetryDelay 0, IdleTime 45,
    // ProxyPort 21.
    EXPECT_EQ(form.NumberTexts, QStringList({"30", "10", "0", "45", "21"}));
    EXPECT_TRUE(form.Editors.isEmpty());
    ASSERT_EQ(WritePreferencesForm(ini, form), std::nullopt);
    const struct {
        const char* key;
        const char* stored;
    } defaults[] = {{"Delay", "30"},          {"Retry", "10"},        {"RetryDelay", "0"},  {"IdleTime", "45"},
                    {"ProxyPort", "21"},      {"Editor", ""}, {"DefaultViewer", "1"},
                    {"Log", "0"},             {"UsePasv", "1"},       {"FontName", "MS Sans Serif"},
                    {"FontSize", "8"},        {"ShowCps", "0"},       {"ReceiveRefresh", "1"}, {"DDEShow", "1"}};
    // Writing an untouched form puts the defaults into the file, so these keys are present
    // afterwards even though the file started without them. Editor is written as empty text.
    for (const auto& d : defaults)
        EXPECT_EQ(ini.ReadString("Setup", d.key), QString::fromLatin1(d.stored)) << d.key;
    // Compared with a default-constructed TSettings rather than a literal, so the test does not
    // pin the default address.
    EXPECT_EQ(ini.ReadString("Setup", "Email"), TSettings{}.Email);
}

TEST_F(PreferencesFileTest, OkWithoutChangesKeepsEveryValueAndTheKeysTheDialogDoesNotOwn)
{
    // Holds keys the dialog never shows (BuffSize, RemoteSize, the [Sites] section). Writing the
    // form must leave them as they are.
    PutFile(IniPath(), "[Setup]\r\nDelay=99\r\nHideHeader=1\r\nBuffSize=500\r\nRemoteSize=123\r\nLogFile=/l/c.log\r\n"
                       "Log=0\r\nViewer=/v\r\nDefaultViewer=1\r\n[Editors]\r\ne1=.txt,/usr/bin/gedit\r\n"
                       "[Sites]\r\nkept=yes\r\n");
    TIniFile ini(IniPath());
    TSettings held = Held(ini);
    // Changed only in the held copy. The form still shows the file's 1, because this one key is
    // read from the ini.
    held.HideHeader = false;  // the dialog reads this one from the file, not from the program
    TPreferencesForm form = ReadPreferencesForm(held, ini);
    EXPECT_TRUE(form.Values.HideHeader);
    ASSERT_EQ(WritePreferencesForm(ini, form), std::nullopt);
    // Delay travels through NumberTexts as "99" and is written back unchanged.
    EXPECT_EQ(ini.ReadString("Setup", "Delay"), "99");
    EXPECT_EQ(ini.ReadString("Setup", "HideHeader"), "1");
    EXPECT_EQ(ini.ReadString("Setup", "BuffSize"), "500");
    EXPECT_EQ(ini.ReadString("Setup", "RemoteSize"), "123");
    // Logging off keeps the log file; the default viewer keeps the viewer path.
    EXPECT_EQ(ini.ReadString("Setup", "LogFile"), "/l/c.log");
    EXPECT_EQ(ini.ReadString("Setup", "Viewer"), "/v");
    EXPECT_EQ(ini.ReadString("Editors", "e1"), ".txt,/usr/bin/gedit");
    EXPECT_EQ(ini.ReadString("Sites", "kept"), "yes");
}

TEST_F(PreferencesFileTest, RefusedFieldIsNamedAndNothingIsWritten)
{
    // The exact bytes that must still be in the file after each refused write.
    const QByteArray before = "[Setup]\r\nDelay=99\r\nEmail=old@example.org\r\n";
    const struct {
        std::function<void(TPreferencesForm&)> change;
        TPreferencesPage page;
        const char* field;
        const char* message;
    } cases[] = {
        {[](auto& f) { f.NumberTexts[0] = "0"; }, ppAdvanced, "txtTimeout",
         "Connect Timeout (page Advanced): Value must be in the range 1-999"},
        {[](auto& f) { f.NumberTexts[1] = "ten"; }, ppAdvanced, "txtRetry",
         "Retry Count (page Advanced): Value must be in the range 0-999"},
        {[](auto& f) { f.NumberTexts[2] = "-1"; }, ppAdvanced, "txtRetryDelay", "Retry Delay (page Advanced)"},
        {[](auto& f) { f.NumberTexts[3] = "256"; }, ppOptions, "txtIdleInterval",
         "Interval (page Options): Value must be in the range 0-255"},
        {[](auto& f) { f.NumberTexts[4] = "65536"; }, ppProxy, "txtProxyPort",
         "Port (page Proxy): Value must be in the range 1-65535"},
        {[](auto& f) { f.NumberTexts[4] = "0x15"; }, ppProxy, "txtProxyPort", "Port (page Proxy)"},
        {[](auto& f) { f.Values.ProxyHost = QString(1100, u'h'); }, ppProxy, "txtProxyHost",
         "Host (page Proxy): A value longer than 1023"},
        {[](auto& f) { f.Values.DDECommand = "a\nb"; }, ppDDE, "txtCommand", "Command (page DDE): A value with a line break"},
        {[](auto& f) { f.Editors = {{".c,.h", "/usr/bin/vim"}}; }, ppEditors, "EditorList",
         "Extension(s) (page Editors): \".c,.h\" holds a \",\""},
    };
    for (const auto& c : cases) {
        // Each case starts from the same bytes and a freshly read form, so no case depends on the
        // one before.
        PutFile(IniPath(), before);
        TIniFile ini(IniPath());
        TPreferencesForm form = ReadPreferencesForm(Held(ini), ini);
        // A valid change on an earlier page. The unchanged file below proves that one refused
        // field stops the whole write, not just that field.
        form.Values.Email = "new@example.org";  // a valid change on the first page
        c.change(form);
        const std::optional<TPreferenceRefusal> refusal = WritePreferencesForm(ini, form);
        ASSERT_TRUE(refusal.has_value()) << c.message;
        EXPECT_EQ(refusal->Page, c.page) << c.message;
        EXPECT_EQ(refusal->Field, QString::fromLatin1(c.field)) << c.message;
        // startsWith, because some expected texts give only the field and page (for example "Retry
        // Delay (page Advanced)"), leaving the rest of the message open. Cases such as "0x15" and
        // "ten" show that only plain decimal text is accepted.
        EXPECT_TRUE(refusal->Message.startsWith(QString::fromUtf8(c.message))) << refusal->Message.toStdString();
        // Byte equality: a write that changed only formatting would still fail here.
        EXPECT_EQ(FileBytes(IniPath()), before) << c.message;
    }
}

// Empty or blank-only number text is not refused. The key's default is written instead (30 and
// 21), not the file's earlier 99 and 8021.
TEST_F(PreferencesFileTest, EmptyNumberFieldIsTheKeysDefault)
{
    PutFile(IniPath(), "[Setup]\r\nDelay=99\r\nProxyPort=8021\r\n");
    TIniFile ini(IniPath());
    TPreferencesForm form = ReadPreferencesForm(Held(ini), ini);
    form.NumberTexts[0] = "";
    form.NumberTexts[4] = "  ";
    ASSERT_EQ(WritePreferencesForm(ini, form), std::nullopt);
    EXPECT_EQ(ini.ReadString("Setup", "Delay"), "30");
    EXPECT_EQ(ini.ReadString("Setup", "ProxyPort"), "21");
}

}  // namespace
