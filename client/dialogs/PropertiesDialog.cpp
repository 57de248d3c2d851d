/*
 * Builds the modal Properties dialog from the view that FileProperties derives for the subject,
 * and keeps that view for the dialog's lifetime. A remote item gets Owner and Group rows, nine
 * permission boxes in Owner, Group and World frames, and a number panel that UpdateNumber
 * refreshes from Boxes() on each click. A local item gets four disabled attribute boxes instead,
 * so boxes_ and pnlPriv_ stay null. accept() stores the command that PropertiesCommand builds from
 * the view and the final boxes, so Command() has a value only after OK.
 */
#include "client/dialogs/PropertiesDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds the read-only value label of one form row. The object name lets code find the label by
// name, and mouse selection lets the user copy the value.
QLabel* Value(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Names and owners come from the server: shown as plain text, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// view_ is set in the initializer, so every row, box and the later command all read the same
// derived view.
TfrmProperties::TfrmProperties(const TPropertiesSubject& subject, QWidget* parent)
    : QDialog(parent), view_(FileProperties(subject))
{
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("Properties"));
    setModal(true);

    auto* tabs = new QTabWidget(this);
    auto* general = new QWidget(tabs);
    tabs->addTab(general, QStringLiteral("General"));
    auto* page = new QVBoxLayout(general);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Name:"), Value(view_.Name, "lblName", general));
    form->addRow(QStringLiteral("Type:"), Value(view_.Type, "lblType", general));
    form->addRow(QStringLiteral("Size:"), Value(view_.Size, "lblSize", general));
    form->addRow(QStringLiteral("Date:"), Value(view_.Date, "lblDate", general));
    if (view_.Remote) {
        form->addRow(QStringLiteral("Owner:"), Value(view_.Owner, "lblOwner", general));
        form->addRow(QStringLiteral("Group:"), Value(view_.Group, "lblGroupCaption", general));
    }
    page->addLayout(form);

    if (view_.Remote) {
        auto* note = new QLabel(QStringLiteral("Not all servers support permission changes"), general);
        page->addWidget(note);
        auto* frames = new QHBoxLayout();
        const char* frameNames[3] = {"Owner", "Group", "World"};
        // The box index is frame-major, i = f * 3 + b: Owner takes 0 to 2, Group 3 to 5 and World
        // 6 to 8. This is the order of view_.Boxes and of Boxes(). For example, Group (f = 1)
        // Execute (b = 2) gives i = 5, which is "chkGroupExe".
        const char* boxNames[9] = {"chkOwnerRead", "chkOwnerWrite", "chkOwnerExe", "chkGroupRead", "chkGroupWrite",
                                   "chkGroupExe",  "chkWorldRead",  "chkWorldWrite", "chkWorldExe"};
        const char* captions[3] = {"Read", "Write", "Execute"};
        for (int f = 0; f < 3; ++f) {
            auto* frame = new QGroupBox(QString::fromLatin1(frameNames[f]), general);
            auto* column = new QVBoxLayout(frame);
            for (int b = 0; b < 3; ++b) {
                const int i = f * 3 + b;
                boxes_[i] = new QCheckBox(QString::fromLatin1(captions[b]), frame);
                boxes_[i]->setObjectName(QString::fromLatin1(boxNames[i]));
                boxes_[i]->setChecked(view_.Boxes[i]);
                // The connection uses clicked, which fires on user action but not on the
                // setChecked call above, so filling the boxes does not recompute the panel nine
                // times.
                connect(boxes_[i], &QCheckBox::clicked, this, &TfrmProperties::UpdateNumber);
                column->addWidget(boxes_[i]);
            }
            frames->addWidget(frame);
        }
        page->addLayout(frames);
        pnlPriv_ = new QLabel(general);
        pnlPriv_->setObjectName(QStringLiteral("pnlPriv"));
        pnlPriv_->setFrameShape(QFrame::Panel);
        pnlPriv_->setFrameShadow(QFrame::Sunken);
        pnlPriv_->setAlignment(Qt::AlignCenter);
        page->addWidget(pnlPriv_);
        // This runs after all nine boxes exist, so the first number shown matches view_.Boxes.
        UpdateNumber();
    } else {
        // Display only: the local attributes cannot be changed here.
        auto* frame = new QGroupBox(QStringLiteral("Attributes"), general);
        frame->setObjectName(QStringLiteral("grpAttributes"));
        auto* grid = new QHBoxLayout(frame);
        const std::pair<const char*, bool> attributes[4] = {{"Read-Only", view_.ReadOnly},
                                                           {"Hidden", view_.Hidden},
                                                           {"Archive", view_.Archive},
                                                           {"System", view_.System}};
        for (const auto& [caption, set] : attributes) {
            auto* box = new QCheckBox(QString::fromLatin1(caption), frame);
            // The object name is the caption with its hyphen removed, so "Read-Only" becomes
            // "chkReadOnly".
            box->setObjectName(QStringLiteral("chk") + QString::fromLatin1(caption).remove(QLatin1Char('-')));
            box->setChecked(set);
            grid->addWidget(box);
        }
        // Disabling the group box disables its child boxes, so they show the attributes but cannot
        // be toggled.
        frame->setEnabled(false);
        page->addWidget(frame);
    }
    page->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Ca&ncel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

// A null box counts as unchecked. For a local item every entry of boxes_ is null, so the result is
// nine false values.
TPermissionBoxes TfrmProperties::Boxes() const
{
    TPermissionBoxes boxes{};
    for (int i = 0; i < 9; ++i)
        boxes[i] = boxes_[i] && boxes_[i]->isChecked();
    return boxes;
}

void TfrmProperties::UpdateNumber()
{
    // pnlPriv_ exists only for a remote item, so for a local item this does nothing.
    if (pnlPriv_)
        pnlPriv_->setText(QString::number(PermissionNumber(Boxes())));
}

void TfrmProperties::accept()
{
    // The command is taken before QDialog::accept closes the dialog, so it reflects the boxes as
    // they were when OK was pressed.
    command_ = PropertiesCommand(view_, Boxes());
    QDialog::accept();
}
