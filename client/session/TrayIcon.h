#pragma once
// Hiding the main window to the notification area and bringing it back. Where the desktop has no
// notification area (offscreen, a bare X server) hiding minimizes instead and the tray menu has no
// role.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

class TTrayController : public QObject {
    Q_OBJECT
public:
    explicit TTrayController(QWidget* window, QObject* parent = nullptr);
    ~TTrayController() override;

    // Whether the desktop shows tray icons; tests replace it.
    std::function<bool()> TrayAvailable;

    // The icon is added with the application title as its tip; the window is hidden (minimized
    // where there is no tray).
    void HideToTray(const QString& applicationTitle);
    // The window is shown, raised and activated; the icon removed.
    void RestoreFromTray();
    // The window was minimized: with the "Hide" setting on, it goes to the tray.
    void WindowMinimized(bool hideSetting, const QString& applicationTitle);
    // The title changed (the transfer meter's estimate): the tip follows it.
    void SetToolTip(const QString& applicationTitle);
    // The close sequence and the session's end take the icon away.
    void RemoveIcon();

    bool IconShown() const;
    QString ToolTip() const;
    QMenu* Menu() const { return menu_; }
    QAction* RestoreAction() const { return restore_; }
    QAction* ExitAction() const { return exit_; }
    QSystemTrayIcon* Icon() const { return icon_; }

    // The icon's callback: a double click restores.
    void IconActivated(int reason);

private:
    QPointer<QWidget> window_;
    QSystemTrayIcon* icon_;
    QMenu* menu_;
    QAction* restore_;
    QAction* exit_;
};
