/*
 * Edits a private copy of the custom commands, which the caller reads back through Commands().
 * Choosing a row loads its fields and sets editing_, turning Add into Update; btnAddClick checks
 * the shortcut with ShortcutProblem, then changes that command or appends one, and ClearFields
 * with RefillList return the dialog to adding.
 */
#include "client/dialogs/CustomCommandsDialog.h"

#include "client/dialogs/DialogButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLineEdit* Field(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

}  // namespace

TfrmCustom::TfrmCustom(const QList<TCustomCommand>& commands, std::function<bool(QChar)> shortcutTaken,
                       QWidget* parent)
    : QDialog(parent), commands_(commands), shortcutTaken_(std::move(shortcutTaken))
{
    setObjectName(QStringLiteral("frmCustom"));
    setWindowTitle(QStringLiteral("Custom Commands"));
    auto* layout = new QHBoxLayout(this);
    CustomList_ = new QListWidget(this);
    CustomList_->setObjectName(QStringLiteral("CustomList"));
    layout->addWidget(CustomList_, 1);

    auto* right = new QVBoxLayout;
    auto* grid = new QGridLayout;
    txtCaption_ = Field("txtCaption", this);
    txtCommand_ = Field("txtCommand", this);
    txtShortcut_ = Field("txtShortcut", this);
    // One character at most, and the validator below allows only a letter, a digit or nothing;
    // lower case is upper-cased when the command is saved.
    txtShortcut_->setMaxLength(1);
    txtShortcut_->setMaximumWidth(txtShortcut_->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
    txtShortcut_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]?")), this));
    grid->addWidget(new QLabel(QStringLiteral("Caption:"), this), 0, 0);
    grid->addWidget(txtCaption_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Command:"), this), 1, 0);
    grid->addWidget(txtCommand_, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Shortcut:"), this), 2, 0);
    auto* shortcutRow = new QHBoxLayout;
    shortcutRow->addWidget(new QLabel(QStringLiteral("Ctrl+Shift+"), this));
    shortcutRow->addWidget(txtShortcut_);
    shortcutRow->addStretch(1);
    grid->addLayout(shortcutRow, 2, 1, 1, 2);
    right->addLayout(grid);

    auto* note = new QLabel(QStringLiteral("Command Tokens:\n%f - Selected filename \n%d - Dialog text"), this);
    note->setObjectName(QStringLiteral("lblTokens"));
    note->setFrameShape(QFrame::StyledPanel);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    right->addWidget(note);
    lblProblem_ = new QLabel(this);
    lblProblem_->setObjectName(QStringLiteral("lblProblem"));
    lblProblem_->setWordWrap(true);
    lblProblem_->setVisible(false);
    right->addWidget(lblProblem_);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    btnAdd_ = DialogButton(QStringLiteral("&Add"), "btnAdd", this);
    btnDelete_ = DialogButton(QStringLiteral("&Delete"), "btnDelete", this);
    auto* btnExit = DialogButton(QStringLiteral("E&xit"), "btnExit", this);
    btnExit->setDefault(true);
    buttons->addWidget(btnAdd_);
    buttons->addWidget(btnDelete_);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);
    right->addLayout(buttons);
    layout->addLayout(right, 2);

    // Both start disabled: Add waits for a caption and a command, Delete for a chosen row.
    btnAdd_->setEnabled(false);
    btnDelete_->setEnabled(false);
    for (QLineEdit* field : {txtCaption_, txtCommand_, txtShortcut_})
        connect(field, &QLineEdit::textChanged, this, &TfrmCustom::FieldsChanged);
    connect(CustomList_, &QListWidget::itemClicked, this, &TfrmCustom::CustomListClick);
    // Moving the current row, as with the arrow keys, loads that command as a click does; a row of
    // -1 or the one already in the fields is skipped.
    connect(CustomList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != editing_)
            CustomListClick();
    });
    connect(btnAdd_, &QPushButton::clicked, this, &TfrmCustom::btnAddClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmCustom::btnDeleteClick);
    // Exit only accepts; every change is already in commands_, which the caller reads through
    // Commands().
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    // Leaves no row current, matching editing_ of -1, so the dialog starts by adding.
    RefillList();
    resize(520, 260);
}

