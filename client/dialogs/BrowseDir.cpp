/*
 * Implements a folder picker. FolderRows turns a folder into list rows: its ancestors from the
 * root down, then its subfolders one level deeper. TfrmBrowse shows those rows, indented by depth,
 * beside a combo box of filesystem roots. Setup fills the combo from the Drives hook and opens a
 * start folder. SetCurrentFolder is the one place that changes current_, and it refreshes the path
 * text, the list and the combo selection in turn. RunBrowseDialog runs the dialog itself, while
 * TCorvBrowseDir::Execute goes through TPrompts::BrowseDirectory.
 */
#include "client/dialogs/BrowseDir.h"

#include "platform/Prompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString Cleaned(const QString& dir)
{
    // A relative path is resolved against the process's working directory, then "." and ".." parts
    // and doubled separators are removed; "a/../b" becomes "<cwd>/b".
    return QDir::cleanPath(QDir(dir).absolutePath());
}

QStringList SystemDrives()
{
    QStringList roots;
    for (const QFileInfo& drive : QDir::drives())
        roots.append(drive.absoluteFilePath());
    return roots;
}

bool RootReachable(const QString& root)
{
    const QDir dir(root);
    return dir.exists() && dir.isReadable();
}

} // namespace

QList<TFolderRow> FolderRows(const QString& currentDir)
{
    const QString current = Cleaned(currentDir);
    QList<TFolderRow> rows;

    // Ancestors from the root down to the current folder.
    QStringList chain;
    // Climbs with cdUp and prepends each level, stopping at the root or when cdUp fails;
    // "/home/user" gives "/", "/home", "/home/user".
    for (QDir d(current);; ) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    for (int depth = 0; depth < chain.size(); ++depth) {
        const QString& path = chain[depth];
        // A root row shows its full native path, such as "/", and every other row shows only its
        // last path component.
        const QString name = QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
        rows.append({path, name, depth, depth == chain.size() - 1});
    }

    // Subfolders are sorted case-insensitively, without "." and "..", at depth chain.size(). For
    // "/home/user" that depth is 3, one below the current folder's depth of 2.
    const QFileInfoList children =
        QDir(current).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& child : children)
        rows.append({Cleaned(child.absoluteFilePath()), child.fileName(), int(chain.size()), false});
    return rows;
}

QString DriveDisplayName(const QString& root)
{
    // Adds a trailing separator when one is missing, so "C:" is shown as "C:\" and "/" stays "/".
    QString name = QDir::toNativeSeparators(root);
    if (!name.endsWith(QDir::separator()))
        name += QDir::separator();
    return name;
}

TfrmBrowse::TfrmBrowse(TPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("frmBrowse"));
    setWindowTitle(QStringLiteral("Browse"));
    // Drives and DriveReachable are replaceable function members, and Setup and ChooseDrive call
    // them, so they start on the system's roots and the exists-and-readable check.
    Drives = SystemDrives;
    DriveReachable = RootReachable;

    lblPrompt_ = new QLabel(this);
    lblPrompt_->setObjectName(QStringLiteral("lblPrompt"));
    // Plain-text format keeps a caption from being read as rich text.
    lblPrompt_->setTextFormat(Qt::PlainText);
    txtPath_ = new QLineEdit(this);
    txtPath_->setObjectName(QStringLiteral("txtPath"));
    lstDirectories_ = new QListWidget(this);
    lstDirectories_->setObjectName(QStringLiteral("lstDirectories"));
    cboDrives_ = new QComboBox(this);
    cboDrives_->setObjectName(QStringLiteral("cboDrives"));

    auto* pathLabel = new QLabel(QStringLiteral("&Path:"), this);
    pathLabel->setBuddy(txtPath_);
    auto* dirLabel = new QLabel(QStringLiteral("&Directories:"), this);
    dirLabel->setBuddy(lstDirectories_);
    auto* driveLabel = new QLabel(QStringLiteral("Dri&ves:"), this);
    driveLabel->setBuddy(cboDrives_);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Ca&ncel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &TfrmBrowse::accept);
    connect(cancel, &QPushButton::clicked, this, &TfrmBrowse::reject);

    // A folder row opens on a double click (or Enter), as folder lists do.
    connect(lstDirectories_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { SetCurrentFolder(item->data(Qt::UserRole).toString()); });
    // activated fires only on a user's choice; the code's own index changes are made with the
    // combo's signals blocked.
    connect(cboDrives_, &QComboBox::activated, this, [this](int index) { ChooseDrive(index); });

    auto* grid = new QGridLayout;
    grid->addWidget(lblPrompt_, 0, 0, 1, 2);
    grid->addWidget(pathLabel, 1, 0, 1, 2);
    grid->addWidget(txtPath_, 2, 0, 1, 2);
    grid->addWidget(dirLabel, 3, 0);
    grid->addWidget(lstDirectories_, 4, 0);
    auto* side = new QVBoxLayout;
    side->addWidget(driveLabel);
    side->addWidget(cboDrives_);
    side->addStretch();
    side->addWidget(ok);
    side->addWidget(cancel);
    grid->addLayout(side, 3, 1, 2, 1);
    setLayout(grid);
    resize(420, 320);
}

