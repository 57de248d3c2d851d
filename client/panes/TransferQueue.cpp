/*
 * Keeps the transfer worklist as a vector of entries, running totals of files, folders and bytes,
 * and an optional list model that mirrors the rows. Each change follows one order: change the
 * vector, adjust the totals through Tally, mirror the change in the model when one is attached,
 * then emit changed. Every insertion goes through InsertRows, and removals take entries out one by
 * one so the totals stay incremental. While a batch runs, row 0 is kept from deletion, clearing,
 * source edits and swaps. Free helpers give the summary text, the menu enablement and the pane's
 * columns.
 */
#include "client/panes/TransferQueue.h"

#include "client/panes/PaneText.h"
#include "client/panes/PathHelpers.h"
#include "controls/ListViewModel.h"

#include <algorithm>

static TListRow RowOf(const QueueEntry& entry)
{
    // The icon index is the kind as an integer, and the two subitems follow the column order Size
    // then Target that SetUpQueueColumns sets.
    return TListRow{entry.Source, int(entry.Kind), {entry.SizeText, entry.Target}};
}

QString QueueSummaryText(const TQueueCounts& counts)
{
    return QStringLiteral("Queue Summary:\n\nTotal Files: %1\nTotal Dirs: %2\nTotal Bytes: %3")
        .arg(counts.Files)
        .arg(counts.Folders)
        .arg(FormatByteCount(qint64(counts.Bytes)));
}

TQueueMenuState QueueMenuState(int count, int selectedCount, bool sessionReady, bool activePaneHasSelection)
{
    TQueueMenuState s;
    // Moves need exactly one selected row; with count 3 and two rows selected, Delete and Edit
    // Target are on but both moves are off.
    s.MoveUp = s.MoveDown = selectedCount == 1;
    s.Transfer = sessionReady && count > 0;
    s.Save = s.Clear = s.Info = count > 0;
    s.Delete = s.EditTarget = selectedCount > 0;
    s.AddFiles = activePaneHasSelection;
    return s;
}

void SetUpQueueColumns(TCorvListModel& model)
{
    model.SetColumns({{QStringLiteral("Name"), 100, Qt::AlignLeft},
                      {QStringLiteral("Size"), 65, Qt::AlignRight},
                      {QStringLiteral("Target"), 95, Qt::AlignLeft}});
}

TTransferQueue::TTransferQueue(QObject* parent) : QObject(parent) {}

void TTransferQueue::AttachModel(TCorvListModel* model)
{
    // Assigned before the null check, so passing null detaches the current model; otherwise every
    // row is rebuilt from the entries in one call.
    model_ = model;
    if (!model_)
        return;
    std::vector<TListRow> rows;
    rows.reserve(entries_.size());
    for (const QueueEntry& e : entries_)
        rows.push_back(RowOf(e));
    model_->SetRows(std::move(rows));
}

void TTransferQueue::ShowRow(int row)
{
    if (!model_)
        return;
    // Indexes without a check: callers pass only rows already known to be in range.
    const QueueEntry& e = entries_[std::size_t(row)];
    model_->SetCaption(row, e.Source);
    model_->SetImageIndex(row, int(e.Kind));
    model_->SetSubItem(row, 0, e.SizeText);
    model_->SetSubItem(row, 1, e.Target);
}

void TTransferQueue::InsertRows(int at, const std::vector<QueueEntry>& entries)
{
    if (entries.empty())
        return;
    // The vector grows before Tally runs, because Tally zeroes the totals whenever the vector is
    // empty.
    entries_.insert(entries_.begin() + at, entries.begin(), entries.end());
    for (const QueueEntry& e : entries)
        Tally(e, 1);
    if (model_) {
        // One insertion for the whole folder: the view keeps its selection and scroll position
        // and lays out only what moved, instead of the whole queue being reset.
        std::vector<TListRow> rows;
        rows.reserve(entries.size());
        for (const QueueEntry& e : entries)
            rows.push_back(RowOf(e));
        model_->InsertRows(at, rows);
    }
    emit changed();
}

void TTransferQueue::Append(const QueueEntry& entry)
{
    InsertRows(Count(), {entry});
}

void TTransferQueue::Append(const std::vector<QueueEntry>& entries)
{
    InsertRows(Count(), entries);
}

void TTransferQueue::InsertAtHead(const std::vector<QueueEntry>& entries)
{
    InsertRows(0, entries);
}

