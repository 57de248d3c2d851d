/*
 * Keeps the "Custom Commands" submenu in step with the stored commands. Each rebuild deletes the
 * previous actions and makes one per command. Each action is added both to the submenu and to the
 * shortcut host. Triggering an action passes its template to the run callback.
 */
#include "client/session/CustomCommandMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

TCustomCommandMenu::TCustomCommandMenu(QMenu& submenu, QWidget& shortcutHost, std::function<void(const QString&)> run)
    : QObject(&submenu), submenu_(submenu), shortcutHost_(shortcutHost), run_(std::move(run))
{
}

void TCustomCommandMenu::RebuildCustomMenu(const QList<TCustomCommand>& commands)
{
    // Each old action is removed from the host first; deleting it also takes it out of the
    // submenu.
    for (QAction* item : items_) {
        shortcutHost_.removeAction(item);
        delete item;
    }
    items_.clear();
    commands_ = commands;
    for (int i = 0; i < commands.size(); ++i) {
        const TCustomCommand& c = commands[i];
        auto* item = new QAction(c.Caption, &submenu_);
        item->setObjectName(QStringLiteral("mnuCustom%1").arg(i + 1));
        // The data is the 1-based position, matching the object name.
        item->setData(i + 1);
        item->setStatusTip(c.Template);
        item->setToolTip(c.Template);
        item->setShortcut(CustomShortcut(c.Shortcut));
        item->setShortcutContext(Qt::WindowShortcut);
        // The lambda gets its own copy of the template, so it does not read commands_ after later
        // rebuilds.
        const QString templ = c.Template;
        connect(item, &QAction::triggered, this, [this, templ] { run_(templ); });
        submenu_.addAction(item);
        shortcutHost_.addAction(item);
        items_.append(item);
    }
}

void TCustomCommandMenu::UpdateEnabled(bool ready)
{
    submenu_.setEnabled(ready && !items_.isEmpty());
}
