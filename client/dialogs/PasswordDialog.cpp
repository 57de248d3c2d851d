/*
 * Asks for a password for a given user name. The dialog holds two line edits, and OK and Cancel
 * map to accept and reject. ShowPasswordDialog copies both texts back only when the dialog was
 * accepted.
 */
#include "client/dialogs/PasswordDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInput::TfrmInput(const QString& user, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInput"));
    setWindowTitle(QStringLiteral("Enter Password"));

    txtUsername_ = new QLineEdit(user, this);
    txtUsername_->setObjectName(QStringLiteral("txtUsername"));
    txtPassword_ = new QLineEdit(this);
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    txtPassword_->setEchoMode(QLineEdit::Password);

    auto* fields = new QFormLayout;
    auto* userLabel = new QLabel(QStringLiteral("&Username"), this);
    // The buddy lets the label's mnemonic, Alt+U here and Alt+W below, move the focus to its
    // field.
    userLabel->setBuddy(txtUsername_);
    auto* passLabel = new QLabel(QStringLiteral("Pass&word"), this);
    passLabel->setBuddy(txtPassword_);
    fields->addRow(userLabel, txtUsername_);
    fields->addRow(passLabel, txtPassword_);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Ca&ncel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // The user name is usually right; the password is what is missing.
    setFocusProxy(txtPassword_);
    // The focus proxy makes the dialog pass focus on to the password field whenever the dialog
    // itself is focused. setFocus marks that field as the one to receive focus once the dialog is
    // shown.
    txtPassword_->setFocus();
}

bool ShowPasswordDialog(QWidget* owner, QString& user, QString& password)
{
    TfrmInput dialog(user, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // These are read after exec returns. The dialog still lives on the stack, so its widgets are
    // still valid.
    user = dialog.txtUsername()->text();
    password = dialog.txtPassword()->text();
    return true;
}
