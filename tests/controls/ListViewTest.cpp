// TCorvListView: header clicks, selection through sorts, the model's contract, drops and drags.
#include "controls/corvview.h"

#include "support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture: a three-column multi-select list with six rows in no sorted order. Some rows have sizes
// and dates and some leave them empty, so the tests can check how sorts place the empty cells.
struct ListFixture : ::testing::Test {
    TCorvListView list;

    ListFixture()
    {
        // The sort locale is fixed to English (United States), so the orders the tests expect,
        // such as "A" before "b", are the same on every machine.
        list.Model().SetSortLocale(TSortLocale::For(QLocale(QLocale::English, QLocale::UnitedStates)));
        list.AddColumn("Name", 100);
        // The tests check this width of 65 later, to show that the details header keeps its
        // columns through a refill.
        list.AddColumn("Size", 65, Qt::AlignRight);
        list.AddColumn("Date", 100);
        list.SetMultiSelect(true);
        // Each row is a caption, an image index and its subitems. Subitem 0 fills the Size column
        // and subitem 1 fills the Date column.
        list.Model().SetRows({
            {"mid.txt", 3, {"999", "2/1/24 9:00 AM"}},
            {"b", 1, {"", "1/1/24 9:00 AM"}},
            {"..", 0, {"", ""}},
            {"big.bin", 3, {"1,024", "3/1/24 9:00 AM"}},
            {"A", 1, {"", "1/2/24 9:00 AM"}},
            {"small.c", 3, {"7", "1/3/24 9:00 AM"}},
        });
    }

    // Reads the captions through the model by row index. The tests expect sorted orders here, so a
    // sort must reorder the model's rows themselves, not only the view.
    QStringList Captions() const
    {
        QStringList captions;
        for (int i = 0; i < list.RowCount(); ++i)
            captions.append(list.Model().Caption(i));
        return captions;
    }

    // The captions are sorted so the comparison does not depend on the order SelectedRows returns.
    QStringList SelectedCaptions() const
    {
        QStringList captions;
        for (int row : list.SelectedRows())
            captions.append(list.Model().Caption(row));
        captions.sort();
        return captions;
    }
};

// The test sets OnAfterSort before the initial SortBy but expects a count of 4. So only the four
// header clicks raise it, and the direct SortBy call does not.
TEST_F(ListFixture, HeaderClicksOnSizeAlternateAndNameStartsAgainAtAToZ)
{
    int afterSort = 0;
    list.OnAfterSort = [&](TCorvListView& sender) {
        EXPECT_EQ(&sender, &list);
        ++afterSort;
    };
    list.AutoSort = true;
    list.SortBy(0, true, false); // the pane's sort after filling

    // Folders have equal (empty) sizes and keep the order of the name sort.
    list.HeaderClick(1);
    // Ascending by size gives 7, 999 and then 1,024. This means "1,024" is ordered as a number;
    // compared as text it would come before "7". Rows without a size stay at the top, in name
    // order.
    EXPECT_EQ(Captions(), (QStringList{"..", "A", "b", "small.c", "mid.txt", "big.bin"}));
    list.HeaderClick(1);
    EXPECT_EQ(Captions(), (QStringList{"..", "A", "b", "big.bin", "mid.txt", "small.c"}));
    list.HeaderClick(1);
    EXPECT_EQ(Captions(), (QStringList{"..", "A", "b", "small.c", "mid.txt", "big.bin"}));
    // A click on Name after a size sort starts forward again (A to Z); it does not reverse the
    // earlier name sort.
    list.HeaderClick(0);
    EXPECT_EQ(Captions(), (QStringList{"..", "A", "b", "big.bin", "mid.txt", "small.c"}));
    EXPECT_EQ(afterSort, 4);
    EXPECT_EQ(list.SortColumn(), 0);
    EXPECT_TRUE(list.SortForward());
}

// A backward SortBy leaves SortColumn at -1. The next header click on the same column therefore
// counts as a first click and sorts A to Z, instead of reversing to forward only by chance.
TEST_F(ListFixture, FirstClickOnTheProgramsColumnSortsItInTheFirstDirectionAgain)
{
    list.AutoSort = true;
    list.SortBy(0, false, false);
    EXPECT_EQ(Captions(), (QStringList{"..", "b", "A", "small.c", "mid.txt", "big.bin"}));
    EXPECT_EQ(list.SortColumn(), -1);
    list.HeaderClick(0);
    EXPECT_EQ(Captions(), (QStringList{"..", "A", "b", "big.bin", "mid.txt", "small.c"}));
}

