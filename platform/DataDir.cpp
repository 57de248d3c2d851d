/*
 * Chooses the directory for the program's data files by trying CORVANE_HOME, then the executable's
 * directory, then the per-user configuration location, and builds file paths inside it.
 */
#include "platform/DataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// The directory must exist and must pass access(W_OK), which asks the system rather than reading
// the mode bits alone.
bool IsWritableDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Creates the path with its parents, ignoring any failure, and returns it absolute and cleaned.
QString Ensure(const QString& path)
{
    QDir().mkpath(path);
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QString DataDirectory()
{
    const QString home = qEnvironmentVariable("CORVANE_HOME");
    if (!home.isEmpty())
        return Ensure(home);
    // applicationDirPath needs the application object, so without one this step is skipped.
    if (QCoreApplication::instance()) {
        const QString programDir = QCoreApplication::applicationDirPath();
        if (IsWritableDirectory(programDir))
            return QDir::cleanPath(programDir);
    }
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return Ensure(config + QStringLiteral("/corvane"));
}

QString DataFilePath(const QString& fileName) { return DataDirectory() + u'/' + fileName; }
