#pragma once
// TCorvListView: the list in which the program shows files (both panes, the queue, the server
// browser, small lists of dialogs). A row model it owns shown in one of four view styles, with
// sorting by the program's own rules, re-sorting on header clicks, sorting by extension, files
// dropped from the desktop's file manager, and drags of its rows carrying the list's tag.
#include "controls/ListViewModel.h"

#include <QWidget>

#include <functional>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QStackedLayout;
class QTreeView;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TCorvListView : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TCorvListView& sender)>;
    // Local paths of the dropped files, in the order the drop listed them, and the drop point
    // in the control's coordinates.
    using TFileDropEvent = std::function<void(TCorvListView& sender, const QStringList& files, int x, int y)>;
    // Rows dragged from a list of this program (or this one) over or onto the control.
    using TRowDragOverEvent = std::function<bool(TCorvListView& sender, const TRowDrag& drag, int x, int y)>;
    using TRowDropEvent = std::function<void(TCorvListView& sender, const TRowDrag& drag, int x, int y)>;
    using TRowEvent = std::function<void(TCorvListView& sender, int row)>;
    using TPointEvent = std::function<void(TCorvListView& sender, const QPoint& globalPos)>;

    explicit TCorvListView(QWidget* parent = nullptr);
    ~TCorvListView() override;

    // ---- rows and columns (see TCorvListModel) ----
    TCorvListModel& Model() { return *m_model; }
    const TCorvListModel& Model() const { return *m_model; }
    int RowCount() const { return m_model->RowCount(); }
    void AddColumn(const QString& caption, int width, Qt::Alignment alignment = Qt::AlignLeft);
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    void BeginUpdate() { m_model->BeginUpdate(); }
    void EndUpdate() { m_model->EndUpdate(); }

    // ---- appearance and behaviour ----
    TViewStyle ViewStyle() const { return m_style; }
    void SetViewStyle(TViewStyle style);
    void SetMultiSelect(bool on);
    void SetShowColumnHeaders(bool on);
    bool ShowColumnHeaders() const;
    // Whole rows shown selected (and the focus drawn round the row), or only the first column;
    // the selection is of rows either way.
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool on);
    void SetImageLists(QList<QIcon> large, QList<QIcon> small) { m_model->SetImageLists(std::move(large), std::move(small)); }
    int Tag() const { return m_tag; }
    // In-place editing of the captions (F2 or a click on a selected row): `commit` takes the
    // row position and the new text and returns whether it was taken. Null switches it off.
    void SetCaptionEditing(std::function<bool(int row, const QString& text)> commit);
    // Opens the caption editor of a row (as F2 does).
    void EditCaption(int row);
    void SetTag(int tag);
    // The view that shows the rows in the current style (for menus, fonts and focus).
    QAbstractItemView* ActiveView() const;
    QTreeView* DetailsView() const { return m_details; }

    // ---- selection (display positions) ----
    std::vector<int> SelectedRows() const;
    int SelectedCount() const;
    void SetSelected(int row, bool selected);
    void SelectAll();
    void ClearSelection();
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // The row under a point in the control's coordinates, or -1.
    int RowAt(const QPoint& point) const;

    // ---- sorting ----
    bool AutoSort = false;
    void SortBy(int column, bool forward, bool mixed);
    void Resort();
    void SortByExtension(bool ascending);
    // What a click on the header of `column` does.
    void HeaderClick(int column);
    int SortColumn() const { return m_sortColumn; }
    bool SortForward() const { return m_sortForward; }
    bool SortMixed() const { return m_sortMixed; }

    // Fits every column to its widest text (and its caption), measuring only the rows whose
    // texts are likely the widest when the model followed the rows as they came (see
    // TCorvListModel::TrackTextWidths); otherwise as the details view sizes a column to its
    // content.
    void AutoSizeColumns();

    // ---- files from the desktop ----
    bool AcceptFiles() const { return m_acceptFiles; }
    void SetAcceptFiles(bool accept) { m_acceptFiles = accept; }

    // ---- events (unset ones are skipped) ----
    TNotifyEvent OnAfterSort;
    TFileDropEvent OnFileDrop;
    TRowDragOverEvent OnDragOver;
    TRowDropEvent OnDragDrop;
    TRowEvent OnDblClick;
    TNotifyEvent OnSelectionChange;
    TPointEvent OnContextMenu;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool AcceptsDrag(const QMimeData* mime, const QPoint& point);
    void ConfigureView(QAbstractItemView* view);
    void ApplyListMode();
    void AttachStyleView();
    void TrackTextWidths();

    TCorvListModel* m_model;
    QItemSelectionModel* m_selection;
    QStackedLayout* m_stack;
    QTreeView* m_details;
    QListView* m_icons;
    QFont m_widthFont; // the font the model's text widths are estimated in
    TViewStyle m_style = vsReport;
    bool m_styleSetInRefill = false; // a style was set while the rows were suspended
    int m_tag = 0;
    int m_sortColumn = -1;
    bool m_sortForward = true;
    bool m_sortMixed = false;
    bool m_acceptFiles = false;
    bool m_rowSelect = false;
};

// The local paths named by a drop of files (text/uri-list), in the order listed; addresses
// that are not local files are left out.
QStringList DroppedLocalFiles(const QMimeData& mime);
