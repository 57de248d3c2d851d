/*
 * Splits a command text into a program and its arguments, and implements the desktop launcher with
 * detached processes and file associations.
 */
#include "platform/ProgramLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

TProgramCommand ParseProgramCommand(const QString& text)
{
    QStringList parts = QProcess::splitCommand(text.trimmed());
    if (parts.isEmpty())
        return {};
    TProgramCommand command;
    // The first part is the program; the rest stay its own arguments, ahead of any extra ones Run
    // appends.
    command.Program = parts.takeFirst();
    command.Arguments = parts;
    return command;
}

bool TSystemLauncher::StartProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool TSystemLauncher::OpenWithAssociation(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
