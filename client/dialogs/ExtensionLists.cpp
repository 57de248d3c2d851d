/*
 * Converts between what the two extension dialogs edit and what the settings file stores. ASCII
 * entries are trimmed and put in capitals, and rename pairs are joined or split at a comma. Each
 * writer replaces its whole section and returns the list in the form the transfers hold.
 */
#include "client/dialogs/ExtensionLists.h"

#include "client/common/SettingsValues.h"
#include "platform/IniFile.h"

QString AsciiEntryFromTyped(const QString& typed) { return typed.trimmed().toUpper(); }

bool RenameFieldAccepts(const QString& text) { return !text.contains(u','); }

QString RenamePairText(const TRenamePair& pair) { return pair.Local + u',' + pair.Remote; }

TRenamePair SplitRenamePair(const QString& stored)
{
    // The split is at the first comma only, so "a,b,c" gives local "a" and remote "b,c". A string
    // with no comma becomes an all-local pair with an empty remote.
    const qsizetype comma = stored.indexOf(u',');
    if (comma < 0)
        return {stored, QString()};
    return {stored.left(comma), stored.mid(comma + 1)};
}

QList<TRenamePair> SplitRenamePairs(const QStringList& stored)
{
    QList<TRenamePair> pairs;
    for (const QString& entry : stored)
        pairs.append(SplitRenamePair(entry));
    return pairs;
}

QStringList WriteAsciiExtensions(TIniFile& ini, const QStringList& entries)
{
    QStringList stored;
    for (const QString& entry : entries) {
        // Blank entries are dropped and the rest are stored trimmed, so the written list and the
        // returned list line up entry for entry.
        if (!entry.trimmed().isEmpty())
            stored.append(entry.trimmed());
    }
    ini.WriteList(QStringLiteral("Extensions"), QStringLiteral("e"), stored);
    QStringList held;
    for (const QString& entry : stored)
        held.append(AsciiMaskFromStored(entry));
    return held;
}

QStringList WriteRenamePairs(TIniFile& ini, const QList<TRenamePair>& pairs)
{
    QStringList stored;
    for (const TRenamePair& pair : pairs)
        stored.append(RenamePairText({pair.Local.trimmed(), pair.Remote.trimmed()}));
    ini.WriteList(QStringLiteral("Rename"), QStringLiteral("r"), stored);
    return stored;
}
