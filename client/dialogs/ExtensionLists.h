#pragma once
// The two extension lists the transfers read, as the "ASCII Extensions" and "Rename Extensions"
// dialogs edit and store them: [Extensions] e1, e2, ... one mask each, and [Rename] r1, r2, ...
// each "local,remote". Written densely from 1, so a reader stops only at the end.
#include <QList>
#include <QString>
#include <QStringList>

class TIniFile;

struct TRenamePair {
    QString Local;
    QString Remote;
    bool operator==(const TRenamePair&) const = default;
};

// What "&Add" puts in the ASCII list for the typed text: capitals, without the blanks around.
QString AsciiEntryFromTyped(const QString& typed);

// A rename field may not hold ",": the stored pair is split at its first "," when it is read.
bool RenameFieldAccepts(const QString& text);
// ".html,.htm" from (".html", ".htm") and back; a stored pair without "," is all local.
QString RenamePairText(const TRenamePair& pair);
TRenamePair SplitRenamePair(const QString& stored);
QList<TRenamePair> SplitRenamePairs(const QStringList& stored);

// Replaces [Extensions] with the entries and returns the list as the transfers hold it (".TXT"
// is the mask "*.TXT", as it reads back at the next start). Empty entries are left out.
QStringList WriteAsciiExtensions(TIniFile& ini, const QStringList& entries);
// Replaces [Rename] with the pairs and returns them as the transfers hold them.
QStringList WriteRenamePairs(TIniFile& ini, const QList<TRenamePair>& pairs);
