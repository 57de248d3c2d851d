#pragma once
// The registry stand-in: one small key/value file per root key in the configuration folder
// ($XDG_CONFIG_HOME/corvane/registry/, default ~/.config/corvane/registry/), for example
// HKEY_LOCAL_MACHINE.ini. A key path is a section (backslashes as in "Software\...\Corvane"),
// its string values are the section's entries. Key paths and value names ignore letter case, as
// they do in the registry. The folder and file are created on the first write.
#include <QString>
#include <QStringList>

enum class TRootKey : std::uint8_t { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };

// The folder holding the root key files.
QString RegistryDirectory();
// The file of one root key.
QString RegistryFile(TRootKey root);
// "HKEY_LOCAL_MACHINE" and so on.
QString RootKeyName(TRootKey root);

class TRegistry {
public:
    explicit TRegistry(TRootKey root = TRootKey::HKEY_CURRENT_USER) : FRoot(root) {}

    TRootKey RootKey() const { return FRoot; }
    QString CurrentPath() const { return FCurrent; }

    // Opens a key (leading and trailing backslashes ignored). Without canCreate a key that does
    // not exist is not opened (false); with it, the key is created.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey() { FCurrent.clear(); }
    bool KeyExists(const QString& key) const;
    bool DeleteKey(const QString& key);  // the key and its values; false when it did not exist

    // On the open key. Writes raise TIniError when the file cannot be written.
    void WriteString(const QString& name, const QString& value);
    QString ReadString(const QString& name) const;  // empty when missing
    bool ValueExists(const QString& name) const;
    QStringList GetValueNames() const;

private:
    static QString Normalize(const QString& key);

    TRootKey FRoot;
    QString FCurrent;
};
