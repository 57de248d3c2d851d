/*
 * Builds the non-blocking message window and the two helpers that open it. The constructor fills a
 * read-only, unwrapped text area with the lines joined by newlines. ShowMessageWindow creates and
 * shows one window, optionally without taking the focus. ShowServerMessage reuses the caller's
 * QPointer handle, which Qt clears when the window deletes itself on close, so after a close the
 * next message opens a fresh window.
 */
#include "client/dialogs/ServerMessageWindow.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMessageWindow::TfrmMessageWindow(const QString& caption, const QStringList& lines, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmMessageWindow"));
    // Closing the window, by OK or by the title bar, deletes it. Anything holding the window must
    // therefore use a guarded pointer, as ShowServerMessage does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("txtMessage"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setPlainText(lines.join(QLatin1Char('\n')));

    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("btnOK"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(ok_, 0, Qt::AlignHCenter);
    resize(440, 280);
}

void TfrmMessageWindow::AppendLines(const QStringList& lines)
{
    // The empty paragraph separates each new batch of lines from the text already shown.
    text_->appendPlainText(QString());
    text_->appendPlainText(lines.join(QLatin1Char('\n')));
    // The view scrolls to the bottom so the newest lines are visible.
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
}

TfrmMessageWindow* ShowMessageWindow(QWidget* owner, const QString& caption, const QStringList& lines, bool activate)
{
    auto* window = new TfrmMessageWindow(caption, lines, owner);
    // The attribute must be set before show() to take effect.
    if (!activate)
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    if (activate)
        window->activateWindow();
    return window;
}

TfrmMessageWindow* ShowServerMessage(QPointer<TfrmMessageWindow>& window, QWidget* owner, const QString& caption,
                                     const QStringList& lines, bool activate)
{
    // A null handle means the window was never opened or has been closed and deleted.
    if (!window) {
        window = ShowMessageWindow(owner, caption, lines, activate);
        return window;
    }
    // An open window is reused: the caption and owner passed in this call are ignored, and the
    // lines are appended.
    window->AppendLines(lines);
    window->raise();
    if (activate)
        window->activateWindow();
    return window;
}
