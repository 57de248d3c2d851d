#include "client/panes/EditorAssociations.h"

#include "client/panes/TransferRules.h"

std::vector<TEditorAssociation> ParseEditorAssociations(const QStringList& values)
{
    std::vector<TEditorAssociation> result;
    for (const QString& value : values) {
        if (value.isEmpty())
            break;
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        TEditorAssociation association;
        association.Extensions = value.left(comma).toUpper();
        // The command keeps its letter case: file names are case-sensitive here.
        association.CommandText = value.mid(comma + 1).trimmed();
        association.Command = ParseProgramCommand(association.CommandText);
        if (!association.Command.IsEmpty())
            result.push_back(association);
    }
    return result;
}

std::optional<TEditorAssociation> FindEditorAssociation(const std::vector<TEditorAssociation>& associations,
                                                        const QString& fileName)
{
    // Every text contains the empty text: without this, a file with no extension would take the
    // first association whatever it lists.
    const QString extension = NameExtension(fileName).toUpper();
    if (extension.isEmpty())
        return std::nullopt;
    for (const TEditorAssociation& association : associations) {
        if (association.Extensions.contains(extension))
            return association;
    }
    return std::nullopt;
}
