#pragma once
// Shortcuts in the user's special folders, shared by the client and the setup program.
//
// On this desktop a shortcut is a freedesktop launcher (a ".desktop" file) and the special
// folders come from the XDG base and user directories:
//   "Desktop"   the desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, default ~/Desktop)
//   "Programs"  the applications menu ($XDG_DATA_HOME/applications, default ~/.local/share/applications)
//   "SendTo"    $XDG_DATA_HOME/applications/sendto: launchers there are hidden from the menu and
//               offered by file managers in "Open With" for any file or folder, which then
//               receives the chosen files, as a send-to target does
// A folder that does not exist yet is created when a shortcut is put into it.
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

// Window states a shortcut may ask for.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;

struct TShellLinkInfo {
    QString PathName;          // the file the shortcut starts
    QString Arguments;         // its command-line arguments, split by shell rules
    QString Description;
    QString WorkingDirectory;
    QString IconLocation;      // an image file; anything else shows the desktop's remote-folder icon
    int IconIndex = 0;         // unused here: an image file holds one icon
    int ShowCmd = SW_SHOWNORMAL;
    std::uint16_t HotKey = 0;  // unused here: launchers carry no key
};

// A shortcut file that cannot be read or written. The message keeps the system's form, with the
// operating-system error in place of the result codes.
class EShellOleError : public std::runtime_error {
public:
    EShellOleError(std::uint32_t result, std::uint32_t lastError);
    QString Message() const { return QString::fromStdString(what()); }
};

// A special folder that cannot be found.
class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// The 1-based position of the last occurrence of part in text; 0 when there is none. The search
// stops before the first character, so an occurrence at position 1 is not found.
int FindLastOccurrence(const QString& part, const QString& text);

// name (with keepPath) or its file-name part (after the last "\", "/" or ":"), without its last
// dot and what follows (a leading dot is no extension), plus "." and newExtension.
QString ReplaceExtension(const QString& name, const QString& newExtension, bool keepPath);

// The location of a special folder ("Desktop", "Programs", "SendTo"). Raises ERegistryException:
// "Folder key \"...\" not found" without a home folder, "\"NAME\" item not found in registry" for
// a name it does not know.
QString GetSpecialFolder(const QString& folderName);

// Creates a launcher for target in the special folder, named after target's file-name part;
// returns its path. Complete it with ModifyShellLink.
QString CreateShellLink(const QString& target, const std::optional<QString>& description, const QString& folderName);

// Rewrites an existing launcher from info; its name stays.
void ModifyShellLink(const QString& linkPath, const TShellLinkInfo& info);

// One argument for a launcher's Exec line, quoted and escaped by the desktop entry rules, so
// that exactly this text reaches the program.
QString QuoteExecArgument(const QString& argument);
