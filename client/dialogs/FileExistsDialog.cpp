/*
 * Asks what to do when the target of a transfer already exists. FileExistsOutcome maps each button
 * to a per-file answer and a batch-wide action. TfrmResume builds the three description lines and
 * the seven buttons and routes every click through Choose. For Rename, Choose first edits the
 * question's file name through the prompts, then stores the answer before closing.
 * ShowFileExistsDialog runs the dialog modally and reads Answer afterwards, so a dialog closed by
 * its close box keeps the initial Cancel answer.
 */
#include "client/dialogs/FileExistsDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFileExistsAnswer FileExistsOutcome(TResumeButton button)
{
    switch (button) {
    case rbOverwrite: return {ferOverwrite, baNone};
    case rbResume: return {ferResume, baNone};
    case rbRename: return {ferOverwrite, baNone};
    case rbSkip: return {ferSkip, baNone};
    case rbSkipAll: return {ferSkip, baSkipAll};
    case rbOverwriteAll: return {ferOverwriteAll, baOverwriteAll};
    // Cancel leaves the switch so that it shares the fallback below with any value outside the
    // enum.
    case rbCancel: break;
    }
    // A cancelled batch skips every further existing file should its caller go on.
    return {ferCancel, baSkipAll};
}

TfrmResume::TfrmResume(TFileExistsQuestion& question, TPrompts& prompts, QWidget* parent)
    : QDialog(parent), question_(question), prompts_(prompts)
{
    setObjectName(QStringLiteral("frmResume"));
    setWindowTitle(QStringLiteral("File Exists"));

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    lblDuplicate_ = new QLabel(question.Duplicate, frame);
    lblDuplicate_->setObjectName(QStringLiteral("lblDuplicate"));
    lblTop_ = new QLabel(question.Top, frame);
    lblTop_->setObjectName(QStringLiteral("lblTop"));
    lblBottom_ = new QLabel(question.Bottom, frame);
    lblBottom_->setObjectName(QStringLiteral("lblBottom"));
    // The lines name files of the server and of the disk: shown as they are, never as markup.
    for (QLabel* label : {lblDuplicate_, lblTop_, lblBottom_})
        label->setTextFormat(Qt::PlainText);
    auto* lines = new QVBoxLayout(frame);
    lines->addWidget(lblDuplicate_);
    lines->addWidget(lblTop_);
    lines->addWidget(lblBottom_);

    // Both tables are indexed by TResumeButton, so their order must match the enum. Button i is
    // stored in buttons_[i], and Choose looks it up by the same value.
    static const char* const captions[ResumeButtonCount] = {"&Overwrite", "&Resume", "R&ename", "&Skip",
                                                            "&Skip All", "&Overwrite All", "&Cancel"};
    static const char* const names[ResumeButtonCount] = {"btnOverwrite", "btnResume", "btnRename", "btnSkip",
                                                         "btnSkipAll", "btnOverwriteAll", "btnCancel"};
    auto* row = new QHBoxLayout;
    for (int i = 0; i < ResumeButtonCount; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QString::fromLatin1(names[i]));
        // A button does not become the default just by taking focus. Only Overwrite, set below,
        // answers Enter.
        button->setAutoDefault(false);
        const auto which = static_cast<TResumeButton>(i);
        connect(button, &QPushButton::clicked, this, [this, which] { Choose(which); });
        row->addWidget(button);
        buttons_[i] = button;
    }
    buttons_[rbOverwrite]->setDefault(true);
    // Resuming needs a server known to resume.
    buttons_[rbResume]->setEnabled(question.CanResume);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(row);
}

bool TfrmResume::AskNewName()
{
    // Rename edits the remote name when the remote file exists, otherwise the local one. The
    // current name is the starting text of the input box.
    QString name = question_.RemoteExists ? question_.RemoteFile : question_.LocalFile;
    if (!prompts_.InputBox(QStringLiteral("New name"), QStringLiteral("Enter a new filename"), name))
        return false;
    // An empty name would leave the transfer without a target: treated like Cancel.
    if (name.trimmed().isEmpty())
        return false;
    (question_.RemoteExists ? question_.RemoteFile : question_.LocalFile) = name;
    return true;
}

void TfrmResume::Choose(TResumeButton button)
{
    // Also covers direct calls, for example Choose(rbResume) while resuming is disabled: nothing
    // happens and the dialog stays open.
    if (!buttons_[button]->isEnabled())
        return;
    // If the new name is refused, answer_ and the dialog are left as they were.
    if (button == rbRename && !AskNewName())
        return;
    answer_ = FileExistsOutcome(button);
    // Only Cancel rejects; every other choice, Skip included, accepts. Callers read Answer rather
    // than the result of exec.
    done(button == rbCancel ? QDialog::Rejected : QDialog::Accepted);
}

TFileExistsAnswer ShowFileExistsDialog(QWidget* owner, TFileExistsQuestion& question, TPrompts& prompts)
{
    TfrmResume dialog(question, prompts, owner);
    dialog.exec();
    return dialog.Answer();
}
