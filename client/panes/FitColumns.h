#pragma once
// Fitting the columns of a pane (or of the queue) after a fill, in details style only.
#include <vector>

class TCorvListView;

// The rules after every column was sized to its content: the size column at least 50, a date
// column narrower than 50 becomes 100 (a date never fits in 50), a fourth column at least 50;
// then column 0 takes whatever the control has left, keeping 20 pixels for a vertical scroll
// bar when the rows do not all fit, else 4.
void ApplyColumnFitRules(std::vector<int>& widths, bool needsScrollBar, int controlWidth);

// AutoSizeColumns, then the rules above. Does nothing unless the view shows details.
void FitColumns(TCorvListView& view);
