// The Site Manager, Add Site and the Sites menu offscreen in the real main window, with scripted
// prompts: the flows a user goes through, checked in sites.ini and on the controls.
#include "../session/ClientTestSupport.h"
#include "client/session/ConnectionControl.h"
#include "client/session/SiteCommands.h"
#include "client/sites/SiteManagerDialog.h"
#include "ftp/Ftp.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::session;

namespace {

const QByteArray TwoGroups = "[_Groups_]\r\ng1=Work\r\ng2=Home\r\nImport=1\r\n"
                             "[_Work_]\r\ns1=Alpha\r\ns2=beta\r\n"
                             "[Alpha]\r\nIP=alpha.example\r\n[beta]\r\nIP=beta.example\r\nUser=bob\r\n"
                             "[_Home_]\r\ns1=Nas\r\n[Nas]\r\nIP=nas.local\r\n";

QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts.append(a->text());
    return texts;
}

void Select(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    list->setCurrentItem(items.first());
    emit list->itemClicked(items.first());
}

void Retype(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Drives a whole Site Manager session opened from the Sites menu: a site is added to the second
// group, filled in, saved, renamed, and the dialog is closed with Exit. The checks then cover both
// the file on disk and the rebuilt Sites menu.
TEST(SiteManagerWindow, AddTypeSaveRenameAndExitFromTheSitesMenu)
{
    TMainWindowFixture f;
    f.WriteFile("sites.ini", TwoGroups);
    TRecordingMain& w = f.Open();
    TScriptedPrompts& prompts = f.Prompts();
    bool ran = false;
    // The site commands hand the dialog to RunDialog, and its return value is used as the dialog's
    // result. The lambda works the controls while the dialog is up and returns result() once Exit
    // has closed it.
    w.SiteCommands().RunDialog = [&](QDialog& dialog) {
        ran = true;
        auto& d = dynamic_cast<TfrmSite&>(dialog);
        d.show();
        EXPECT_EQ(d.windowTitle(), "Site Manager");
        EXPECT_EQ(d.infoFrame->currentIndex(), 0);  // "Thank you for using Corvane"
        EXPECT_FALSE(d.btnSave->isVisible());
        // Setting the index from code does not emit activated, so the test emits it to load the
        // group's sites. Index 1 shows the two Work sites, Alpha and beta.
        d.GroupList->setCurrentIndex(1);
        emit d.GroupList->activated(1);
        EXPECT_EQ(d.SiteList->count(), 2);

        // The queued input answers the site name prompt. The new site starts with Save shown but
        // disabled, and the first edit enables it.
        prompts.QueueInput("New Box");
        d.btnAddSite->click();
        EXPECT_EQ(d.txtSiteName->text(), "New Box");
        EXPECT_TRUE(d.btnSave->isVisible());
        EXPECT_FALSE(d.btnSave->isEnabled());
        Retype(d.txtServer, "box.example");
        Retype(d.txtUsername, "carol");
        EXPECT_FALSE(d.chkAnonymous->isChecked());
        Retype(d.txtPassword, "pw");
        d.chkSavePass->setChecked(false);
        // A new site asks for TLS where offered; implicit TLS suggests its port while it is 21.
        EXPECT_EQ(d.cboSecurity->currentText(), "Explicit TLS if the server offers it");
        EXPECT_EQ(d.lblTrustedCert->text(), "None");
        EXPECT_FALSE(d.btnForgetCert->isEnabled());
        // Switching back to explicit TLS puts the port back to 21. The file later holds this
        // choice as Security=2.
        d.cboSecurity->setCurrentIndex(d.cboSecurity->findText("Implicit TLS"));
        EXPECT_EQ(d.txtPort->text(), "990");
        d.cboSecurity->setCurrentIndex(d.cboSecurity->findText("Explicit TLS required"));
        EXPECT_EQ(d.txtPort->text(), "21");
        EXPECT_GE(d.cboEncoding->findData("windows-1252"), 0);
        d.cboEncoding->setCurrentIndex(d.cboEncoding->findData("windows-1252"));
        // The value 70000 raises a range message as soon as it is typed, yet it still counts as an
        // edit, so Save is enabled. Saving is then refused with a second message, so the port has
        // to be corrected before the save can go through.
        Retype(d.txtPort, "70000");
        EXPECT_EQ(prompts.Texts().last(), "Value must be in the range 1-65535");
        EXPECT_TRUE(d.btnSave->isEnabled());
        d.btnSave->click();  // refused: the port
        EXPECT_EQ(prompts.Texts().last(), "Port must be a whole number in the range 1-65535.");
        Retype(d.txtPort, "2121");
        d.btnSave->click();
        // Save is disabled again after a successful save, since no edits are pending.
        EXPECT_FALSE(d.btnSave->isEnabled());

        // A name that is already taken is refused with a message and the site keeps its name. The
        // second name is accepted, and the list entry at row 2, after Alpha and beta, changes with
        // it.
        prompts.QueueInput("Alpha");  // taken
        d.btnRename->click();
        EXPECT_EQ(prompts.Texts().last(), "A site named \"Alpha\" already exists.  Please choose another name.");
        prompts.QueueInput("Gamma Box");
        d.btnRename->click();
        EXPECT_EQ(d.txtSiteName->text(), "Gamma Box");
        EXPECT_EQ(d.SiteList->item(2)->text(), "Gamma Box");
        d.btnExit->click();
        return d.result();
    };
    w.Actions().mnuSiteManager->trigger();
    ASSERT_TRUE(ran);

    // The file is read back from the fixture's home folder. The renamed site is stored only under
    // its new name.
    TIniFile ini(f.Home() + "/sites.ini");
    EXPECT_EQ(ini.ReadList("_Work_", "s"), (QStringList{"Alpha", "beta", "Gamma Box"}));
    EXPECT_EQ(ini.ReadString("Gamma Box", "IP"), "box.example");
    EXPECT_EQ(ini.ReadString("Gamma Box", "Port"), "2121");
    EXPECT_EQ(ini.ReadString("Gamma Box", "User"), "carol");
    EXPECT_TRUE(ini.ReadString("Gamma Box", "Pass").isEmpty());  // "Save Password" unchecked
    EXPECT_EQ(ini.ReadString("Gamma Box", "Security"), "2");
    EXPECT_EQ(ini.ReadString("Gamma Box", "Encoding"), "windows-1252");
    EXPECT_FALSE(ini.SectionExists("New Box"));
    // The sites menu was rebuilt.
    const QMenu* popup = w.SiteCommands().SitesPopup();
    ASSERT_EQ(MenuTexts(popup), (QStringList{"Work", "Home"}));
    EXPECT_EQ(MenuTexts(popup->actions()[0]->menu()), (QStringList{"Alpha", "beta", "Gamma Box"}));
}

// The same flow runs twice on fresh fixtures. Escape closes without asking and writes nothing.
// Exit, with AutoSave=0, asks whether to save, and the queued Yes writes the new remote path.
TEST(SiteManagerWindow, EscapeDropsUnsavedChangesExitAsks)
{
    for (const bool escape : {true, false}) {
        TMainWindowFixture f;
        f.WriteFile("sites.ini", TwoGroups);
        f.WriteFile("corvane.ini", "[Setup]\r\nAutoSave=0\r\n");
        TRecordingMain& w = f.Open();
        // The Yes answer is queued in both runs. In the Escape run no prompt is shown, as the
        // empty text list confirms.
        f.Prompts().QueueAnswer(prYes);
        w.SiteCommands().RunDialog = [&](QDialog& dialog) {
            auto& d = dynamic_cast<TfrmSite&>(dialog);
            d.show();
            d.GroupList->setCurrentIndex(1);
            emit d.GroupList->activated(1);
            Select(d.SiteList, "Alpha");
            d.btnEdit->click();
            Retype(d.txtRemotePath, "/changed");
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.btnExit->click();
            return d.result();
        };
        w.Actions().mnuSiteManager->trigger();
        TIniFile ini(f.Home() + "/sites.ini");
        // The Remote path field is stored under the RemoteDir key.
        EXPECT_EQ(ini.ReadString("Alpha", "RemoteDir"), escape ? "" : "/changed");
        EXPECT_EQ(f.Prompts().Texts(), escape ? QStringList() : QStringList{"Save changes to current site ?"});
    }
}

// Both Work sites are moved to Home at once through the Move Site dialog, which hides the name
// field when moving.
TEST(SiteManagerWindow, MoveSiteDialogHidesTheNameAndMovesTheSelection)
{
    TMainWindowFixture f;
    f.WriteFile("sites.ini", TwoGroups);
    TRecordingMain& w = f.Open();
    w.SiteCommands().RunDialog = [&](QDialog& dialog) {
        auto& d = dynamic_cast<TfrmSite&>(dialog);
        d.show();
        d.GroupList->setCurrentIndex(1);
        emit d.GroupList->activated(1);
        d.SiteList->selectAll();
        // The "Move Site" dialog runs modally: answer it when it shows.
        QTimer::singleShot(0, &d, [&d] {
            auto* move = d.findChild<TfrmSiteGroup*>();
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->windowTitle(), "Move Site");
            EXPECT_FALSE(move->txtSiteName->isVisible());
            move->txtSiteGroup->setCurrentText("Home");
            move->btnOK->click();
        });
        d.Manager().MoveSites();
        d.ShowModel();
        // Both sites have left Work, so its list is empty.
        EXPECT_EQ(d.SiteList->count(), 0);
        d.btnExit->click();
        return d.result();
    };
    w.Actions().mnuSiteManager->trigger();
    TIniFile ini(f.Home() + "/sites.ini");
    // The moved sites end up in Home ahead of Nas, and Work's list in the file is empty.
    EXPECT_EQ(ini.ReadList("_Home_", "s"), (QStringList{"Alpha", "beta", "Nas"}));
    EXPECT_TRUE(ini.ReadList("_Work_", "s").isEmpty());
}

