// The client's program entry: splash, main window, message loop.
#include "client/session/Main.h"
#include "client/session/Splash.h"
#include "client/session/TermSignal.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvane 2.50"));

    auto splash = std::make_unique<TSplashWindow>();
    splash->show();
    QApplication::processEvents();

    TfrmMain window;
    window.show();
    splash.reset();

    // A SIGTERM or the desktop session ending closes the window through its normal sequence
    // (without the question, which nobody could answer then).
    TTermSignalWatcher term;
    QObject::connect(&term, &TTermSignalWatcher::terminateRequested, &window, &TfrmMain::CloseWithoutQuery);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) {
        window.CloseWithoutQuery();
    });

    // The command line is looked at once the window stands and the loop runs.
    const QStringList arguments = QApplication::arguments().mid(1);
    QTimer::singleShot(0, &window, [&window, arguments] { window.ProcessCommandLine(arguments); });
    return app.exec();
}
