#include "controls/corvview.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>

#include <utility>
#include <vector>

namespace {

// Without row select only the first column of a selected row is drawn selected. The delegate
// asks the details view it belongs to (row select sets its all-columns focus), not the list
// control: the view still lays rows out while the control's destructor closes its window, when
// the control is no longer a list control.
class TRowSelectDelegate : public QStyledItemDelegate {
public:
    explicit TRowSelectDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(*view) {}

    // While the details view lays its rows out it takes only their height, from the first row
    // (all rows are as high). A one-line text is as high as any other in the same font, so
    // that height is measured once per font and icon size rather than by shaping the first
    // row's texts again after every change of the list (a queue loses its first row per file).
    void SetHeightsOnly(bool on) { heightsOnly_ = on; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!heightsOnly_)
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem measured = option;
        initStyleOption(&measured, index);
        if (measured.text.contains(QChar::LineFeed) || index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        const QWidget* widget = measured.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const THeightKey key{measured.font, style, measured.decorationSize,
                             measured.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator),
                             !measured.text.isEmpty()};
        for (const auto& [known, height] : heights_)
            if (known == key)
                return {0, height};
        if (key.hasText)
            measured.text = QStringLiteral("Xg");
        const int height = style->sizeFromContents(QStyle::CT_ItemViewItem, &measured, QSize(), widget).height();
        if (heights_.size() >= 8) // a few kinds of cell per list; more means the fonts changed
            heights_.clear();
        heights_.emplace_back(key, height);
        return {0, height};
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!view_.allColumnsShowFocus() && index.column() > 0)
            option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    }

private:
    struct THeightKey {
        QFont font;
        const QStyle* style = nullptr;
        QSize decoration;
        QStyleOptionViewItem::ViewItemFeatures features;
        bool hasText = false;
        bool operator==(const THeightKey&) const = default;
    };

    const QTreeView& view_;
    bool heightsOnly_ = false;
    mutable std::vector<std::pair<THeightKey, int>> heights_;
};

// The details view of a list control: rows laid out with the delegate's one-line height.
class TDetailsView : public QTreeView {
public:
    explicit TDetailsView(QWidget* parent) : QTreeView(parent), delegate_(new TRowSelectDelegate(this))
    {
        setItemDelegate(delegate_);
    }

    void doItemsLayout() override
    {
        delegate_->SetHeightsOnly(true);
        const auto restore = qScopeGuard([this] { delegate_->SetHeightsOnly(false); });
        QTreeView::doItemsLayout();
    }

private:
    TRowSelectDelegate* delegate_;
};

} // namespace

QStringList DroppedLocalFiles(const QMimeData& mime)
{
    QStringList files;
    if (!mime.hasUrls())
        return files;
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url.toLocalFile());
    return files;
}

TCorvListView::TCorvListView(QWidget* parent)
    : QWidget(parent)
    , m_model(new TCorvListModel(this))
    , m_selection(new QItemSelectionModel(m_model, this))
    , m_stack(new QStackedLayout(this))
    , m_details(new TDetailsView(this))
    , m_icons(new QListView(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_details);
    m_stack->addWidget(m_icons);

    m_details->setRootIsDecorated(false);
    m_details->setUniformRowHeights(true);
    m_details->setItemsExpandable(false);
    m_details->setAllColumnsShowFocus(false);
    m_details->setSortingEnabled(false);
    m_details->header()->setSectionsClickable(true);
    m_details->header()->setStretchLastSection(false);
    connect(m_details->header(), &QHeaderView::sectionClicked, this, [this](int column) { HeaderClick(column); });
    connect(m_details->header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { m_model->SetColumnWidth(column, width); });

    m_icons->setUniformItemSizes(true);
    m_icons->setMovement(QListView::Static);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setWrapping(true);
    m_icons->setLayoutMode(QListView::Batched);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_icons)})
        ConfigureView(view);

    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (OnSelectionChange)
            OnSelectionChange(*this);
    });
    // Drops reach the control itself: the views only start drags.
    setAcceptDrops(true);
    SetMultiSelect(false);
    // The end of a refill (the model's reset) attaches the view of the style set meanwhile.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->Updating() || !std::exchange(m_styleSetInRefill, false))
            return;
        if (ActiveView()->model() != m_model)
            AttachStyleView();
        // A refill in another style shows its rows from the start, as a view newly attached does.
        QAbstractItemView* view = ActiveView();
        view->verticalScrollBar()->setValue(0);
        view->horizontalScrollBar()->setValue(0);
    });
    AttachStyleView();
    TrackTextWidths();
}

