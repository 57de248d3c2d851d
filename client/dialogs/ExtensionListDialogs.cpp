/*
 * Two preference dialogs over editable lists: TfrmASCII keeps extension entries in a QListWidget,
 * TfrmRename keeps local and remote extension pairs in a two-column TCorvListView. In both, Add is
 * enabled by non-blank text in its fields and Delete by a selection, and the edited list is read
 * back through Entries or Pairs; OkCancel gives both the same OK and Cancel row.
 */
#include "client/dialogs/ExtensionListDialogs.h"

#include "client/dialogs/DialogButton.h"
#include "controls/corvview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "&OK" and "Ca&ncel" at the bottom right.
QHBoxLayout* OkCancel(QDialog* dialog)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* ok = DialogButton(QStringLiteral("&OK"), "btnOK", dialog);
    QPushButton* cancel = DialogButton(QStringLiteral("Ca&ncel"), "btnCancel", dialog);
    ok->setDefault(true);
    // OK closes with accept and Cancel with reject; the caller tells them apart by the dialog's
    // result.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

// =============================================================================================
// ASCII Extensions

TfrmASCII::TfrmASCII(const QStringList& entries, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmASCII"));
    setWindowTitle(QStringLiteral("ASCII Extensions"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    txtExtension_ = new QLineEdit(this);
    txtExtension_->setObjectName(QStringLiteral("txtExtension"));
    btnAdd_ = DialogButton(QStringLiteral("&Add"), "btnAdd", this);
    top->addWidget(txtExtension_, 1);
    top->addWidget(btnAdd_);
    layout->addLayout(top);
    auto* middle = new QHBoxLayout;
    ExtensionList_ = new QListWidget(this);
    ExtensionList_->setObjectName(QStringLiteral("ExtensionList"));
    // Several rows can be selected at once and deleted together.
    ExtensionList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Given entries are shown in their order; added ones go to the end.
    ExtensionList_->addItems(entries);
    btnDelete_ = DialogButton(QStringLiteral("&Delete"), "btnDelete", this);
    auto* side = new QVBoxLayout;
    side->addWidget(btnDelete_);
    side->addStretch(1);
    middle->addWidget(ExtensionList_, 1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);
    layout->addLayout(OkCancel(this));

    btnAdd_->setEnabled(false);
    btnDelete_->setEnabled(false);
    // Every typed letter becomes a capital.
    connect(txtExtension_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only for the user's edits, so the setText below does not re-enter this
        // lambda; the cursor is restored because setText moves it to the end.
        const int cursor = txtExtension_->cursorPosition();
        txtExtension_->setText(text.toUpper());
        txtExtension_->setCursorPosition(cursor);
    });
    connect(txtExtension_, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnAdd_->setEnabled(!text.trimmed().isEmpty()); });
    // Enter adds only when there is text to add.
    connect(txtExtension_, &QLineEdit::returnPressed, this, [this] {
        if (btnAdd_->isEnabled())
            btnAddClick();
    });
    connect(ExtensionList_, &QListWidget::itemSelectionChanged, this,
            [this] { btnDelete_->setEnabled(!ExtensionList_->selectedItems().isEmpty()); });
    connect(btnAdd_, &QPushButton::clicked, this, &TfrmASCII::btnAddClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmASCII::btnDeleteClick);
    resize(260, 300);
}

QStringList TfrmASCII::Entries() const
{
    QStringList entries;
    for (int i = 0; i < ExtensionList_->count(); ++i)
        entries.append(ExtensionList_->item(i)->text());
    return entries;
}

void TfrmASCII::btnAddClick()
{
    // An empty result from AsciiEntryFromTyped adds nothing.
    const QString entry = AsciiEntryFromTyped(txtExtension_->text());
    if (entry.isEmpty())
        return;
    ExtensionList_->addItem(entry);
    // Clearing also fires textChanged, which would disable Add on its own.
    txtExtension_->clear();
    btnAdd_->setEnabled(false);
}

void TfrmASCII::btnDeleteClick()
{
    // Deleting a QListWidgetItem removes it from its list, so this drops every selected row.
    qDeleteAll(ExtensionList_->selectedItems());
    btnDelete_->setEnabled(!ExtensionList_->selectedItems().isEmpty());
}

// =============================================================================================
// Rename Extensions

