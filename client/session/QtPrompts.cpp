/*
 * Maps the program's message kinds and button sets onto modal Qt dialogs parented to the owner
 * widget, then maps the pressed button back to a prompt result. The input box edits the caller's
 * string in place and reports whether the user accepted.
 */
#include "client/session/QtPrompts.h"

#include "client/common/ProductInfo.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

TPromptResult TQtPrompts::MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                     TMessageButtons buttons)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case TMessageKind::Error: icon = QMessageBox::Critical; break;
    case TMessageKind::Warning: icon = QMessageBox::Warning; break;
    case TMessageKind::Information: icon = QMessageBox::Information; break;
    case TMessageKind::Confirmation: icon = QMessageBox::Question; break;
    }
    // Ok is both the fallback button set and the fallback default; only the Yes and Retry sets
    // pick another default button.
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
    switch (buttons) {
    case TMessageButtons::Ok: set = QMessageBox::Ok; break;
    case TMessageButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case TMessageButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; defaultButton = QMessageBox::Yes; break;
    case TMessageButtons::YesNoCancel:
        set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        defaultButton = QMessageBox::Yes;
        break;
    case TMessageButtons::RetryCancel:
        set = QMessageBox::Retry | QMessageBox::Cancel;
        defaultButton = QMessageBox::Retry;
        break;
    }
    // An empty caption falls back to the product title.
    const QString title = caption.isEmpty() ? corvane::ProductTitle() : caption;
    QMessageBox box(icon, title, text, set, owner_);
    box.setTextFormat(Qt::PlainText);  // the text may quote a server's reply or a file name
    box.setDefaultButton(defaultButton);
    switch (box.exec()) {
    case QMessageBox::Yes: return prYes;
    case QMessageBox::No: return prNo;
    case QMessageBox::Ok: return prOk;
    case QMessageBox::Retry: return prRetry;
    // Cancel, and any button not listed above, maps to prCancel.
    default: return prCancel;
    }
}

bool TQtPrompts::InputBox(const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog(owner_);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // The prompt may name a file of the server: shown as it is, never as markup.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's value changes only on acceptance; a cancelled dialog leaves it as it was.
    value = dialog.textValue();
    return true;
}