// SiteMenuColumns turns a site count into column sizes. For 45 sites the result is 19, 20 and 6:
// the first column holds 19 sites plus a link to the next column, a full later column holds 20
// plus a link, and the last column holds what is left. 19 sites fit in one column, and 0 gives no
// columns.
TEST(SitesMenu, EntriesFollowTheSessionAndGroupsBreakIntoColumns)
{
    EXPECT_EQ(SiteMenuColumns(45), (QList<int>{19, 20, 6}));
    EXPECT_EQ(SiteMenuColumns(19), (QList<int>{19}));
    EXPECT_EQ(SiteMenuColumns(0), QList<int>());

    TMainWindowFixture f;
    // The group holds 45 sites, site101 to site145, each with its own section, so the menu needs
    // three columns.
    QByteArray big = "[_Groups_]\r\ng1=Many\r\n[_Many_]\r\n", sections;
    for (int i = 1; i <= 45; ++i) {
        big += "s" + QByteArray::number(i) + "=site" + QByteArray::number(100 + i) + "\r\n";
        sections += "[site" + QByteArray::number(100 + i) + "]\r\nIP=h\r\n";
    }
    f.WriteFile("sites.ini", big + sections);
    TRecordingMain& w = f.Open();
    const QMenu* many = w.SiteCommands().SitesPopup()->actions()[0]->menu();
    ASSERT_EQ(many->actions().size(), 20);  // 19 sites and the next column
    // The 20th entry opens the second column. That column's 21st entry opens the last one, with 6
    // sites.
    const QMenu* second = many->actions()[19]->menu();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->actions().size(), 21);
    EXPECT_EQ(second->actions()[20]->menu()->actions().size(), 6);

    // Rule 20: nothing typed: all off; a typed host without a site: Add only; a site: the rest.
    const TMainActions& a = w.Actions();
    // SitesMenuOpened is called first because it sets the enabled flags. The flags are then read
    // in the order Add, Edit, Shortcut, Save local path, Save remote path, Browse.
    auto states = [&] {
        w.SiteCommands().SitesMenuOpened();
        return QList<bool>{a.mnuAddSite->isEnabled(), a.mnuEditSite->isEnabled(), a.mnuCreateShortcut->isEnabled(),
                           a.mnuSaveLocalPath->isEnabled(), a.mnuSaveRemotePath->isEnabled(),
                           a.mnuBrowseServer->isEnabled()};
    };
    EXPECT_EQ(states(), (QList<bool>{false, false, false, false, false, false}));
    auto fields = w.Bar().Fields();
    fields.server = "ftp.example";
    w.Bar().SetFields(fields);
    EXPECT_EQ(states(), (QList<bool>{true, false, false, false, false, false}));
    // With a current site, Add turns off while Edit, Shortcut and Save local path turn on. Save
    // remote path and Browse stay off in this case.
    w.Connection().CurrentSiteName = "site101";
    EXPECT_EQ(states(), (QList<bool>{false, true, true, true, false, false}));
}

