#include "client/dialogs/ServerMessageWindow.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMessageWindow::TfrmMessageWindow(const QString& caption, const QStringList& lines, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmMessageWindow"));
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

TfrmMessageWindow* ShowMessageWindow(QWidget* owner, const QString& caption, const QStringList& lines, bool activate)
{
    auto* window = new TfrmMessageWindow(caption, lines, owner);
    if (!activate)
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    if (activate)
        window->activateWindow();
    return window;
}