// The third argument of SortBy is the mixed flag, and a header click keeps it. With mixed set,
// ".." is no longer pinned to the top.
TEST_F(ListFixture, HeaderClickCarriesTheMixedFlagOfTheLastSort)
{
    list.AutoSort = true;
    list.SortBy(2, true, true); // latest first, mixed: the undated parent entry goes last
    EXPECT_EQ(Captions().last(), "..");
    list.HeaderClick(1);
    // Mixed sizes: the parent entry and the folders (all 0) stay among the smallest rows.
    EXPECT_EQ(Captions(), (QStringList{"A", "b", "..", "small.c", "mid.txt", "big.bin"}));
    EXPECT_TRUE(list.SortMixed());
}

// Without AutoSort, neither HeaderClick nor Resort changes the rows, raises OnAfterSort or sets a
// sort column.
TEST_F(ListFixture, HeaderClickWithoutAutoSortDoesNothing)
{
    int afterSort = 0;
    list.OnAfterSort = [&](TCorvListView&) { ++afterSort; };
    const QStringList before = Captions();
    list.HeaderClick(1);
    list.Resort();
    EXPECT_EQ(Captions(), before);
    EXPECT_EQ(afterSort, 0);
    EXPECT_EQ(list.SortColumn(), -1);
}

// A real mouse click on the header, not a HeaderClick call, must reach the same sort. The click
// lands 10 pixels into the Size section, at half the header's height.
TEST_F(ListFixture, ClickOnTheDetailsHeaderSorts)
{
    list.AutoSort = true;
    list.resize(400, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QHeaderView* header = list.DetailsView()->header();
    const QPoint sizeHeader(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, sizeHeader);
    EXPECT_EQ(list.SortColumn(), 1);
    // The first three rows have no size, so only the sized rows from index 3 on are checked,
    // smallest first.
    EXPECT_EQ(Captions().mid(3), (QStringList{"small.c", "mid.txt", "big.bin"}));
}

TEST_F(ListFixture, SortingKeepsTheSelectionAndTheCurrentRow)
{
    // After the name sort, row 1 is "A" and row 4 is "mid.txt". The selection is then followed by
    // caption through a size sort, an extension sort and a change of view style.
    list.SortBy(0, true, false);
    list.SetSelected(1, true); // A
    list.SetSelected(4, true); // mid.txt
    list.SetCurrentRow(4);
    list.SortBy(1, false, false);
    EXPECT_EQ(SelectedCaptions(), (QStringList{"A", "mid.txt"}));
    EXPECT_EQ(list.Model().Caption(list.CurrentRow()), "mid.txt");
    list.SortByExtension(true);
    EXPECT_EQ(SelectedCaptions(), (QStringList{"A", "mid.txt"}));
    list.SetViewStyle(vsList);
    EXPECT_EQ(SelectedCaptions(), (QStringList{"A", "mid.txt"}));
}

TEST_F(ListFixture, ModelKeepsItsContractThroughFillsSortsAndEdits)
{
    // In Fatal mode the tester aborts at the first breach of the item-model contract. It checks
    // every change the steps below make, including the signals around them.
    QAbstractItemModelTester tester(&list.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.SetSelected(2, true);
    list.SortBy(0, true, false);
    list.SortBy(2, false, true);
    list.SortByExtension(false);
    list.Model().AddRow({"new.txt", 3, {"1", "1/1/24 9:00 AM"}});
    list.Model().InsertRow(0, {"first", 1, {}});
    list.Model().SetSubItem(1, 0, "42");
    list.Model().SetCaption(2, "renamed");
    // The second argument is a count: this removes two rows, starting at row 1.
    list.Model().RemoveRows(1, 2);
    // The two rows are added inside an update bracket, so the tester also covers changes that are
    // batched between BeginUpdate and EndUpdate.
    list.BeginUpdate();
    list.Model().AddRow({"x", 3, {}});
    list.Model().AddRow({"y", 3, {}});
    list.EndUpdate();
    for (TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport})
        list.SetViewStyle(style);
    list.Model().ClearRows();
    EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(ListFixture, RowsReadBackAsStored)
{
    // Row "a" has an empty subitem in the middle, and row "b" has no subitems, so both kinds of
    // gap are read back.
    list.Model().SetRows({{"a", 2, {"1,000", "", "lrwxrwxrwx"}}, {"b", 3, {}}});
    const TListRow a = list.Model().Row(0);
    EXPECT_EQ(a.Caption, "a");
    EXPECT_EQ(a.ImageIndex, 2);
    EXPECT_EQ(a.SubItems, (QStringList{"1,000", "", "lrwxrwxrwx"}));
    // Cell column 0 is the caption, so column 3 reads SubItems[2].
    EXPECT_EQ(list.Model().Cell(0, 3), "lrwxrwxrwx");
    // A column past a row's subitems reads as an empty string.
    EXPECT_EQ(list.Model().Cell(1, 1), "");
    EXPECT_TRUE(list.Model().Row(1).SubItems.isEmpty());
    // SetSubItem takes an index into SubItems, not a Cell column. Writing index 2 on a row without
    // subitems pads the list with empty strings: {"", "", "x"}.
    list.Model().SetSubItem(1, 2, "x");
    EXPECT_EQ(list.Model().Row(1).SubItems, (QStringList{"", "", "x"}));
}

// The rows share storage blocks: edits and removals leave garbage that is compacted away; every
// row must read back as last written through all of it, including non-ASCII names and a row
// longer than a block.
TEST_F(ListFixture, RowsReadBackThroughEditsRemovalsAndCompaction)
{
    // In every seventh row, the caption gets a suffix of non-ASCII characters.
    std::vector<TListRow> expected;
    for (int i = 0; i < 3000; ++i)
        expected.push_back({QString("file%1%2").arg(i).arg(i % 7 == 0 ? QString("-\u00e9\u4e2d") : QString()), 3,
                            {QString::number(i), "1/1/24 9:00 AM", "-rw-r--r--"}});
    expected[1234].Caption = QString(300 * 1024, QChar('x'));
    list.Model().SetRows(std::vector<TListRow>(expected));
    // Each round renames every row by appending the round number. For example, "file5" becomes
    // "file5012" after three rounds. Each round also edits SubItems[1] of row 0, 1 or 2.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < int(expected.size()); ++i) {
            expected[i].Caption += QString::number(round);
            list.Model().SetCaption(i, expected[i].Caption);
        }
        list.Model().SetSubItem(round, 1, "edited");
        expected[round].SubItems[1] = "edited";
    }
    // RemoveRows(100, 1000) matches erasing [100, 1100) from the expected rows. The long caption
    // of row 1234 moves to index 234.
    list.Model().RemoveRows(100, 1000);
    expected.erase(expected.begin() + 100, expected.begin() + 1100);
    list.Model().AddRow({"added", 1, {}});
    expected.push_back({"added", 1, {}});
    // The size check is an ASSERT, so the loop below never indexes past either side.
    ASSERT_EQ(list.RowCount(), int(expected.size()));
    for (int i = 0; i < list.RowCount(); ++i) {
        const TListRow row = list.Model().Row(i);
        ASSERT_EQ(row.Caption, expected[i].Caption) << "row " << i;
        ASSERT_EQ(row.SubItems, expected[i].SubItems) << "row " << i;
        ASSERT_EQ(row.ImageIndex, expected[i].ImageIndex) << "row " << i;
    }
}

