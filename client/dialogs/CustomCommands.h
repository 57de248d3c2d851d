#pragma once
// Custom commands: raw server commands the user names, each an item of "Custom Commands" with an
// optional Ctrl+Shift+letter shortcut. A template may hold "%f" (the name of each selected remote
// file in turn, one command per file) and "%d" (a text asked for when the command runs).
//
// Stored in corvane.ini, [Commands], for the N-th command (N from 1, without gaps): cN the
// caption, pN the template, kN the shortcut's text (only its last character is read back).
// Reading stops at the first empty or missing cN.
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

class TIniFile;

struct TCustomCommand {
    QString Caption;
    QString Template;
    QChar Shortcut;  // the letter of Ctrl+Shift+letter (upper case); null for none
    bool operator==(const TCustomCommand&) const = default;
};

QList<TCustomCommand> ReadCustomCommands(const TIniFile& ini);
// Replaces [Commands] with the commands in order.
void WriteCustomCommands(TIniFile& ini, const QList<TCustomCommand>& commands);

// The letters and digits a shortcut may use; anything else has no Ctrl+Shift key of its own.
bool IsShortcutLetter(QChar letter);
// Ctrl+Shift plus the key of the letter (taken in upper case); empty for a null letter.
QKeySequence CustomShortcut(QChar letter);
// The stored text of that shortcut ("Ctrl+Shift+Q"); empty for a null letter.
QString CustomShortcutText(QChar letter);
// The letter a stored text names: its last character in upper case, null when empty.
QChar ShortcutLetterOf(const QString& stored);

// How a template runs: sent as it is, after asking for "%d", or once per selected file ("%f").
// A template with "%" but neither token is sent as typed.
enum class TCustomRunKind { Plain, Argument, PerFile };
TCustomRunKind CustomRunKind(const QString& templ);
bool CustomCommandAsks(const QString& templ);  // holds "%d"

// The commands a run sends, in order. Only the first "%d" (by `argument`) and the first "%f" (by
// each file in turn) are replaced, both at their places in the template: a "%f" inside the
// argument, or a "%d" inside a file name, is sent as it is. Plain and argument templates give one
// command; a "%f" template one per file (none without files).
QStringList ExpandCustomCommand(const QString& templ, const QString& argument, const QStringList& files);
