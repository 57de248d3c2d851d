#pragma once
// The program's command-line arguments (after its own path), a syntax of their own:
//  - keyword arguments "KEY=value" (HOST USER PASS PORT QUEUE SCRIPT DDE GET PUT QUIT LOCALDIR
//    REMOTEDIR), when the first argument holds "=";
//  - "+script.txt": the script is run, other arguments are ignored;
//  - paths to upload, when the first argument is the absolute path of an existing file or
//    folder (this platform's form of a local path with a drive letter);
//  - anything else: the arguments joined with blanks are server text to connect to.
// Parsing is pure; the window applies the result (client/session/AutomationLink.cpp).
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace corvane::automation {

enum class TCommandLineForm { None, Keywords, Script, Upload, ServerText };

struct TKeywordArgument {
    QString Key;    // upper case; arguments without "=" are dropped
    QString Value;
};

struct TCommandLine {
    TCommandLineForm Form = TCommandLineForm::None;
    QString ScriptFile;                     // Script
    QStringList Paths;                      // Upload
    QString ServerText;                     // ServerText
    std::vector<TKeywordArgument> Keywords; // Keywords, in the order given
};

// `isExistingAbsolutePath` says whether an argument names an existing file or folder by an
// absolute path (the file system, or a table in tests).
TCommandLine ParseCommandLine(const QStringList& arguments,
                              const std::function<bool(const QString&)>& isExistingAbsolutePath);

// GET=remote[|localdir] and PUT=local[|remotedir]: the path and the directory after "|".
struct TPathAndDirectory {
    QString Path;
    QString Directory;  // empty when no "|" was given
};
TPathAndDirectory SplitAtBar(const QString& value);

// The last component of a path ("/pub/a.zip" → "a.zip", "/data/tree/" → "tree").
QString LastComponent(const QString& path);

} // namespace corvane::automation
