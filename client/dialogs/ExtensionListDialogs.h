#pragma once
// "ASCII Extensions" (TfrmASCII) and "Rename Extensions" (TfrmRename): the two small modal
// dialogs over the extension lists the transfers read. They edit a copy; the caller stores the
// result on "&OK" (ExtensionLists.h) and hands the new lists to the transfers.
#include "client/dialogs/ExtensionLists.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TCorvListView;

class TfrmASCII : public QDialog {
    Q_OBJECT
public:
    TfrmASCII(const QStringList& entries, QWidget* parent = nullptr);
    QStringList Entries() const;

private:
    void btnAddClick();
    void btnDeleteClick();

    QLineEdit* txtExtension_;
    QListWidget* ExtensionList_;
    QPushButton* btnAdd_;
    QPushButton* btnDelete_;
};

class TfrmRename : public QDialog {
    Q_OBJECT
public:
    TfrmRename(const QList<TRenamePair>& pairs, QWidget* parent = nullptr);
    QList<TRenamePair> Pairs() const;

private:
    void FieldEdited(QLineEdit* field);
    void btnAddClick();
    void btnDeleteClick();

    QLineEdit* txtLocal_;
    QLineEdit* txtRemote_;
    QLabel* lblRefused_;
    TCorvListView* RenameList_;
    QPushButton* btnAdd_;
    QPushButton* btnDelete_;
};
