/*
 * Builds one file pane, local or remote: an editable path box above a multi-select report list,
 * with a sunken count line below. A local directory is read and listed in a single call. A remote
 * listing arrives in steps: ClearRows, then AddRemoteEntry for each parsed entry, then
 * FinishRemoteListing, which adds the parent row, records the path and shows the counts. The
 * folders_ and files_ counters carry across those steps, so they must run in that order.
 */
#include "client/session/PanePlaceholder.h"

#include "client/panes/PaneTypes.h"
#include "controls/corvview.h"
#include "ftp/ListParser.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// For 3 folders and 12 files this gives "3 Folder(s), 12 File(s)".
QString CountLine(int folders, int files)
{
    return QStringLiteral("%1 Folder(s), %2 File(s)").arg(folders).arg(files);
}

} // namespace

TPaneFrame::TPaneFrame(bool remote, QWidget* parent)
    : QWidget(parent), remote_(remote)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    pathBox_ = new QComboBox(this);
    pathBox_->setEditable(true);
    pathBox_->setObjectName(remote ? QStringLiteral("RemotePathBox") : QStringLiteral("LocalPathBox"));
    layout->addWidget(pathBox_);

    list_ = new TCorvListView(this);
    list_->setObjectName(remote ? QStringLiteral("Remote") : QStringLiteral("Local"));
    list_->SetTag(remote ? RemotePaneTag : LocalPaneTag);
    list_->SetMultiSelect(true);
    list_->AddColumn(QStringLiteral("Name"), 100);
    list_->AddColumn(QStringLiteral("Size"), 65, Qt::AlignRight);
    list_->AddColumn(QStringLiteral("Date"), remote ? 90 : 100);
    if (remote)
        list_->AddColumn(QStringLiteral("Attrib"), 80);
    list_->SetViewStyle(vsReport);
    layout->addWidget(list_, 1);

    count_ = new QLabel(this);
    count_->setObjectName(remote ? QStringLiteral("PanelRemoteCount") : QStringLiteral("PanelLocalCount"));
    count_->setFrameShape(QFrame::Panel);
    count_->setFrameShadow(QFrame::Sunken);
    layout->addWidget(count_);
}

void TPaneFrame::ShowLocalDirectory(const QString& dir)
{
    QDir d(dir);
    const QLocale locale;
    const QString dateFormat = locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.timeFormat(QLocale::ShortFormat);
    list_->BeginUpdate();
    list_->Model().ClearRows();
    folders_ = files_ = 0;
    // The parent row is added except at a root and counts as neither folder nor file;
    // NoDotAndDotDot below keeps the real "." and ".." out of the list.
    if (!d.isRoot())
        list_->Model().AddRow(TListRow{QStringLiteral(".."), pekParent, {}});
    const QFileInfoList entries = d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                  QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : entries) {
        const bool folder = info.isDir();
        TListRow row;
        row.Caption = info.fileName();
        row.ImageIndex = folder ? pekFolder : pekFile;
        // Folders show no size. Sizes use the locale's digit grouping, and the date joins the
        // locale's short date and short time with a space.
        row.SubItems << (folder ? QString() : locale.toString(info.size()))
                     << info.lastModified().toString(dateFormat);
        list_->Model().AddRow(row);
        ++(folder ? folders_ : files_);
    }
    list_->EndUpdate();
    // A path already in the history is selected where it stands; a new one goes to the top.
    if (pathBox_->findText(dir) < 0)
        pathBox_->insertItem(0, dir);
    pathBox_->setCurrentText(dir);
    count_->setText(CountLine(folders_, files_));
}

void TPaneFrame::ClearRows()
{
    list_->Model().ClearRows();
    folders_ = files_ = 0;
}

void TPaneFrame::AddRemoteEntry(const ListEntry& entry)
{
    // The server's "." and ".." are dropped, since FinishRemoteListing adds its own parent row.
    if (entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."))
        return;
    TListRow row;
    row.Caption = entry.Name;
    row.ImageIndex = entry.IsDirectory ? pekFolder : (entry.IsLink ? pekLink : pekFile);
    row.SubItems << (entry.IsDirectory ? QString() : entry.Size) << entry.Date;
    list_->Model().AddRow(row);
    // The directory flag wins over the link flag, and links count as neither folders nor files.
    if (entry.IsDirectory)
        ++folders_;
    else if (!entry.IsLink)
        ++files_;
}

void TPaneFrame::FinishRemoteListing(const QString& dir)
{
    // Unlike the local listing, the parent row goes in at the top even for a root path.
    list_->Model().InsertRow(0, TListRow{QStringLiteral(".."), pekParent, {}});
    if (pathBox_->findText(dir) < 0)
        pathBox_->insertItem(0, dir);
    pathBox_->setCurrentText(dir);
    count_->setText(CountLine(folders_, files_));
}

void TPaneFrame::SetCountText(const QString& text)
{
    count_->setText(text);
}
