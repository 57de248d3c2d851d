/*
 * Puts the display settings on the panes, the queue and the session log. Headers and row selection
 * are set on every call. The font, and the column refit it needs, are applied only when the font
 * has changed.
 */
#include "client/session/DisplaySettings.h"

#include "client/panes/FitColumns.h"
#include "client/session/Settings.h"
#include "controls/corvview.h"
#include "controls/cXConsole.h"

#include <QApplication>

QFont DisplayFont(const QString& fontName, int fontSize, const QFont& desktopFont)
{
    // Only the exact pair counts: ("ms sans serif", 8) returns the desktop font, while ("MS Sans
    // Serif", 9) builds that font at 9 points.
    const bool designDefault = fontName.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0
        && fontSize == 8;
    if (designDefault || fontName.trimmed().isEmpty())
        return desktopFont;
    QFont font(fontName);
    // A size of zero or less keeps the font's own default point size.
    if (fontSize > 0)
        font.setPointSize(fontSize);
    return font;
}

void ApplyDisplaySettings(const TSettings& settings, TCorvListView& localList, TCorvListView& remoteList,
                          TCorvListView& queue, TcXConsole& console)
{
    for (TCorvListView* pane : {&localList, &remoteList}) {
        pane->SetShowColumnHeaders(!settings.HideHeader);
        pane->SetRowSelect(settings.SelectLine);
    }
    const QFont font = DisplayFont(settings.FontName, settings.FontSize, QApplication::font());
    // The local pane stands for all four controls, since all four always take the same font here.
    if (font == localList.font())
        return;
    for (QWidget* control : {static_cast<QWidget*>(&localList), static_cast<QWidget*>(&remoteList),
                             static_cast<QWidget*>(&queue), static_cast<QWidget*>(&console)})
        control->setFont(font);
    for (TCorvListView* list : {&localList, &remoteList, &queue})
        FitColumns(*list);
}
