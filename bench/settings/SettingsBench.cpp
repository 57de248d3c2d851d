// Targets: every record of a 1,000-site sites.ini read in at most 100 ms; the sites menu data for
// 1,000 sites built in at most 20 ms.
#include "client/sites/SiteDatabase.h"
#include "platform/ScriptedPrompts.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/time.h>

namespace {

constexpr int SiteCount = 1000;
constexpr int GroupCount = 20;

struct TFixture {
    QTemporaryDir dir;
    QString path;
    TFixture()
    {
        path = dir.path() + "/sites.ini";
        TScriptedPrompts prompts;
        TSiteDatabase db(path, prompts);
        // Built in memory and written once: a thousand separate saves would only time the disk.
        TIniDocument doc;
        QStringList groups;
        for (int g = 0; g < GroupCount; ++g)
            groups.append(QStringLiteral("Group %1").arg(g));
        for (int i = 0; i < SiteCount; ++i) {
            const QString name = QStringLiteral("Site %1").arg(i, 4, 10, QChar(u'0'));
            const QString group = groups[i % GroupCount];
            const TIniSection list = doc.Section(TSiteDatabase::GroupSection(group));
            doc.SetValue(TSiteDatabase::GroupSection(group), u's' + QString::number(list.Values().size() + 1), name);
            const TIniValues values{{"IP", QStringLiteral("ftp%1.example.org").arg(i)},
                                    {"Options", "2121111503"},
                                    {"User", "user"},
                                    {"Pass", ScramblePassword("password")},
                                    {"Account", "acct"},
                                    {"Port", "2121"},
                                    {"LocalDir", "/home/user/downloads"},
                                    {"RemoteDir", "/pub/files"},
                                    {"LocalFilter", "*.txt"},
                                    {"RemoteFilter", "*.zip"},
                                    {"Resume", "1"},
                                    {"Retry", "5"},
                                    {"Timeout", "60"},
                                    {"n1", "A line of notes about this site"},
                                    {"n2", "and a second one"}};
            for (const auto& [k, v] : values)
                doc.SetValue(name, k, v);
        }
        for (int g = 0; g < GroupCount; ++g)
            doc.SetValue("_Groups_", u'g' + QString::number(g + 1), groups[g]);
        doc.SetValue("_Groups_", "Import", "1");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(doc.Serialize());
    }
    // Timestamps an hour old: the usual state of the file while the program runs.
    void Age() const { SetTime(time(nullptr) - 3600); }
    // Timestamps of this very moment: just saved by someone.
    void Touch() const { SetTime(time(nullptr)); }
    void SetTime(time_t t) const
    {
        const timeval tv[2] = {{t, 0}, {t, 0}};
        utimes(QFile::encodeName(path).constData(), tv);
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

int ReadEverySite(const TSiteDatabase& db)
{
    int n = 0;
    for (const QString& group : db.ReadGroupNames()) {
        for (const QString& site : db.ReadGroupSites(group)) {
            const TSiteRecord r = db.ReadSite(site);
            n += r.IP.isEmpty() ? 0 : 1;
        }
    }
    return n;
}

// The database object of a running program: opened once, every read checked against the file.
void BM_ReadAllSites(benchmark::State& state)
{
    Fixture().Age();
    TScriptedPrompts prompts;
    TSiteDatabase db(Fixture().path, prompts);
    for (auto _ : state) {
        if (ReadEverySite(db) != SiteCount)
            state.SkipWithError("sites missing");
    }
    state.counters["sites"] = SiteCount;
}
BENCHMARK(BM_ReadAllSites)->Unit(benchmark::kMillisecond);

// A fresh database object each time: includes reading and parsing the whole file once.
void BM_ReadAllSitesCold(benchmark::State& state)
{
    Fixture().Age();
    TScriptedPrompts prompts;
    for (auto _ : state) {
        TSiteDatabase db(Fixture().path, prompts);
        if (ReadEverySite(db) != SiteCount)
            state.SkipWithError("sites missing");
    }
}
BENCHMARK(BM_ReadAllSitesCold)->Unit(benchmark::kMillisecond);

// The file was saved a moment ago: its timestamps cannot vouch for it yet, so every access
// compares the bytes (the worst case, for two seconds after each save).
void BM_ReadAllSitesJustSaved(benchmark::State& state)
{
    TScriptedPrompts prompts;
    TSiteDatabase db(Fixture().path, prompts);
    for (auto _ : state) {
        state.PauseTiming();
        Fixture().Touch();
        state.ResumeTiming();
        if (ReadEverySite(db) != SiteCount)
            state.SkipWithError("sites missing");
    }
    Fixture().Age();
}
BENCHMARK(BM_ReadAllSitesJustSaved)->Unit(benchmark::kMillisecond);

void BM_SitesMenuData(benchmark::State& state)
{
    Fixture().Age();
    TScriptedPrompts prompts;
    TSiteDatabase db(Fixture().path, prompts);
    for (auto _ : state) {
        const QList<TSiteMenuGroup> menu = db.ReadMenuData();
        qsizetype n = 0;
        for (const TSiteMenuGroup& g : menu)
            n += g.Sites.size();
        if (n != SiteCount)
            state.SkipWithError("sites missing");
    }
}
BENCHMARK(BM_SitesMenuData)->Unit(benchmark::kMillisecond);

void BM_SitesMenuDataJustSaved(benchmark::State& state)
{
    TScriptedPrompts prompts;
    TSiteDatabase db(Fixture().path, prompts);
    for (auto _ : state) {
        state.PauseTiming();
        Fixture().Touch();
        state.ResumeTiming();
        benchmark::DoNotOptimize(db.ReadMenuData());
    }
    Fixture().Age();
}
BENCHMARK(BM_SitesMenuDataJustSaved)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
