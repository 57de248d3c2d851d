#pragma once
// Text from outside the program (file names, server replies and messages) shown as what it is.
//
// Qt renders a tooltip, and a label or message box left to choose its own format, as rich text
// whenever the text looks like markup: a file name such as "<img src=/home/...>" would load and
// show a local file. Labels and message boxes that show such text are set to plain text; a
// tooltip has no such switch, so its text goes through PlainToolTip.
#include <QString>

// The text unchanged when Qt would show it as plain text anyway; otherwise markup that shows
// exactly the text, every character as it is, on one line per line of the text.
QString PlainToolTip(const QString& text);