void TTransferQueue::RemoveHead()
{
    if (entries_.empty())
        return;
    // Moved out before the erase so Tally can still read its kind and size; if the queue is now
    // empty, Tally leaves the totals at exactly zero.
    const QueueEntry head = std::move(entries_.front());
    entries_.erase(entries_.begin());
    Tally(head, -1);
    if (model_)
        model_->RemoveRows(0, 1);
    emit changed();
}

bool TTransferQueue::RemoveEntries(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // A row named twice would otherwise be erased twice, the second time taking whatever entry had
    // moved into that position.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    bool removed = false;
    if (model_)
        model_->BeginUpdate();
    // From the last so the positions of the others stay valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        // Out-of-range rows are ignored, and the head is kept while a batch works on it.
        if (row < 0 || row >= Count() || (row == 0 && batchRunning_))
            continue;
        const QueueEntry gone = std::move(entries_[std::size_t(row)]);
        entries_.erase(entries_.begin() + row);
        Tally(gone, -1);
        if (model_)
            model_->RemoveRows(row, 1);
        removed = true;
    }
    if (model_)
        model_->EndUpdate();
    if (removed)
        emit changed();
    return removed;
}

bool TTransferQueue::Clear()
{
    // One entry survives only during a batch; with a batch running and 5 entries, 4 go, and with
    // one entry nothing changes and false is returned.
    const int keep = batchRunning_ && !entries_.empty() ? 1 : 0;
    if (Count() == keep)
        return false;
    entries_.erase(entries_.begin() + keep, entries_.end());
    // The totals are rebuilt from the surviving entries rather than subtracted.
    counts_ = {};
    for (const QueueEntry& e : entries_)
        Tally(e, 1);
    if (model_)
        model_->RemoveRows(keep, model_->RowCount() - keep);
    emit changed();
    return true;
}

bool TTransferQueue::SetTarget(const std::vector<int>& rows, const QString& target)
{
    bool any = false;
    for (const int row : rows) {
        if (row < 0 || row >= Count())
            continue;
        QueueEntry& e = entries_[std::size_t(row)];
        // Folder entries always end with a separator, file entries keep the text as given.
        e.Target = IsFileEntry(e.Kind) ? target : AddTrailingSeparator(target);
        ShowRow(row);
        any = true;
    }
    if (any)
        emit changed();
    return any;
}

bool TTransferQueue::SetSource(int row, const QString& source)
{
    if (row < 0 || row >= Count() || (row == 0 && batchRunning_))
        return false;
    entries_[std::size_t(row)].Source = source;
    ShowRow(row);
    emit changed();
    return true;
}

bool TTransferQueue::CanMoveUp(int row) const
{
    // Row 1 cannot move up during a batch, as the swap would displace the head in transfer.
    return row > 0 && row < Count() && !(row == 1 && batchRunning_);
}

bool TTransferQueue::CanMoveDown(int row) const
{
    return row >= 0 && row < Count() - 1 && !(row == 0 && batchRunning_);
}

void TTransferQueue::Swap(int a, int b)
{
    // The totals are untouched: a swap changes the order, not the set of entries.
    std::swap(entries_[std::size_t(a)], entries_[std::size_t(b)]);
    ShowRow(a);
    ShowRow(b);
    emit changed();
}

bool TTransferQueue::MoveUp(int row)
{
    if (!CanMoveUp(row))
        return false;
    Swap(row, row - 1);
    return true;
}

bool TTransferQueue::MoveDown(int row)
{
    if (!CanMoveDown(row))
        return false;
    Swap(row, row + 1);
    return true;
}

void TTransferQueue::Tally(const QueueEntry& entry, int sign)
{
    // A size text that gives no number adds nothing to Bytes but still counts the file.
    if (IsFileEntry(entry.Kind)) {
        counts_.Files += sign;
        // Whole numbers of bytes: exact in a double up to 2^53, so taking an entry out leaves
        // the sum as if it had never been added.
        counts_.Bytes += sign * double(QueueSizeValue(entry.SizeText).value_or(0));
    } else {
        counts_.Folders += sign;
    }
    // Once the queue is empty the totals are forced to zero, whatever the sums held.
    if (entries_.empty())
        counts_ = {};
}

TQueueCounts TTransferQueue::RemainingCounts() const
{
    TQueueCounts counts = Counts();
    // One file is taken off whenever any are counted, whatever kind the head is; Bytes and Folders
    // stay as they are, so Files 4, Bytes 1000 becomes Files 3, Bytes 1000.
    if (counts.Files > 0)
        --counts.Files;
    return counts;
}
