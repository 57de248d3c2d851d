/*
 * Keeps a file list's rows as bytes in shared 128 KiB blocks: each row is its caption and
 * sub-items as UTF-8 joined by NUL bytes, found through a TStoredRow of block, offset and length.
 * m_rows holds stored rows in the order they were added, and m_order maps each display position to
 * an index into m_rows. Sorting permutes only m_order, using keys cached per column in m_keys
 * until the rows change. Removed or rewritten rows leave garbage bytes that are copied away once
 * they outweigh the live ones. Drags carry the display positions and captions of the rows, written
 * with QDataStream.
 */
#include "controls/ListViewModel.h"

#include "controls/ArrivingNames.h"
#include "controls/PlainText.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <numeric>

namespace {
// Cells are split on this byte; the ASCII path in Store only takes texts without NUL, so there it
// only separates cells.
constexpr char kCellSeparator = '\0';
// Slot in m_keys for extension keys, which read the caption whatever column asked; SortBy rejects
// negative columns, so no column slot can clash with it.
constexpr int kExtensionKeys = -1;
// Rows are written into blocks of this size (a longer row gets a block of its own).
constexpr qsizetype kStoreBlockBytes = 128 * 1024;

// The last block when `length` more bytes fit in it without growing it, else a new one.
QByteArray& BlockWithRoomFor(std::vector<QByteArray>& blocks, qsizetype length)
{
    // A block is never grown, so writing within its capacity never reallocates it. Example: a
    // block of size 131,000 with capacity 131,072 cannot take a 100-byte row, so a new block is
    // started; a 200,000-byte row gets a block reserved at its own length.
    if (blocks.empty() || blocks.back().size() + length > blocks.back().capacity()) {
        QByteArray block;
        block.reserve(std::max(kStoreBlockBytes, length));
        blocks.push_back(std::move(block));
    }
    return blocks.back();
}
} // namespace

// Writes the tag, the count, then one row-caption pair per row; a row without a caption gets an
// empty string, so the reader always finds pairs.
QByteArray EncodeRowDrag(const TRowDrag& drag)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(drag.SourceTag) << qint32(drag.Rows.size());
    for (std::size_t i = 0; i < drag.Rows.size(); ++i)
        out << qint32(drag.Rows[i]) << (qsizetype(i) < drag.Captions.size() ? drag.Captions[qsizetype(i)] : QString());
    return data;
}

std::optional<TRowDrag> DecodeRowDrag(const QByteArray& data)
{
    QDataStream in(data);
    qint32 tag = 0;
    qint32 count = 0;
    in >> tag >> count;
    // A short or damaged stream leaves a status other than Ok, and any failure drops the whole
    // drag rather than returning part of it.
    if (in.status() != QDataStream::Ok || count < 0)
        return std::nullopt;
    TRowDrag drag;
    drag.SourceTag = tag;
    for (qint32 i = 0; i < count; ++i) {
        qint32 row = 0;
        QString caption;
        in >> row >> caption;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        drag.Rows.push_back(row);
        drag.Captions.append(caption);
    }
    return drag;
}

TCorvListModel::TCorvListModel(QObject* parent) : QAbstractTableModel(parent) {}

TCorvListModel::~TCorvListModel() = default;

// ---- columns ----

void TCorvListModel::SetColumns(std::vector<TListColumn> columns)
{
    // Cached keys are stored by column index, so a new column set makes them stale.
    beginResetModel();
    m_columns = std::move(columns);
    m_keys.clear();
    endResetModel();
}

