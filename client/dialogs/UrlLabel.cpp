/*
 * Implements the hyperlink label. The constructor underlines the font, sets the hand cursor and
 * blue text, installs the desktop opener, and adds a Copy entry to the context menu. Press and
 * release change the colour through SetTextColor, which keeps textColor_ and the palette in step,
 * and the release opens LinkTarget() through Opener.
 */
#include "client/dialogs/UrlLabel.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>

TUrlLabel::TUrlLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent), menu_(new QMenu(this))
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    SetTextColor(Qt::blue);
    Opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    QAction* copy = menu_->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("mnuCopy"));
    connect(copy, &QAction::triggered, this, &TUrlLabel::CopyCaption);
}

QUrl TUrlLabel::LinkTarget() const
{
    // A URL that is blank after trimming falls back to the caption. fromUserInput turns text
    // without a scheme, such as "example.com", into an http address.
    const QString link = URL.trimmed().isEmpty() ? text() : URL.trimmed();
    return QUrl::fromUserInput(link);
}

void TUrlLabel::CopyCaption() const
{
    QGuiApplication::clipboard()->setText(text());
}

void TUrlLabel::SetTextColor(const QColor& color)
{
    // textColor_ is stored because reading the colour back from the palette is not done anywhere.
    textColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void TUrlLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SetTextColor(ActiveColor);
    QLabel::mousePressEvent(event);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The colour returns to blue on every left release, even when the pointer was dragged off
        // the label.
        SetTextColor(Qt::blue);
        // A click is a press and a release over the label; dragging off it opens nothing.
        if (rect().contains(event->position().toPoint()) && Opener)
            Opener(LinkTarget());
    }
    QLabel::mouseReleaseEvent(event);
}

void TUrlLabel::contextMenuEvent(QContextMenuEvent* event)
{
    // popup does not block, and the menu's Copy entry copies the caption, not the URL.
    menu_->popup(event->globalPos());
}