// Builds drag data with one file URL for each path, plus a web URL. The drop test expects only the
// local paths, so a URL that is not a local file must be left out. The caller keeps ownership, and
// both the enter event and the drop event take this one object.
std::unique_ptr<QMimeData> FileDrop(const QStringList& paths)
{
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    urls.append(QUrl("https://example.org/not-a-file"));
    mime->setUrls(urls);
    return mime;
}

TEST_F(ListFixture, DroppedFilesRaiseOnFileDropOnceWithPathsAndPoint)
{
    int drops = 0;
    QStringList files;
    QPoint point;
    // The handler records the paths and the point, and counts its calls to show that one drop
    // raises OnFileDrop exactly once.
    list.OnFileDrop = [&](TCorvListView&, const QStringList& f, int x, int y) {
        ++drops;
        files = f;
        point = QPoint(x, y);
    };
    // SetAcceptFiles(true) is what makes the enter event accepted. The next test shows the refusal
    // without it.
    list.SetAcceptFiles(true);
    const auto mime = FileDrop({"/tmp/one.txt", "/tmp/two words.bin", "/home/u/three"});
    QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&list, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(30, 40), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&list, &drop);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(files, (QStringList{"/tmp/one.txt", "/tmp/two words.bin", "/home/u/three"}));
    // The drop point reaches the handler unchanged, as x and y.
    EXPECT_EQ(point, QPoint(30, 40));
}

