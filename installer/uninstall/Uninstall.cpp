/*
 * Reads an installation log line by line and undoes what it records: files named by "Copy:" and
 * "CreateFile:" lines go through RemoveFile, and each "RegKey:" key is deleted from
 * HKEY_LOCAL_MACHINE after its UninstallString is read. Every outcome lands in one
 * TUninstallResult, in Removed or in Kept with a reason. Afterwards the log is deleted, then its
 * folder if that left it empty, and last the running program's own file and folder when the
 * UninstallString read names it.
 */
#include "installer/uninstall/Uninstall.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace {

// Only plain absolute paths are acted on: a line that climbs with ".." is left alone.
bool AcceptablePath(const QString& path)
{
    // Splitting on '/' catches ".." only as a whole segment, so "/opt/a..b" passes while
    // "/opt/../etc" is kept.
    return path.startsWith(u'/') && !path.split(u'/').contains(QStringLiteral(".."));
}

void RemoveFile(const QString& path, TUninstallResult& result)
{
    const QFileInfo info(path);
    if (!AcceptablePath(path)) {
        result.Kept.append(path + QStringLiteral(" (not an absolute path)"));
        return;
    }
    // A dangling symlink reports exists() false, so the isSymLink test keeps it in play and the
    // link itself is removed.
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isDir() && !info.isSymLink()) {
        result.Kept.append(path + QStringLiteral(" (a folder)"));
        return;
    }
    if (QFile::remove(path))
        result.Removed.append(path);
    else
        result.Kept.append(path + QStringLiteral(" (cannot be removed)"));
}

}  // namespace

TUninstallResult Uninstall(const QString& logPath, const QString& selfPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        throw EUninstallError(QStringLiteral("Cannot read %1: %2").arg(logPath, log.errorString()));
    const QStringList lines = QString::fromLocal8Bit(log.readAll()).split(u'\n');
    log.close();
    if (lines.isEmpty() || !lines.front().startsWith(QLatin1String("*** Install started:")))
        throw EUninstallError(QStringLiteral("%1 is not an installation log").arg(logPath));

    TUninstallResult result;
    QString uninstallString;
    // The line is taken by value so trimmed() also strips the CR of a CRLF log before the prefix
    // checks; 6, 12 and 8 are the prefix lengths.
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("Copy: "))) {
            RemoveFile(line.mid(6), result);
        } else if (line.startsWith(QLatin1String("CreateFile: "))) {
            RemoveFile(line.mid(12), result);
        } else if (line.startsWith(QLatin1String("RegKey: "))) {
            const QString key = line.mid(8);
            TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
            if (registry.OpenKey(key, false))
                uninstallString = registry.ReadString(QStringLiteral("UninstallString"));
            // The key is closed before DeleteKey, and the UninstallString kept is that of the last
            // RegKey line whose key could be opened.
            registry.CloseKey();
            if (registry.DeleteKey(key))
                result.Removed.append(RootKeyName(TRootKey::HKEY_LOCAL_MACHINE) + u'\\' + key);
        }
    }

    // The folder is taken before the log is removed; the rmdir below only succeeds once that
    // removal left it empty.
    const QString installDir = QFileInfo(logPath).absolutePath();
    if (QFile::remove(logPath))
        result.Removed.append(logPath);
    if (QDir(installDir).isEmpty() && QDir().rmdir(installDir))
        result.Removed.append(installDir);

    const QStringList command = QProcess::splitCommand(uninstallString);
    // Both paths are compared in canonical form, so a link or a relative path in the entry still
    // matches the running file.
    if (!selfPath.isEmpty() && !command.isEmpty()
        && QFileInfo(command.front()).canonicalFilePath() == QFileInfo(selfPath).canonicalFilePath()) {
        const QString folder = QFileInfo(selfPath).absolutePath();
        if (QFile::remove(selfPath))
            result.Removed.append(selfPath);
        if (QDir(folder).isEmpty() && QDir().rmdir(folder))
            result.Removed.append(folder);
    }
    return result;
}
