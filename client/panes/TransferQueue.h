#pragma once
// TTransferQueue: the worklist of the transfer engine. It owns the entries; the queue pane's
// list model shows them (caption the source, icon the kind, columns "Size" and "Target") and is
// kept in step with every change made here.
//
// While a batch runs, the head entry is the one being worked on: Move Up/Down do not swap it,
// and Delete Entry and Clear Queue leave it in place, so the completion step always removes the
// entry it transferred.
#include "client/panes/QueueEntry.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class TCorvListModel;

// Sums over the entries: file entries (kinds 1 and 3) are counted and their numeric sizes
// added; every other entry counts as a folder.
struct TQueueCounts {
    double Bytes = 0;
    int Files = 0;
    int Folders = 0;
    bool operator==(const TQueueCounts&) const = default;
};

// "Queue Summary:", "", "Total Files: n", "Total Dirs: n", "Total Bytes: 1,234".
QString QueueSummaryText(const TQueueCounts& counts);

// Which queue commands the queue popup (and the main menu "&Queue") enable.
struct TQueueMenuState {
    bool Transfer = false, Load = true, Save = false, Clear = false, Info = false;
    bool Delete = false, EditTarget = false, MoveUp = false, MoveDown = false;
    bool AddFiles = false;  // main menu only: the active pane has a selection
    bool operator==(const TQueueMenuState&) const = default;
};
TQueueMenuState QueueMenuState(int count, int selectedCount, bool sessionReady, bool activePaneHasSelection);

// The queue pane's columns: "Name" 100, "Size" 65 right-aligned, "Target" 95.
void SetUpQueueColumns(TCorvListModel& model);

class TTransferQueue : public QObject {
    Q_OBJECT
public:
    explicit TTransferQueue(QObject* parent = nullptr);

    // The queue pane's model; it is rebuilt from the entries and then follows every change.
    void AttachModel(TCorvListModel* model);

    int Count() const { return int(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    const QueueEntry& At(int row) const { return entries_.at(std::size_t(row)); }
    const QueueEntry* Head() const { return entries_.empty() ? nullptr : &entries_.front(); }
    const std::vector<QueueEntry>& Entries() const { return entries_; }

    void Append(const QueueEntry& entry);
    void Append(const std::vector<QueueEntry>& entries);
    // A folder's contents take its place at the head, in the given order.
    void InsertAtHead(const std::vector<QueueEntry>& entries);
    void RemoveHead();

    // A batch runs: the head entry is protected from the user's changes.
    void SetBatchRunning(bool running) { batchRunning_ = running; }
    bool BatchRunning() const { return batchRunning_; }

    // The user's commands. Rows are positions; each returns whether anything changed.
    bool RemoveEntries(std::vector<int> rows);
    bool Clear();
    // File entries get the text as typed, folder entries with their separator.
    bool SetTarget(const std::vector<int>& rows, const QString& target);
    // The caption edited in place.
    bool SetSource(int row, const QString& source);
    bool CanMoveUp(int row) const;
    bool CanMoveDown(int row) const;
    bool MoveUp(int row);
    bool MoveDown(int row);

    // Over all entries (the summary). Kept up to date with every change, so asking before each
    // file of a batch costs nothing however long the queue is.
    TQueueCounts Counts() const { return counts_; }
    // What is left to do: the counts with the entry in transfer taken out of the files.
    TQueueCounts RemainingCounts() const;

signals:
    void changed();

private:
    void ShowRow(int row);
    void InsertRows(int at, const std::vector<QueueEntry>& entries);
    void Swap(int a, int b);
    // Adds an entry to the counts (sign 1) or takes it out (-1).
    void Tally(const QueueEntry& entry, int sign);

    std::vector<QueueEntry> entries_;
    TQueueCounts counts_;
    QPointer<TCorvListModel> model_;
    bool batchRunning_ = false;
};
