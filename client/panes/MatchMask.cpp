#include "client/panes/MatchMask.h"

QString MaskExtension(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : text.mid(dot);
}

// Masks that start with "*." compare extensions; "*.T*" keeps its own extension literally
// (".T*"), so it only matches a name whose extension is exactly that text.
static bool MatchStarDot(const QString& name, const QString& mask)
{
    if (!mask.endsWith(QLatin1Char('*')))
        return MaskExtension(name) == MaskExtension(mask);
    return name.contains(QLatin1Char('.')) && MaskExtension(name) == MaskExtension(mask);
}

// Masks like "*ABC.TXT" or "*ABC.*": the text between the leading star and the first dot
// (dot included) must occur in the name. Without a dot the mask says nothing usable.
static bool MatchLeadingStar(const QString& name, const QString& mask)
{
    const qsizetype dot = mask.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString inner = mask.mid(1, dot); // from the second character up to and including "."
    if (!name.contains(inner))
        return false;
    if (mask.endsWith(QLatin1Char('*')))
        return true;
    return MaskExtension(name) == MaskExtension(mask);
}

// Masks that do not start with a star: a prefix before the first star, and either an
// extension ("ABC*.TXT"), a base name ("README.*") or nothing more ("ABC*", "A*.*").
static bool MatchPrefix(const QString& name, const QString& mask)
{
    const QString prefix = mask.left(mask.indexOf(QLatin1Char('*')));
    if (!mask.endsWith(QLatin1Char('*')))
        return MaskExtension(name) == MaskExtension(mask) && name.startsWith(prefix);
    if (mask.contains(QLatin1String(".*")) && !mask.contains(QLatin1String("*."))) {
        const qsizetype nameDot = name.indexOf(QLatin1Char('.'));
        if (nameDot < 0)
            return false;
        return name.left(nameDot) == mask.left(mask.indexOf(QLatin1Char('.')));
    }
    return name.startsWith(prefix);
}

bool MatchMask(const QString& name, const QString& mask)
{
    // The default mask: decided before any text is copied (it is asked once per listed row).
    if (mask == QLatin1String("*") || mask == QLatin1String("*.*"))
        return true;
    const QString n = name.toUpper();
    const QString m = mask.toUpper();
    if (m == QLatin1String("*") || m == QLatin1String("*.*"))
        return true;
    if (!m.contains(QLatin1Char('*')))
        return n == m;
    if (m.startsWith(QLatin1String("*.")))
        return MatchStarDot(n, m);
    if (m.startsWith(QLatin1Char('*')))
        return MatchLeadingStar(n, m);
    return MatchPrefix(n, m);
}