void TCorvListModel::AddColumn(const TListColumn& column)
{
    const int at = int(m_columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    m_columns.push_back(column);
    endInsertColumns();
}

void TCorvListModel::SetColumnWidth(int column, int width)
{
    // Only the stored width changes; no signal is sent, and an out-of-range column is ignored.
    if (column >= 0 && column < int(m_columns.size()))
        m_columns[column].Width = width;
}

// ---- rows ----

TCorvListModel::TStoredRow TCorvListModel::Store(const TListRow& row)
{
    // File lists are mostly ASCII: then the cells are written straight into the block.
    qsizetype length = row.Caption.size() + row.SubItems.size();
    // A QChar below 128 is one UTF-8 byte, so for all-ASCII rows the length counted above is the
    // exact stored size. Example: caption "a.txt" with sub-items "12" and "x" gives 5 + 2 + 2 + 1
    // = 10 bytes, "a.txt", NUL, "12", NUL, "x".
    bool ascii = true;
    auto check = [&](const QString& text) {
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128 && c.unicode() != 0;
    };
    check(row.Caption);
    for (const QString& item : row.SubItems) {
        length += item.size();
        check(item);
    }
    QByteArray encoded;
    // Any other character goes through toUtf8, and the stored length becomes the encoded size.
    if (!ascii) {
        encoded = row.Caption.toUtf8();
        for (const QString& item : row.SubItems) {
            encoded += kCellSeparator;
            encoded += item.toUtf8();
        }
        length = encoded.size();
    }
    // The offset is read after the block is chosen, so it is the block's size before this row is
    // appended.
    QByteArray& block = BlockWithRoomFor(m_blocks, length);
    TStoredRow stored;
    stored.Block = std::uint32_t(m_blocks.size() - 1);
    stored.Offset = std::uint32_t(block.size());
    stored.Length = std::uint32_t(length);
    stored.ImageIndex = row.ImageIndex;
    if (ascii) {
        // BlockWithRoomFor guaranteed the capacity, so this resize cannot reallocate; each
        // character is then written as one byte.
        block.resize(block.size() + length);
        char* out = block.data() + stored.Offset;
        auto put = [&](const QString& text) {
            for (QChar c : text)
                *out++ = char(c.unicode());
        };
        put(row.Caption);
        for (const QString& item : row.SubItems) {
            *out++ = kCellSeparator;
            put(item);
        }
    } else {
        block.append(encoded);
    }
    m_liveBytes += length;
    return stored;
}

QByteArrayView TCorvListModel::CellsOf(const TStoredRow& row) const
{
    // The view points into m_blocks, so it must not be kept across a compaction, which replaces
    // every block.
    return QByteArrayView(m_blocks[row.Block].constData() + row.Offset, row.Length);
}

QString TCorvListModel::CellOf(const TStoredRow& row, int column) const
{
    if (column < 0)
        return QString();
    const QByteArrayView cells = CellsOf(row);
    qsizetype start = 0;
    // Skips `column` separators; a row with fewer cells gives an empty text. Example: with
    // "a.txt", NUL, "12", NUL, "x", column 2 finds separators at 5 and 8, so start is 9 and end
    // falls to the size 10, giving "x".
    for (int i = 0; i < column; ++i) {
        start = cells.indexOf(kCellSeparator, start);
        if (start < 0)
            return QString();
        ++start;
    }
    qsizetype end = cells.indexOf(kCellSeparator, start);
    if (end < 0)
        end = cells.size();
    return QString::fromUtf8(cells.sliced(start, end - start));
}

void TCorvListModel::Restore(TStoredRow& stored, const TListRow& row)
{
    // The new cells are always appended rather than written over the old ones. `stored` is updated
    // before compaction so that compaction copies the new location.
    Discard(stored);
    stored = Store(row);
    CompactStoreIfWasteful();
}

void TCorvListModel::CompactStoreIfWasteful()
{
    // Example: 150,000 garbage bytes against 100,000 live ones triggers a rewrite; against 300,000
    // live ones it does not. Below 128 KiB of garbage no rewrite happens at all.
    if (m_garbageBytes < kStoreBlockBytes || m_garbageBytes < m_liveBytes)
        return;
    std::vector<QByteArray> blocks;
    // Only rows still in m_rows are copied, in store order, so callers must take discarded rows
    // out of m_rows first.
    for (TStoredRow& row : m_rows) {
        const QByteArrayView cells = CellsOf(row);
        BlockWithRoomFor(blocks, cells.size());
        row.Block = std::uint32_t(blocks.size() - 1);
        row.Offset = std::uint32_t(blocks.back().size());
        blocks.back().append(cells);
    }
    m_blocks = std::move(blocks);
    m_garbageBytes = 0;
}

TListRow TCorvListModel::Row(int position) const
{
    TListRow row;
    if (position < 0 || position >= RowCount())
        return row;
    const TStoredRow& stored = m_rows[m_order[position]];
    row.ImageIndex = stored.ImageIndex;
    // Splitting keeps empty cells, so trailing empty sub-items come back with the count they were
    // stored with.
    const QList<QByteArray> cells = CellsOf(stored).toByteArray().split(kCellSeparator);
    row.Caption = QString::fromUtf8(cells.value(0));
    for (qsizetype i = 1; i < cells.size(); ++i)
        row.SubItems.append(QString::fromUtf8(cells.at(i)));
    return row;
}

QString TCorvListModel::Caption(int position) const { return Cell(position, 0); }

QString TCorvListModel::Cell(int position, int column) const
{
    if (position < 0 || position >= RowCount())
        return QString();
    return CellOf(m_rows[m_order[position]], column);
}

int TCorvListModel::ImageIndex(int position) const
{
    if (position < 0 || position >= RowCount())
        return -1;
    return m_rows[m_order[position]].ImageIndex;
}

int TCorvListModel::AddRow(const TListRow& row)
{
    const int at = RowCount();
    InsertRow(at, row);
    return at;
}

void TCorvListModel::InsertRow(int position, const TListRow& row)
{
    // The row's bytes always go to the end of m_rows; only m_order places it at the display
    // position.
    position = std::clamp(position, 0, RowCount());
    if (m_updateDepth == 0)
        beginInsertRows(QModelIndex(), position, position);
    m_rows.push_back(Store(row));
    NoteTextWidths(int(m_rows.size()) - 1, row);
    m_order.insert(m_order.begin() + position, int(m_rows.size()) - 1);
    // Store indexes of earlier rows are unchanged, so only the sort keys are dropped, not the
    // gathered names.
    RowsAppended();
    if (m_updateDepth == 0)
        endInsertRows();
}

void TCorvListModel::InsertRows(int position, const std::vector<TListRow>& rows)
{
    if (rows.empty())
        return;
    position = std::clamp(position, 0, RowCount());
    const int count = int(rows.size());
    if (m_updateDepth == 0)
        beginInsertRows(QModelIndex(), position, position + count - 1);
    const int first = int(m_rows.size());
    m_rows.reserve(m_rows.size() + rows.size());
    for (const TListRow& row : rows) {
        m_rows.push_back(Store(row));
        NoteTextWidths(int(m_rows.size()) - 1, row);
    }
    // The new store indexes first..first+count-1 go into the order in the given order.
    std::vector<int> added(rows.size());
    std::iota(added.begin(), added.end(), first);
    m_order.insert(m_order.begin() + position, added.begin(), added.end());
    RowsAppended();
    if (m_updateDepth == 0)
        endInsertRows();
}

void TCorvListModel::RemoveRows(int position, int count)
{
    if (position < 0 || count <= 0 || position >= RowCount())
        return;
    // Example: with 10 rows, position 8 and count 5 removes 2 rows.
    count = std::min(count, RowCount() - position);
    if (m_updateDepth == 0)
        beginRemoveRows(QModelIndex(), position, position + count - 1);
    // Compact the store and renumber the display order.
    std::vector<char> removed(m_rows.size(), 0);
    for (int i = position; i < position + count; ++i)
        removed[m_order[i]] = 1;
    // Maps each old store index to its new one, -1 for removed rows. Example: store A, B, C, D
    // with B removed gives 0, -1, 1, 2.
    std::vector<int> renumbered(m_rows.size(), -1);
    std::vector<TStoredRow> kept;
    kept.reserve(m_rows.size() - count);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!removed[i]) {
            renumbered[i] = int(kept.size());
            kept.push_back(m_rows[i]);
        } else {
            Discard(m_rows[i]);
        }
    }
    // m_rows must lose the removed rows before compaction, which copies every row still in m_rows.
    m_rows = std::move(kept);
    CompactStoreIfWasteful();
    // m_order is a permutation of store indexes, so after erasing the removed positions no
    // remaining entry maps to -1.
    m_order.erase(m_order.begin() + position, m_order.begin() + position + count);
    for (int& index : m_order)
        index = renumbered[index];
    // When renumbering loses the widest rows, WidestRows notes every row again on its next call.
    if (m_widest && m_widestFollowed)
        m_widestFollowed = m_widest->Renumber(renumbered);
    // Store indexes shifted, so both the keys and the gathered names index the wrong rows.
    RowsChanged();
    if (m_updateDepth == 0)
        endRemoveRows();
}

