/*
 * Builds a frameless, always-on-top splash window showing the application's icon beside the
 * product name in large bold type, centred on the primary screen.
 */
#include "client/session/Splash.h"

#include "client/common/ProductInfo.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

TSplashWindow::TSplashWindow()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 18, 32, 18);
    layout->setSpacing(16);
    auto* icon = new QLabel(this);
    // With no window icon set on the application, a standard network-drive icon is used.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_DriveNetIcon)
                                                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(48, 48));
    auto* name = new QLabel(corvane::ProductName(), this);
    QFont font = name->font();
    font.setPointSize(24);
    font.setBold(true);
    name->setFont(font);
    layout->addWidget(icon);
    layout->addWidget(name);
    // adjustSize runs first so rect() has the final size used for centring; with no primary screen
    // the window stays where it was made.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}
