#pragma once
// Editor associations (the "Editors" section, keys e1, e2, ...): each value is a list of
// extensions, ",", and an editor command ("..TXT.HTM,kate --new"). The values are read once
// into associations whose commands are already split into program and arguments.
#include "platform/ProgramLauncher.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct TEditorAssociation {
    QString Extensions;      // the part before the first ",", upper case
    QString CommandText;     // the part after it, as written (the shown name)
    TProgramCommand Command; // split once
};

// The values in key order up to the first empty one; a value without "," is no association.
std::vector<TEditorAssociation> ParseEditorAssociations(const QStringList& values);

// The association for a file: the first whose extension part contains the file's extension
// (dot included, compared in upper case) as a substring. A file without an extension has none.
std::optional<TEditorAssociation> FindEditorAssociation(const std::vector<TEditorAssociation>& associations,
                                                        const QString& fileName);