void TCorvListModel::ClearRows()
{
    // shrink_to_fit also hands back the memory of a large listing.
    if (m_updateDepth == 0)
        beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_liveBytes = 0;
    m_garbageBytes = 0;
    m_order.clear();
    m_order.shrink_to_fit();
    RowsChanged();
    RestartTextWidths();
    if (m_updateDepth == 0)
        endResetModel();
}

void TCorvListModel::SetRows(std::vector<TListRow>&& rows)
{
    // Views see a single reset, or the one an enclosing BeginUpdate already started; store order
    // equals display order here.
    BeginUpdate();
    m_rows.clear();
    m_blocks.clear();
    m_liveBytes = 0;
    m_garbageBytes = 0;
    m_rows.reserve(rows.size());
    m_order.clear();
    m_order.reserve(rows.size());
    // The old keys and gathered names would index the new rows, so they are dropped before the
    // refill.
    RowsChanged();
    RestartTextWidths();
    for (TListRow& row : rows) {
        m_order.push_back(int(m_rows.size()));
        m_rows.push_back(Store(row));
        NoteTextWidths(int(m_rows.size()) - 1, row);
        row = TListRow(); // release the source strings as we go
    }
    rows.clear();
    EndUpdate();
}

void TCorvListModel::SetCaption(int position, const QString& caption)
{
    if (position < 0 || position >= RowCount())
        return;
    // The whole row is rebuilt and stored anew, so an edit always appends bytes and leaves the old
    // ones as garbage.
    TListRow row = Row(position);
    row.Caption = caption;
    Restore(m_rows[m_order[position]], row);
    EditTextWidths(m_order[position], row);
    RowsChanged();
    EmitRowChanged(position);
}