// While a download is running, choosing another site only shows the refusal and leaves the current
// site and the state as they were.
TEST(SitesMenu, ChoosingASiteDuringATransferChangesNothing)
{
    TMainWindowFixture f;
    f.WriteFile("sites.ini", TwoGroups);
    TRecordingMain& w = f.Open();
    w.Connection().State = ssDownloading;
    w.Connection().CurrentSiteName = "Nas";
    w.SiteCommands().SiteMenuClick("Alpha", 0);
    EXPECT_EQ(f.Prompts().Texts(), QStringList{"A file transfer is in progress.  You must stop the transfer before "
                                               "you can log on another server."});
    EXPECT_EQ(w.Connection().CurrentSiteName, "Nas");
    EXPECT_EQ(w.Connection().State, ssDownloading);
    // The state is set back before the fixture is destroyed.
    w.Connection().State = ssNotConnected;
}

// Add Site takes its values from the typed fields. The group defaults to Work, the first group in
// the menu. A taken name is trimmed and refused, and the dialog stays open with result 0. The
// login is kept only when the user is not anonymous, and the typed password never appears in the
// file as typed.
TEST(SiteCommands, AddCurrentSiteStoresTheLoginUnlessAnonymous)
{
    for (const bool anonymous : {true, false}) {
        TMainWindowFixture f;
        f.WriteFile("sites.ini", TwoGroups);
        TRecordingMain& w = f.Open();
        auto fields = w.Bar().Fields();
        fields.server = "files.example";
        fields.user = anonymous ? "anonymous" : "dave";
        fields.password = "secret";
        w.Bar().SetFields(fields);
        // The stored port comes from the FTP session's port.
        w.Ftp().FtpPort = 2121;
        w.SiteCommands().RunDialog = [&](QDialog& dialog) {
            auto& d = dynamic_cast<TfrmSiteGroup&>(dialog);
            EXPECT_EQ(d.windowTitle(), "Add Site");
            EXPECT_EQ(d.txtSiteGroup->currentText(), "Work");  // the menu's order
            d.txtSiteName->setText("  Alpha ");
            d.btnOK->click();  // taken: stays open
            EXPECT_EQ(d.txtSiteName->text(), "Alpha");
            EXPECT_EQ(d.result(), 0);
            d.txtSiteName->setText("Files");
            d.btnOK->click();
            return d.result();
        };
        w.Actions().btnAddSite->trigger();
        TIniFile ini(f.Home() + "/sites.ini");
        EXPECT_EQ(ini.ReadList("_Work_", "s"), (QStringList{"Alpha", "beta", "Files"}));
        EXPECT_EQ(ini.ReadString("Files", "IP"), "files.example");
        EXPECT_EQ(ini.ReadString("Files", "Port"), "2121");
        EXPECT_EQ(ini.ReadString("Files", "User"), anonymous ? "" : "dave");
        EXPECT_EQ(ini.ReadString("Files", "Pass").isEmpty(), anonymous);
        EXPECT_FALSE(f.ReadFile("sites.ini").contains("secret"));
        // The new site becomes the current one and gives the application its title.
        EXPECT_EQ(w.Connection().CurrentSiteName, "Files");
        EXPECT_EQ(w.ApplicationTitle, "Files");
    }
}

