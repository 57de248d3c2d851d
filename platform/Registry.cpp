/*
 * Maps registry keys onto the sections of one INI file per root key, opening a fresh TIniFile on
 * each access so every read sees what is on disk. OpenKey stores a normalized key path as the open
 * key; value reads and writes go to that section and need a key opened first. A key exists while
 * its section does, so creating a key writes an empty "@" entry, which GetValueNames leaves out.
 */
#include "platform/Registry.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QStandardPaths>

QString RegistryDirectory()
{
    // An unset or empty variable falls back to ~/.config under the home folder.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/corvane/registry");
}

QString RootKeyName(TRootKey root)
{
    return root == TRootKey::HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                : QStringLiteral("HKEY_CURRENT_USER");
}

QString RegistryFile(TRootKey root) { return RegistryDirectory() + u'/' + RootKeyName(root) + QStringLiteral(".ini"); }

QString TRegistry::Normalize(const QString& key)
{
    QString path = key;
    // Forward slashes become backslashes and outer separators go, so "/Software/X/" and
    // "Software\X" name the same section.
    path.replace(u'/', u'\\');
    while (path.startsWith(u'\\'))
        path.remove(0, 1);
    while (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Normalize(key);
    if (path.isEmpty())
        return false;
    if (!KeyExists(path)) {
        if (!canCreate)
            return false;
        // The folder has to exist before the first write can create the file in it.
        QDir().mkpath(RegistryDirectory());
        TIniFile file(RegistryFile(FRoot));
        // A key exists while its section does; an empty default value keeps an empty key.
        file.WriteString(path, QStringLiteral("@"), QString());
    }
    FCurrent = path;
    return true;
}

bool TRegistry::KeyExists(const QString& key) const
{
    return TIniFile(RegistryFile(FRoot)).SectionExists(Normalize(key));
}

bool TRegistry::DeleteKey(const QString& key)
{
    const QString path = Normalize(key);
    TIniFile file(RegistryFile(FRoot));
    if (path.isEmpty() || !file.SectionExists(path))
        return false;
    file.EraseSection(path);
    // Deleting the open key, in any letter case, closes it, so later writes need a new OpenKey.
    if (FCurrent.compare(path, Qt::CaseInsensitive) == 0)
        FCurrent.clear();
    return true;
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    if (FCurrent.isEmpty())
        throw TIniError(QStringLiteral("No registry key is open"));
    QDir().mkpath(RegistryDirectory());
    TIniFile(RegistryFile(FRoot)).WriteString(FCurrent, name, value);
}

QString TRegistry::ReadString(const QString& name) const
{
    if (FCurrent.isEmpty())
        return {};
    return TIniFile(RegistryFile(FRoot)).ReadString(FCurrent, name);
}

// An empty value reads like a missing key, so a value written as empty does not exist here.
bool TRegistry::ValueExists(const QString& name) const { return !ReadString(name).isEmpty(); }

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    if (FCurrent.isEmpty())
        return names;
    const TIniSection section = TIniFile(RegistryFile(FRoot)).ReadSection(FCurrent);
    for (const auto& [key, value] : section.Values()) {
        if (key != QLatin1String("@"))
            names.append(key);
    }
    return names;
}
