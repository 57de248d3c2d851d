#pragma once
// Starting programs and opening files with the desktop's associated program. A program is always
// started with an argument list, never through a shell: a file named "x; rm -rf ~" is one
// argument and nothing else. A command text from the settings ("Editor", "Viewer", an editor
// association) is split into the program and its own arguments once, when it is read.
#include <QString>
#include <QStringList>

struct TProgramCommand {
    QString Program;
    QStringList Arguments;
    bool IsEmpty() const { return Program.isEmpty(); }
};

// "kate --new" gives the program "kate" and the argument "--new"; quotes group as a desktop
// command line does ("\"/opt/my editor/ed\" -x"). Empty for an empty or blank text.
TProgramCommand ParseProgramCommand(const QString& text);

class TProgramLauncher {
public:
    virtual ~TProgramLauncher() = default;
    // Starts the program detached with these arguments; false when it could not be started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // Opens a local file with the program the desktop associates with its type; false when the
    // desktop reports that it could not.
    virtual bool OpenWithAssociation(const QString& path) = 0;

    // The command's program with its own arguments followed by `extra`.
    bool Run(const TProgramCommand& command, const QStringList& extra)
    {
        return !command.IsEmpty() && StartProgram(command.Program, command.Arguments + extra);
    }
};

// The desktop's own: QProcess for programs, QDesktopServices (xdg-open) for associations.
class TSystemLauncher : public TProgramLauncher {
public:
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    bool OpenWithAssociation(const QString& path) override;
};
