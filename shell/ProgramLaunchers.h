#pragma once
// Desktop launchers that start the client itself: on a stored site (or a quick-connect text) and
// on a script file. Built on the shortcut operations of WinShell.
#include <QString>
#include <QStringList>

// The text of a shortcut's Arguments that the shortcut splits back into exactly `arguments`
// (blanks and double quotes inside an argument survive; an empty argument cannot be carried and
// is left out).
QString JoinLinkArguments(const QStringList& arguments);

// A launcher on the desktop, named after `nameText`, that starts `program` with the one argument
// `argument`; its working folder and icon are the program's own. Returns the launcher's path.
// Raises EShellOleError or ERegistryException as the shortcut operations do.
QString CreateProgramLauncher(const QString& program, const QString& nameText, const QString& argument);

// "Create &Shortcut": the site name (or the quick-connect text) is the launcher's name and the
// program's argument, so that the program connects to it.
QString CreateSiteShortcut(const QString& program, const QString& siteOrText);

// "Script Sh&ortcut": named after the script file, with the argument "+" and the script's path.
QString CreateScriptShortcut(const QString& program, const QString& scriptPath);
