#pragma once
// The preferences dialog's "&OK" as file work: check the whole form, write it to corvane.ini, and
// read the settings back the way the program reads them at start.
#include "client/dialogs/PreferencesForm.h"

#include <optional>

class TIniFile;
struct TSettings;

// Checks the form (CheckPreferencesForm); on a refusal returns it and writes nothing. Otherwise
// writes the dialog's [Setup] keys, [Skip], [Editors] and [Proxy]. A file that cannot be written
// raises TIniError naming it.
std::optional<TPreferenceRefusal> WritePreferencesForm(TIniFile& ini, TPreferencesForm& form);

// Reads the general and display keys and the lists into `settings` again; the window keys stay.
void ReloadSettings(const TIniFile& ini, TSettings& settings);
