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

// HideHeader hides the column headers of both panes (false shows them). SelectLine selects whole
// rows in both panes (off: the first column only, as at start). When the font
// differs from the local pane's, the panes, the queue and the console take it and the columns
// of the lists are fitted again.
void ApplyDisplaySettings(const TSettings& settings, TCorvListView& localList, TCorvListView& remoteList,
                          TCorvListView& queue, TcXConsole& console);