// Without SetAcceptFiles, the enter event is refused, and a drop sent anyway does not raise
// OnFileDrop.
TEST_F(ListFixture, WithoutAcceptFilesTheDropIsRefused)
{
    int drops = 0;
    list.OnFileDrop = [&](TCorvListView&, const QStringList&, int, int) { ++drops; };
    const auto mime = FileDrop({"/tmp/one.txt"});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&list, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&list, &drop);
    EXPECT_EQ(drops, 0);
}

TEST_F(ListFixture, DraggedRowsCarryTheSourceTagAndReachTheTarget)
{
    // The tag set on the source list travels inside the drag data as SourceTag.
    list.SetTag(14);
    list.SortBy(0, true, false);
    // The indexes name row 3 once and row 1 twice (columns 0 and 1), in descending order. The
    // decoded drag holds each row once, in ascending order: {1, 3}. After the name sort, these are
    // "A" and "big.bin".
    const QModelIndexList dragged{list.Model().index(3, 0), list.Model().index(1, 0), list.Model().index(1, 1)};
    std::unique_ptr<QMimeData> mime(list.Model().mimeData(dragged));
    const auto drag = DecodeRowDrag(mime->data(kRowDragMimeType));
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->SourceTag, 14);
    EXPECT_EQ(drag->Rows, (std::vector<int>{1, 3}));
    EXPECT_EQ(drag->Captions, (QStringList{"A", "big.bin"}));

    TCorvListView target;
    int tagSeen = 0;
    // The target accepts the enter event only because OnDragOver returns true for tag 14.
    target.OnDragOver = [](TCorvListView&, const TRowDrag& d, int, int) { return d.SourceTag == 14; };
    target.OnDragDrop = [&](TCorvListView&, const TRowDrag& d, int, int) { tagSeen = d.SourceTag; };
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&target, &drop);
    EXPECT_EQ(tagSeen, 14);
    // Two arbitrary bytes do not decode, so DecodeRowDrag gives an empty result rather than a
    // partial drag.
    EXPECT_FALSE(DecodeRowDrag(QByteArray("\x01\x02", 2)));
}

TEST_F(ListFixture, ViewStylesShowTheSameRows)
{
    // Every style's active view must use the list's single model and show all six rows.
    for (TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport}) {
        list.SetViewStyle(style);
        EXPECT_EQ(list.ViewStyle(), style);
        EXPECT_EQ(list.ActiveView()->model(), &list.Model());
        EXPECT_EQ(list.ActiveView()->model()->rowCount(), 6);
    }
}

// A refill switches styles while the rows are suspended; the view of the style in force when the
// refill ends is the one attached and shown, whatever the styles were meanwhile.
TEST_F(ListFixture, TheStyleInForceWhenARefillEndsIsTheOneShown)
{
    // Each case gives a style set before the refill, the styles set during it, and the style that
    // must be in force and shown once EndUpdate runs.
    struct TCase {
        TViewStyle before;
        std::vector<TViewStyle> during;
        TViewStyle shown;
    };
    const TCase cases[] = {
        {vsReport, {vsList, vsReport}, vsReport}, // a pane's fill
        {vsReport, {vsList}, vsList},              // a fill that never switched back
        {vsList, {vsIcon}, vsIcon},                // the same view, another arrangement
        {vsIcon, {vsList, vsReport}, vsReport},
        {vsSmallIcon, {vsReport, vsSmallIcon}, vsSmallIcon},
    };
    for (const TCase& c : cases) {
        list.SetViewStyle(c.before);
        // A selection set before the refill must not keep the cleared rows in the view.
        list.SetSelected(1, true);
        list.BeginUpdate();
        list.Model().ClearRows();
        for (TViewStyle style : c.during)
            list.SetViewStyle(style);
        list.Model().AddRow({"one", 3, {}});
        list.Model().AddRow({"two", 3, {}});
        list.EndUpdate();
        SCOPED_TRACE(int(c.shown));
        EXPECT_EQ(list.ViewStyle(), c.shown);
        QAbstractItemView* view = list.ActiveView();
        EXPECT_EQ(view->model(), &list.Model());
        EXPECT_EQ(view->model()->rowCount(), 2);
        EXPECT_TRUE(view->isVisibleTo(&list));
        if (c.shown != vsReport) {
            // A QListView is only expected for styles other than report. For icon style its mode
            // is IconMode, and for the other list styles it is ListMode.
            EXPECT_EQ(list.DetailsView()->model(), nullptr); // a hidden view lays out nothing
            EXPECT_EQ(static_cast<QListView*>(view)->viewMode(),
                      c.shown == vsIcon ? QListView::IconMode : QListView::ListMode);
        } else {
            // The Size column keeps the fixture's width of 65 after the details view is attached
            // again.
            EXPECT_EQ(list.DetailsView()->header()->sectionSize(1), 65);
        }
        list.SetSelected(1, true);
        // Selection made after the refill must reach the selection model of the view that is
        // shown.
        EXPECT_TRUE(view->selectionModel()->isRowSelected(1, QModelIndex()));
        // Rows added after the refill reach the view shown.
        list.Model().AddRow({"three", 3, {}});
        EXPECT_EQ(view->model()->rowCount(), 3);
        // Six rows are restored so that the next case can select row 1 before its own refill.
        list.Model().SetRows({{"a", 3, {}}, {"b", 3, {}}, {"c", 3, {}}, {"d", 3, {}}, {"e", 3, {}}, {"f", 3, {}}});
    }
}

