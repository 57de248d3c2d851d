#pragma once
// "Custom Commands" (TfrmCustom): the list of custom commands with fields to add, change and
// delete them. It edits a copy; however it is closed, the caller stores the list and rebuilds
// the submenu from it.
#include "client/dialogs/CustomCommands.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmCustom : public QDialog {
    Q_OBJECT
public:
    // `shortcutTaken` tells whether Ctrl+Shift+letter belongs to another command of the window.
    TfrmCustom(const QList<TCustomCommand>& commands, std::function<bool(QChar)> shortcutTaken,
               QWidget* parent = nullptr);
    const QList<TCustomCommand>& Commands() const { return commands_; }

private:
    void FieldsChanged();
    void CustomListClick();
    void btnAddClick();
    void btnDeleteClick();
    void RefillList();
    void ClearFields();
    // Why the letter cannot be used for the command at `index` (-1 for a new one), or nothing.
    QString ShortcutProblem(QChar letter, int index) const;

    QList<TCustomCommand> commands_;
    std::function<bool(QChar)> shortcutTaken_;
    int editing_ = -1;  // the command being changed, -1 while adding
    QListWidget* CustomList_;
    QLineEdit* txtCaption_;
    QLineEdit* txtCommand_;
    QLineEdit* txtShortcut_;
    QLabel* lblProblem_;
    QPushButton* btnAdd_;
    QPushButton* btnDelete_;
};
