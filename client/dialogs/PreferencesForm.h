#pragma once
// What the preferences dialog edits, apart from its widgets: the settings it owns, the rows of
// the editor list, the lines of the non-proxy hosts and the number fields as typed. Filled from
// the settings the program holds and a few keys read straight from corvane.ini; checked as a
// whole before anything is written, so a refused field leaves the file as it was.
#include "client/common/SettingsValues.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

class TIniFile;

// The nine pages, in the order the dialog shows them.
enum TPreferencesPage : int {
    ppGeneral, ppAdvanced, ppView, ppOptions, ppTransfer, ppSkipList, ppEditors, ppDDE, ppProxy,
};
QString PreferencesPageCaption(TPreferencesPage page);

// One row of "Editors": the extension text ("(.htm;.html)" style) and the editor's path.
struct TEditorRow {
    QString Extensions;
    QString Editor;
    bool operator==(const TEditorRow&) const = default;
};

// The number fields, each with the range it is checked against.
struct TPreferenceNumber {
    const char* Name;        // the control (txtTimeout, ...)
    const char* Caption;     // the field's label
    TPreferencesPage Page;
    int TSettings::*Field;
    int Lowest;
    int Highest;
};
std::span<const TPreferenceNumber> PreferenceNumbers();

struct TPreferencesForm {
    TSettings Values;             // every flag, choice and text the dialog owns
    QStringList NumberTexts;      // as typed, in PreferenceNumbers() order
    QList<TEditorRow> Editors;
    QStringList ProxyLines;       // "Non-proxy hosts:", one per line
};

// The dialog's opening state: the held settings, except "Hide column headers" and "Select entire
// line" (read from the file) and the editor list (read from [Editors] up to the first missing or
// empty key, each value split at its first ",").
TPreferencesForm ReadPreferencesForm(const TSettings& held, const TIniFile& ini);

// The reason "&OK" is refused: the page and the field, and the message naming them.
struct TPreferenceRefusal {
    TPreferencesPage Page = ppGeneral;
    QString Field;                // the control's name, for the focus
    QString Message;
};

// Makes the form ready to write: trims the blanks around every text the user typed (the file
// cannot keep them), turns the number texts into numbers (an empty one is the key's default),
// drops empty skip masks and editor rows. Refuses, naming the field, a number that is not whole
// or out of range, a text the settings file cannot hold, and an editor extension with a ","
// (the stored row is split at its first ","). On a refusal the form is left half tidied and
// must not be written.
std::optional<TPreferenceRefusal> CheckPreferencesForm(TPreferencesForm& form);

// The editor rows as [Editors] stores them: extension text, ",", editor.
QStringList EditorEntries(const QList<TEditorRow>& rows);

// The message of the range check: "Value must be in the range lowest-highest".
QString RangeMessage(int lowest, int highest);
// True when `text` is a whole decimal number from lowest to highest.
bool InRange(const QString& text, int lowest, int highest);