TEST(SiteCommands, SavePathsAndDesktopShortcutForTheCurrentSite)
{
    // HOME points at a temporary folder. XDG_CONFIG_HOME points at a folder that does not exist,
    // so no user-dirs file is found and the desktop folder falls back to HOME/Desktop, where the
    // launcher is then looked for.
    QTemporaryDir xdg;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", xdg.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (xdg.path() + "/none").toUtf8());
    {
        TMainWindowFixture f;
        f.WriteFile("sites.ini", TwoGroups);
        TRecordingMain& w = f.Open();
        auto fields = w.Bar().Fields();
        fields.server = "Nas";
        w.Bar().SetFields(fields);
        w.Connection().CurrentSiteName = "Nas";
        w.Actions().mnuSaveLocalPath->trigger();
        TIniFile ini(f.Home() + "/sites.ini");
        EXPECT_EQ(ini.ReadString("Nas", "LocalDir"), w.CurrentLocalDir());
        // The program path contains a space, to check that Exec quotes it and appends the site
        // name as a separate argument.
        w.SiteCommands().ProgramPath = "/opt/corvane dir/corvane";
        w.Actions().btnShortcut->trigger();
        QFile launcher(xdg.path() + "/Desktop/Nas.desktop");
        ASSERT_TRUE(launcher.open(QIODevice::ReadOnly));
        EXPECT_TRUE(launcher.readAll().contains("Exec=\"/opt/corvane dir/corvane\" Nas\n"));
    }
    qputenv("HOME", oldHome);
    // qgetenv returns a null array for an unset variable, so a variable that was unset is unset
    // again rather than set to an empty value.
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
}

// With ShowSiteManager=1 and no sites.ini, processing the command line opens the manager once. It
// opens later rather than at once, hence the wait with a 5 second limit. The lambda returns 1 when
// the manager's groups are just Personal.
TEST(SiteCommands, SiteManagerAtStartWhenTheSettingAsks)
{
    TMainWindowFixture f;
    f.WriteFile("corvane.ini", "[Setup]\r\nShowSiteManager=1\r\n");
    TRecordingMain& w = f.Open();
    int shown = 0;
    w.SiteCommands().RunDialog = [&](QDialog& dialog) {
        ++shown;
        return int(dynamic_cast<TfrmSite&>(dialog).Manager().Groups == QStringList{"Personal"});
    };
    w.ProcessCommandLine({});
    WaitUntil([&] { return shown > 0; }, 5000);
    EXPECT_EQ(shown, 1);

    // The "FTP Server" button and the frame menu's entry reach the same commands.
    w.Actions().mnuFrameSiteManager->trigger();
    EXPECT_EQ(shown, 2);
}

}  // namespace
