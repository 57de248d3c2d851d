// The preferences dialog offscreen (its pages, captions, enabling and range check) and the main
// window's "&Preferences" items: a changed setting takes effect at once, a refused one changes
// nothing, the extension lists and the custom commands reach the program without a restart.
#include "ClientTestSupport.h"
#include "client/dialogs/CustomCommandsDialog.h"
#include "client/dialogs/ExtensionListDialogs.h"
#include "client/dialogs/PreferencesDialog.h"
#include "client/session/CustomCommandMenu.h"
#include "client/session/StatusBar.h"
#include "client/session/WindowTransfers.h"
#include "controls/corvview.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace corvane::test;

namespace {

template <typename T>
T* Child(QWidget& w, const char* name)
{
    // Looks the child up by object name. EXPECT rather than ASSERT records a missing name as a
    // failure and returns null, so the caller can still go on.
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Triggers `action`, runs `drive` on the modal dialog it opens, and closes the dialog with Cancel
// if `drive` left it open. True when the dialog was seen.
template <typename T>
bool DriveModal(QAction* action, const std::function<void(T&)>& drive)
{
    // action->trigger() runs the dialog's modal loop and does not return until it closes. The 10
    // ms timer fires inside that loop and stops itself on the first active T, so drive runs only
    // once.
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        seen = true;
        drive(*dialog);
        // Cancel when drive left the dialog open, for example after a refused OK, so trigger()
        // returns.
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    action->trigger();
    // Stops the timer also when no dialog of type T opened and trigger() returned at once.
    poll.stop();
    return seen;
}

// Builds each number field's text from the default TSettings through the member pointers of
// PreferenceNumbers, in that order, the way the dialog expects its NumberTexts.
TPreferencesForm DefaultForm()
{
    TPreferencesForm form;
    for (const TPreferenceNumber& n : PreferenceNumbers())
        form.NumberTexts.append(QString::number(form.Values.*n.Field));
    return form;
}

TEST(PreferencesDialog, NinePagesWithTheirControlsAndCaptions)
{
    // An empty TPreferencesServices: no prompts are wired, which the checks here do not need.
    TfrmPref dialog(DefaultForm(), {});
    QStringList pages;
    for (int i = 0; i < dialog.Pages()->count(); ++i)
        pages.append(dialog.Pages()->tabText(i));
    EXPECT_EQ(pages, QStringList({"General", "Advanced", "View", "Options", "Transfer", "Skip List", "Editors",
                                  "DDE", "Proxy"}));
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {
        {"chkLog", "Enable Logging"}, {"radDefault", "Use default viewer"}, {"radViewer", "Use viewer:"},
        {"chkShowSiteManager", "Start with site manager"}, {"chkLocalRefresh", "Refresh after each file"},
        {"chkAutoSizeLocal", "Auto size columns"}, {"chkRemoteRefresh", "Auto-refresh"},
        {"chkAutoSizeRemote", "Auto size columns"}, {"chkSelectLine", "Select entire line"},
        {"chkHideHeader", "Hide column headers"}, {"btnFont", "&Font"}, {"chkConfirmDelete", "Delete files"},
        {"chkConfirmExit", "Exit during transfer"}, {"chkConfirmQueue", "Exit with non-empty queue"},
        {"chkConfirmMove", "Move files"}, {"chkPreserveDate", "Preserve server date"}, {"chkHide", "Hide on minimize"},
        {"chkShowHidden", "Show hidden files"}, {"chkAutoSave", "Auto-save site entries"},
        {"chkShowMsg", "Show login message"}, {"chkShowDirMsg", "Show directory messages"},
        {"chkIdle", "Enable anti-idle"}, {"chkFreeSpace", "Check free space"},
        {"chkRestoreState", "Use external redialer"}, {"chkEnableSkip", "Enable skip list"},
        {"chkSkipNullFile", "Skip null (0 byte) files"}, {"chkSkipEmptyDir", "Skip empty directories"},
        {"chkDDEPrompt", "Prompt for command"}, {"chkDDEFilter", "Filter commands"}, {"chkDDEShow", "Show requests"},
        {"chkPasvMode", "Use PASV mode"}, {"chkEnableProxy", "&Enable Proxy"}, {"btnOK", "&OK"},
        {"btnCancel", "Ca&ncel"}, {"btnSkipAdd", "&Add"}, {"btnEditorDelete", "&Delete"},
    };
    for (const auto& b : buttons) {
        // A missing child has already failed inside Child, so the caption check is skipped rather
        // than dereferencing null.
        if (auto* button = Child<QAbstractButton>(dialog, b.name)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(b.caption)) << b.name;
        }
    }
    const struct {
        const char* name;
        QStringList items;
    } lists[] = {
        {"cboDoubleClick", {"Transfer", "View", "Edit", "Queue"}},
        {"cboConnectSound", {"(none)", "Asterisk", "Beep", "Exclamation", "Question", "Stop", "<WAV File>"}},
        {"cboDuplicateRemote", {"Ask", "Resume", "Overwrite", "Skip"}},
        {"cboTransferOption", {"Idle", "Disconnect from server", "Hangup ISP", "Quit Corvane"}},
    };
    for (const auto& l : lists) {
        auto* combo = Child<QComboBox>(dialog, l.name);
        QStringList items;
        for (int i = 0; combo && i < combo->count(); ++i)
            items.append(combo->itemText(i));
        EXPECT_EQ(items, l.items) << l.name;
    }
    const struct {
        const char* name;
        const char* title;
        QStringList radios;
    } frames[] = {
        {"grpSortBy", " Auto-Sort ", {"by Name", "by Size", "by Date", "by Extension", "None"}},
        {"grpSortAlpha", " Directory Listing ", {"Directories on top", "Mix files/directories"}},
        {"grpFileCase", "Filename case", {"Ignore", "Convert to UPPERCASE", "Convert to lowercase"}},
        {"grpTransferSpeed", "Transfer Speed", {"k/sec", "cps"}},
        {"grpPasvMode", "", {"USER user@host", "USER login", "SOCKS firewall", "SITE site"}},
    };
    for (const auto& f : frames) {
        auto* frame = Child<QGroupBox>(dialog, f.name);
        if (!frame)
            continue;
        EXPECT_EQ(frame->title(), QString::fromLatin1(f.title));
        QStringList radios;
        // Captions are collected in findChildren order, so the expected list pins the order of the
        // radios as well.
        for (QAbstractButton* radio : frame->findChildren<QAbstractButton*>())
            radios.append(radio->text());
        EXPECT_EQ(radios, f.radios) << f.name;
    }
    EXPECT_EQ(Child<QLineEdit>(dialog, "txtProxyPass")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "txtLocalPath")->isReadOnly());
    EXPECT_TRUE(Child<QLineEdit>(dialog, "txtLogFile")->isReadOnly());
    EXPECT_TRUE(Child<QLineEdit>(dialog, "txtEditor")->isReadOnly());
}

