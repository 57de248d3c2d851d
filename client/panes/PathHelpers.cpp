/*
 * Path text functions that work on the characters alone; only LocalStartDirectory looks at the
 * disk, to check whether the setting names a directory.
 */
#include "client/panes/PathHelpers.h"

#include <QDir>
#include <QFileInfo>

QString AddTrailingSeparator(const QString& text)
{
    // Empty text and a lone "/" come back unchanged, while "C:" becomes "C:\" and "/pub" becomes
    // "/pub/".
    if (text.size() <= 1)
        return text;
    const QChar sep = text.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    return text.endsWith(sep) ? text : text + sep;
}

// Index of the separator that the two extract functions split at, or -1.
static qsizetype LastSeparatorBeforeEnd(const QString& text)
{
    // Starting at size-2 skips a final separator: in "/pub/dir/" the search stops at index 4, so
    // the two extract functions give "dir/" and "/pub/". Empty text never enters the loop and
    // gives -1.
    for (qsizetype i = text.size() - 2; i >= 0; --i) {
        if (text[i] == QLatin1Char('/') || text[i] == QLatin1Char('\\'))
            return i;
    }
    return -1;
}

QString ExtractLastComponent(const QString& text)
{
    const qsizetype at = LastSeparatorBeforeEnd(text);
    return at < 0 ? QString() : text.mid(at + 1);
}

QString ExtractParentPath(const QString& text)
{
    const qsizetype at = LastSeparatorBeforeEnd(text);
    return at < 0 ? QString() : text.left(at + 1);
}

bool IsSafeLocalName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString LocalStartDirectory(const QString& pathSetting)
{
    if (pathSetting.isEmpty())
        return QDir::homePath();
    if (!QFileInfo(pathSetting).isDir())
        return QDir::rootPath();
    return pathSetting;
}