void TCorvListView::TrackTextWidths()
{
    m_widthFont = m_details->font();
    m_model->TrackTextWidths([metrics = QFontMetrics(m_widthFont)](char32_t c) {
        return c < 0x10000 ? metrics.horizontalAdvance(QChar(char16_t(c))) : metrics.horizontalAdvance(QString::fromUcs4(&c, 1));
    });
}

TCorvListView::~TCorvListView() = default;


void TCorvListView::ConfigureView(QAbstractItemView* view)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setAcceptDrops(false);
    view->viewport()->setAcceptDrops(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (OnDblClick)
            OnDblClick(*this, index.row());
    });
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
        if (OnContextMenu)
            OnContextMenu(*this, view->viewport()->mapToGlobal(pos));
    });
}

QAbstractItemView* TCorvListView::ActiveView() const
{
    return m_style == vsReport ? static_cast<QAbstractItemView*>(m_details) : static_cast<QAbstractItemView*>(m_icons);
}

// ---- columns ----

void TCorvListView::AddColumn(const QString& caption, int width, Qt::Alignment alignment)
{
    m_model->AddColumn({caption, width, alignment});
    m_details->setColumnWidth(int(m_model->Columns().size()) - 1, width);
}

int TCorvListView::ColumnWidth(int column) const
{
    if (column < 0 || column >= int(m_model->Columns().size()))
        return 0;
    return m_model->Columns()[column].Width;
}

void TCorvListView::SetColumnWidth(int column, int width)
{
    m_model->SetColumnWidth(column, width);
    if (m_details->model() == m_model)
        m_details->setColumnWidth(column, width);
}

// ---- appearance ----

void TCorvListView::SetViewStyle(TViewStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    m_model->SetShowLargeIcons(style == vsIcon);
    // While the rows are being refilled the views show none of them (the model is in a reset),
    // so the view of the new style is attached when the refill ends: a fill that switches to
    // list style and back attaches nothing at all.
    m_styleSetInRefill = m_styleSetInRefill || m_model->Updating();
    if (!m_model->Updating() || ActiveView()->model() == m_model)
        AttachStyleView();
}

void TCorvListView::AttachStyleView()
{
    const bool report = m_style == vsReport;
    // Only the visible view is attached to the rows: a hidden one would lay out every row
    // again after each fill and sort.
    QAbstractItemView* to = ActiveView();
    if (to->model() != m_model) {
        QAbstractItemView* from = report ? static_cast<QAbstractItemView*>(m_icons) : m_details;
        from->setModel(nullptr);
        to->setModel(m_model);
        to->setSelectionModel(m_selection);
        if (report)
            for (int c = 0; c < int(m_model->Columns().size()); ++c)
                m_details->setColumnWidth(c, m_model->Columns()[c].Width);
        m_stack->setCurrentWidget(to);
    }
    if (!report)
        ApplyListMode();
}

