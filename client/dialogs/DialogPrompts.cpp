/*
 * Implements TPrompts by sending message and input boxes to the wrapped boxes_, except
 * Retry/Cancel, and by opening the File Exists, password and folder dialogs over owner_, which,
 * held in a QPointer, becomes null once that window is destroyed.
 */
#include "client/dialogs/DialogPrompts.h"

#include "client/common/ProductInfo.h"
#include "client/dialogs/BrowseDir.h"
#include "client/dialogs/FileExistsDialog.h"
#include "client/dialogs/PasswordDialog.h"

#include <QApplication>
#include <QMessageBox>

TDialogPrompts::TDialogPrompts(std::unique_ptr<TPrompts> boxes, QWidget* owner)
    : boxes_(std::move(boxes)), owner_(owner)
{
}

TPromptResult TDialogPrompts::MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                         TMessageButtons buttons)
{
    if (buttons != TMessageButtons::RetryCancel)
        return boxes_->MessageBox(kind, text, caption, buttons);
    const QMessageBox::Icon icon = kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Warning;
    // An empty caption falls back to the product title.
    const QString title = caption.isEmpty() ? corvane::ProductTitle() : caption;
    QMessageBox box(icon, title, text, QMessageBox::Retry | QMessageBox::Cancel, owner_);
    box.setTextFormat(Qt::PlainText);  // the text may quote a server's reply or a file name
    box.setDefaultButton(QMessageBox::Retry);
    // Retry is the default for Enter; any answer but Retry gives prCancel.
    return box.exec() == QMessageBox::Retry ? prRetry : prCancel;
}

bool TDialogPrompts::InputBox(const QString& caption, const QString& prompt, QString& value)
{
    return boxes_->InputBox(caption, prompt, value);
}

TFileExistsAnswer TDialogPrompts::FileExists(TFileExistsQuestion& question)
{
    // Passes this object as the prompts, so questions the dialog asks go through the same wrapper.
    return ShowFileExistsDialog(owner_, question, *this);
}

bool TDialogPrompts::EnterPassword(QString& user, QString& password)
{
    return ShowPasswordDialog(owner_, user, password);
}

bool TDialogPrompts::BrowseDirectory(const QString& caption, const QString& initialDir, bool readOnly,
                                     QString& directory)
{
    return RunBrowseDialog(owner_, *this, caption, initialDir, readOnly, directory);
}
