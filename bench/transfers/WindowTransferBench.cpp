// window-transfer-bench HOST PORT USER PASS NAME LOCALDIR
//
// The main window, offscreen, with its own data folder: logs in by the quick-connect text, shows
// LOCALDIR in the local pane, selects NAME (a file or a folder) in the remote pane and runs
// "Downl&oad" from the Commands menu, as a user would. Prints one line:
//   total_ms=  from the command to the batch's end (the session ready again)
//   files=     files received
//   first_ms_per_file= / last_ms_per_file=  the mean time between two files' arrivals over the
//              first and the last tenth of the batch
// Exits non-zero when the login or the batch fails, or the queue is not empty at the end.
// CORVANE_BENCH_SESSION_LOG=FILE writes the session log (every command and reply) to FILE;
// CORVANE_BENCH_STAMPS=FILE writes each file's arrival (ms after the command), one a line.
#include "client/panes/Panes.h"
#include "client/panes/PaneWidgets.h"
#include "client/session/Main.h"
#include "client/session/QuickConnectBar.h"
#include "controls/corvview.h"
#include "ftp/Ftp.h"
#include "platform/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Waits as the program's own event loop does: asleep until something happens. (The timed
// processEvents never sleeps: it drops WaitForMoreEvents, and a bench that spins takes the CPU
// from the server it is waiting for.) The tick wakes it to look at the deadline.
bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(50);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

int Fail(const char* what)
{
    std::fprintf(stderr, "window-transfer-bench: %s\n", what);
    return 1;
}

// The mean time between the arrivals of files `from` and `to` (indexes into the stamps).
double MeanGap(const std::vector<qint64>& stamps, std::size_t from, std::size_t to)
{
    return to > from ? double(stamps[to] - stamps[from]) / double(to - from) : 0.0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 7)
        return std::fputs("usage: window-transfer-bench HOST PORT USER PASS NAME LOCALDIR\n", stderr), 2;
    QTemporaryDir home;
    qputenv("CORVANE_HOME", QFile::encodeName(home.path()));
    {
        QFile ini(home.filePath(QStringLiteral("corvane.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return Fail("cannot write the settings");
        ini.write("[Setup]\r\nAntiidle=0\r\nResumeMode=2\r\nExitWarn=0\r\nConfirmQueue=0\r\n");
        if (const QByteArray log = qgetenv("CORVANE_BENCH_SESSION_LOG"); !log.isEmpty())
            ini.write("Log=1\r\nLogFile=" + log + "\r\n");
    }
    QApplication app(argc, argv);
    const QString host = QString::fromLocal8Bit(argv[1]);
    const QString port = QString::fromLocal8Bit(argv[2]);
    const QString user = QString::fromLocal8Bit(argv[3]);
    const QString pass = QString::fromLocal8Bit(argv[4]);
    const QString name = QString::fromLocal8Bit(argv[5]);
    QString localDir = QString::fromLocal8Bit(argv[6]);
    if (!localDir.endsWith(QLatin1Char('/')))
        localDir += QLatin1Char('/');

    TfrmMain w(std::make_unique<TScriptedPrompts>());
    w.show();
    if (!WaitUntil([&] { return w.Connection().State != ssStarting; }, 10000))
        return Fail("the window did not start");
    w.Panes().ShowLocalDirectory(localDir);
    corvane::session::TQuickConnectFields fields = w.Bar().Fields();
    fields.server = host + QLatin1Char(':') + user + QLatin1Char(':') + pass + QLatin1Char(':') + port;
    w.Bar().SetFields(fields);
    w.Connection().QuickConnectEnter();
    if (!WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; }, 60000)
        || w.Connection().State != ssReady)
        return Fail("login failed");

    TCorvListView& remote = *w.RemotePane().List();
    remote.ClearSelection();
    for (int i = 0; i < remote.RowCount(); ++i)
        remote.SetSelected(i, remote.Model().Caption(i) == name);
    if (remote.SelectedCount() != 1)
        return Fail("the name is not in the remote home directory");

    QElapsedTimer clock;
    std::vector<qint64> stamps;
    QObject::connect(&w.Ftp(), &TFtp::OnFileReceived, &w, [&] {
        if (w.Ftp().Success)
            stamps.push_back(clock.elapsed());
    });
    clock.start();
    w.Action(QStringLiteral("mnuDownload"))->trigger();
    const bool ended = WaitUntil(
        [&] { return !w.Transfers().BatchRunning() && w.Connection().State == ssReady; }, 4 * 3600 * 1000);
    const qint64 total = clock.elapsed();
    if (!ended || w.Transfers().QueueCount() != 0 || stamps.empty())
        return Fail("the batch did not complete");

    if (const QByteArray path = qgetenv("CORVANE_BENCH_STAMPS"); !path.isEmpty()) {
        QFile out(QFile::decodeName(path));
        if (out.open(QIODevice::WriteOnly))
            for (const qint64 stamp : stamps)
                out.write(QByteArray::number(stamp) + '\n');
    }
    // The first file's time holds the folder's listing; the gaps between arrivals do not.
    const std::size_t n = stamps.size();
    const std::size_t tenth = std::max<std::size_t>(1, n / 10);
    std::printf("total_ms=%lld files=%zu first_ms_per_file=%.3f last_ms_per_file=%.3f\n", (long long)total, n,
                MeanGap(stamps, 0, std::min(tenth, n - 1)), MeanGap(stamps, n - 1 - std::min(tenth, n - 1), n - 1));
    std::fflush(stdout);
    w.CloseWithoutQuery();
    return 0;
}
