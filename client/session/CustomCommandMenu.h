#pragma once
// The submenu "Custom Commands": one item per stored command, its caption as the text, its
// template as the hint, Ctrl+Shift+letter as the shortcut. Rebuilt from corvane.ini at start and
// whenever the custom commands dialog closes.
#include "client/dialogs/CustomCommands.h"

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QWidget;

class TCustomCommandMenu : public QObject {
public:
    // `shortcutHost` carries the items too, so their shortcuts work with the menu closed; `run`
    // gets the template of the item chosen.
    TCustomCommandMenu(QMenu& submenu, QWidget& shortcutHost, std::function<void(const QString&)> run);

    // RebuildCustomMenu: every item deleted, then one per command, numbered 1, 2, ... in order.
    void RebuildCustomMenu(const QList<TCustomCommand>& commands);
    const QList<TCustomCommand>& Commands() const { return commands_; }
    QList<QAction*> Items() const { return items_; }

    // "Custom Commands" is enabled in ssReady when it has entries.
    void UpdateEnabled(bool ready);

private:
    QMenu& submenu_;
    QWidget& shortcutHost_;
    std::function<void(const QString&)> run_;
    QList<TCustomCommand> commands_;
    QList<QAction*> items_;
};
