#pragma once
// The folder browser: TCorvBrowseDir, the object callers set up and run, and TfrmBrowse, its
// dialog with a prompt, the current path, a folder list and a drive list. The result is always the
// folder list's current folder; the path field only shows it.
#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class TPrompts;

// One row of the folder list: the current folder's ancestors from the root down, the current
// folder itself, then its subfolders (sorted, hidden ones left out).
struct TFolderRow {
    QString Path;
    QString Name;
    int Depth = 0;
    bool Current = false;
};
QList<TFolderRow> FolderRows(const QString& currentDir);

// The text naming a drive root in the "Unable to access" error ("A:\" on Windows, "/media/usb/" here).
QString DriveDisplayName(const QString& root);

class TfrmBrowse : public QDialog {
    Q_OBJECT
public:
    TfrmBrowse(TPrompts& prompts, QWidget* parent = nullptr);

    // Stand-ins for the file system's drive list and its reachability test (tests replace them
    // before calling Setup).
    std::function<QStringList()> Drives;
    std::function<bool(const QString& root)> DriveReachable;

    void Setup(const QString& caption, const QString& initialDir, bool readOnly);

    QString CurrentFolder() const { return current_; }
    void SetCurrentFolder(const QString& dir);
    // Choosing a drive in the drive list; false when the drive could not be reached and the user
    // gave up (the list is back on the drive chosen before).
    bool ChooseDrive(int index);

    // The result after closing: the folder list's folder on OK, empty on Cancel.
    QString Result() const { return result_; }

    QLabel* lblPrompt() const { return lblPrompt_; }
    QLineEdit* txtPath() const { return txtPath_; }
    QListWidget* lstDirectories() const { return lstDirectories_; }
    QComboBox* cboDrives() const { return cboDrives_; }

    void accept() override;
    void reject() override;

private:
    void FillFolderList();
    int DriveIndexOf(const QString& dir) const;

    TPrompts& prompts_;
    QString current_;
    QString result_;
    int driveIndex_ = -1;
    QLabel* lblPrompt_;
    QLineEdit* txtPath_;
    QListWidget* lstDirectories_;
    QComboBox* cboDrives_;
};

class TCorvBrowseDir {
public:
    explicit TCorvBrowseDir(TPrompts& prompts) : prompts_(prompts) {}

    QString CaptionText;
    QString InitialDir;
    bool ReadOnly = false;
    QString Directory;  // the chosen folder; empty after Cancel

    // True when the user chose a folder with OK.
    bool Execute();

private:
    TPrompts& prompts_;
};

// Runs TfrmBrowse modally: the prompts' folder question as the user answers it.
bool RunBrowseDialog(QWidget* owner, TPrompts& prompts, const QString& caption, const QString& initialDir,
                     bool readOnly, QString& directory);
