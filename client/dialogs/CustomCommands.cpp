/*
 * Stores custom commands as numbered keys of [Commands], converts shortcut letters to and from
 * their stored QKeySequence text, and expands templates into the commands a run sends. Reading and
 * writing share Key, so a command written as c2/p2/k2 reads back in the same place.
 */
#include "client/dialogs/CustomCommands.h"

#include "platform/IniFile.h"

namespace {

const QString Section = QStringLiteral("Commands");

QString Key(char kind, int n) { return QChar::fromLatin1(kind) + QString::number(n); }

// The template with `token` (at `at`, or nowhere when -1) replaced by `text`.
QString ReplaceAt(const QString& templ, qsizetype at, const QString& text)
{
    // For example ReplaceAt("rm %f", 3, "a.txt") gives "rm a.txt".
    return at < 0 ? templ : templ.left(at) + text + templ.mid(at + 2);
}

}  // namespace

QList<TCustomCommand> ReadCustomCommands(const TIniFile& ini)
{
    const TIniSection section = ini.ReadSection(Section);
    QList<TCustomCommand> commands;
    // An empty or missing caption ends the loop, so any command after a gap is never read.
    for (int n = 1;; ++n) {
        const QString caption = section.Value(Key('c', n));
        if (caption.isEmpty())
            break;
        commands.append(TCustomCommand{caption, section.Value(Key('p', n)), ShortcutLetterOf(section.Value(Key('k', n)))});
    }
    return commands;
}

void WriteCustomCommands(TIniFile& ini, const QList<TCustomCommand>& commands)
{
    TIniValues values;
    for (int i = 0; i < commands.size(); ++i) {
        const TCustomCommand& c = commands[i];
        values.append({Key('c', i + 1), c.Caption});
        values.append({Key('p', i + 1), c.Template});
        values.append({Key('k', i + 1), CustomShortcutText(c.Shortcut)});
    }
    // The section is replaced whole, so keys left from a longer earlier list are not there to be
    // read back.
    ini.ReplaceSection(Section, values);
}

bool IsShortcutLetter(QChar letter)
{
    const QChar upper = letter.toUpper();
    return (upper >= u'A' && upper <= u'Z') || (upper >= u'0' && upper <= u'9');
}

QKeySequence CustomShortcut(QChar letter)
{
    if (!IsShortcutLetter(letter))
        return {};
    const int key = letter.toUpper().unicode();  // Qt::Key_A... and Qt::Key_0... are the characters
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(key));
}

QString CustomShortcutText(QChar letter)
{
    return CustomShortcut(letter).toString(QKeySequence::PortableText);
}

QChar ShortcutLetterOf(const QString& stored)
{
    const QString kept = stored.trimmed();
    // "Ctrl+Shift+q" gives Q; a text ending in "+" gives null.
    if (kept.isEmpty() || !IsShortcutLetter(kept.back()))
        return {};
    return kept.back().toUpper();
}

TCustomRunKind CustomRunKind(const QString& templ)
{
    // "%f" is checked first, so a template with both tokens runs per file while CustomCommandAsks
    // still reports its "%d".
    if (templ.contains(QLatin1String("%f")))
        return TCustomRunKind::PerFile;
    if (templ.contains(QLatin1String("%d")))
        return TCustomRunKind::Argument;
    return TCustomRunKind::Plain;
}

bool CustomCommandAsks(const QString& templ) { return templ.contains(QLatin1String("%d")); }

QStringList ExpandCustomCommand(const QString& templ, const QString& argument, const QStringList& files)
{
    const qsizetype d = templ.indexOf(QLatin1String("%d"));
    const qsizetype f = templ.indexOf(QLatin1String("%f"));
    // Without "%f" one command comes back even for an empty file list; a d of -1 leaves the
    // template as it is.
    if (f < 0)
        return {ReplaceAt(templ, d, argument)};
    QStringList commands;
    // For "chmod %d %f" with argument "755" and file "a", "%f" at 9 is replaced first, then "%d"
    // at 6, giving "chmod 755 a".
    for (const QString& file : files) {
        // Replace the later token first, so the earlier one's place stays where it was.
        if (d > f)
            commands.append(ReplaceAt(ReplaceAt(templ, d, argument), f, file));
        else
            commands.append(ReplaceAt(ReplaceAt(templ, f, file), d, argument));
    }
    return commands;
}
