/*
 * Sorts the arguments into one of four forms by testing only the first argument, in a fixed order:
 * a "=" anywhere wins over a leading "+", which wins over an existing absolute path, and anything
 * else becomes server text. The two helpers below split GET and PUT values at "|" and take a
 * path's last component.
 */
#include "client/automation/CommandLine.h"

#include <QDir>

namespace corvane::automation {

TCommandLine ParseCommandLine(const QStringList& arguments,
                              const std::function<bool(const QString&)>& isExistingAbsolutePath)
{
    TCommandLine line;
    if (arguments.isEmpty())
        return line;
    const QString& first = arguments.first();
    // Because "=" is tested first, "+run=x" is read as keywords, not as a script.
    if (first.contains(QLatin1Char('='))) {
        line.Form = TCommandLineForm::Keywords;
        for (const QString& argument : arguments) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            // This skips arguments with no "=" (-1) and those starting with "=" (0), which would
            // give an empty key: "=x" and "foo" are dropped, while "host=a=b" gives HOST with the
            // value "a=b".
            if (equals <= 0)
                continue;
            line.Keywords.push_back({argument.left(equals).toUpper(), argument.mid(equals + 1)});
        }
        return line;
    }
    if (first.startsWith(QLatin1Char('+'))) {
        line.Form = TCommandLineForm::Script;
        line.ScriptFile = first.mid(1);
        return line;
    }
    // With no predicate given, no argument counts as existing, so paths fall through to server
    // text.
    if (QDir::isAbsolutePath(first) && isExistingAbsolutePath && isExistingAbsolutePath(first)) {
        line.Form = TCommandLineForm::Upload;
        line.Paths = arguments;
        return line;
    }
    line.Form = TCommandLineForm::ServerText;
    line.ServerText = arguments.join(QLatin1Char(' '));
    return line;
}

TPathAndDirectory SplitAtBar(const QString& value)
{
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {value, QString()};
    return {value.left(bar), value.mid(bar + 1)};
}

QString LastComponent(const QString& path)
{
    QString trimmed = path;
    // Stops at one character so "/" stays "/"; "/data/tree//" is trimmed to "/data/tree" and gives
    // "tree".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

} // namespace corvane::automation