// A refill that passes through list style (as the panes' fills do) shows the new rows from the
// top in the details view, whatever part of the old ones was scrolled to.
TEST_F(ListFixture, ARefillShowsItsRowsFromTheTop)
{
    // At a height of 120, the 200 rows overflow, so the vertical scroll bar has a range to test
    // against.
    list.resize(300, 120);
    list.show();
    std::vector<TListRow> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({QStringLiteral("row%1").arg(i, 3, 10, QLatin1Char('0')), 3, {}});
    list.Model().SetRows(std::vector<TListRow>(rows));
    QTreeView* view = list.DetailsView();
    view->scrollToBottom();
    QCoreApplication::processEvents();
    // This checks the premise: the view really is scrolled away from the top before the refill.
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    list.BeginUpdate();
    list.Model().ClearRows();
    // The refill passes through list style while updates are suspended, as the comment above
    // describes.
    list.SetViewStyle(vsList);
    for (const TListRow& row : rows)
        list.Model().AddRow(row);
    list.SetViewStyle(vsReport);
    list.EndUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    // A change without a passage through another style (a queue's rows removed) keeps the place.
    view->scrollToBottom();
    QCoreApplication::processEvents();
    const int bottom = view->verticalScrollBar()->value();
    list.BeginUpdate();
    list.Model().RemoveRows(0, 1);
    list.EndUpdate();
    QCoreApplication::processEvents();
    // Removing one row shrinks the scroll range, so the value may drop by one but must stay near
    // the bottom.
    EXPECT_GE(view->verticalScrollBar()->value(), bottom - 1);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
}

// What a tooltip shows of a cell: Qt renders it as markup when it looks like markup.
QString ShownToolTip(const QVariant& tip)
{
    // Plain text is returned as is. Text that Qt would take as markup is rendered to plain text,
    // as it would read on screen.
    const QString text = tip.toString();
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

TEST(ListToolTipTest, CellToolTipsShowServerNamesAsTheyAre)
{
    // A server chooses its file names: markup in them must not make the program load files.
    const QString names[] = {"<img src=\"/etc/hostname\">", "<b>bold</b> & <i>x</i>.txt", "a<br>b",
                             "plain.txt", "tom & jerry.txt"};
    // Each name is also the row's first subitem, so the Owner column is checked along with the
    // caption.
    TCorvListView list;
    list.AddColumn("Name", 100);
    list.AddColumn("Owner", 100);
    for (const QString& name : names)
        list.Model().AddRow({name, 3, {name}});
    const QAbstractItemModel& model = list.Model();
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < 2; ++column) {
            const QModelIndex index = model.index(row, column);
            // The tooltip, once rendered, must read exactly like the cell. It must also never
            // carry a raw image tag that Qt would load.
            const QString tip = model.data(index, Qt::ToolTipRole).toString();
            EXPECT_EQ(ShownToolTip(tip), model.data(index, Qt::DisplayRole).toString()) << tip.toStdString();
            EXPECT_FALSE(tip.contains("<img")) << tip.toStdString();
        }
    }
}

