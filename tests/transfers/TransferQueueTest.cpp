// The queue model: the pane's rows follow every change, the batch guard keeps the head entry
// (the one in transfer) in place, and the summary and menu rules.
#include "client/panes/QueueFile.h"
#include "client/panes/TransferQueue.h"
#include "controls/ListViewModel.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QItemSelectionModel>
#include <QLocale>

#include <functional>

namespace {

QueueEntry File(const QString& name, const QString& size = QStringLiteral("10"))
{
    return {qekRemoteFile, QStringLiteral("/pub/") + name, size, QStringLiteral("/home/a/") + name};
}

QueueEntry Folder(const QString& name)
{
    return {qekLocalFolder, QStringLiteral("/home/a/") + name, QStringLiteral("0"), QStringLiteral("/up/") + name + "/"};
}

struct TQueueFixture {
    TCorvListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    TTransferQueue queue;

    TQueueFixture()
    {
        SetUpQueueColumns(model);
        queue.AttachModel(&model);
    }
    QStringList Names() const
    {
        QStringList out;
        for (const QueueEntry& e : queue.Entries())
            out << ExtractName(e.Source);
        return out;
    }
    // What the pane shows must always be the entries, row for row.
    void ExpectPaneShowsEntries() const
    {
        ASSERT_EQ(model.RowCount(), queue.Count());
        for (int i = 0; i < queue.Count(); ++i) {
            EXPECT_EQ(model.Caption(i), queue.At(i).Source);
            EXPECT_EQ(model.ImageIndex(i), int(queue.At(i).Kind));
            EXPECT_EQ(model.Cell(i, 1), queue.At(i).SizeText);
            EXPECT_EQ(model.Cell(i, 2), queue.At(i).Target);
        }
    }
    static QString ExtractName(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }
};

TEST(TransferQueue, ColumnsAndRowsFollowTheEntries)
{
    TQueueFixture f;
    ASSERT_EQ(f.model.Columns().size(), 3u);
    EXPECT_EQ(f.model.Columns()[0].Caption, QStringLiteral("Name"));
    EXPECT_EQ(f.model.Columns()[1].Width, 65);
    EXPECT_EQ(f.model.Columns()[1].Alignment, Qt::AlignRight);
    EXPECT_EQ(f.model.Columns()[2].Caption, QStringLiteral("Target"));

    f.queue.Append({File("a"), File("b")});
    f.queue.InsertAtHead({File("x"), Folder("y")});
    EXPECT_EQ(f.Names(), (QStringList{"x", "y", "a", "b"}));
    f.ExpectPaneShowsEntries();
    f.queue.RemoveHead();
    EXPECT_TRUE(f.queue.MoveDown(1));
    EXPECT_TRUE(f.queue.SetTarget({0, 2}, QStringLiteral("/in")));
    EXPECT_EQ(f.queue.At(0).Target, QStringLiteral("/in/")); // a folder gets its separator
    EXPECT_EQ(f.queue.At(2).Target, QStringLiteral("/in"));  // a file takes the text as typed
    f.ExpectPaneShowsEntries();

    // A second model shows the queue as it stands.
    TCorvListModel other;
    f.queue.AttachModel(&other);
    EXPECT_EQ(other.RowCount(), 3);
}

TEST(TransferQueue, EntriesInsertedKeepTheRowsAlreadyShownAndTheirSelection)
{
    // A folder expanded while the user has queued rows selected: the new rows go in at the
    // head, in the middle or at the end; the rows already there keep their selection and
    // their place in the view's current row.
    struct TCase {
        const char* Name;
        std::function<void(TTransferQueue&)> Insert;
        QStringList Names;
    };
    const TCase cases[] = {
        {"at the head", [](TTransferQueue& q) { q.InsertAtHead({File("x"), Folder("y"), File("z")}); },
         {"x", "y", "z", "a", "b", "c"}},
        {"at the end", [](TTransferQueue& q) { q.Append({File("x"), File("y")}); }, {"a", "b", "c", "x", "y"}},
        {"one entry", [](TTransferQueue& q) { q.Append(File("x")); }, {"a", "b", "c", "x"}},
        {"nothing", [](TTransferQueue& q) { q.InsertAtHead({}); }, {"a", "b", "c"}},
    };
    for (const TCase& c : cases) {
        TQueueFixture f;
        QItemSelectionModel selection(&f.model);
        f.queue.Append({File("a"), File("b"), File("c")});
        selection.setCurrentIndex(f.model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        c.Insert(f.queue);
        EXPECT_EQ(f.Names(), c.Names) << c.Name;
        f.ExpectPaneShowsEntries();
        const QModelIndexList selected = selection.selectedRows();
        ASSERT_EQ(selected.size(), 1) << c.Name;
        EXPECT_EQ(f.model.Caption(selected.front().row()), QStringLiteral("/pub/b")) << c.Name;
        EXPECT_EQ(f.model.Caption(selection.currentIndex().row()), QStringLiteral("/pub/b")) << c.Name;
    }
}

TEST(TransferQueue, TheHeadEntryStaysWhileABatchRuns)
{
    TQueueFixture f;
    f.queue.Append({File("a"), File("b"), File("c"), File("d")});
    f.queue.SetBatchRunning(true);
    EXPECT_FALSE(f.queue.MoveUp(1));   // would put b before the file in transfer
    EXPECT_FALSE(f.queue.MoveDown(0)); // would move the file in transfer
    EXPECT_TRUE(f.queue.MoveUp(2));
    EXPECT_EQ(f.Names(), (QStringList{"a", "c", "b", "d"}));
    EXPECT_FALSE(f.queue.SetSource(0, QStringLiteral("/other")));

    // Delete Entry with the head selected removes the others only, so the completion step
    // still removes the entry it transferred.
    EXPECT_TRUE(f.queue.RemoveEntries({0, 2}));
    EXPECT_EQ(f.Names(), (QStringList{"a", "c", "d"}));
    EXPECT_TRUE(f.queue.Clear());
    EXPECT_EQ(f.Names(), (QStringList{"a"}));
    EXPECT_FALSE(f.queue.Clear());
    f.queue.RemoveHead(); // the completion step
    EXPECT_TRUE(f.queue.IsEmpty());
    f.ExpectPaneShowsEntries();

    // Without a batch every entry can go.
    f.queue.SetBatchRunning(false);
    f.queue.Append({File("a"), File("b")});
    EXPECT_TRUE(f.queue.MoveDown(0));
    EXPECT_TRUE(f.queue.RemoveEntries({0}));
    EXPECT_EQ(f.Names(), (QStringList{"a"}));
    EXPECT_TRUE(f.queue.Clear());
    EXPECT_TRUE(f.queue.IsEmpty());
    f.ExpectPaneShowsEntries();
}

TEST(TransferQueue, SummaryCountsAndLoadingTwice)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TTransferQueue queue;
    queue.Append({File("a", "1000000"), File("b", ""), File("c", "x1"), Folder("d"),
                  {qekRemoteFolder, "/pub/e", "", "/home/a/e/"}});
    EXPECT_EQ(queue.Counts(), (TQueueCounts{1000000, 3, 2}));
    EXPECT_EQ(queue.RemainingCounts(), (TQueueCounts{1000000, 2, 2}));
    EXPECT_EQ(QueueSummaryText(queue.Counts()),
              QStringLiteral("Queue Summary:\n\nTotal Files: 3\nTotal Dirs: 2\nTotal Bytes: 1,000,000"));

    const QByteArray bytes = FormatQueueFile(queue.Entries());
    QByteArray copy = bytes;
    TTransferQueue loaded;
    for (int i = 0; i < 2; ++i) {
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        loaded.Append(ReadQueueFile(buffer, QStringLiteral("q.cqf")).Entries);
    }
    EXPECT_EQ(loaded.Count(), 10);
    EXPECT_EQ(loaded.At(5), queue.At(0));
    QLocale::setDefault(QLocale::c());
}

// The counts are kept as the queue changes (a batch asks for them before every file): after
// each change they are what the entries left add up to.
TEST(TransferQueue, SummaryCountsFollowEveryChange)
{
    TTransferQueue queue;
    queue.Append({File("a", "1000000"), File("b", ""), File("c", "x1"), Folder("d"),
                  {qekRemoteFolder, "/pub/e", "", "/home/a/e/"}});
    const struct {
        const char* change;
        std::function<void()> apply;
        TQueueCounts counts;
    } steps[] = {
        {"completion step", [&] { queue.RemoveHead(); }, {0, 2, 2}},
        {"folder expanded", [&] { queue.InsertAtHead({File("x", "5"), Folder("y")}); }, {5, 3, 3}},
        {"delete entries", [&] { queue.RemoveEntries({1, 2}); }, {5, 2, 2}},
        {"move and edit", [&] { queue.MoveDown(1); queue.SetTarget({0}, "/t"); queue.SetSource(2, "/pub/z"); }, {5, 2, 2}},
        {"clear in a batch", [&] { queue.SetBatchRunning(true); queue.Clear(); }, {5, 1, 0}},
        {"last entry done", [&] { queue.RemoveHead(); }, {0, 0, 0}},
        {"appended again", [&] { queue.Append(File("n", "7")); }, {7, 1, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        EXPECT_EQ(queue.Counts(), step.counts);
    }
}

TEST(TransferQueue, MenuRules)
{
    struct Case {
        int count, selected;
        bool ready, paneSelection;
        TQueueMenuState expected;
    } cases[] = {
        {0, 0, true, false, {false, true, false, false, false, false, false, false, false, false}},
        {3, 0, true, true, {true, true, true, true, true, false, false, false, false, true}},
        {3, 1, false, false, {false, true, true, true, true, true, true, true, true, false}},
        {3, 2, true, false, {true, true, true, true, true, true, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.selected << " " << c.ready);
        EXPECT_EQ(QueueMenuState(c.count, c.selected, c.ready, c.paneSelection), c.expected);
    }
}

} // namespace
