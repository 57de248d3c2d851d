#pragma once
// The rows of a file list: a compact store (one text per row holding the caption and the
// sub-items) in a display order that sorting permutes, with the sort keys of each rule kept
// until the rows change.
#include "controls/ListViewCompare.h"
#include "controls/WidestTexts.h"

#include <QAbstractTableModel>
#include <functional>
#include <QIcon>
#include <QList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TArrivingNameOrder;

// A column header of the details view.
struct TListColumn {
    QString Caption;
    int Width = 50;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

// Rows dragged out of a list: the source list's tag and the dragged rows (display positions at
// the time of the drag, with their captions).
struct TRowDrag {
    int SourceTag = 0;
    std::vector<int> Rows;
    QStringList Captions;
};

// The mime type that carries a TRowDrag between lists of this program.
inline constexpr char kRowDragMimeType[] = "application/x-corvane-list-rows";

QByteArray EncodeRowDrag(const TRowDrag& drag);
std::optional<TRowDrag> DecodeRowDrag(const QByteArray& data);

class TCorvListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The icon index of a row, for views and delegates.
    static constexpr int KindRole = Qt::UserRole + 1;

    explicit TCorvListModel(QObject* parent = nullptr);
    ~TCorvListModel() override;

    // Columns.
    void SetColumns(std::vector<TListColumn> columns);
    void AddColumn(const TListColumn& column);
    const std::vector<TListColumn>& Columns() const { return m_columns; }
    void SetColumnWidth(int column, int width);

    // Rows, by display position.
    int RowCount() const { return int(m_order.size()); }
    TListRow Row(int position) const;
    QString Caption(int position) const;
    QString Cell(int position, int column) const;
    int ImageIndex(int position) const;
    int AddRow(const TListRow& row);
    void InsertRow(int position, const TListRow& row);
    // Rows inserted together at `position`, in their order: views see one insertion.
    void InsertRows(int position, const std::vector<TListRow>& rows);
    void RemoveRows(int position, int count = 1);
    void ClearRows();
    void SetRows(std::vector<TListRow>&& rows);
    void SetCaption(int position, const QString& caption);
    void SetSubItem(int position, int subItem, const QString& text);
    void SetImageIndex(int position, int imageIndex);

    // Many row changes as one: views see a single reset at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updateDepth > 0; }

    // Sorting (the rows keep their selection through persistent indexes).
    void SortBy(int column, bool forward, bool mixed);
    void SortByExtension(bool ascending);
    void SetSortLocale(const TSortLocale& locale);
    // For a list filled over a long time (a listing arriving from a server): takes the captions
    // of the rows added since the last call into their name order, so that the sort by name at
    // the end has little left to do. Rows only added (AddRow, InsertRow) keep what was gathered;
    // any other change of the rows or the locale drops it.
    void GatherNameOrder();

    // Fitting columns to their content: from this call on, the rows added (AddRow, InsertRow,
    // SetRows) are noted by the estimated width of their texts (see TWidestTexts), with
    // `advanceOf` giving a character's advance in the font the rows are shown in.
    void TrackTextWidths(TWidestTexts::TAdvanceOf advanceOf);
    // The display positions of the rows whose text in `column` is likely the widest (those to
    // measure when fitting the column), or nothing when the rows are not tracked. Removals and
    // edits that take away what was known about the widest rows have them noted again here.
    std::optional<std::vector<int>> WidestRows(int column);

    // Icons: index i of the image lists is shown for rows whose icon index is i.
    void SetImageLists(QList<QIcon> large, QList<QIcon> small);
    void SetShowLargeIcons(bool large);

    // Tag written into drags that start from this list.
    void SetDragTag(int tag) { m_dragTag = tag; }

    // In-place editing of the first column: set, the captions become editable and an edit is
    // committed through it (row position, new text); it returns whether the edit was taken. The
    // callback updates the row itself (or leaves it as it was).
    std::function<bool(int position, const QString& text)> OnCaptionEdited;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    // A row as stored: the caption and each sub-item in UTF-8, separated by NUL characters
    // (half the size of UTF-16 for the names and numbers of a file list), written into shared
    // blocks of the row store rather than one allocation per row: a 100,000-row listing then
    // costs a few dozen allocations instead of 100,000.
    struct TStoredRow {
        std::uint32_t Block = 0;
        std::uint32_t Offset = 0;
        std::uint32_t Length = 0;
        qint32 ImageIndex = -1;
    };
    TStoredRow Store(const TListRow& row);
    QByteArrayView CellsOf(const TStoredRow& row) const;
    QString CellOf(const TStoredRow& row, int column) const;
    // Replaces the cells of a stored row; the old bytes become garbage for CompactStore.
    void Restore(TStoredRow& stored, const TListRow& row);
    void Discard(const TStoredRow& row)
    {
        m_liveBytes -= row.Length;
        m_garbageBytes += row.Length;
    }
    // Rewrites the blocks without the bytes of removed or replaced rows once those outweigh the
    // live ones.
    void CompactStoreIfWasteful();

    const TSortKeys& KeysFor(TSortRule rule, int column);
    void ApplyOrder(std::vector<int>&& order);
    void RowsChanged();
    void RowsAppended();
    void NoteTextWidths(int storeIndex, const TListRow& row);
    void RestartTextWidths();
    void EditTextWidths(int storeIndex, const TListRow& row);
    void EmitRowChanged(int position);

    std::vector<TListColumn> m_columns;
    std::vector<TStoredRow> m_rows;   // in the order they were added
    std::vector<QByteArray> m_blocks; // the cells of the rows
    qsizetype m_liveBytes = 0;
    qsizetype m_garbageBytes = 0;
    std::vector<int> m_order;         // display position -> index into m_rows
    std::map<int, TSortKeys> m_keys;  // by column; -1 for extensions
    std::unique_ptr<TArrivingNameOrder> m_arrivingNames; // see GatherNameOrder
    std::unique_ptr<TWidestTexts> m_widest;              // see TrackTextWidths
    bool m_widestFollowed = false; // every row in m_rows was noted in m_widest with its texts
    std::optional<TSortLocale> m_locale;
    QList<QIcon> m_largeIcons;
    QList<QIcon> m_smallIcons;
    bool m_showLarge = false;
    int m_updateDepth = 0;
    int m_dragTag = 0;
};
