#pragma once
// corvane.ini: the settings table, the loaders, the window keys, the login history and the saves.
//
// SettingsTable() is the one list of the [Setup] keys (key, type, default, loader); the loaders,
// the preferences save and the preferences dialog all walk it. The loaders fill a TSettings that
// the main window applies afterwards.
#include "client/common/SettingsValues.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <variant>

class TIniFile;
class TPrompts;

enum class TSettingType : std::uint8_t { String, Integer, Boolean };
enum class TSettingLoader : std::uint8_t {
    General,  // G
    Display,  // D
    Window,   // W: read at startup, written at close
    None,     // written only (ShowDirMessage, Version)
};
// Defaults that depend on the window at creation.
enum class TSettingDefault : std::uint8_t { Fixed, HalfWindowWidth, DesignedTop, DesignedLeft, DesignedWidth, DesignedHeight };

using TSettingField = std::variant<std::monostate, QString TSettings::*, int TSettings::*, bool TSettings::*>;

struct TSettingDef {
    const char* Key;
    TSettingType Type;
    TSettingLoader Loader;
    TSettingField Field;          // monostate for keys that are only written
    // Unused by the keys the program holds: their defaults are TSettings' member initializers.
    const char* DefaultText;
    int DefaultValue;
    TSettingDefault DefaultKind = TSettingDefault::Fixed;
    bool Scrambled = false;       // stored with ScramblePassword
    // Written by the preferences dialog. BuffSize and the window keys are not: they keep their
    // values through a save of the preferences.
    bool OwnedByPreferences = false;
};

std::span<const TSettingDef> SettingsTable();
const TSettingDef* FindSetting(const QString& key);  // any letter case

// The window's designed geometry, for the defaults of the window keys.
struct TWindowDesign {
    int Top = 0, Left = 0, Width = 0, Height = 0;
};

// Every key at its default (as if corvane.ini did not exist).
TSettings DefaultSettings(const TWindowDesign& design = {});

// General loader (G): the G keys of [Setup], then [Extensions], [Rename], [Skip] and [Proxy].
void LoadSettings(const TIniFile& ini, TSettings& settings);
// Display loader (D): the D keys of [Setup]; the proxy password comes back unscrambled.
void LoadDisplaySettings(const TIniFile& ini, TSettings& settings);
// Window state (W) at startup; ServerSize 0 is read as 100.
void LoadWindowState(const TIniFile& ini, TSettings& settings, const TWindowDesign& design);

enum class TWindowShowState : std::uint8_t { Normal, Maximized, Minimized };

// What the window looks like at close.
struct TWindowCloseState {
    TWindowShowState Show = TWindowShowState::Normal;
    bool Active = true;
    int Top = 0, Left = 0, Width = 0, Height = 0;  // normal-state rectangle
    int RemoteSize = 0, ServerSize = 0, QueueSize = 0;
    int RemoteIcon = 3, LocalIcon = 3;
    bool ShowLinks = true, ShowQueue = true, ShowToolbar = true, ShowInfoPanel = true;
    bool QueueVisible = true, ResolveFile = false;
};
// The window keys at close, in their fixed order; the rectangle only in the normal state.
void SaveWindowState(TIniFile& ini, const TWindowCloseState& state);

// The preferences dialog's save: its own [Setup] keys (ShowDirMessage as MessageWin), then [Skip]
// (with Enabled), [Editors] and [Proxy] erased and rewritten. Proxy lines of 6 characters or fewer
// are left out. The caller runs LoadSettings and LoadDisplaySettings afterwards.
void SavePreferences(TIniFile& ini, const TSettings& settings, const QStringList& editors,
                     const QStringList& proxyLines);

// Login history: [History] h1, h2, ... top entry first. An entry is "host[:user:password][:port]";
// the part after "host:user:" is stored scrambled (it holds the password); plain entries of older
// files are read as they are.
// Writing merges: the file's entries that this list lacks (added meanwhile by another instance)
// are kept below the new ones, at most MaxLoginHistory in all. Clearing empties the file's
// list at once, so no later write brings the entries back.
QStringList ReadLoginHistory(const TIniFile& ini);
void WriteLoginHistory(TIniFile& ini, const QStringList& entries);
void ClearLoginHistory(TIniFile& ini);
QString EncodeHistoryEntry(const QString& entry);
QString DecodeHistoryEntry(const QString& stored);

// Range check of numeric fields while they are typed: a whole decimal number from lowest to
// highest passes silently; anything else shows "Value must be in the range lowest-highest".
bool CheckRange(TPrompts& prompts, const QString& text, int lowest, int highest);

// The settings file's name in the data directory.
inline constexpr const char* SettingsFileName = "corvane.ini";