TEST(ListRowSelectTest, SelectedRowIsDrawnWholeOnlyWithRowSelect)
{
    TCorvListView list;
    list.AddColumn("Name", 80);
    list.AddColumn("Size", 80);
    list.Model().SetRows({{"a.txt", 3, {"1"}}, {"b.txt", 3, {"2"}}});
    list.resize(300, 200);
    list.show();
    list.SetSelected(0, true);
    QTreeView* tree = list.DetailsView();
    // The unselected background of the viewport is used to tell a cell painted as selected from a
    // plain one.
    const QColor background = tree->viewport()->palette().color(tree->viewport()->backgroundRole());
    // A pixel of each column of the selected row where no text is drawn (near its right end).
    auto selectedLook = [&](int column) {
        const QRect cell = tree->visualRect(list.Model().index(0, column));
        const QImage picture = tree->viewport()->grab().toImage();
        return picture.pixelColor(cell.right() - 3, cell.center().y()) != background;
    };
    // By default, only the first column of the selected row is painted as selected. With row
    // select on, every column is.
    ASSERT_FALSE(list.RowSelect()); // the list view's own default
    EXPECT_TRUE(selectedLook(0));
    EXPECT_FALSE(selectedLook(1));
    list.SetRowSelect(true);
    EXPECT_TRUE(selectedLook(0));
    EXPECT_TRUE(selectedLook(1));
}

// ---- row height ----

// Every row is as high as the tallest cell of the first row, as the delegate measures it in
// full: through a larger font, a larger icon, a first row whose first cell is empty, and after
// the first row is removed again and again (a queue losing its head, file after file).
TEST(ListRowHeight, RowsAreAsHighAsTheFirstRowsTallestCellThroughEveryChange)
{
    TCorvListView list;
    // The icons are 40 by 40, so the icon can be taller than a line of text.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::darkBlue);
    list.SetImageLists({QIcon(pixmap)}, {QIcon(pixmap)});
    list.AddColumn("Name", 120);
    list.AddColumn("Size", 60, Qt::AlignRight);
    list.AddColumn("Folder", 120);
    for (int i = 0; i < 40; ++i)
        list.Model().AddRow({QString("file%1.dat").arg(i), i % 2, {QString::number(i * 1000), "/pub/x"}});
    list.resize(500, 300);
    list.show();
    QTreeView* tree = list.DetailsView();
    // For each step, computes the tallest size hint among the three cells of row 0. It then checks
    // that the first, second and last rows all have that height.
    auto check = [&](const char* step) {
        QCoreApplication::processEvents(); // the view lays its rows out
        int tallest = 0;
        for (int c = 0; c < 3; ++c)
            tallest = std::max(tallest, tree->sizeHintForIndex(list.Model().index(0, c)).height());
        for (int row : {0, 1, list.RowCount() - 1})
            EXPECT_EQ(tree->visualRect(list.Model().index(row, 0)).height(), tallest) << step << ", row " << row;
    };
    struct TStep {
        const char* Name;
        std::function<void()> Change;
    };
    const TStep steps[] = {
        {"as filled", [] {}},
        {"the first row removed", [&] { list.Model().RemoveRows(0); }},
        {"a larger font", [&] {
             QFont font = list.font();
             font.setPointSize(font.pointSize() + 8);
             list.setFont(font);
         }},
        {"rows removed one by one", [&] {
             for (int i = 0; i < 5; ++i) {
                 list.Model().RemoveRows(0);
                 QCoreApplication::processEvents();
             }
         }},
        {"icons taller than the text", [&] { tree->setIconSize(QSize(40, 40)); }},
        {"a first row with an empty first cell", [&] { list.Model().InsertRow(0, {"", 0, {"1", "/pub/x"}}); }},
        {"back to a small font and icons", [&] {
             QFont font = list.font();
             // Keeps the point size at 6 or more, so the shrink cannot go to zero or below.
             font.setPointSize(std::max(6, font.pointSize() - 12));
             list.setFont(font);
             tree->setIconSize(QSize(16, 16));
         }},
    };
    for (const TStep& step : steps) {
        step.Change();
        check(step.Name);
    }
}

// ---- fitting columns ----