// Every value is set away from its default, so a control that shows a value but does not report it
// back makes the equality checks fail.
TEST(PreferencesDialog, ReadsBackEveryValueItShows)
{
    TPreferencesForm form = DefaultForm();
    TSettings& v = form.Values;
    v.Email = "me@example.org";
    v.Path = "/srv";
    v.Log = true;
    v.LogFile = "/tmp/corvane.log";
    v.DefaultViewer = false;
    v.Viewer = "/usr/bin/less";
    v.DoubleClick = 2;
    v.ConnectSound = 6;
    v.ConnectWav = "/a.wav";
    v.TransferSound = 3;
    v.TransferWav = "/b.wav";
    v.ShowSiteManager = true;
    v.AutoSort = 3;
    v.AlphaSort = true;
    // Chained assignment sets all four flags to false.
    v.ReceiveRefresh = v.LocalAutoSize = v.AutoRefresh = v.RemoteAutoSize = false;
    v.SelectLine = v.HideHeader = true;
    v.ConfirmDel = v.ExitWarn = v.ConfirmQueue = v.ConfirmMove = false;
    v.PreserveDate = v.Hide = v.ShowHidden = true;
    v.AutoSave = v.ShowMessages = v.MessageWin = v.Antiidle = v.FreeSpace = v.RestoreState = false;
    v.ForceLowerCase = 2;
    v.ShowCps = true;
    v.ResumeMode = 1;
    v.UploadMode = 3;
    v.XferOption = 2;
    v.SkipEnabled = v.SkipNull = v.SkipDir = true;
    v.SkipList = {"*.bak", "core"};
    v.Editor = "/usr/bin/vim";
    v.DDEService = "s";
    v.DDETopic = "t";
    v.DDECommand = "c";
    v.DDEPrompt = v.DDEFilter = true;
    v.DDEShow = false;
    v.UsePasv = false;
    v.EnableProxy = true;
    v.ProxyHost = "proxy";
    v.ProxyUser = "pu";
    v.ProxyPass = "pp";
    v.ProxyMode = 2;
    form.NumberTexts = {"5", "6", "7", "8", "8021"};
    form.Editors = {{".htm;.html", "/usr/bin/bluefish"}};
    form.ProxyLines = {"intranet.example", "10.0.0.0/8"};

    TfrmPref dialog(form, {});
    // Form() reads the controls back, not the form given to the constructor.
    const TPreferencesForm shown = dialog.Form();
    EXPECT_EQ(shown.Values, form.Values);
    EXPECT_EQ(shown.NumberTexts, form.NumberTexts);
    EXPECT_EQ(shown.Editors, form.Editors);
    EXPECT_EQ(shown.ProxyLines, form.ProxyLines);
}

