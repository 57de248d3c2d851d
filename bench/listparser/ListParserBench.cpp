// Listing parser throughput. Targets for this machine: UNIX lines ≥ 2 million per second, a
// 100,000-line listing ≤ 50 ms (entries kept, as the remote pane keeps them).
#include "ftp/ListParser.h"

#include <benchmark/benchmark.h>

#include <QLocale>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A listing as vsftpd or proftpd writes it: files and folders, recent ones with a time, old ones
// with a year, a few links, names of varied length.
std::vector<std::string> UnixListing(int count)
{
    std::vector<std::string> lines;
    lines.reserve(std::size_t(count) + 1);
    lines.emplace_back("total " + std::to_string(count * 4));
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    char buffer[256];
    for (int i = 0; i < count; ++i) {
        const unsigned kind = next() % 10;
        const char* perms = kind == 0 ? "drwxr-xr-x" : kind == 1 ? "lrwxrwxrwx" : "-rw-r--r--";
        const unsigned size = kind == 0 ? 4096 : next() * 37 % 50'000'000;
        const char* month = kMonthNames[next() % 12];
        const unsigned day = next() % 28 + 1;
        char when[16];
        if (next() % 2)
            std::snprintf(when, sizeof when, "%02u:%02u", next() % 24, next() % 60);
        else
            std::snprintf(when, sizeof when, " %u", 1995 + next() % 30);
        if (kind == 1)
            std::snprintf(buffer, sizeof buffer, "%s    1 ftp      ftp      %8u %s %2u %5s link_%d -> target/file_%d.dat",
                          perms, size, month, day, when, i, i);
        else
            std::snprintf(buffer, sizeof buffer, "%s    1 ftp      ftp      %8u %s %2u %5s %s_%06d.%s", perms, size,
                          month, day, when, kind == 0 ? "folder" : "file with spaces", i, kind == 0 ? "d" : "txt");
        lines.emplace_back(buffer);
    }
    return lines;
}

ListParseContext FixedContext(const ListDateFormat& format, VmsCarry& carry)
{
    ListParseContext context;
    context.ServerType = ftpstUNIX;
    context.Now = {2026, 12, 15, 12, 30, 0};
    context.Format = &format;
    context.Carry = &carry;
    return context;
}

// One line after another into the same entry (the pure function's own cost).
void BM_UnixLines(benchmark::State& state)
{
    const std::vector<std::string> lines = UnixListing(4096);
    const ListDateFormat format = ListDateFormat::FromLocale(QLocale(QStringLiteral("en_US")));
    VmsCarry carry;
    const ListParseContext context = FixedContext(format, carry);
    ListEntry entry;
    std::size_t i = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        entries += ParseListLine(context, lines[i], entry);
        i = i + 1 == lines.size() ? 0 : i + 1;
    }
    benchmark::DoNotOptimize(entries);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnixLines);

// Each line into a fresh entry: every text field gets its own string, as when entries are kept.
void BM_UnixLinesFreshEntry(benchmark::State& state)
{
    const std::vector<std::string> lines = UnixListing(4096);
    const ListDateFormat format = ListDateFormat::FromLocale(QLocale(QStringLiteral("en_US")));
    VmsCarry carry;
    const ListParseContext context = FixedContext(format, carry);
    std::size_t i = 0;
    for (auto _ : state) {
        ListEntry entry;
        benchmark::DoNotOptimize(ParseListLine(context, lines[i], entry));
        benchmark::DoNotOptimize(entry.Name.constData());
        i = i + 1 == lines.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnixLinesFreshEntry);

// A whole 100,000-line listing through the program's wrapper (system clock and locale), every
// entry kept in a vector as the remote pane keeps its rows.
// Each iteration frees its ~30 MB of entries. glibc would hand that memory back to the kernel and
// the next iteration would fault it in again page by page, so the figure would measure the
// kernel rather than the parser; a running client reuses its heap, so the heap is kept here.
// BM_Listing100kColdHeap is the same without that (the very first listing of a session).
void Listing100k(benchmark::State& state)
{
    const std::vector<std::string> lines = UnixListing(100'000);
    for (auto _ : state) {
        TListingParser parser(ftpstUNIX);
        std::vector<ListEntry> entries;
        entries.reserve(lines.size());
        ListEntry entry;
        for (const std::string& line : lines) {
            entry = ListEntry();
            if (parser.ParseListLine(QByteArrayView(line.data(), qsizetype(line.size())), entry))
                entries.push_back(std::move(entry));
        }
        benchmark::DoNotOptimize(entries.data());
        if (entries.size() != 100'000)
            state.SkipWithError("not every line gave an entry");
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}

void BM_Listing100kColdHeap(benchmark::State& state)
{
    Listing100k(state);
}
BENCHMARK(BM_Listing100kColdHeap)->Unit(benchmark::kMillisecond);

void BM_Listing100k(benchmark::State& state)
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 512 << 20);
#endif
    Listing100k(state);
}
BENCHMARK(BM_Listing100k)->Unit(benchmark::kMillisecond);

// The same listing parsed into one reused entry: the parser's share of the listing's cost.
void BM_Listing100kParseOnly(benchmark::State& state)
{
    const std::vector<std::string> lines = UnixListing(100'000);
    for (auto _ : state) {
        TListingParser parser(ftpstUNIX);
        ListEntry entry;
        std::size_t entries = 0;
        for (const std::string& line : lines)
            entries += parser.ParseListLine(QByteArrayView(line.data(), qsizetype(line.size())), entry);
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_Listing100kParseOnly)->Unit(benchmark::kMillisecond);

// DOS lines, for comparison.
void BM_DosLines(benchmark::State& state)
{
    const std::vector<std::string> lines = {
        "01-15-99  10:30PM       <DIR>          Temp",
        "01-15-99  12:05AM                 1234 midnight.txt",
        "02-03-04  09:15AM                 5678 my file.txt",
        "07-04-71  09:00AM             10485760 archive.zip",
    };
    const ListDateFormat format = ListDateFormat::FromLocale(QLocale(QStringLiteral("en_US")));
    VmsCarry carry;
    ListParseContext context = FixedContext(format, carry);
    context.ServerType = ftpstWinNT;
    ListEntry entry;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseListLine(context, lines[i], entry));
        i = (i + 1) % lines.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DosLines);

} // namespace

BENCHMARK_MAIN();
