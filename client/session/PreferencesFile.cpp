/*
 * Checks the form before any write, so a refused form leaves the file untouched; reloading reads
 * general and display keys from the same file.
 */
#include "client/session/PreferencesFile.h"

#include "client/session/Settings.h"
#include "platform/IniFile.h"

std::optional<TPreferenceRefusal> WritePreferencesForm(TIniFile& ini, TPreferencesForm& form)
{
    if (auto refusal = CheckPreferencesForm(form))
        return refusal;
    SavePreferences(ini, form.Values, EditorEntries(form.Editors), form.ProxyLines);
    return std::nullopt;
}

void ReloadSettings(const TIniFile& ini, TSettings& settings)
{
    LoadSettings(ini, settings);
    LoadDisplaySettings(ini, settings);
}