void TfrmCustom::FieldsChanged()
{
    // Blanks do not count: a caption of spaces keeps Add disabled.
    btnAdd_->setEnabled(!txtCaption_->text().trimmed().isEmpty() && !txtCommand_->text().trimmed().isEmpty());
}

void TfrmCustom::CustomListClick()
{
    const int row = CustomList_->currentRow();
    if (row < 0 || row >= commands_.size())
        return;
    // From here btnAddClick updates this command instead of appending one.
    editing_ = row;
    const TCustomCommand& c = commands_[row];
    txtCommand_->setText(c.Template);
    txtShortcut_->setText(c.Shortcut.isNull() ? QString() : QString(c.Shortcut));
    txtCaption_->setText(c.Caption);
    lblProblem_->setVisible(false);
    btnDelete_->setEnabled(true);
    btnAdd_->setText(QStringLiteral("&Update"));
}

QString TfrmCustom::ShortcutProblem(QChar letter, int index) const
{
    if (letter.isNull())
        return {};
    for (int i = 0; i < commands_.size(); ++i) {
        // The command at `index` is skipped, so saving a command with its own letter passes;
        // editing index 2 with Q while index 0 has Q gives a message naming index 0's caption.
        if (i != index && commands_[i].Shortcut == letter)
            return QStringLiteral("Ctrl+Shift+%1 is already the shortcut of \"%2\".").arg(QString(letter), commands_[i].Caption);
    }
    // The window's other shortcuts are checked only when a callback was given.
    if (shortcutTaken_ && shortcutTaken_(letter))
        return QStringLiteral("Ctrl+Shift+%1 is already the shortcut of another command.").arg(QString(letter));
    return {};
}

void TfrmCustom::btnAddClick()
{
    const QString caption = txtCaption_->text().trimmed();
    const QString templ = txtCommand_->text().trimmed();
    if (caption.isEmpty() || templ.isEmpty())
        return;
    const QString typed = txtShortcut_->text().trimmed();
    // The validator lets lower case through, so "q" becomes Q, the case stored shortcuts use and
    // the comparison in ShortcutProblem expects.
    const QChar letter = typed.isEmpty() ? QChar() : typed.front().toUpper();
    // On a clash nothing is saved and the fields stay filled, so the letter can be changed.
    if (const QString problem = ShortcutProblem(letter, editing_); !problem.isEmpty()) {
        lblProblem_->setText(problem);
        lblProblem_->setVisible(true);
        return;
    }
    if (editing_ >= 0 && editing_ < commands_.size()) {
        TCustomCommand& c = commands_[editing_];
        c.Caption = caption;
        c.Template = templ;
        // An empty field leaves the old shortcut.
        if (!letter.isNull())
            c.Shortcut = letter;
    } else {
        // A new command goes to the end and so is numbered last when written.
        commands_.append(TCustomCommand{caption, templ, letter});
    }
    // ClearFields resets editing_ before RefillList, so the list with no current row and the
    // adding state agree.
    ClearFields();
    RefillList();
}

void TfrmCustom::btnDeleteClick()
{
    if (editing_ < 0 || editing_ >= commands_.size())
        return;
    // Later commands move up one index; ClearFields resets editing_ right after, so no stale index
    // is used.
    commands_.removeAt(editing_);
    ClearFields();
    RefillList();
}

void TfrmCustom::ClearFields()
{
    editing_ = -1;
    txtCaption_->clear();
    txtCommand_->clear();
    txtShortcut_->clear();
    lblProblem_->setVisible(false);
    btnAdd_->setText(QStringLiteral("&Add"));
    btnAdd_->setEnabled(false);
    btnDelete_->setEnabled(false);
}

void TfrmCustom::RefillList()
{
    // Blocks currentRowChanged while the list is cleared and reset, so rebuilding does not load a
    // command into the fields.
    const QSignalBlocker block(CustomList_);
    CustomList_->clear();
    for (const TCustomCommand& c : commands_)
        CustomList_->addItem(c.Caption);
    CustomList_->setCurrentRow(-1);
}