void TCorvListModel::SetSubItem(int position, int subItem, const QString& text)
{
    if (position < 0 || position >= RowCount() || subItem < 0)
        return;
    TListRow row = Row(position);
    // Pads with empty sub-items up to the index. Example: subItem 3 on a row with 1 sub-item
    // appends three, giving 4.
    while (row.SubItems.size() <= subItem)
        row.SubItems.append(QString());
    row.SubItems[subItem] = text;
    Restore(m_rows[m_order[position]], row);
    EditTextWidths(m_order[position], row);
    RowsChanged();
    EmitRowChanged(position);
}

void TCorvListModel::SetImageIndex(int position, int imageIndex)
{
    if (position < 0 || position >= RowCount())
        return;
    m_rows[m_order[position]].ImageIndex = imageIndex;
    // Sort keys hold each row's icon index as its kind, so they must be rebuilt.
    RowsChanged();
    EmitRowChanged(position);
}

void TCorvListModel::BeginUpdate()
{
    // Only the outermost call begins the reset; while the depth is above 0, row changes skip their
    // own insert, remove and change signals. An unmatched EndUpdate is ignored.
    if (m_updateDepth++ == 0)
        beginResetModel();
}

void TCorvListModel::EndUpdate()
{
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        endResetModel();
}

// The text widths are followed by each change itself (a new icon changes no text).
void TCorvListModel::RowsChanged()
{
    m_keys.clear();
    m_arrivingNames.reset();
}

// A new row goes to the end of m_rows whatever its display position: the names gathered so far
// still index the same rows.
void TCorvListModel::RowsAppended() { m_keys.clear(); }

void TCorvListModel::EmitRowChanged(int position)
{
    // Covers every column; columnCount is at least 1, so the range is never empty.
    if (m_updateDepth == 0)
        emit dataChanged(index(position, 0), index(position, std::max(0, columnCount() - 1)));
}

// ---- text widths ----

void TCorvListModel::TrackTextWidths(TWidestTexts::TAdvanceOf advanceOf)
{
    m_widest = std::make_unique<TWidestTexts>(std::move(advanceOf));
    // Rows already in the list are noted when the widest are first asked for.
    m_widestFollowed = m_rows.empty();
}

void TCorvListModel::RestartTextWidths()
{
    if (!m_widest)
        return;
    m_widest->Clear();
    m_widestFollowed = true;
}

void TCorvListModel::NoteTextWidths(int storeIndex, const TListRow& row)
{
    // m_widestFollowed is only true once m_widest exists, so m_widest is not null past this test;
    // rows skipped here are noted in bulk by WidestRows.
    if (!m_widestFollowed)
        return;
    // Column 0 is the caption and sub-item i is column i + 1, matching the numbering of Cell.
    m_widest->Add(storeIndex, 0, row.Caption);
    for (qsizetype i = 0; i < row.SubItems.size(); ++i)
        m_widest->Add(storeIndex, int(i) + 1, row.SubItems.at(i));
}