TfrmRename::TfrmRename(const QList<TRenamePair>& pairs, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRename"));
    setWindowTitle(QStringLiteral("Rename Extensions"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    txtLocal_ = new QLineEdit(this);
    txtLocal_->setObjectName(QStringLiteral("txtLocal"));
    txtRemote_ = new QLineEdit(this);
    txtRemote_->setObjectName(QStringLiteral("txtRemote"));
    btnAdd_ = DialogButton(QStringLiteral("&Add"), "btnAdd", this);
    fields->addWidget(new QLabel(QStringLiteral("Local"), this), 0, 0);
    fields->addWidget(new QLabel(QStringLiteral("Remote"), this), 0, 1);
    fields->addWidget(txtLocal_, 1, 0);
    fields->addWidget(txtRemote_, 1, 1);
    fields->addWidget(btnAdd_, 1, 2);
    layout->addLayout(fields);
    // Hidden until a comma is stripped from a field, and hidden again once a pair is added.
    lblRefused_ = new QLabel(QStringLiteral("An extension cannot hold \",\": the pair is stored as local,remote."), this);
    lblRefused_->setObjectName(QStringLiteral("lblRefused"));
    lblRefused_->setWordWrap(true);
    lblRefused_->setVisible(false);
    layout->addWidget(lblRefused_);

    auto* middle = new QHBoxLayout;
    RenameList_ = new TCorvListView(this);
    RenameList_->setObjectName(QStringLiteral("RenameList"));
    RenameList_->AddColumn(QStringLiteral("Local"), 98);
    RenameList_->AddColumn(QStringLiteral("Remote"), 98);
    RenameList_->SetViewStyle(vsReport);
    RenameList_->SetRowSelect(true);
    RenameList_->SetMultiSelect(true);
    for (const TRenamePair& pair : pairs)
        RenameList_->Model().AddRow(TListRow{pair.Local, -1, {pair.Remote}});
    btnDelete_ = DialogButton(QStringLiteral("&Delete"), "btnDelete", this);
    auto* side = new QVBoxLayout;
    side->addWidget(btnDelete_);
    side->addStretch(1);
    middle->addWidget(RenameList_, 1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);
    layout->addLayout(OkCancel(this));

    btnAdd_->setEnabled(false);
    btnDelete_->setEnabled(false);
    for (QLineEdit* field : {txtLocal_, txtRemote_})
        connect(field, &QLineEdit::textChanged, this, [this, field] { FieldEdited(field); });
    RenameList_->OnSelectionChange = [this](TCorvListView& list) { btnDelete_->setEnabled(list.SelectedCount() > 0); };
    connect(btnAdd_, &QPushButton::clicked, this, &TfrmRename::btnAddClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmRename::btnDeleteClick);
    resize(300, 300);
}

void TfrmRename::FieldEdited(QLineEdit* field)
{
    // A "," would end up inside the stored pair and move the split when it is read back.
    if (!RenameFieldAccepts(field->text())) {
        // For "ab,c" with the cursor at 4, one comma is removed, giving "abc" with the cursor at
        // 3; std::max keeps the cursor from going below 0.
        const int cursor = field->cursorPosition();
        const QString text = field->text();
        // setText fires textChanged again, so this method re-enters for the stripped text before
        // going on.
        field->setText(QString(text).remove(u','));
        field->setCursorPosition(std::max(0, cursor - int(text.count(u','))));
        lblRefused_->setVisible(true);
    }
    // Both fields must hold non-blank text.
    btnAdd_->setEnabled(!txtLocal_->text().trimmed().isEmpty() && !txtRemote_->text().trimmed().isEmpty());
}

QList<TRenamePair> TfrmRename::Pairs() const
{
    QList<TRenamePair> pairs;
    // Rows are read in model order, so the order shown is the order returned.
    const TCorvListModel& model = RenameList_->Model();
    for (int r = 0; r < model.RowCount(); ++r)
        pairs.append({model.Cell(r, 0), model.Cell(r, 1)});
    return pairs;
}

void TfrmRename::btnAddClick()
{
    const QString local = txtLocal_->text().trimmed();
    const QString remote = txtRemote_->text().trimmed();
    // Re-checks the trimmed texts, which Add's enabled state already requires.
    if (local.isEmpty() || remote.isEmpty() || !RenameFieldAccepts(local) || !RenameFieldAccepts(remote))
        return;
    // A new pair goes to the end of the list.
    RenameList_->Model().AddRow(TListRow{local, -1, {remote}});
    txtLocal_->clear();
    txtRemote_->clear();
    // The comma note is hidden once a pair is stored.
    lblRefused_->setVisible(false);
    btnAdd_->setEnabled(false);
}

void TfrmRename::btnDeleteClick()
{
    std::vector<int> rows = RenameList_->SelectedRows();
    // Highest rows first, so removing one does not shift those still to go: rows 1 and 3 are
    // removed as 3, then 1.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        RenameList_->Model().RemoveRows(row);
    // Stays disabled until OnSelectionChange reports a selection again.
    btnDelete_->setEnabled(false);
}