// A list shown in details with icons, three columns, the rows given.
struct TFitList {
    // Every column starts at 30 pixels, narrower than any fitted width.
    TCorvListView list;
    explicit TFitList(const std::vector<TListRow>& rows)
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::darkBlue);
        list.SetImageLists({QIcon(pixmap)}, {QIcon(pixmap)});
        list.AddColumn("Name", 30);
        list.AddColumn("Size", 30, Qt::AlignRight);
        list.AddColumn("Modified", 30);
        for (const TListRow& row : rows)
            list.Model().AddRow(row);
        list.resize(600, 300);
        list.show();
    }
    // Reads the widths through the list, which the tests compare against the details view's own
    // fit.
    std::vector<int> Widths() const
    {
        return {list.ColumnWidth(0), list.ColumnWidth(1), list.ColumnWidth(2)};
    }
    // The details view's own fit, which measures every row of a list this short.
    std::vector<int> WidthsTheViewFits()
    {
        // The details view fits the columns itself. The widths are recorded and then reset to 30,
        // so AutoSizeColumns starts from the same narrow widths and cannot pass just by leaving
        // the view's fit in place.
        for (int c = 0; c < 3; ++c)
            list.DetailsView()->resizeColumnToContents(c);
        std::vector<int> widths{list.DetailsView()->columnWidth(0), list.DetailsView()->columnWidth(1),
                                list.DetailsView()->columnWidth(2)};
        for (int c = 0; c < 3; ++c)
            list.SetColumnWidth(c, 30);
        return widths;
    }
};

TEST(ColumnFit, ColumnsFitTheirWidestTextsAsTheDetailsViewMeasuresThem)
{
    // Widths by pixels, not by characters: few wide letters against many narrow ones, letters
    // outside ASCII and outside the basic plane, a column without any text, captions wider
    // than every text.
    const std::vector<std::vector<TListRow>> cases = {
        {{"iiiiiiiiiiii", 0, {"1", "x"}}, {"WWWW", 0, {"22", "y"}}, {"mm", 0, {"333", "z"}}},
        {{"WWWW", 0, {"4,096", "Dec 16 03:01"}}, {"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", 0, {"1", "Jan  1  2024"}}},
        {{"Grüße aus Köln", 0, {"12", ""}}, {"漢字のファイル名", 0, {"7", ""}}, {"𝔘𝔫𝔦𝔠𝔬𝔡𝔢.txt", 0, {"", ""}}},
        {{"a", 0, {}}, {"b", 0, {}}},
        {},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each case builds a fresh list. The last case has no rows, so only the captions can set
        // the widths.
        TFitList fit(cases[i]);
        const std::vector<int> expected = fit.WidthsTheViewFits();
        fit.list.AutoSizeColumns();
        // AutoSizeColumns must give exactly the widths the details view fits, pixel for pixel.
        EXPECT_EQ(fit.Widths(), expected) << "case " << i;
    }
}

TEST(ColumnFit, FitHoldsThroughSortsInsertsSetRowsEditsAndAFontChange)
{
    std::vector<TListRow> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({QString("file%1.dat").arg(i, 3, 10, QChar('0')), 0, {QString::number(i * 37), "Dec 16 03:01"}});
    struct TStep {
        const char* Name;
        std::function<void(TCorvListView&)> Change;
    };
    const TStep steps[] = {
        {"sorted by name, backwards", [](TCorvListView& list) { list.SortBy(0, false, false); }},
        {"a wide row inserted at the top",
         [](TCorvListView& list) { list.Model().InsertRow(0, {"a much longer name than the others.tar.gz", 0, {"9,999,999", "x"}}); }},
        {"rows set anew", [rows](TCorvListView& list) {
             std::vector<TListRow> copy = rows;
             copy[150].Caption = "WWWWWWWWWWWWWWWWW";
             list.Model().SetRows(std::move(copy));
         }},
        {"a caption renamed wider", [](TCorvListView& list) { list.Model().SetCaption(7, "renamed to something far wider.txt"); }},
        {"a row removed", [](TCorvListView& list) { list.Model().RemoveRows(0); }},
        {"rows inserted as one block in the middle",
         [](TCorvListView& list) {
             list.Model().InsertRows(20, {{"a block row that is wider than the rest.iso", 0, {"12,345,678,901", "Jan  1  2024"}},
                                          {"short", 0, {"1", "y"}}});
         }},
        {"the widest caption renamed narrow", [](TCorvListView& list) {
             for (int row = 0; row < list.RowCount(); ++row)
                 if (list.Model().Caption(row).startsWith("a block row"))
                     list.Model().SetCaption(row, "n.iso");
         }},
        {"the widest rows removed, one by one", [](TCorvListView& list) {
             // Removal runs from the last row upwards, so no row that is still to be checked
             // shifts under the loop.
             for (const char* prefix : {"renamed", "WWW", "a much longer"})
                 for (int row = list.RowCount() - 1; row >= 0; --row)
                     if (list.Model().Caption(row).startsWith(prefix))
                         list.Model().RemoveRows(row);
         }},
        {"the first rows removed, as a queue's transfers do", [](TCorvListView& list) {
             for (int i = 0; i < 60; ++i)
                 list.Model().RemoveRows(0);
         }},
        {"cleared and filled again", [rows](TCorvListView& list) {
             list.Model().ClearRows();
             for (const TListRow& row : rows)
                 list.Model().AddRow(row);
             list.Model().AddRow({"zz last and widest of all the names here", 0, {"1", "y"}});
         }},
        {"a larger font", [](TCorvListView& list) {
             QFont font = list.font();
             font.setPointSize(font.pointSize() + 6);
             list.setFont(font);
         }},
    };
    // One list carries through all the steps, so each step starts from the state the previous one
    // left.
    TFitList fit(rows);
    for (const TStep& step : steps) {
        step.Change(fit.list);
        const std::vector<int> expected = fit.WidthsTheViewFits();
        fit.list.AutoSizeColumns();
        EXPECT_EQ(fit.Widths(), expected) << step.Name;
    }
}