void TfrmBrowse::Setup(const QString& caption, const QString& initialDir, bool readOnly)
{
    lblPrompt_->setText(caption);
    txtPath_->setReadOnly(readOnly);
    {
        const QSignalBlocker block(cboDrives_);
        cboDrives_->clear();
        for (const QString& root : Drives())
            cboDrives_->addItem(DriveDisplayName(root), root);
    }
    // Falls back to the process's working directory when the start folder is empty or is not an
    // existing folder.
    const QString start = initialDir.isEmpty() || !QFileInfo(initialDir).isDir() ? QDir::currentPath() : initialDir;
    SetCurrentFolder(start);
}

// Picks the root that is the longest prefix, so the most specific of nested roots wins. Returns -1
// when no root matches, which leaves the combo with nothing selected.
int TfrmBrowse::DriveIndexOf(const QString& dir) const
{
    // The drive whose root is the longest prefix of the folder.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < cboDrives_->count(); ++i) {
        const QString root = Cleaned(cboDrives_->itemData(i).toString());
        // A root without a trailing slash must be followed by "/", so the root "/mnt/d" does not
        // claim "/mnt/data".
        const bool under = dir == root || dir.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (under && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}

void TfrmBrowse::SetCurrentFolder(const QString& dir)
{
    // current_ must be set first, because FillFolderList and DriveIndexOf both read it.
    current_ = Cleaned(dir);
    txtPath_->setText(QDir::toNativeSeparators(current_));
    FillFolderList();
    driveIndex_ = DriveIndexOf(current_);
    const QSignalBlocker block(cboDrives_);
    cboDrives_->setCurrentIndex(driveIndex_);
}

void TfrmBrowse::FillFolderList()
{
    lstDirectories_->clear();
    for (const TFolderRow& row : FolderRows(current_)) {
        // Each depth level adds two spaces of indent, and the full path is stored under UserRole
        // for itemActivated.
        auto* item = new QListWidgetItem(QString(row.Depth * 2, QLatin1Char(' ')) + row.Name, lstDirectories_);
        item->setData(Qt::UserRole, row.Path);
        if (row.Current)
            lstDirectories_->setCurrentItem(item);
    }
}

bool TfrmBrowse::ChooseDrive(int index)
{
    if (index < 0 || index >= cboDrives_->count())
        return false;
    const QString root = cboDrives_->itemData(index).toString();
    // Asks again after each Retry. Any other answer puts the previous drive back in the combo and
    // returns false, leaving the folder as it was.
    while (!DriveReachable(root)) {
        const TPromptResult answer = prompts_.MessageBox(
            TMessageKind::Error, QStringLiteral("Unable to access ") + DriveDisplayName(root), QString(),
            TMessageButtons::RetryCancel);
        if (answer != prRetry) {
            const QSignalBlocker block(cboDrives_);
            cboDrives_->setCurrentIndex(driveIndex_);
            return false;
        }
    }
    SetCurrentFolder(root);
    return true;
}

void TfrmBrowse::accept()
{
    // The folder list decides; what was typed into the path field is not used.
    result_ = QDir::toNativeSeparators(current_);
    QDialog::accept();
}

void TfrmBrowse::reject()
{
    // Cancel or Escape empties the result, so callers get an empty string.
    result_.clear();
    QDialog::reject();
}

bool TCorvBrowseDir::Execute()
{
    QString chosen;
    const bool ok = prompts_.BrowseDirectory(CaptionText, InitialDir, ReadOnly, chosen);
    // Directory takes the chosen folder only on success and is emptied otherwise.
    Directory = ok ? chosen : QString();
    return ok;
}

bool RunBrowseDialog(QWidget* owner, TPrompts& prompts, const QString& caption, const QString& initialDir,
                     bool readOnly, QString& directory)
{
    TfrmBrowse dialog(prompts, owner);
    dialog.Setup(caption, initialDir, readOnly);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Runs even when the dialog is cancelled, and reject has already cleared Result, so directory
    // is then empty.
    directory = dialog.Result();
    return ok;
}
