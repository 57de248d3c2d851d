#include "shell/WinShell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cerrno>

namespace {

constexpr std::uint32_t E_FAIL = 0x80004005;
const QString DesktopGroup = QStringLiteral("[Desktop Entry]");

QString HomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        throw ERegistryException(QStringLiteral("Folder key \"%1\" not found").arg(QStringLiteral("$HOME")));
    return home;
}

QString DataHome()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    return data.isEmpty() ? HomeFolder() + QStringLiteral("/.local/share") : data;
}

// XDG_DESKTOP_DIR from user-dirs.dirs ("$HOME/..." or an absolute path), else ~/Desktop.
QString DesktopFolder()
{
    const QString home = HomeFolder();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = home + QStringLiteral("/.config");
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression line(QStringLiteral("^\\s*XDG_DESKTOP_DIR\\s*=\\s*\"(.*)\"\\s*$"));
        while (!dirs.atEnd()) {
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(dirs.readLine()).trimmed());
            if (!match.hasMatch())
                continue;
            QString path = match.captured(1);
            if (path.startsWith(QLatin1String("$HOME")))
                path = home + path.mid(5);
            if (path.startsWith(u'/') && QDir::cleanPath(path) != QDir::cleanPath(home))
                return path;
        }
    }
    return home + QStringLiteral("/Desktop");
}

// A value for a key of type string: backslash, newline, tab and carriage return escaped.
QString EscapeValue(const QString& value)
{
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QStringList ReadLauncher(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EShellOleError(E_FAIL, std::uint32_t(errno));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.contains(DesktopGroup))
        throw EShellOleError(E_FAIL, std::uint32_t(EINVAL));
    return lines;
}

// Sets key=value in the [Desktop Entry] group (the first group of a launcher), or removes it for
// an empty value.
void SetKey(QStringList& lines, const QString& key, const QString& value)
{
    const qsizetype group = lines.indexOf(DesktopGroup);
    qsizetype end = group + 1;
    while (end < lines.size() && !lines[end].startsWith(u'['))
        ++end;
    for (qsizetype i = group + 1; i < end; ++i) {
        if (lines[i].startsWith(key + u'=')) {
            if (value.isEmpty())
                lines.removeAt(i);
            else
                lines[i] = key + u'=' + value;
            return;
        }
    }
    if (!value.isEmpty()) {
        // Before the blank lines that close the group.
        while (end > group + 1 && lines[end - 1].trimmed().isEmpty())
            --end;
        lines.insert(end, key + u'=' + value);
    }
}

void WriteLauncher(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    QStringList body = lines;
    while (!body.isEmpty() && body.back().isEmpty())
        body.removeLast();
    if (!file.open(QIODevice::WriteOnly) || file.write((body.join(u'\n') + u'\n').toUtf8()) < 0 || !file.commit())
        throw EShellOleError(E_FAIL, std::uint32_t(errno));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

bool IsImageFile(const QString& path)
{
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("xpm")};
    return path.startsWith(u'/') && suffixes.contains(QFileInfo(path).suffix().toLower());
}

}  // namespace

EShellOleError::EShellOleError(std::uint32_t result, std::uint32_t lastError)
    : std::runtime_error(QStringLiteral("OLE function call failed. HResult is $%1. GetLastError is $%2")
                             .arg(result, 0, 16)
                             .arg(lastError, 0, 16)
                             .toStdString())
{
}

int FindLastOccurrence(const QString& part, const QString& text)
{
    if (part.isEmpty() || text.isEmpty() || part.size() > text.size())
        return 0;
    for (qsizetype i = text.size() - part.size(); i > 0; --i) {
        if (QStringView(text).mid(i, part.size()) == part)
            return int(i + 1);
    }
    return 0;
}

