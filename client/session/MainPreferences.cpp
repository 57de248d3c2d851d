// The main window's side of the preferences: the four items of "&Preferences", the custom
// command submenu, and applying corvane.ini again after the preferences dialog changed it.
#include "client/session/Main.h"

#include "client/dialogs/CustomCommandsDialog.h"
#include "client/dialogs/ExtensionListDialogs.h"
#include "client/dialogs/PreferencesDialog.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/Panes.h"
#include "client/panes/PathHelpers.h"
#include "client/session/CustomCommandMenu.h"
#include "client/session/CustomCommandRun.h"
#include "client/session/PreferencesFile.h"
#include "client/session/StatusLogView.h"
#include "client/session/WindowTransfers.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

using corvane::session::TConnectionControl;

void TfrmMain::ConnectPreferenceCommands()
{
    const TMainActions& a = actions_;
    for (QAction* action : {a.mnuPrefGeneral, a.btnPreferences, a.mnuPrefAsciiExtensions,
                            a.mnuPrefRenameExtensions, a.mnuPrefCustomCommands})
        action->setEnabled(true);
    connect(a.mnuPrefGeneral, &QAction::triggered, this, [this] { mnuPrefGeneralClick(); });
    connect(a.mnuPrefAsciiExtensions, &QAction::triggered, this, [this] { mnuPrefAsciiExtensionsClick(); });
    connect(a.mnuPrefRenameExtensions, &QAction::triggered, this, [this] { mnuPrefRenameExtensionsClick(); });
    connect(a.mnuPrefCustomCommands, &QAction::triggered, this, [this] { mnuPrefCustomCommandsClick(); });

    // The selected rows of the remote pane, in list order.
    customRunner_ = std::make_unique<TCustomCommandRunner>(*connection_, *prompts_, *statusLog_, [this] {
        QStringList names;
        const TCorvListView& list = *RemotePane().List();
        for (int row : list.SelectedRows())
            names.append(list.Model().Caption(row));
        return names;
    });
    auto* submenu = menuBar()->findChild<QMenu*>(QStringLiteral("mnuCustomCommands"));
    customMenu_ = new TCustomCommandMenu(*submenu, *this,
                                         [this](const QString& templ) { customRunner_->RunCustomCommand(templ); });
    customMenu_->RebuildCustomMenu(ReadCustomCommands(*settings_));
    // "Custom Commands" follows the session each time "C&ommands" opens.
    if (auto* commands = menuBar()->findChild<QMenu*>(QStringLiteral("mnuCommands")))
        connect(commands, &QMenu::aboutToShow, this,
                [this] { customMenu_->UpdateEnabled(connection_->State == ssReady); });
}

void TfrmMain::mnuPrefGeneralClick()
{
    TPreferencesServices services;
    services.Prompts = prompts_.get();
    services.OpenFile = [this](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, QString(), filter);
    };
    services.PlaySound = [this](int kind, const QString& file) { PlayEventSound(kind, file); };
    services.SampleFont = LocalPane().List()->font();
    services.Save = [this](TPreferencesForm& form) -> std::optional<TPreferenceRefusal> {
        try {
            if (auto refusal = WritePreferencesForm(*settings_, form))
                return refusal;
        } catch (const TIniError& e) {
            return TPreferenceRefusal{ppGeneral, QString(), e.Message()};
        }
        ApplyPreferences();
        return std::nullopt;
    };
    TfrmPref dialog(ReadPreferencesForm(setup_, *settings_), std::move(services), this);
    dialog.exec();
}

void TfrmMain::ApplyPreferences()
{
    ReloadSettings(*settings_, setup_);
    // As at start: a Path that names no directory is the root.
    if (!setup_.Path.isEmpty())
        setup_.Path = LocalStartDirectory(setup_.Path);
    // Logging switched on shows the next command of a running session in the file.
    ftp_->SetLogging(setup_.Log, setup_.LogFile);
    // The transfer rules of the next file (skip list, modes, case, dates) follow at once.
    transfers_->LoadOptions(setup_, setup_.Extensions);
    ApplyDisplaySettings();
}

void TfrmMain::mnuPrefAsciiExtensionsClick()
{
    TfrmASCII dialog(setup_.Extensions, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        setup_.Extensions = WriteAsciiExtensions(*settings_, dialog.Entries());
        transfers_->LoadOptions(setup_, setup_.Extensions);
    } catch (const TIniError& e) {
        prompts_->ShowError(e.Message());
    }
}

void TfrmMain::mnuPrefRenameExtensionsClick()
{
    TfrmRename dialog(SplitRenamePairs(setup_.RenameRules), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        setup_.RenameRules = WriteRenamePairs(*settings_, dialog.Pairs());
        transfers_->LoadOptions(setup_, setup_.Extensions);
    } catch (const TIniError& e) {
        prompts_->ShowError(e.Message());
    }
}

void TfrmMain::mnuPrefCustomCommandsClick()
{
    // A letter whose Ctrl+Shift key a command of the window already has.
    auto taken = [this](QChar letter) {
        const QKeySequence key = CustomShortcut(letter);
        for (QAction* action : findChildren<QAction*>()) {
            if (action->shortcut() == key && !customMenu_->Items().contains(action))
                return true;
        }
        return false;
    };
    TfrmCustom dialog(customMenu_->Commands(), taken, this);
    dialog.exec();
    // However the dialog closed, the list as it stands is stored and the submenu made from it.
    try {
        WriteCustomCommands(*settings_, dialog.Commands());
    } catch (const TIniError& e) {
        prompts_->ShowError(e.Message());
    }
    customMenu_->RebuildCustomMenu(ReadCustomCommands(*settings_));
}
