#include "client/dialogs/FileProperties.h"

#include "ftp/ListParser.h"

#include <QFileInfo>
#include <QLocale>

TPermissionBoxes PermissionBoxesFromWord(const QString& word)
{
    TPermissionBoxes boxes{};
    for (int i = 0; i < 9 && i + 1 < word.size(); ++i)
        boxes[i] = word[i + 1] != QLatin1Char('-');
    return boxes;
}

int PermissionNumber(const TPermissionBoxes& boxes)
{
    static const int values[9] = {400, 200, 100, 40, 20, 10, 4, 2, 1};
    int number = 0;
    for (int i = 0; i < 9; ++i)
        number += boxes[i] ? values[i] : 0;
    return number;
}

namespace {

QString ByteText(const QString& sizeText)
{
    bool ok = false;
    const qlonglong size = sizeText.toLongLong(&ok);
    return QLocale().toString(ok ? size : 0) + QStringLiteral(" bytes");
}

void FillRemote(const TPropertiesSubject& s, TFilePropertiesView& view)
{
    // The parent entry is no item of its own, even where the server lists it.
    if (s.Caption == QLatin1String(".") || s.Caption == QLatin1String(".."))
        return;
    TListingParser parser(s.ServerType);
    // The caption is a name as the site's encoding read it: the line must be read the same way.
    TNameCodec names = s.Names;
    parser.SetNameCodec(&names);
    for (qsizetype i = 0; i < s.Listing.size(); ++i) {
        ListEntry entry;
        if (!parser.ParseListLine(s.Listing.Bytes(i), entry) || entry.Name != s.Caption || s.Caption.isEmpty())
            continue;
        view.Name = entry.Name;
        view.Size = ByteText(entry.Size);
        view.Date = entry.Date;
        view.Type = entry.IsLink ? QStringLiteral("Remote Symbolic Link")
            : entry.IsDirectory  ? QStringLiteral("Remote Directory")
                                 : QStringLiteral("Remote File");
        view.Owner = entry.Owner;
        view.Group = entry.Group;
        const QString line = s.Listing.at(i);
        view.Boxes = PermissionBoxesFromWord(line.left(line.indexOf(QLatin1Char(' '))));
        view.OpeningNumber = PermissionNumber(view.Boxes);
        return;
    }
}

void FillLocal(const TPropertiesSubject& s, TFilePropertiesView& view)
{
    view.Name = s.Caption;
    if (s.Caption.isEmpty())
        return;
    // The file system's own facts stand for the attributes: read-only is "cannot be written",
    // hidden is a leading dot; there is no archive bit, and "System" marks the special files
    // (devices, sockets, pipes).
    const QFileInfo info(s.LocalDir + s.Caption);
    view.ReadOnly = info.exists() && !info.isWritable();
    view.Hidden = info.isHidden();
    view.Archive = false;
    view.System = info.exists() && !info.isFile() && !info.isDir();
    view.Size = s.SizeText.isEmpty() ? QStringLiteral("(Unknown)") : s.SizeText + QStringLiteral(" bytes");
    view.Date = s.DateText;
    view.Type = s.IsFolder ? QStringLiteral("Local Directory") : s.IsFile ? QStringLiteral("Local File") : QString();
}

} // namespace

TFilePropertiesView FileProperties(const TPropertiesSubject& subject)
{
    TFilePropertiesView view;
    view.Remote = subject.Remote;
    if (subject.Remote)
        FillRemote(subject, view);
    else
        FillLocal(subject, view);
    return view;
}

QString PropertiesCommand(const TFilePropertiesView& view, const TPermissionBoxes& boxes)
{
    const int number = PermissionNumber(boxes);
    if (!view.Remote || view.Name.isEmpty() || number == view.OpeningNumber)
        return QString();
    return QStringLiteral("SITE CHMOD ") + QString::number(number) + QLatin1Char(' ') + view.Name;
}