void TCorvListModel::EditTextWidths(int storeIndex, const TListRow& row)
{
    if (m_widest && m_widestFollowed) {
        // When Forget loses what was known, the new texts are not noted either; WidestRows then
        // notes every row again.
        m_widestFollowed = m_widest->Forget(storeIndex);
        NoteTextWidths(storeIndex, row);
    }
}

std::optional<std::vector<int>> TCorvListModel::WidestRows(int column)
{
    if (!m_widest)
        return std::nullopt;
    if (!m_widestFollowed) {
        // Estimating every row's widths costs far less than laying out the text of the rows the
        // details view would measure instead.
        m_widest->Clear();
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_widest->AddCells(int(i), CellsOf(m_rows[i]), kCellSeparator);
        m_widestFollowed = true;
    }
    // Candidates are store indexes; they are turned into display positions and returned in display
    // order.
    const std::vector<int> stored = m_widest->Candidates(column);
    std::vector<int> positions;
    positions.reserve(stored.size());
    if (stored.empty())
        return positions;
    // Display positions of the few stored rows: one pass over the order.
    std::vector<char> wanted(m_rows.size(), 0);
    for (int index : stored)
        wanted[std::size_t(index)] = 1;
    // Stops once every candidate has been found.
    for (int position = 0; position < RowCount() && positions.size() < stored.size(); ++position)
        if (wanted[std::size_t(m_order[position])])
            positions.push_back(position);
    return positions;
}

// ---- sorting ----

void TCorvListModel::SetSortLocale(const TSortLocale& locale)
{
    m_locale = locale;
    m_keys.clear();
    // Both the keys and the gathered name order depend on the collator.
    m_arrivingNames.reset();
}

void TCorvListModel::GatherNameOrder()
{
    // Created on first use with the locale in effect then; SetSortLocale and RowsChanged drop it.
    if (!m_arrivingNames)
        m_arrivingNames = std::make_unique<TArrivingNameOrder>(m_locale ? *m_locale : TSortLocale::System());
    m_arrivingNames->Add(int(m_rows.size()), [this](int i) { return CellOf(m_rows[i], 0); });
}

const TSortKeys& TCorvListModel::KeysFor(TSortRule rule, int column)
{
    // Every rule other than Extension follows from its column, so the column alone names the slot.
    const int slot = rule == TSortRule::Extension ? kExtensionKeys : column;
    auto found = m_keys.find(slot);
    if (found != m_keys.end())
        return found->second;
    const TSortLocale& locale = m_locale ? *m_locale : TSortLocale::System();
    // The gathered order is used once and then dropped. When its ranks do not cover every row, the
    // full build below runs instead; the name rule needs no Numbers.
    if (rule == TSortRule::Name && column == 0 && m_arrivingNames) {
        // The names gathered while the rows arrived: only the last rows are left to take.
        GatherNameOrder();
        TSortKeys keys;
        keys.Rule = rule;
        keys.TextRanks = m_arrivingNames->Ranks([this](int i) { return CellOf(m_rows[i], 0); });
        m_arrivingNames.reset();
        if (keys.TextRanks.size() == m_rows.size()) {
            keys.Kinds.reserve(m_rows.size());
            for (const TStoredRow& row : m_rows)
                keys.Kinds.push_back(row.ImageIndex);
            return m_keys.emplace(slot, std::move(keys)).first->second;
        }
    }
    // The extension rule reads the caption.
    const int textColumn = rule == TSortRule::Extension ? 0 : column;
    TSortKeys keys = BuildSortKeys(
        rule, int(m_rows.size()), [this](int i) { return int(m_rows[i].ImageIndex); },
        [this, textColumn](int i) { return CellOf(m_rows[i], textColumn); }, locale);
    return m_keys.emplace(slot, std::move(keys)).first->second;
}

void TCorvListModel::SortBy(int column, bool forward, bool mixed)
{
    if (column < 0)
        return;
    // A copy of the current order is sorted stably, so rows that compare equal keep their present
    // relative positions.
    std::vector<int> order = m_order;
    SortOrder(order, KeysFor(RuleForColumn(column), column), forward, mixed);
    ApplyOrder(std::move(order));
}

void TCorvListModel::SortByExtension(bool ascending)
{
    std::vector<int> order = m_order;
    // The extension rule ignores `mixed`, so false is passed.
    SortOrder(order, KeysFor(TSortRule::Extension, 0), ascending, false);
    ApplyOrder(std::move(order));
}

