#pragma once
// The uninstaller's work: read install.log and remove what it names.
//   "Copy: PATH" and "CreateFile: PATH"   the file is removed (never a folder)
//   "RegKey: KEY"                          the key is removed from HKEY_LOCAL_MACHINE
// Then the log itself, the install folder when nothing else is left in it, and the uninstaller's
// own file when the uninstall entry names it.
#include <QString>
#include <QStringList>

struct TUninstallResult {
    QStringList Removed;  // files, keys and folders, in the order removed
    QStringList Kept;     // named but not removed, with the reason
};

// Raised when the log cannot be read or is not an installation log.
class EUninstallError : public std::runtime_error {
public:
    explicit EUninstallError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// `selfPath` is the running uninstaller's file (removed when the entry's UninstallString names it).
TUninstallResult Uninstall(const QString& logPath, const QString& selfPath);
