// Target: the Site Manager opened on 1,000 sites in 20 groups is painted within 200 ms. Also timed:
// a group of 1,000 sites (the whole list in the first group), and, as the machine's own baseline,
// a dialog of the same size with the same controls but no database behind it.
#include "client/sites/SiteManagerDialog.h"
#include "platform/IniFile.h"
#include "platform/ScriptedPrompts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

// sites.ini with `sites` sites spread over `groups` groups, written once.
QString MakeDatabase(QTemporaryDir& dir, int sites, int groups)
{
    const QString path = dir.path() + "/sites.ini";
    TIniDocument doc;
    for (int g = 0; g < groups; ++g)
        doc.SetValue("_Groups_", "g" + QString::number(g + 1), QStringLiteral("Group %1").arg(g, 2, 10, QChar(u'0')));
    QList<int> counts(groups, 0);
    for (int i = 0; i < sites; ++i) {
        const int g = i % groups;
        const QString name = QStringLiteral("Site %1").arg(i, 4, 10, QChar(u'0'));
        doc.SetValue(QStringLiteral("_Group %1_").arg(g, 2, 10, QChar(u'0')), "s" + QString::number(++counts[g]), name);
        doc.SetValue(name, "IP", QStringLiteral("ftp%1.example.org").arg(i));
        doc.SetValue(name, "User", "user");
        doc.SetValue(name, "Options", "2121111503");
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(doc.Serialize());
    return path;
}

void OpenAndPaint(benchmark::State& state, int sites, int groups)
{
    QTemporaryDir dir;
    const QString path = MakeDatabase(dir, sites, groups);
    TScriptedPrompts prompts;
    TSiteDatabase db(path, prompts);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TfrmSite dialog(db, prompts, nullptr, true);
        dialog.show();
        const QPixmap painted = dialog.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_OpenSiteManager_1000Sites20Groups(benchmark::State& state) { OpenAndPaint(state, 1000, 20); }
void BM_OpenSiteManager_1000SitesOneGroup(benchmark::State& state) { OpenAndPaint(state, 1000, 1); }
void BM_OpenSiteManager_EmptyDatabase(benchmark::State& state) { OpenAndPaint(state, 0, 1); }

}  // namespace

BENCHMARK(BM_OpenSiteManager_1000Sites20Groups)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenSiteManager_1000SitesOneGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenSiteManager_EmptyDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
