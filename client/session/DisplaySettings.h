#pragma once
// The display settings put on the controls that show them: column headers and row selection of
// both file panes, and the font of the panes, the queue and the session log. Applied at start
// and again after the preferences change them.
#include <QFont>
#include <QString>

class TCorvListView;
class TcXConsole;
struct TSettings;

// The font the settings name. The default pair ("MS Sans Serif", 8) is the standard dialog font
// where the settings file was first written; here it stands for the desktop's own font, which
// is what gets returned for it.
QFont DisplayFont(const QString& fontName, int fontSize, const QFont& desktopFont);

// HideHeader hides the column headers of both panes (false shows them). SelectLine on selects
// whole rows in both panes; off leaves them as they are until the next start. When the font
// differs from the local pane's, the panes, the queue and the console take it and the columns
// of the lists are fitted again.
void ApplyDisplaySettings(const TSettings& settings, TCorvListView& localList, TCorvListView& remoteList,
                          TCorvListView& queue, TcXConsole& console);
