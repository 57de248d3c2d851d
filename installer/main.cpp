// corvinst: the setup program of Corvane.
//   corvinst                      the setup window
//   corvinst --unattended DIR     installs into DIR without asking (Yes to creating the folder,
//                                 to the backup and to the shortcuts, No to the README), prints
//                                 what it did and exits 0, or non-zero with the error message
#include "installer/archive/ArchiveErrors.h"
#include "installer/archive/Compress.h"
#include "installer/setup/SetupWindow.h"
#include "installer/setup/UnattendedPrompts.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

int RunUnattended(int argc, char* argv[], const QString& destination)
{
    QCoreApplication app(argc, argv);
    TUnattendedPrompts prompts;
    const QByteArray archive = OpenArchiveResource(QStringLiteral("DATA"));
    TSetupFlow flow(prompts, TSetupPaths::ForThisUser(), archive);
    try {
        if (archive.isEmpty())
            throw std::runtime_error("this setup program carries no archive");
        if (!flow.AcceptDestination(destination))
            return 1;
        flow.AskBackup();
        TExpansionEvents events;
        events.FileStarted = [](const QString& name) { std::printf("Expanding: %s\n", qPrintable(name)); };
        flow.Expand(events);
        flow.Finish({});
    } catch (const ECompressError& error) {
        flow.Abandon();
        std::fprintf(stderr, "corvinst: %s\n", qPrintable(error.Message()));
        return 1;
    } catch (const std::exception& error) {
        flow.Abandon();
        std::fprintf(stderr, "corvinst: %s\n", error.what());
        return 1;
    }
    for (const QString& line : flow.LogLines())
        std::printf("%s\n", qPrintable(line));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--unattended") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "usage: corvinst [--unattended DIR]\n");
                return 2;
            }
            return RunUnattended(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Setup"));
    TfrmSetup window(TSetupPaths::ForThisUser(), OpenArchiveResource(QStringLiteral("DATA")));
    window.showMaximized();
    return app.exec();
}
