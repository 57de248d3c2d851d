#include "shell/ProgramLaunchers.h"

#include "shell/WinShell.h"

#include <QFileInfo>

QString JoinLinkArguments(const QStringList& arguments)
{
    // The shortcut splits its arguments at blanks outside double quotes, and reads three double
    // quotes in a row as one literal double quote.
    QStringList parts;
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        bool plain = true;
        for (const QChar c : argument)
            plain = plain && !c.isSpace() && c != u'"';
        if (plain) {
            parts.append(argument);
            continue;
        }
        QString quoted = QStringLiteral("\"");
        for (const QChar c : argument)
            quoted += c == u'"' ? QStringLiteral("\"\"\"") : QString(c);
        parts.append(quoted + u'"');
    }
    return parts.join(u' ');
}

QString CreateProgramLauncher(const QString& program, const QString& nameText, const QString& argument)
{
    // A name whose file-name part is empty ("host/") would make a hidden launcher.
    QString name = nameText;
    if (ReplaceExtension(name, QStringLiteral("desktop"), false) == QLatin1String(".desktop"))
        name = QFileInfo(program).fileName();
    const QString link = CreateShellLink(name, std::nullopt, QStringLiteral("Desktop"));
    TShellLinkInfo info;
    info.PathName = program;
    info.Arguments = JoinLinkArguments({argument});
    info.Description = program;
    info.WorkingDirectory = QFileInfo(program).absolutePath();
    info.IconLocation = program;
    info.IconIndex = 0;
    info.ShowCmd = SW_SHOWNORMAL;
    info.HotKey = 0;
    ModifyShellLink(link, info);
    return link;
}

QString CreateSiteShortcut(const QString& program, const QString& siteOrText)
{
    return CreateProgramLauncher(program, siteOrText, siteOrText);
}

QString CreateScriptShortcut(const QString& program, const QString& scriptPath)
{
    const QString absolute = QFileInfo(scriptPath).absoluteFilePath();
    return CreateProgramLauncher(program, QFileInfo(absolute).fileName(), u'+' + absolute);
}
