/*
 * Shows the setup prompts as modal Qt dialogs over the stored parent widget. MessageBox turns the
 * message kind into an icon and the button choice into standard buttons, runs the box, and turns
 * the pressed button back into a prompt result. InputBox asks for one line and writes it back only
 * when accepted.
 */
#include "installer/setup/DialogPrompts.h"

#include <QInputDialog>
#include <QMessageBox>

TPromptResult TDialogPrompts::MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                         TMessageButtons buttons)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case TMessageKind::Error: icon = QMessageBox::Critical; break;
    case TMessageKind::Warning: icon = QMessageBox::Warning; break;
    case TMessageKind::Information: icon = QMessageBox::Information; break;
    case TMessageKind::Confirmation: icon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    switch (buttons) {
    case TMessageButtons::Ok: set = QMessageBox::Ok; break;
    case TMessageButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case TMessageButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case TMessageButtons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case TMessageButtons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    // An empty caption falls back to "Setup".
    QMessageBox box(icon, caption.isEmpty() ? QStringLiteral("Setup") : caption, text, set, FParent);
    switch (box.exec()) {
    case QMessageBox::Yes: return prYes;
    case QMessageBox::No: return prNo;
    case QMessageBox::Cancel: return prCancel;
    case QMessageBox::Retry: return prRetry;
    // Ok and any unlisted result map to prOk.
    default: return prOk;
    }
}

bool TDialogPrompts::InputBox(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(FParent, caption, prompt, QLineEdit::Normal, value, &ok);
    // On cancel, value keeps what the caller put in it.
    if (ok)
        value = text;
    return ok;
}
