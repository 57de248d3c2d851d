#include "client/session/StatusBarController.h"

#include <QLabel>
#include <QStatusBar>

TStatusBarController::TStatusBarController(QStatusBar* bar, QObject* parent)
    : QObject(parent), bar_(bar)
{
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(bar_);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        bar_->addWidget(label);
        panels_.push_back(label);
    }
}

void TStatusBarController::ShowStatus(int code, const corvane::session::TStatusContext& ctx)
{
    SetPanelText(0, corvane::session::ConnectionStatusText(code, ctx));
}

void TStatusBarController::SetPanelText(int panel, const QString& text)
{
    if (panel >= 0 && panel < int(panels_.size()))
        panels_[panel]->setText(text);
}

QString TStatusBarController::PanelText(int panel) const
{
    if (panel >= 0 && panel < int(panels_.size()))
        return panels_[panel]->text();
    return {};
}

void TStatusBarController::LayoutForWidth(int windowWidth, bool maximized)
{
    if (meterShown_)
        return;
    for (QLabel* label : panels_)
        label->setFixedWidth(std::max(5, windowWidth / 2 - 12));
    bar_->setSizeGripEnabled(!maximized);
}
