#pragma once
// Small path functions shared by both panes, the transfer engine and scripts. They work on
// remote paths ("/" separated) and local paths alike: the separator is taken from the text.
#include <QString>

// Appends "/" when the text holds a "/", else a backslash — unless the text is at most one
// character long or already ends with that separator.
QString AddTrailingSeparator(const QString& text);

// The text after the last "\" or "/", searching from the second-to-last character, so a final
// separator stays part of the result ("/pub/dir/" gives "dir/"). Empty when there is none.
QString ExtractLastComponent(const QString& text);

// The text up to and including that same separator ("/pub/dir/" gives "/pub/"); empty when
// there is none.
QString ExtractParentPath(const QString& text);

// True when a name that came from a server may become one component of a local path: not
// empty, not "." or "..", no "/" or "\", no control characters. Names that fail are still shown
// and still usable as remote paths; they are just never followed on the local disk.
bool IsSafeLocalName(const QString& name);

// The local pane's start folder for the "Path" setting: the user's home folder when the setting
// is empty (this platform's stand-in for the program directory), the file-system root when it
// names no existing directory, else the setting itself.
QString LocalStartDirectory(const QString& pathSetting);
