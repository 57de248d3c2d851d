#pragma once
// One file pane as the main window hosts it: the path box above, the list in the middle and the
// count line below. The pane logic (listing, filters, sorting, the cache) plugs in behind it; until
// then the local side shows the directory plainly and the remote side the parsed listing.
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class TCorvListView;
struct ListEntry;

class TPaneFrame : public QWidget {
    Q_OBJECT
public:
    TPaneFrame(bool remote, QWidget* parent = nullptr);

    QComboBox* PathBox() const { return pathBox_; }
    TCorvListView* List() const { return list_; }
    QLabel* CountPanel() const { return count_; }

    // Local side: lists `dir` (folders first, then files).
    void ShowLocalDirectory(const QString& dir);
    // Remote side: rows from parsed listing entries.
    void ClearRows();
    void AddRemoteEntry(const ListEntry& entry);
    void FinishRemoteListing(const QString& dir);
    void SetCountText(const QString& text);

private:
    bool remote_;
    QComboBox* pathBox_;
    TCorvListView* list_;
    QLabel* count_;
    int folders_ = 0;
    int files_ = 0;
};