TEST(ColumnFit, WhenTheWidestRowsGoTheNextWidestIsFound)
{
    // Only the few widest rows of a column are kept in mind; once they are removed or renamed,
    // a row that was passed over for them (here one letter narrower) is the one to fit.
    auto rows = [] {
        std::vector<TListRow> rows{{"i", 0, {"1", "x"}}};
        for (int i = 0; i < TWidestTexts::kMaxCandidates; ++i)
            rows.push_back({QString(10, 'W'), 0, {"1,000,000,000", "Jan  1  2024"}});
        rows.push_back({QString(9, 'W'), 0, {"100,000,000", "Jan  1  202"}});
        rows.push_back({"ii", 0, {"2", "y"}});
        return rows;
    };
    const int wide = TWidestTexts::kMaxCandidates;
    struct TCase {
        const char* Name;
        std::function<void(TCorvListModel&)> Change;
    };
    const TCase cases[] = {
        {"removed one by one", [wide](TCorvListModel& m) {
             for (int i = 0; i < wide; ++i)
                 m.RemoveRows(1);
         }},
        {"removed together", [wide](TCorvListModel& m) { m.RemoveRows(1, wide); }},
        {"renamed narrow", [wide](TCorvListModel& m) {
             for (int i = 1; i <= wide; ++i) {
                 m.SetCaption(i, "m");
                 m.SetSubItem(i, 0, "3");
                 m.SetSubItem(i, 1, "z");
             }
         }},
        {"removed while rows arrive", [wide](TCorvListModel& m) {
             for (int i = 0; i < wide; ++i) {
                 m.RemoveRows(1);
                 m.AddRow({"n", 0, {"4", "w"}});
             }
         }},
    };
    for (const TCase& c : cases) {
        TFitList fit(rows());
        // Fitting first makes the list note its widest rows before the change removes or renames
        // them.
        fit.list.AutoSizeColumns(); // the widest rows are known before they go
        c.Change(fit.list.Model());
        const std::vector<int> expected = fit.WidthsTheViewFits();
        fit.list.AutoSizeColumns();
        EXPECT_EQ(fit.Widths(), expected) << c.Name;
    }
}

TEST(ColumnFit, TheWidestRowCountsWhereverItIsInALongList)
{
    // The details view measures about a thousand rows around the top of a long list; a name far
    // down that is wider than all of them is still shown whole.
    std::vector<TListRow> rows;
    // Names are zero-padded to five digits, so every name is the same length except row 4321.
    for (int i = 0; i < 5000; ++i)
        rows.push_back({QString("entry-%1.txt").arg(i, 5, 10, QChar('0')), 0, {"1", "Dec 16 03:01"}});
    rows[4321].Caption = "entry-04321 with a name far longer than any other in the folder.txt";
    TFitList fit(rows);
    fit.list.SortBy(0, true, false);
    fit.list.AutoSizeColumns();
    int widest = 0;
    // Measures every row to find the true widest size hint. Both the list's width and the details
    // view's column width must equal it.
    for (int row = 0; row < fit.list.RowCount(); ++row)
        widest = std::max(widest, fit.list.DetailsView()->sizeHintForIndex(fit.list.Model().index(row, 0)).width());
    EXPECT_EQ(fit.list.ColumnWidth(0), widest);
    EXPECT_EQ(fit.list.DetailsView()->columnWidth(0), widest);
}

} // namespace