TEST(PreferencesDialog, FieldsAndButtonsEnableAsTheirControlsSay)
{
    TfrmPref dialog(DefaultForm(), {});
    auto* log = Child<QCheckBox>(dialog, "chkLog");
    auto* logFile = Child<QLineEdit>(dialog, "txtLogFile");
    EXPECT_FALSE(logFile->isEnabled());
    log->setChecked(true);
    EXPECT_TRUE(logFile->isEnabled());

    auto* sound = Child<QComboBox>(dialog, "cboConnectSound");
    auto* wav = Child<QLineEdit>(dialog, "txtConnectWAV");
    EXPECT_FALSE(wav->isEnabled());
    // Index 6 is "<WAV File>" in the list checked above; only that entry enables the WAV path.
    sound->setCurrentIndex(6);
    EXPECT_TRUE(wav->isEnabled());
    sound->setCurrentIndex(2);
    EXPECT_FALSE(wav->isEnabled());

    // Skip list: "&Add" while there is a mask, "&Delete" while masks are selected.
    auto* mask = Child<QLineEdit>(dialog, "txtSkipName");
    auto* add = Child<QPushButton>(dialog, "btnSkipAdd");
    auto* del = Child<QPushButton>(dialog, "btnSkipDelete");
    auto* skip = Child<QListWidget>(dialog, "SkipList");
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    mask->setText("*.tmp");
    ASSERT_TRUE(add->isEnabled());
    add->click();
    // Adding clears the mask, which disables "&Add" again until new text is typed.
    EXPECT_TRUE(mask->text().isEmpty());
    EXPECT_FALSE(add->isEnabled());
    ASSERT_EQ(skip->count(), 1);
    skip->item(0)->setSelected(true);
    ASSERT_TRUE(del->isEnabled());
    del->click();
    EXPECT_EQ(skip->count(), 0);

    // Editors: both fields needed for a row.
    auto* ext = Child<QLineEdit>(dialog, "txtEditExtension");
    auto* editor = Child<QLineEdit>(dialog, "txtEditEditor");
    auto* addEditor = Child<QPushButton>(dialog, "btnEditorAdd");
    ext->setText(".c");
    // An extension alone is not enough; the editor field must also have text.
    EXPECT_FALSE(addEditor->isEnabled());
    editor->setText("/usr/bin/vim");
    ASSERT_TRUE(addEditor->isEnabled());
    addEditor->click();
    // The added row shows up in Form(), so OK would carry it to the file.
    EXPECT_EQ(dialog.Form().Editors, QList<TEditorRow>({{".c", "/usr/bin/vim"}}));
}

TEST(PreferencesDialog, RangeIsCheckedWhenTheFieldIsLeftAndTheTextStays)
{
    TScriptedPrompts prompts;
    TPreferencesServices services;
    services.Prompts = &prompts;
    // The prompts object is wired in, so the range message can be seen in its recorded texts.
    TfrmPref dialog(DefaultForm(), services);
    auto* port = Child<QLineEdit>(dialog, "txtProxyPort");
    const struct {
        QString text;
        bool refused;
    } cases[] = {{"70000", true}, {"8021", false}, {"", false}, {"port", true}};
    for (const auto& c : cases) {
        prompts.Clear();
        port->setText(c.text);
        // Emitted directly to stand in for focus leaving the field. The text stays as typed even
        // when refused.
        emit port->editingFinished();
        EXPECT_EQ(prompts.Texts().contains("Value must be in the range 1-65535"), c.refused) << c.text.toStdString();
        EXPECT_EQ(port->text(), c.text);
    }
}

