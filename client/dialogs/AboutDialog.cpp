/*
 * Builds the modal About box: the application's window icon at 32x32, the product name and version
 * in a larger bold font, a one-line description, and a grid of web and e-mail hyperlink labels,
 * with an OK button centred below. ShowAboutBox creates the dialog on the stack and runs it
 * modally, so the dialog is destroyed as soon as exec returns.
 */
#include "client/dialogs/AboutDialog.h"

#include "client/common/ProductInfo.h"
#include "client/dialogs/UrlLabel.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));

    imgIcon_ = new QLabel(this);
    imgIcon_->setObjectName(QStringLiteral("imgIcon"));
    imgIcon_->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    auto* product = new QLabel(corvane::ProductNameWithVersion(), this);
    product->setObjectName(QStringLiteral("lblProduct"));
    QFont bold = product->font();
    bold.setBold(true);
    // The name is drawn at 1.4 times the label's default size; an 8-point font becomes 11.2
    // points.
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    product->setFont(bold);
    auto* what = new QLabel(QStringLiteral("File Transfer Protocol Client"), this);
    what->setObjectName(QStringLiteral("lblDescription"));

    lblWeb_ = new TUrlLabel(corvane::WebAddress(), this);
    lblWeb_->setObjectName(QStringLiteral("lblWeb"));
    lblEmail_ = new TUrlLabel(corvane::SupportAddress(), this);
    lblEmail_->setObjectName(QStringLiteral("lblEmail"));
    // Only the e-mail label gets its URL set here, as the support address with a "mailto:" prefix
    // in front of it.
    lblEmail_->URL = QStringLiteral("mailto:") + corvane::SupportAddress();

    auto* links = new QGridLayout;
    links->addWidget(new QLabel(QStringLiteral("WWW:"), this), 0, 0);
    links->addWidget(lblWeb_, 0, 1);
    links->addWidget(new QLabel(QStringLiteral("E-mail:"), this), 1, 0);
    links->addWidget(lblEmail_, 1, 1);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(what);
    texts->addSpacing(8);
    texts->addLayout(links);

    auto* top = new QHBoxLayout;
    top->addWidget(imgIcon_, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    // OK accepts the dialog, and because it is the default button, Enter presses it too.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAboutBox(QWidget* owner)
{
    TfrmAbout about(owner);
    about.exec();
}
