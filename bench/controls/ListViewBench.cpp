// The file list with 100,000 file rows: fill and sort by name, re-sort by header clicks, and the
// memory the rows take above the empty control.
#include "controls/corvview.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int kRows = 100000;

// Rows as a local pane lists them: varied names, sizes with separators, dates in the locale's
// short format.
std::vector<TListRow> FileRows()
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QString format = locale.dateFormat(QLocale::ShortFormat) + ' ' + locale.timeFormat(QLocale::ShortFormat);
    const QDateTime base(QDate(2023, 1, 1), QTime(8, 0));
    std::vector<TListRow> rows;
    rows.reserve(kRows + 1);
    rows.push_back({"..", 0, {"", "", ""}});
    std::uint32_t seed = 12345;
    for (int i = 0; i < kRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const bool folder = i % 20 == 0;
        const QString name = QStringLiteral("%1_report_%2.%3")
                                 .arg(folder ? "Dir" : "file")
                                 .arg(seed % 1000003)
                                 .arg(i % 3 == 0 ? "txt" : (i % 3 == 1 ? "DOC" : "tar.gz"));
        const QString size = folder ? QString() : locale.toString(qint64(seed % 50000000));
        const QString date = locale.toString(base.addSecs(qint64(seed % 40000000)), format);
        rows.push_back({name, folder ? 1 : 3, {size, date, "-rw-r--r--"}});
    }
    return rows;
}

void Settle() { QCoreApplication::processEvents(); }

TCorvListView* MakeList()
{
    auto* list = new TCorvListView;
    list->AddColumn("Name", 100);
    list->AddColumn("Size", 65, Qt::AlignRight);
    list->AddColumn("Date", 100);
    list->AddColumn("Attrib", 80);
    list->AutoSort = true;
    // A user's locale (collation through ICU), not the build machine's "C".
    list->Model().SetSortLocale(TSortLocale::For(QLocale(QLocale::English, QLocale::UnitedStates)));
    list->resize(600, 400);
    list->show();
    Settle();
    return list;
}

void BM_FillAndSortByName(benchmark::State& state)
{
    std::unique_ptr<TCorvListView> list(MakeList());
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TListRow> rows = FileRows();
        state.ResumeTiming();
        list->Model().SetRows(std::move(rows));
        list->SortBy(0, true, false);
        Settle();
    }
}
BENCHMARK(BM_FillAndSortByName)->Unit(benchmark::kMillisecond)->Iterations(5);

// A header click re-sorts: the argument is the column clicked (0 name, 1 size, 2 date); every
// click on the same column reverses the order. The first click on a column also reads its keys.
void BM_HeaderClick(benchmark::State& state)
{
    std::unique_ptr<TCorvListView> list(MakeList());
    list->Model().SetRows(FileRows());
    list->SortBy(0, true, false);
    list->SetSelected(100, true);
    list->SetSelected(5000, true);
    Settle();
    const int column = int(state.range(0));
    for (auto _ : state) {
        list->HeaderClick(column);
        Settle();
    }
}
BENCHMARK(BM_HeaderClick)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

// The first click on a column after a fill: the column's keys are read then.
void BM_FirstHeaderClickAfterFill(benchmark::State& state)
{
    std::unique_ptr<TCorvListView> list(MakeList());
    const int column = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        list->Model().SetRows(FileRows());
        list->SortBy(0, true, false);
        Settle();
        state.ResumeTiming();
        list->HeaderClick(column);
        Settle();
    }
}
BENCHMARK(BM_FirstHeaderClickAfterFill)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_MemoryAboveEmptyControl(benchmark::State& state)
{
    double mib = 0;
    for (auto _ : state) {
        std::unique_ptr<TCorvListView> list(MakeList());
        malloc_trim(0);
        const std::size_t empty = HeapInUse();
        list->Model().SetRows(FileRows()); // the source rows are released while filling
        list->SortBy(0, true, false);
        list->HeaderClick(1);              // size keys kept as well
        Settle();
        mib = double(HeapInUse() - empty) / (1024.0 * 1024.0);
    }
    state.counters["MiB_above_empty"] = mib;
}
BENCHMARK(BM_MemoryAboveEmptyControl)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