// ---------------------------------------------------------------------------------------------
// In the window

TEST(PreferencesInTheWindow, DisplaySettingsTakeEffectOnOkWithoutARestart)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    ASSERT_TRUE(w.LocalPane().List()->ShowColumnHeaders());
    ASSERT_TRUE(w.Action("mnuPrefGeneral")->isEnabled());
    // The current value is read first and its opposite is set, so the check holds whatever the
    // default is.
    const bool skipNull = w.WindowTransfers().Options().SkipNull;
    const bool seen = DriveModal<TfrmPref>(w.Action("mnuPrefGeneral"), [&](TfrmPref& d) {
        Child<QCheckBox>(d, "chkHideHeader")->setChecked(true);
        Child<QCheckBox>(d, "chkSelectLine")->setChecked(true);
        Child<QCheckBox>(d, "chkSkipNullFile")->setChecked(!skipNull);
        Child<QAbstractButton>(d, "btnOK")->click();
        // A valid OK closes the dialog before trigger() returns.
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_TRUE(seen);
    EXPECT_TRUE(w.RemotePane().List()->RowSelect());
    EXPECT_FALSE(w.LocalPane().List()->ShowColumnHeaders());
    EXPECT_FALSE(w.RemotePane().List()->ShowColumnHeaders());
    EXPECT_TRUE(w.Setup().HideHeader);
    // The transfer rules of the next file follow too.
    EXPECT_EQ(w.WindowTransfers().Options().SkipNull, !skipNull);
    TIniFile ini(f.Home() + "/corvane.ini");
    EXPECT_EQ(ini.ReadString("Setup", "HideHeader"), "1");

    // Cancel writes nothing and changes nothing.
    const QByteArray before = f.ReadFile("corvane.ini");
    ASSERT_TRUE(DriveModal<TfrmPref>(w.Action("btnPreferences"), [](TfrmPref& d) {
        Child<QCheckBox>(d, "chkHideHeader")->setChecked(false);
        Child<QAbstractButton>(d, "btnCancel")->click();
    }));
    EXPECT_EQ(f.ReadFile("corvane.ini"), before);
    EXPECT_FALSE(w.LocalPane().List()->ShowColumnHeaders());

    // Switched off again, whole-row selection goes at once too.
    ASSERT_TRUE(DriveModal<TfrmPref>(w.Action("mnuPrefGeneral"), [](TfrmPref& d) {
        Child<QCheckBox>(d, "chkSelectLine")->setChecked(false);
        Child<QAbstractButton>(d, "btnOK")->click();
    }));
    EXPECT_FALSE(w.LocalPane().List()->RowSelect());
    EXPECT_FALSE(w.RemotePane().List()->RowSelect());
}

TEST(PreferencesInTheWindow, ValueOutOfRangeKeepsTheDialogOpenOnItsPageAndWritesNothing)
{
    TMainWindowFixture f;
    f.WriteFile("corvane.ini", "[Setup]\r\nDelay=20\r\n");
    TRecordingMain& w = f.Open();
    const QByteArray before = f.ReadFile("corvane.ini");
    ASSERT_TRUE(DriveModal<TfrmPref>(w.Action("mnuPrefGeneral"), [&](TfrmPref& d) {
        // A valid change together with an invalid port: the refusal must stop both, as the
        // unchanged Delay below shows.
        Child<QLineEdit>(d, "txtTimeout")->setText("45");
        Child<QLineEdit>(d, "txtProxyPort")->setText("99999");
        Child<QAbstractButton>(d, "btnOK")->click();
        EXPECT_TRUE(d.isVisible());
        // A refused OK keeps the dialog open and switches to the Proxy page, the page of the
        // refused field.
        EXPECT_EQ(d.Pages()->currentIndex(), int(ppProxy));
    }));
    EXPECT_TRUE(f.Prompts().Texts().contains("Port (page Proxy): Value must be in the range 1-65535"))
        << f.Prompts().Texts().join(" | ").toStdString();
    EXPECT_EQ(f.ReadFile("corvane.ini"), before);
    // The held setting keeps the file's 20; the typed 45 was never applied.
    EXPECT_EQ(w.Setup().Delay, 20);
}

TEST(PreferencesInTheWindow, ExtensionListsReachTheProgramAtOnce)
{
    TMainWindowFixture f;
    TRecordingMain& w = f.Open();
    ASSERT_TRUE(DriveModal<TfrmASCII>(w.Action("mnuPrefAsciiExtensions"), [](TfrmASCII& d) {
        Child<QLineEdit>(d, "txtExtension")->setText(".md");
        Child<QPushButton>(d, "btnAdd")->click();
        Child<QPushButton>(d, "btnOK")->click();
    }));
    // ".md" is held as "*.MD", star-prefixed and upper case, in both the settings and the transfer
    // options.
    EXPECT_TRUE(w.Setup().Extensions.contains("*.MD")) << w.Setup().Extensions.join(",").toStdString();
    EXPECT_TRUE(w.WindowTransfers().Options().AsciiExtensions.contains("*.MD"));
    ASSERT_TRUE(DriveModal<TfrmRename>(w.Action("mnuPrefRenameExtensions"), [](TfrmRename& d) {
        Child<QLineEdit>(d, "txtLocal")->setText(".html");
        Child<QLineEdit>(d, "txtRemote")->setText(".htm");
        Child<QPushButton>(d, "btnAdd")->click();
        Child<QPushButton>(d, "btnOK")->click();
    }));
    // A rename pair is held and written as local extension, ",", remote extension.
    EXPECT_EQ(w.Setup().RenameRules, QStringList({".html,.htm"}));
    EXPECT_EQ(w.WindowTransfers().Options().RenamePairs, QStringList({".html,.htm"}));
    TIniFile ini(f.Home() + "/corvane.ini");
    EXPECT_EQ(ini.ReadString("Rename", "r1"), ".html,.htm");
}

TEST(PreferencesInTheWindow, CustomCommandsAreMadeInTheDialogAndComeBackAtTheNextStart)
{
    TMainWindowFixture f;
    {
        TRecordingMain& w = f.Open();
        // The second entry asks for the shortcut letter v, which collides with an existing
        // shortcut, so only the first entry is kept.
        ASSERT_TRUE(DriveModal<TfrmCustom>(w.Action("mnuPrefCustomCommands"), [](TfrmCustom& d) {
            Child<QLineEdit>(d, "txtCaption")->setText("Who");
            Child<QLineEdit>(d, "txtCommand")->setText("SITE WHO");
            Child<QLineEdit>(d, "txtShortcut")->setText("q");
            Child<QPushButton>(d, "btnAdd")->click();
            // Ctrl+Shift+V is "&View"'s.
            Child<QLineEdit>(d, "txtCaption")->setText("Views");
            Child<QLineEdit>(d, "txtCommand")->setText("NOOP");
            Child<QLineEdit>(d, "txtShortcut")->setText("v");
            Child<QPushButton>(d, "btnAdd")->click();
            Child<QPushButton>(d, "btnExit")->click();
        }));
        ASSERT_EQ(w.CustomCommands().Items().size(), 1);
        // The typed letter q becomes Ctrl+Shift+Q.
        EXPECT_EQ(w.CustomCommands().Items()[0]->shortcut(), QKeySequence("Ctrl+Shift+Q"));
        // Closing and opening again makes the next window read the commands from the file.
        f.Close();
    }
    TRecordingMain& w = f.Open();
    ASSERT_EQ(w.CustomCommands().Items().size(), 1);
    QAction* item = w.CustomCommands().Items()[0];
    EXPECT_EQ(item->text(), "Who");
    EXPECT_EQ(item->toolTip(), "SITE WHO");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    // The item is an action of the window itself, not only of the menu.
    EXPECT_TRUE(w.actions().contains(item));  // the shortcut works with the menu closed

    // "Custom Commands" is enabled only in ssReady, when it has entries.
    auto* commands = w.menuBar()->findChild<QMenu*>("mnuCommands");
    auto* submenu = w.menuBar()->findChild<QMenu*>("mnuCustomCommands");
    // aboutToShow is emitted by hand because the submenu's enabled state is set when the menu is
    // about to open.
    emit commands->aboutToShow();
    EXPECT_FALSE(submenu->isEnabled());  // not connected
    w.Connection().State = ssReady;
    emit commands->aboutToShow();
    EXPECT_TRUE(submenu->isEnabled());
    // Emptying the list disables the submenu even while the state is ssReady.
    w.CustomCommands().RebuildCustomMenu({});
    emit commands->aboutToShow();
    EXPECT_FALSE(submenu->isEnabled());
    // Put back to not connected, so the forced ssReady does not reach teardown.
    w.Connection().State = ssNotConnected;
}

}  // namespace