void TCorvListModel::ApplyOrder(std::vector<int>&& order)
{
    // An unchanged order emits nothing.
    if (order == m_order)
        return;
    // Inside an update the reset that the outermost EndUpdate ends already covers the new order.
    if (m_updateDepth > 0) {
        m_order = std::move(order);
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Maps each store index to its new display position. Each persistent index is followed through
    // the old m_order, so `to` must be built before m_order is replaced. Example: old order 2, 0,
    // 1 and new order 0, 1, 2 move the index at row 0 (store 2) to row 2.
    std::vector<int> newPosition(m_rows.size());
    for (std::size_t p = 0; p < order.size(); ++p)
        newPosition[order[p]] = int(p);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to.append(index(newPosition[m_order[old.row()]], old.column()));
    m_order = std::move(order);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- icons and drags ----

void TCorvListModel::SetImageLists(QList<QIcon> large, QList<QIcon> small)
{
    m_largeIcons = std::move(large);
    m_smallIcons = std::move(small);
    // Only the column-0 decorations change.
    if (RowCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, 0), {Qt::DecorationRole});
}

void TCorvListModel::SetShowLargeIcons(bool large)
{
    if (m_showLarge == large)
        return;
    m_showLarge = large;
    if (RowCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, 0), {Qt::DecorationRole});
}

// ---- QAbstractItemModel ----

int TCorvListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int TCorvListModel::columnCount(const QModelIndex& parent) const
{
    // At least one column, so a list without columns still shows its captions.
    return parent.isValid() ? 0 : std::max(1, int(m_columns.size()));
}

QVariant TCorvListModel::data(const QModelIndex& index, int role) const
{
    // The check makes sure the row lies within rowCount before m_order is indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const TStoredRow& row = m_rows[m_order[index.row()]];
    switch (role) {
    case Qt::DisplayRole:
        return CellOf(row, index.column());
    case Qt::EditRole:
        return index.column() == 0 ? CellOf(row, 0) : QVariant();
    case Qt::ToolTipRole:
        return PlainToolTip(CellOf(row, index.column()));
    case Qt::DecorationRole: {
        if (index.column() != 0)
            return QVariant();
        // The large icons are used only when that list is not empty; otherwise the small ones are
        // shown.
        const QList<QIcon>& icons = m_showLarge && !m_largeIcons.isEmpty() ? m_largeIcons : m_smallIcons;
        if (row.ImageIndex >= 0 && row.ImageIndex < icons.size())
            return icons.at(row.ImageIndex);
        return QVariant();
    }
    case Qt::TextAlignmentRole:
        if (index.column() < int(m_columns.size()))
            return QVariant::fromValue(m_columns[index.column()].Alignment | Qt::AlignVCenter);
        return QVariant();
    case KindRole:
        return row.ImageIndex;
    default:
        return QVariant();
    }
}

QVariant TCorvListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[section].Caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[section].Alignment | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags TCorvListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Captions become editable only while OnCaptionEdited is set.
    const Qt::ItemFlags editable = OnCaptionEdited && index.column() == 0 ? Qt::ItemIsEditable : Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren | editable;
}

bool TCorvListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !OnCaptionEdited || !index.isValid() || index.column() != 0)
        return false;
    const QString text = value.toString();
    // Committing an unchanged text does not call the callback; the model never changes the row
    // itself here.
    if (text == Caption(index.row()))
        return false;
    return OnCaptionEdited(index.row(), text);
}

QStringList TCorvListModel::mimeTypes() const { return {QString::fromLatin1(kRowDragMimeType)}; }

QMimeData* TCorvListModel::mimeData(const QModelIndexList& indexes) const
{
    TRowDrag drag;
    drag.SourceTag = m_dragTag;
    std::vector<int> rows;
    // Only column-0 indexes count, so a row selected across several columns is taken once.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.column() == 0)
            rows.push_back(index.row());
    // Sorted and with duplicates dropped, the rows and their captions follow display order; the
    // caller takes ownership of the returned QMimeData.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        drag.Rows.push_back(row);
        drag.Captions.append(Caption(row));
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kRowDragMimeType), EncodeRowDrag(drag));
    return mime;
}

// Drags from the list may be copied or moved.
Qt::DropActions TCorvListModel::supportedDragActions() const { return Qt::CopyAction | Qt::MoveAction; }
