/*
 * Fits the columns of a details-style list view. FitColumns has the view size each column to its
 * content and reads the widths back. ApplyColumnFitRules then raises the narrow columns and gives
 * column 0 whatever width is left, and the widths are written back. RowsOverflow decides whether
 * that leftover keeps room for a vertical scroll bar.
 */
#include "client/panes/FitColumns.h"

#include "controls/corvview.h"

#include <QHeaderView>
#include <QTreeView>

#include <numeric>

void ApplyColumnFitRules(std::vector<int>& widths, bool needsScrollBar, int controlWidth)
{
    if (widths.size() > 1 && widths[1] < 50)
        widths[1] = 50;
    if (widths.size() > 2 && widths[2] < 50)
        widths[2] = 100;
    if (widths.size() > 3 && widths[3] < 50)
        widths[3] = 50;
    if (widths.empty())
        return;
    // Example: widths {120, 60, 100, 50} with no scroll bar give 330 + 4 = 334; a 400-pixel
    // control grows column 0 by 66 to 186. A total at or above the control width shrinks nothing.
    const int total = std::accumulate(widths.begin(), widths.end(), 0) + (needsScrollBar ? 20 : 4);
    if (total < controlWidth)
        widths[0] += controlWidth - total;
}

// Whether the rows need more height than the details view shows.
static bool RowsOverflow(TCorvListView& view)
{
    QTreeView* tree = view.DetailsView();
    const int rows = view.RowCount();
    if (!tree || rows == 0)
        return false;
    // Row 0 stands for every row. A non-positive hint falls back to the font height plus 2.
    int rowHeight = tree->sizeHintForRow(0);
    if (rowHeight <= 0)
        rowHeight = tree->fontMetrics().height() + 2;
    int visible = tree->viewport()->height();
    if (!tree->isVisible()) // not laid out yet: estimate from the control's own height
        visible = view.height() - (tree->header()->isHidden() ? 0 : tree->header()->sizeHint().height());
    // The product is 64-bit so a very long listing cannot overflow int.
    return qint64(rows) * rowHeight > visible;
}

void FitColumns(TCorvListView& view)
{
    if (view.ViewStyle() != vsReport)
        return;
    view.AutoSizeColumns();
    const int count = int(view.Model().Columns().size());
    std::vector<int> widths(count);
    for (int i = 0; i < count; ++i)
        widths[i] = view.ColumnWidth(i);
    ApplyColumnFitRules(widths, RowsOverflow(view), view.width());
    for (int i = 0; i < count; ++i)
        view.SetColumnWidth(i, widths[i]);
}
