// The client's program entry: splash, main window, message loop.
#include "client/automation/HeadlessPrompts.h"
#include "client/common/ProductInfo.h"
#include "client/session/CrashReport.h"
#include "client/session/Main.h"
#include "client/session/Splash.h"
#include "client/session/TermSignal.h"
#include "ftp/Ftp.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // "--version" answers before any window or display is needed (scripts and setup check it).
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", qPrintable(corvane::ProductTitle()));
            return 0;
        }
    }
    // Every event goes through the application's guard: an error escaping a handler is reported
    // and the loop goes on. One outside any handler is reported before the program ends.
    TCorvaneApplication app(argc, argv);
    InstallTerminateHandler();
    QApplication::setApplicationName(corvane::ProductName());
    // No display name: the platform would append it to every window title, and the main window's
    // title already carries the product and version.

    // "corvane +script.txt" without a display runs the script with no window and no question
    // (a cron job); the exit status is the script's outcome.
    const QStringList arguments = QApplication::arguments().mid(1);
    const bool headless = corvane::session::TAutomation::IsHeadlessRun(arguments);

    std::unique_ptr<TSplashWindow> splash;
    if (!headless) {
        splash = std::make_unique<TSplashWindow>();
        splash->show();
        QApplication::processEvents();
    }

    TfrmMain window(headless ? std::make_unique<corvane::automation::THeadlessPrompts>() : nullptr);
    window.Automation().Headless = headless;
    // Other programs of this user reach the running instance at "corvane.link".
    window.Automation().Endpoint().Start();
    TCrashReporter crash(window.Prompts(), [&window] {
        return TCrashContext{window.Ftp().SessionConnected, int(window.Connection().State), window.Ftp().SystemText};
    });
    crash.Install();
    if (!headless)
        window.show();
    splash.reset();

    // A SIGTERM or the desktop session ending closes the window through its normal sequence
    // (without the question, which nobody could answer then).
    TTermSignalWatcher term;
    QObject::connect(&term, &TTermSignalWatcher::terminateRequested, &window, &TfrmMain::CloseWithoutQuery);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
        window.CloseWithoutQuery();
    });

    // The program ends with its window's close sequence, also when the window was hidden in the
    // tray (Qt by itself only ends after the last visible window closed).
    // A script run from the command line gives its outcome as the exit status (0, 1 or 2).
    QObject::connect(
        &window, &TfrmMain::sessionEnded, &app, [&window] { QCoreApplication::exit(window.Automation().ExitStatus()); },
        Qt::QueuedConnection);

    // The command line is looked at once the window stands and the loop runs.
    QTimer::singleShot(0, &window, [&window, arguments] { window.ProcessCommandLine(arguments); });
    return app.exec();
}
