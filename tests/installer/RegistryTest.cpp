// The registry stand-in: one file per root key under the configuration folder.
#include "SetupTestSupport.h"
#include "platform/Registry.h"

#include <QFileInfo>

TEST(Registry, KeysAndValuesRoundTripIgnoringCase)
{
    TPrivateHome home;
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane");
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    // Opening without create fails for a key that does not exist, and the next check shows it also
    // does not create the root key's file.
    EXPECT_FALSE(registry.OpenKey(key, false));
    EXPECT_FALSE(QFileInfo::exists(RegistryFile(TRootKey::HKEY_LOCAL_MACHINE)));

    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString(QStringLiteral("DisplayName"), QStringLiteral("Corvane"));
    registry.WriteString(QStringLiteral("UninstallString"), QStringLiteral("/x/uncorv /y/install.log"));
    // The registry file for a root key lives under XDG_CONFIG_HOME, which TPrivateHome points into
    // the temporary folder.
    EXPECT_EQ(RegistryFile(TRootKey::HKEY_LOCAL_MACHINE),
              home.Path() + QStringLiteral("/home/.config/corvane/registry/HKEY_LOCAL_MACHINE.ini"));

    TRegistry reader(TRootKey::HKEY_LOCAL_MACHINE);
    // This path differs from the written key in case and has leading and trailing backslashes, yet
    // it opens. Value names also ignore case, and GetValueNames returns them with the case they
    // were written with.
    ASSERT_TRUE(reader.OpenKey(QStringLiteral("\\SOFTWARE\\microsoft\\Windows\\CurrentVersion\\Uninstall\\corvane\\"), false));
    EXPECT_EQ(reader.ReadString(QStringLiteral("displayname")), QStringLiteral("Corvane"));
    EXPECT_EQ(reader.GetValueNames(), QStringList({QStringLiteral("DisplayName"), QStringLiteral("UninstallString")}));
    // Another root key is another file.
    EXPECT_FALSE(TRegistry(TRootKey::HKEY_CURRENT_USER).KeyExists(key));

    EXPECT_TRUE(reader.DeleteKey(key));
    EXPECT_FALSE(reader.KeyExists(key));
    // Deleting a key that is already gone returns false.
    EXPECT_FALSE(reader.DeleteKey(key));
}
