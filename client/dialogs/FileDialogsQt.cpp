/*
 * Opens the file operations' windows as modal Qt dialogs under the given parent, and reports an
 * unreadable file through the shared prompts.
 */
#include "client/dialogs/FileDialogsQt.h"

#include "client/dialogs/EditorWindow.h"
#include "client/dialogs/PropertiesDialog.h"
#include "platform/Prompts.h"

TPropertiesOutcome TQtFileDialogs::ShowProperties(const TPropertiesSubject& subject)
{
    TfrmProperties dialog(subject, parent_);
    // An unavailable subject returns a not-accepted outcome without showing the dialog. Cancel
    // returns a value-initialized outcome.
    if (!dialog.Available())
        return {false, QString()};
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {true, dialog.Command()};
}

bool TQtFileDialogs::EditFile(const QString& path)
{
    TfrmEditor editor(path, prompts_, parent_);
    if (!editor.Loaded()) {
        prompts_.ShowError(QStringLiteral("Unable to read %1: %2").arg(path, editor.LoadError()));
        return false;
    }
    editor.exec();
    return editor.ReUploaded();
}