QString ReplaceExtension(const QString& name, const QString& newExtension, bool keepPath)
{
    QString result = name;
    if (!keepPath) {
        int cut = 0;
        for (const QString& separator : {QStringLiteral("\\"), QStringLiteral("/"), QStringLiteral(":")}) {
            const int at = FindLastOccurrence(separator, result);
            cut = std::max(cut, at);
            if (result.startsWith(separator))
                cut = std::max(cut, 1);
        }
        result = result.mid(cut);
    }
    const int dot = FindLastOccurrence(QStringLiteral("."), result);
    if (dot > 0)
        result.truncate(dot - 1);
    return result + u'.' + newExtension;
}

QString GetSpecialFolder(const QString& folderName)
{
    if (folderName.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0)
        return DesktopFolder();
    if (folderName.compare(QLatin1String("Programs"), Qt::CaseInsensitive) == 0)
        return DataHome() + QStringLiteral("/applications");
    if (folderName.compare(QLatin1String("SendTo"), Qt::CaseInsensitive) == 0)
        return DataHome() + QStringLiteral("/applications/sendto");
    throw ERegistryException(QStringLiteral("\"%1\" item not found in registry").arg(folderName));
}

QString CreateShellLink(const QString& target, const std::optional<QString>& description, const QString& folderName)
{
    const QString folder = GetSpecialFolder(folderName);
    QDir().mkpath(folder);
    const QString fileName = ReplaceExtension(target, QStringLiteral("desktop"), false);
    const QString linkPath = folder + u'/' + fileName;
    QStringList lines{DesktopGroup, QStringLiteral("Type=Application"), QStringLiteral("Version=1.4")};
    lines.append(QStringLiteral("Name=") + EscapeValue(QFileInfo(fileName).completeBaseName()));
    lines.append(QStringLiteral("Exec=") + QuoteExecArgument(target));
    lines.append(QStringLiteral("Terminal=false"));
    if (description && !description->isEmpty())
        lines.append(QStringLiteral("Comment=") + EscapeValue(*description));
    WriteLauncher(linkPath, lines);
    return linkPath;
}

void ModifyShellLink(const QString& linkPath, const TShellLinkInfo& info)
{
    QStringList lines = ReadLauncher(linkPath);
    QStringList exec{QuoteExecArgument(info.PathName)};
    for (const QString& argument : QProcess::splitCommand(info.Arguments))
        exec.append(QuoteExecArgument(argument));

    // A send-to launcher receives the files it is given and stays out of the menu.
    const bool sendTo = QFileInfo(linkPath).absolutePath() == QFileInfo(GetSpecialFolder(QStringLiteral("SendTo"))).absoluteFilePath();
    if (sendTo)
        exec.append(QStringLiteral("%F"));
    SetKey(lines, QStringLiteral("Exec"), EscapeValue(exec.join(u' ')));
    SetKey(lines, QStringLiteral("Comment"), EscapeValue(info.Description));
    SetKey(lines, QStringLiteral("Path"), EscapeValue(info.WorkingDirectory));
    SetKey(lines, QStringLiteral("Icon"), EscapeValue(IsImageFile(info.IconLocation) ? info.IconLocation
                                                                                       : QStringLiteral("folder-remote")));
    SetKey(lines, QStringLiteral("Categories"), sendTo ? QString() : QStringLiteral("Network;FileTransfer;"));
    SetKey(lines, QStringLiteral("NoDisplay"), sendTo ? QStringLiteral("true") : QString());
    SetKey(lines, QStringLiteral("MimeType"),
           sendTo ? QStringLiteral("application/octet-stream;text/plain;inode/directory;") : QString());
    WriteLauncher(linkPath, lines);
}

QString QuoteExecArgument(const QString& argument)
{
    // Reserved characters force quoting; inside quotes ", `, $ and \ take a backslash. A literal
    // % is doubled, quoted or not (field codes are expanded before the quotes are read).
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    for (QChar c : argument) {
        if (c == u'%')
            out += QStringLiteral("%%");
        else if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\' + QString(c);
        else
            out += c;
    }
    return quote ? u'"' + out + u'"' : out;
}
