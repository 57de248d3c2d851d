// Adding one line to a console that holds 30 lines and one that holds 30,000: the cost must not
// grow with the number of lines (the list is full, so every add also trims the oldest line).
#include "controls/cXConsole.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_ConsoleAddLine(benchmark::State& state)
{
    const int lines = int(state.range(0));
    TcXConsole console;
    console.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    console.resize(800, 300);
    console.show();
    console.SetMaxLines(lines);
    for (int i = 0; i < lines; ++i)
        console.AddLine(QStringLiteral("227 Entering Passive Mode (192,168,1,%1,195,80) line %2").arg(i % 255).arg(i),
                        0x800000);
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        ++n;
        console.AddLine(QStringLiteral("150 Opening BINARY mode data connection for file_%1.txt (1024 bytes)").arg(n),
                        n % 2 ? 0x800000 : 0x008000);
        QCoreApplication::processEvents(); // paints the new strip
    }
    state.counters["lines"] = console.Count();
}
BENCHMARK(BM_ConsoleAddLine)->Arg(30)->Arg(30000)->Unit(benchmark::kMicrosecond);

} // namespace
