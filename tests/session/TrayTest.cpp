// Hiding to the tray and coming back; offscreen there is no tray and hiding minimizes.
#include "client/session/TrayIcon.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }
    QWidget window;
    TTrayController tray{&window};
};

TEST_F(TrayTest, WithoutATrayHidingMinimizes)
{
    tray.TrayAvailable = [] { return false; };
    tray.HideToTray("Corvane 2.50");
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(tray.IconShown());
    // Minimizing with the setting on does not hide the window where no icon could bring it back.
    window.showNormal();
    tray.WindowMinimized(true, "Corvane 2.50");
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TrayTest, HideShowsTheIconWithTheTitleAndRestoreRemovesIt)
{
    tray.TrayAvailable = [] { return true; };
    const QString longTitle = "FTP : 12-345 : 01:02:03 " + QString(60, QLatin1Char('.'));
    tray.HideToTray(longTitle);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(tray.IconShown());
    EXPECT_EQ(tray.ToolTip(), longTitle.left(63));
    tray.SetToolTip("FTP : 0-1 : --:--:--");
    EXPECT_EQ(tray.ToolTip(), "FTP : 0-1 : --:--:--");

    // A single click does nothing; a double click restores.
    tray.IconActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(tray.IconShown());
    tray.IconActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.IconShown());
}

TEST_F(TrayTest, MenuRestoreIsTheDefaultAndExitClosesTheWindow)
{
    tray.TrayAvailable = [] { return true; };
    ASSERT_EQ(tray.Menu()->actions().size(), 2);
    EXPECT_EQ(tray.Menu()->actions()[0]->text(), "&Restore");
    EXPECT_EQ(tray.Menu()->actions()[1]->text(), "&Exit");
    EXPECT_EQ(tray.Menu()->defaultAction(), tray.RestoreAction());

    tray.WindowMinimized(true, "Corvane 2.50");
    ASSERT_TRUE(tray.IconShown());
    tray.RestoreAction()->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.IconShown());

    // Exit goes through the window's close; its close sequence takes the icon away.
    bool closing = false;
    struct TClosingWindow : QWidget {
        std::function<void()> onClose;
        void closeEvent(QCloseEvent*) override { onClose(); }
    } closingWindow;
    TTrayController exitTray(&closingWindow);
    exitTray.TrayAvailable = [] { return true; };
    closingWindow.onClose = [&] {
        closing = true;
        exitTray.RemoveIcon();
    };
    closingWindow.show();
    exitTray.HideToTray("Corvane 2.50");
    exitTray.ExitAction()->trigger();
    EXPECT_TRUE(closing);
    EXPECT_FALSE(exitTray.IconShown());
}

} // namespace