void TCorvListView::ApplyListMode()
{
    const int rowHeight = std::max(fontMetrics().height(), 16) + 4;
    switch (m_style) {
    case vsIcon:
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setFlow(QListView::LeftToRight);
        m_icons->setIconSize(QSize(32, 32));
        m_icons->setGridSize(QSize(96, 40 + 2 * fontMetrics().height()));
        m_icons->setWordWrap(true);
        break;
    case vsSmallIcon:
    case vsList:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setFlow(m_style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setGridSize(QSize(200, rowHeight));
        m_icons->setWordWrap(false);
        break;
    case vsReport:
        break;
    }
    m_icons->setMovement(QListView::Static);
    m_icons->setWrapping(true);
    m_icons->setResizeMode(QListView::Adjust);
}

void TCorvListView::SetMultiSelect(bool on)
{
    const auto mode = on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    m_details->setSelectionMode(mode);
    m_icons->setSelectionMode(mode);
}

void TCorvListView::SetShowColumnHeaders(bool on) { m_details->setHeaderHidden(!on); }

bool TCorvListView::ShowColumnHeaders() const { return !m_details->isHeaderHidden(); }

void TCorvListView::SetRowSelect(bool on)
{
    m_rowSelect = on;
    m_details->setAllColumnsShowFocus(on);
    m_details->viewport()->update();
}

void TCorvListView::SetCaptionEditing(std::function<bool(int row, const QString& text)> commit)
{
    const bool on = bool(commit);
    m_model->OnCaptionEdited = std::move(commit);
    const QAbstractItemView::EditTriggers triggers =
        on ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked : QAbstractItemView::NoEditTriggers;
    m_details->setEditTriggers(triggers);
    m_icons->setEditTriggers(triggers);
}

void TCorvListView::EditCaption(int row)
{
    if (row < 0 || row >= RowCount() || !m_model->OnCaptionEdited)
        return;
    QAbstractItemView* view = ActiveView();
    const QModelIndex index = m_model->index(row, 0);
    view->setCurrentIndex(index);
    view->edit(index);
}

void TCorvListView::SetTag(int tag)
{
    m_tag = tag;
    m_model->SetDragTag(tag);
}

// ---- selection ----

std::vector<int> TCorvListView::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_selection->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TCorvListView::SelectedCount() const { return int(m_selection->selectedRows().size()); }

void TCorvListView::SetSelected(int row, bool selected)
{
    if (row < 0 || row >= RowCount())
        return;
    m_selection->select(m_model->index(row, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                   | QItemSelectionModel::Rows);
}

void TCorvListView::SelectAll()
{
    if (RowCount() == 0)
        return;
    const QItemSelection all(m_model->index(0, 0), m_model->index(RowCount() - 1, m_model->columnCount() - 1));
    m_selection->select(all, QItemSelectionModel::Select);
}

void TCorvListView::ClearSelection() { m_selection->clearSelection(); }

int TCorvListView::CurrentRow() const
{
    const QModelIndex current = m_selection->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TCorvListView::SetCurrentRow(int row)
{
    if (row < 0 || row >= RowCount())
        m_selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    else
        m_selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

int TCorvListView::RowAt(const QPoint& point) const
{
    QAbstractItemView* view = ActiveView();
    const QModelIndex index = view->indexAt(view->viewport()->mapFrom(this, point));
    return index.isValid() ? index.row() : -1;
}

// ---- sorting ----

void TCorvListView::SortBy(int column, bool forward, bool mixed)
{
    m_sortMixed = mixed;
    m_model->SortBy(column, forward, mixed);
}

void TCorvListView::Resort()
{
    if (AutoSort)
        SortBy(m_sortColumn, m_sortForward, m_sortMixed);
}

void TCorvListView::SortByExtension(bool ascending) { m_model->SortByExtension(ascending); }

void TCorvListView::HeaderClick(int column)
{
    if (!AutoSort)
        return;
    m_sortForward = column == m_sortColumn ? !m_sortForward : true;
    m_sortColumn = column;
    Resort();
    if (OnAfterSort)
        OnAfterSort(*this);
}

void TCorvListView::AutoSizeColumns()
{
    if (m_details->model() != m_model)
        return;
    // Estimates made in another font rank texts differently: follow the rows afresh from the
    // next fill, and size this time as the details view does.
    if (m_details->font() != m_widthFont)
        TrackTextWidths();
    QHeaderView* header = m_details->header();
    for (int c = 0; c < int(m_model->Columns().size()); ++c) {
        const std::optional<std::vector<int>> widest = m_model->WidestRows(c);
        if (!widest) {
            m_details->resizeColumnToContents(c);
        } else {
            // What resizeColumnToContents takes: the widest row's size hint (from the delegate,
            // as the view paints it) or the caption's, whichever is wider.
            int contents = -1;
            for (int position : *widest)
                contents = std::max(contents, m_details->sizeHintForIndex(m_model->index(position, c)).width());
            if (widest->empty() && RowCount() > 0) // no row has a text in this column
                contents = m_details->sizeHintForIndex(m_model->index(0, c)).width();
            header->resizeSection(c, std::max(contents, header->isHidden() ? 0 : header->sectionSizeHint(c)));
        }
        m_model->SetColumnWidth(c, m_details->columnWidth(c));
    }
}

// ---- drops ----

bool TCorvListView::AcceptsDrag(const QMimeData* mime, const QPoint& point)
{
    if (!mime)
        return false;
    if (mime->hasFormat(QString::fromLatin1(kRowDragMimeType))) {
        if (!OnDragOver)
            return false;
        const auto drag = DecodeRowDrag(mime->data(QString::fromLatin1(kRowDragMimeType)));
        return drag && OnDragOver(*this, *drag, point.x(), point.y());
    }
    return m_acceptFiles && mime->hasUrls() && !DroppedLocalFiles(*mime).isEmpty();
}

void TCorvListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptsDrag(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCorvListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (AcceptsDrag(event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCorvListView::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const QPoint point = event->position().toPoint();
    if (mime && mime->hasFormat(QString::fromLatin1(kRowDragMimeType))) {
        const auto drag = DecodeRowDrag(mime->data(QString::fromLatin1(kRowDragMimeType)));
        if (!drag || !OnDragDrop) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        OnDragDrop(*this, *drag, point.x(), point.y());
        return;
    }
    if (!m_acceptFiles || !mime) {
        event->ignore();
        return;
    }
    const QStringList files = DroppedLocalFiles(*mime);
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (OnFileDrop)
        OnFileDrop(*this, files, point.x(), point.y());
}
