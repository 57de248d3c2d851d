#pragma once
// The local pane's logic: reading a local directory into the list, navigation, the path box
// items and the count line. It works on a TCorvListView and tells the pane widget through
// signals what to show in the path box and the count line; no window is needed.
#include "client/panes/LocalPathBox.h"
#include "client/panes/PaneHost.h"

#include <QObject>
#include <QString>

#include <functional>

class TCorvListView;

class TLocalPaneController : public QObject {
    Q_OBJECT
public:
    TLocalPaneController(TCorvListView& view, TPaneHost& host, TPrompts& prompts,
                         TPaneOptions& options, QObject* parent = nullptr);

    TCorvListView& View() { return view_; }

    // The current local directory, always with a trailing separator.
    QString CurrentLocalDir() const { return currentDir_; }
    void SetCurrentLocalDir(const QString& dir);

    QString FilterMask() const { return mask_; }
    void SetFilterMask(const QString& mask) { mask_ = mask; }

    int FolderCount() const { return folders_; }
    int FileCount() const { return files_; }

    // Rebuilds the pane from CurrentLocalDir (falling back to the "Path" setting's directory).
    void ReadLocalDirectory();

    // Navigation. Rows are display positions.
    void LocalDblClick(int row);
    void BackspaceKey();
    void EnterKey();

    // The path box: its items (rebuilt after every read), the current one, and a choice.
    const std::vector<TPathBoxItem>& PathBoxItems() const { return pathItems_; }
    int PathBoxIndex() const;
    void LocalPathBoxChange(int index);
    void RebuildPathBox();
    // The roots the path box offers; tests replace the machine's own.
    std::function<QStringList()> RootsProvider;

    // The count line.
    void ShowListedCounts();
    void ShowSelectionSummary();
    QString CountText() const { return countText_; }

signals:
    void pathBoxChanged();
    void countTextChanged(const QString& text);
    void focusRequested();

private:
    void ChangeTo(const QString& dir);
    void AddEntryRow(const QString& name, bool isDir, qint64 size, const QDateTime& modified);

    TCorvListView& view_;
    TPaneHost& host_;
    TPrompts& prompts_;
    TPaneOptions& options_;
    QString currentDir_;
    QString mask_ = QStringLiteral("*.*");
    int folders_ = 0;
    int files_ = 0;
    std::vector<TPathBoxItem> pathItems_;
    QString countText_;
};

// Sorts a pane after a fill by the "AutoSort" setting (none for 4 and other values).
void SortAfterFill(TCorvListView& view, const TPaneOptions& options);

// The count-line texts of a list of pane rows.
QString SelectionSummaryOf(const TCorvListView& view);
