#pragma once
// TfrmInput, "Enter Password": the user name (prefilled, editable) and the password (masked).
#include <QDialog>

class QLineEdit;

class TfrmInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInput(const QString& user, QWidget* parent = nullptr);

    QLineEdit* txtUsername() const { return txtUsername_; }
    QLineEdit* txtPassword() const { return txtPassword_; }

private:
    QLineEdit* txtUsername_;
    QLineEdit* txtPassword_;
};

// Shows "Enter Password" modally; on OK both texts are given back, on Cancel nothing changes.
bool ShowPasswordDialog(QWidget* owner, QString& user, QString& password);
