/*
 * Owns a tray icon with a two-item menu and moves the main window between the screen and the tray.
 * HideToTray shows the icon, then hides the window; RestoreFromTray shows the window, then removes
 * the icon. Double click, Restore, Exit and application quit are wired in the constructor. The
 * window is held through a QPointer, so each path that touches it checks that it still exists.
 */
#include "client/session/TrayIcon.h"

#include "client/session/TransferMeter.h"
#include "controls/PlainText.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

TTrayController::TTrayController(QWidget* window, QObject* parent)
    : QObject(parent), window_(window), icon_(new QSystemTrayIcon(this)), menu_(new QMenu(window))
{
    // The default asks Qt on every call, so a tray that appears or goes after start is noticed;
    // tests swap in their own.
    TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    restore_ = menu_->addAction(QStringLiteral("&Restore"));
    restore_->setObjectName(QStringLiteral("mnuTrayRestore"));
    exit_ = menu_->addAction(QStringLiteral("&Exit"));
    exit_->setObjectName(QStringLiteral("mnuTrayExit"));
    // The default item.
    menu_->setDefaultAction(restore_);
    icon_->setContextMenu(menu_);

    connect(restore_, &QAction::triggered, this, &TTrayController::RestoreFromTray);
    // Exit closes the window through its close query; the close sequence removes the icon. When the
    // close is refused the icon stays, the only way back to the hidden window.
    connect(exit_, &QAction::triggered, this, [this] {
        if (window_)
            window_->close();
    });
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { IconActivated(int(reason)); });
    // When the desktop session ends the icon goes with it.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TTrayController::RemoveIcon);
}

TTrayController::~TTrayController()
{
    icon_->hide();
}

void TTrayController::HideToTray(const QString& applicationTitle)
{
    if (!window_)
        return;
    // Without a tray, hiding would leave no way back to the window, so it is minimized and no icon
    // is shown.
    if (!TrayAvailable()) {
        window_->showMinimized();
        return;
    }
    // A tray entry without a picture would be invisible.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    if (icon.isNull()) {
        QPixmap square(16, 16);
        square.fill(Qt::darkBlue);
        icon = QIcon(square);
    }
    icon_->setIcon(icon);
    icon_->setToolTip(PlainToolTip(TrayToolTip(applicationTitle)));
    icon_->show();
    // The icon is shown before the window hides, so the hidden window always has a way back.
    window_->hide();
}

void TTrayController::RestoreFromTray()
{
    if (window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
    RemoveIcon();
}

void TTrayController::WindowMinimized(bool hideSetting, const QString& applicationTitle)
{
    // With no tray, a minimized window stays as it is instead of going through HideToTray's
    // showMinimized.
    if (hideSetting && TrayAvailable())
        HideToTray(applicationTitle);
}

void TTrayController::SetToolTip(const QString& applicationTitle)
{
    icon_->setToolTip(PlainToolTip(TrayToolTip(applicationTitle)));
}

void TTrayController::RemoveIcon()
{
    icon_->hide();
}

bool TTrayController::IconShown() const
{
    return icon_->isVisible();
}

QString TTrayController::ToolTip() const
{
    return icon_->toolTip();
}

void TTrayController::IconActivated(int reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        RestoreFromTray();
}
