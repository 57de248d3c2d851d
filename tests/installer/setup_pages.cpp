// Shows one page of the setup window for screenshots (scripts/screenshot):
//   setup-pages welcome|destination|progress
// The progress page shows the window as it looks while the client's program file expands.
#include "installer/setup/SetupWindow.h"
#include "platform/ScriptedPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString page = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("welcome");
    TScriptedPrompts prompts;
    TfrmSetup window(TSetupPaths::ForThisUser(), QByteArray(), &prompts);
    window.resize(1280, 800);
    window.show();
    if (page != QLatin1String("welcome"))
        window.btnWelcomeContinueClick();
    if (page == QLatin1String("progress")) {
        window.pnlDestination->hide();
        window.frmProgress->lblFile->setText(QStringLiteral("Expanding: corvane"));
        window.frmProgress->gauge->setValue(38);
        window.frmProgress->move(window.geometry().center()
                                 - QPoint(window.frmProgress->width() / 2, window.frmProgress->height() / 2));
        window.frmProgress->show();
    }
    return app.exec();
}
