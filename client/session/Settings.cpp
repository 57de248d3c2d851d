/*
 * Holds the table of every [Setup] key in corvane.ini, along with the code that walks it. Defaults
 * come from a default-constructed TSettings through member pointers. Each loader reads only the
 * keys of its own loader group, and the preferences save writes only the keys marked as owned by
 * preferences. The helpers choose their branch by which member-pointer alternative a row's Field
 * holds, so a monostate row is skipped by every reader and by the default setter. Window geometry,
 * the numbered-list sections and the login history have their own readers and writers.
 */
#include "client/session/Settings.h"
#include "client/session/QuickConnect.h"

#include "client/common/ProductInfo.h"
#include "client/sites/Scramble.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"

#include <array>

namespace {

const QString SetupSection = QStringLiteral("Setup");

using G = TSettings;
constexpr auto Gen = TSettingLoader::General;
constexpr auto Dis = TSettingLoader::Display;
constexpr auto Win = TSettingLoader::Window;

// The defaults are TSettings' member initializers: the one place that states them.
const TSettings Defaults{};

constexpr TSettingDef S(const char* key, QString G::*field, TSettingLoader loader)
{
    return {key, TSettingType::String, loader, field, "", 0, TSettingDefault::Fixed, false, loader != Win};
}
constexpr TSettingDef I(const char* key, int G::*field, TSettingLoader loader,
                        TSettingDefault kind = TSettingDefault::Fixed)
{
    return {key, TSettingType::Integer, loader, field, "", 0, kind, false, loader != Win};
}
constexpr TSettingDef B(const char* key, bool G::*field, TSettingLoader loader)
{
    return {key, TSettingType::Boolean, loader, field, "", 0, TSettingDefault::Fixed, false, loader != Win};
}

// The [Setup] keys of corvane.ini.
const std::array SetupKeys{
    S("Editor", &G::Editor, Gen),
    S("Path", &G::Path, Gen),
    S("Email", &G::Email, Gen),
    I("Delay", &G::Delay, Gen),
    I("Retry", &G::Retry, Gen),
    I("RetryDelay", &G::RetryDelay, Gen),
    S("Viewer", &G::Viewer, Gen),
    B("DefaultViewer", &G::DefaultViewer, Gen),
    I("XferOption", &G::XferOption, Gen),
    B("FreeSpace", &G::FreeSpace, Gen),
    B("ShowHidden", &G::ShowHidden, Gen),
    B("AutoSave", &G::AutoSave, Gen),
    B("UsePasv", &G::UsePasv, Gen),
    B("ConfirmDel", &G::ConfirmDel, Gen),
    B("ConfirmMove", &G::ConfirmMove, Gen),
    B("ExitWarn", &G::ExitWarn, Gen),
    B("ConfirmQueue", &G::ConfirmQueue, Gen),
    I("IdleTime", &G::IdleTime, Gen),
    B("Antiidle", &G::Antiidle, Gen),
    I("ResumeMode", &G::ResumeMode, Gen),
    I("UploadMode", &G::UploadMode, Gen),
    B("PreserveDate", &G::PreserveDate, Gen),
    B("ReceiveRefresh", &G::ReceiveRefresh, Gen),
    B("AutoRefresh", &G::AutoRefresh, Gen),
    B("RestoreState", &G::RestoreState, Gen),
    B("ShowMessages", &G::ShowMessages, Gen),
    B("MessageWin", &G::MessageWin, Gen),
    B("EnableProxy", &G::EnableProxy, Gen),
    I("ProxyMode", &G::ProxyMode, Gen),
    S("ProxyHost", &G::ProxyHost, Dis),
    I("ProxyPort", &G::ProxyPort, Dis),
    S("ProxyUser", &G::ProxyUser, Dis),
    TSettingDef{"ProxyPass", TSettingType::String, Dis, &G::ProxyPass, "", 0, TSettingDefault::Fixed, true, true},
    S("DDEService", &G::DDEService, Gen),
    S("DDETopic", &G::DDETopic, Gen),
    S("DDECommand", &G::DDECommand, Gen),
    B("DDEPrompt", &G::DDEPrompt, Gen),
    B("DDEFilter", &G::DDEFilter, Gen),
    B("DDEShow", &G::DDEShow, Gen),
    B("Hide", &G::Hide, Gen),
    B("ShowSiteManager", &G::ShowSiteManager, Gen),
    I("AutoSort", &G::AutoSort, Gen),
    B("AlphaSort", &G::AlphaSort, Gen),
    B("LocalAutoSize", &G::LocalAutoSize, Gen),
    B("RemoteAutoSize", &G::RemoteAutoSize, Gen),
    I("DoubleClick", &G::DoubleClick, Gen),
    I("ForceLowerCase", &G::ForceLowerCase, Gen),
    B("SkipNull", &G::SkipNull, Gen),
    B("SkipDir", &G::SkipDir, Gen),
    B("ShowCps", &G::ShowCps, Gen),
    I("ConnectSound", &G::ConnectSound, Gen),
    I("TransferSound", &G::TransferSound, Gen),
    S("ConnectWav", &G::ConnectWav, Gen),
    S("TransferWav", &G::TransferWav, Gen),
    B("Log", &G::Log, Gen),
    S("LogFile", &G::LogFile, Dis),
    // Set only by editing the file: the preferences dialog leaves it alone.
    TSettingDef{"BuffSize", TSettingType::Integer, Dis, &G::BuffSize, "", 0, TSettingDefault::Fixed, false, false},
    B("HideHeader", &G::HideHeader, Dis),
    B("SelectLine", &G::SelectLine, Dis),
    S("FontName", &G::FontName, Dis),
    I("FontSize", &G::FontSize, Dis),
    // Written by the preferences dialog with the value of MessageWin; read by nothing.
    TSettingDef{"ShowDirMessage", TSettingType::Boolean, TSettingLoader::None, {}, "", 1, TSettingDefault::Fixed, false, true},
    B("QueueVisible", &G::QueueVisible, Win),
    B("ShowQueue", &G::ShowQueue, Win),
    B("ShowToolbar", &G::ShowToolbar, Win),
    B("ShowInfoPanel", &G::ShowInfoPanel, Win),
    B("ShowLinks", &G::ShowLinks, Win),
    B("ResolveFile", &G::ResolveFile, Win),
    I("RemoteIcon", &G::RemoteIcon, Win),
    I("LocalIcon", &G::LocalIcon, Win),
    I("RemoteSize", &G::RemoteSize, Win, TSettingDefault::HalfWindowWidth),
    I("QueueSize", &G::QueueSize, Win, TSettingDefault::HalfWindowWidth),
    I("ServerSize", &G::ServerSize, Win),
    I("WindowState", &G::WindowState, Win),
    I("Top", &G::Top, Win, TSettingDefault::DesignedTop),
    I("Left", &G::Left, Win, TSettingDefault::DesignedLeft),
    I("Width", &G::Width, Win, TSettingDefault::DesignedWidth),
    I("Height", &G::Height, Win, TSettingDefault::DesignedHeight),
    // Written at close, read by nothing.
    TSettingDef{"Version", TSettingType::String, TSettingLoader::None, {}, "", 0, TSettingDefault::Fixed, false, false},
};

// Fixed reads the member's initializer through the int member pointer; the other kinds derive from
// the designed geometry. For example, a design 800 wide gives RemoteSize and QueueSize a default
// of 400. Both callers reach this only for int fields, so std::get does not throw.
int DefaultOf(const TSettingDef& def, const TWindowDesign& design)
{
    switch (def.DefaultKind) {
    case TSettingDefault::Fixed: return Defaults.*std::get<int TSettings::*>(def.Field);
    case TSettingDefault::HalfWindowWidth: return design.Width / 2;
    case TSettingDefault::DesignedTop: return design.Top;
    case TSettingDefault::DesignedLeft: return design.Left;
    case TSettingDefault::DesignedWidth: return design.Width;
    case TSettingDefault::DesignedHeight: return design.Height;
    }
    return 0;
}

QString DefaultText(const TSettingDef& def)
{
    return Defaults.*std::get<QString TSettings::*>(def.Field);
}

bool DefaultFlag(const TSettingDef& def)
{
    return Defaults.*std::get<bool TSettings::*>(def.Field);
}

// A monostate Field matches no branch, so keys that are only written are left untouched.
void SetDefault(const TSettingDef& def, TSettings& s, const TWindowDesign& design)
{
    if (auto f = std::get_if<QString TSettings::*>(&def.Field))
        s.**f = DefaultText(def);
    else if (auto f = std::get_if<int TSettings::*>(&def.Field))
        s.**f = DefaultOf(def, design);
    else if (auto f = std::get_if<bool TSettings::*>(&def.Field))
        s.**f = DefaultFlag(def);
}

void ReadKey(const TIniSection& setup, const TSettingDef& def, TSettings& s, const TWindowDesign& design)
{
    // The key is looked up by the table's Latin-1 name, with the member's default passed as the
    // fallback.
    const QString key = QString::fromLatin1(def.Key);
    if (auto f = std::get_if<QString TSettings::*>(&def.Field)) {
        const QString value = setup.Value(key, DefaultText(def));
        // An empty stored value stays empty instead of going through UnscramblePassword. In the
        // table only ProxyPass has Scrambled set.
        s.**f = def.Scrambled && !value.isEmpty() ? UnscramblePassword(value) : value;
    } else if (auto f = std::get_if<int TSettings::*>(&def.Field)) {
        s.**f = setup.Integer(key, DefaultOf(def, design));
    } else if (auto f = std::get_if<bool TSettings::*>(&def.Field)) {
        s.**f = setup.Boolean(key, DefaultFlag(def));
    }
}

void ReadKeys(const TIniFile& ini, TSettings& s, TSettingLoader loader, const TWindowDesign& design = {})
{
    // The section is read once and each table row is filtered by loader, so matching keys are
    // assigned in table order.
    const TIniSection setup = ini.ReadSection(SetupSection);
    for (const TSettingDef& def : SetupKeys) {
        if (def.Loader == loader)
            ReadKey(setup, def, s, design);
    }
}

// Mirrors ReadKey: non-empty scrambled strings are scrambled for writing, ints become decimal text
// and bools become 1 or 0. A monostate field gives an empty string.
QString TextOf(const TSettingDef& def, const TSettings& s)
{
    if (auto f = std::get_if<QString TSettings::*>(&def.Field)) {
        const QString& value = s.**f;
        return def.Scrambled && !value.isEmpty() ? ScramblePassword(value) : value;
    }
    if (auto f = std::get_if<int TSettings::*>(&def.Field))
        return QString::number(s.**f);
    if (auto f = std::get_if<bool TSettings::*>(&def.Field))
        return s.**f ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

QString Flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

QStringList WithoutEmpty(const QStringList& items)
{
    QStringList kept;
    for (const QString& item : items) {
        if (!item.isEmpty())
            kept.append(item);
    }
    return kept;
}

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const TSettingDef> SettingsTable() { return SetupKeys; }

// Linear, case-insensitive search in which the first match wins. The returned pointer points into
// the static table, and it is nullptr when no key matches.
const TSettingDef* FindSetting(const QString& key)
{
    for (const TSettingDef& def : SetupKeys) {
        if (key.compare(QLatin1String(def.Key), Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

// Each row is set through SetDefault, so rows with geometry default kinds take their values from
// design; a default-constructed design gives them 0.
TSettings DefaultSettings(const TWindowDesign& design)
{
    TSettings s;
    for (const TSettingDef& def : SetupKeys)
        SetDefault(def, s, design);
    return s;
}

// Only the General keys of [Setup] are read here; Display and Window keys need their own loaders.
void LoadSettings(const TIniFile& ini, TSettings& settings)
{
    ReadKeys(ini, settings, TSettingLoader::General);

    // Cleared first because the loop appends, so a reload does not duplicate masks.
    settings.Extensions.clear();
    for (const QString& mask : ini.ReadList(QStringLiteral("Extensions"), QStringLiteral("e")))
        settings.Extensions.append(AsciiMaskFromStored(mask));
    settings.RenameRules = ini.ReadList(QStringLiteral("Rename"), QStringLiteral("r"));
    const TIniSection skip = ini.ReadSection(QStringLiteral("Skip"));
    settings.SkipList = skip.List(QStringLiteral("s"));
    // [Skip] is read once for both its numbered list and its Enabled flag, which falls back to
    // false.
    settings.SkipEnabled = skip.Boolean(QStringLiteral("Enabled"), false);
    settings.NoProxyHosts = ini.ReadList(QStringLiteral("Proxy"), QStringLiteral("p"));
}

void LoadDisplaySettings(const TIniFile& ini, TSettings& settings)
{
    ReadKeys(ini, settings, TSettingLoader::Display);
}

void LoadWindowState(const TIniFile& ini, TSettings& settings, const TWindowDesign& design)
{
    ReadKeys(ini, settings, TSettingLoader::Window, design);
    // A ServerSize of 0 is replaced by 100, whether the 0 was stored or came from the fallback.
    if (settings.ServerSize == 0)
        settings.ServerSize = 100;
}

void SaveWindowState(TIniFile& ini, const TWindowCloseState& w)
{
    TIniValues v;
    // The state codes are Normal 1, Maximized 2 and Minimized 0. The rectangle keys are added only
    // for Normal.
    int state = 0;
    switch (w.Show) {
    case TWindowShowState::Normal:
        state = 1;
        v.append({QStringLiteral("Top"), QString::number(w.Top)});
        v.append({QStringLiteral("Left"), QString::number(w.Left)});
        v.append({QStringLiteral("Width"), QString::number(w.Width)});
        v.append({QStringLiteral("Height"), QString::number(w.Height)});
        break;
    case TWindowShowState::Maximized: state = 2; break;
    case TWindowShowState::Minimized: state = 0; break;
    }
    // An inactive window is stored as 2 whatever its show state, even though a Normal one has
    // already had its rectangle added.
    if (!w.Active)
        state = 2;
    // Version is written here, although its table row has loader None and is not owned by
    // preferences.
    v.append({QStringLiteral("Version"), corvane::ProductVersion()});
    v.append({QStringLiteral("WindowState"), QString::number(state)});
    v.append({QStringLiteral("RemoteSize"), QString::number(w.RemoteSize)});
    v.append({QStringLiteral("ServerSize"), QString::number(w.ServerSize)});
    v.append({QStringLiteral("RemoteIcon"), QString::number(w.RemoteIcon)});
    v.append({QStringLiteral("LocalIcon"), QString::number(w.LocalIcon)});
    v.append({QStringLiteral("ShowLinks"), Flag(w.ShowLinks)});
    v.append({QStringLiteral("ShowQueue"), Flag(w.ShowQueue)});
    v.append({QStringLiteral("ShowToolbar"), Flag(w.ShowToolbar)});
    v.append({QStringLiteral("ShowInfoPanel"), Flag(w.ShowInfoPanel)});
    v.append({QStringLiteral("QueueVisible"), Flag(w.QueueVisible)});
    v.append({QStringLiteral("QueueSize"), QString::number(w.QueueSize)});
    v.append({QStringLiteral("ResolveFile"), Flag(w.ResolveFile)});
    ini.WriteValues(SetupSection, v);
}

void SavePreferences(TIniFile& ini, const TSettings& settings, const QStringList& editors,
                     const QStringList& proxyLines)
{
    TIniValues v;
    // Rows not owned by preferences (BuffSize, Version and the Window keys) are skipped, so this
    // save does not write them.
    for (const TSettingDef& def : SetupKeys) {
        if (!def.OwnedByPreferences)
            continue;
        const QString key = QString::fromLatin1(def.Key);
        // ShowDirMessage has no member, so its value comes from MessageWin; TextOf would give an
        // empty string for it.
        v.append({key, key == QLatin1String("ShowDirMessage") ? Flag(settings.MessageWin) : TextOf(def, settings)});
    }
    ini.WriteValues(SetupSection, v);

    // Empty entries would end a numbered list when it is read back.
    TIniValues skip = IniNumberedValues(QStringLiteral("s"), WithoutEmpty(settings.SkipList));
    skip.append({QStringLiteral("Enabled"), Flag(settings.SkipEnabled)});
    ini.ReplaceSection(QStringLiteral("Skip"), skip);
    ini.WriteList(QStringLiteral("Editors"), QStringLiteral("e"), WithoutEmpty(editors));
    QStringList hosts;
    // For example, a 6-character line such as "a.b.cd" is dropped and a 7-character line is kept.
    for (const QString& line : proxyLines) {
        if (line.size() > 6)
            hosts.append(line);
    }
    ini.WriteList(QStringLiteral("Proxy"), QStringLiteral("p"), hosts);
}

QString EncodeHistoryEntry(const QString& entry)
{
    // Only the first two colons matter: "ftp.x:bob:secret:21" becomes "ftp.x:bob:" plus the
    // scrambled "secret:21", port included. "ftp.x:21" has a single colon, and a second colon at
    // the very end has nothing after it, so both stay as they are.
    const qsizetype first = entry.indexOf(u':');
    const qsizetype second = first < 0 ? -1 : entry.indexOf(u':', first + 1);
    if (second < 0 || second + 1 == entry.size())
        return entry;  // no password part
    return entry.left(second + 1) + ScramblePassword(entry.mid(second + 1));
}

QString DecodeHistoryEntry(const QString& stored)
{
    const qsizetype first = stored.indexOf(u':');
    const qsizetype second = first < 0 ? -1 : stored.indexOf(u':', first + 1);
    // The text after the second colon is unscrambled only if it starts with PasswordMarker;
    // anything else is returned as stored.
    if (second < 0 || second + 1 == stored.size() || stored[second + 1] != PasswordMarker)
        return stored;  // host only, host:port, or a plain entry of an older file
    return stored.left(second + 1) + UnscramblePassword(stored.mid(second + 1));
}

QStringList ReadLoginHistory(const TIniFile& ini)
{
    QStringList entries;
    for (const QString& stored : ini.ReadList(QStringLiteral("History"), QStringLiteral("h")))
        entries.append(DecodeHistoryEntry(stored));
    return entries;
}

void WriteLoginHistory(TIniFile& ini, const QStringList& entries)
{
    // The read, the merge and the rewrite all happen inside one Update callback, so the merge
    // starts from the document's entries rather than from the list this instance read earlier.
    ini.Update([&](TIniDocument& doc) {
        // Another instance may have added entries since this one read the list: they stay, and
        // this instance's entries go on top of them in this instance's order.
        QStringList merged;
        for (const QString& stored : doc.Section(QStringLiteral("History")).List(QStringLiteral("h")))
            merged.append(DecodeHistoryEntry(stored));
        // This instance's entries are prepended from last to first, so its first entry ends on
        // top. For example, with file [A, B] and entries [C, A], A is already present and keeps
        // its place, and C goes on top, giving [C, A, B].
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            if (it->isEmpty() || merged.contains(*it))
                continue;
            merged.prepend(*it);
            // Trimming after each prepend removes entries from the bottom as soon as the count
            // passes MaxLoginHistory.
            while (merged.size() > corvane::session::MaxLoginHistory)
                merged.removeLast();
        }
        // The whole section is erased before h1 to hN are written, so no higher-numbered key from
        // a longer earlier list survives.
        doc.EraseSection(QStringLiteral("History"));
        for (int i = 0; i < merged.size(); ++i)
            doc.SetValue(QStringLiteral("History"), QStringLiteral("h") + QString::number(i + 1),
                         EncodeHistoryEntry(merged[i]));
    });
}

void ClearLoginHistory(TIniFile& ini)
{
    ini.EraseSection(QStringLiteral("History"));
}

bool CheckRange(TPrompts& prompts, const QString& text, int lowest, int highest)
{
    // Accepts only ASCII digits with an optional leading minus; a lone "-" fails. Values are
    // compared as qlonglong, so text beyond int range fails the bounds check, and text too long
    // for qlonglong fails toLongLong. For example, with range 0-10 "007" passes as 7, while "12"
    // shows "Value must be in the range 0-10".
    bool whole = !text.isEmpty();
    for (qsizetype i = 0; i < text.size() && whole; ++i)
        whole = (text[i] >= u'0' && text[i] <= u'9') || (i == 0 && text.size() > 1 && text[i] == u'-');
    bool ok = false;
    const qlonglong value = whole ? text.toLongLong(&ok) : 0;
    if (ok && value >= lowest && value <= highest)
        return true;
    prompts.MessageBox(TMessageKind::Error,
                       QStringLiteral("Value must be in the range %1-%2").arg(lowest).arg(highest), QString(),
                       TMessageButtons::Ok);
    return false;
}
