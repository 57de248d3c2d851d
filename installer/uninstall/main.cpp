// uncorv: removes an installation of Corvane.
//   uncorv INSTALL_DIR/install.log
#include "installer/uninstall/Uninstall.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Exactly one argument is taken, and one starting with '-' is treated as an option rather than
    // a log path.
    if (arguments.size() != 1 || arguments.front().startsWith(u'-')) {
        std::fprintf(stderr, "usage: uncorv INSTALL_DIR/install.log\n");
        return 2;
    }
    try {
        const TUninstallResult result = Uninstall(arguments.front(), QCoreApplication::applicationFilePath());
        for (const QString& removed : result.Removed)
            std::printf("Removed: %s\n", qPrintable(removed));
        for (const QString& kept : result.Kept)
            std::printf("Kept: %s\n", qPrintable(kept));
        std::printf("Corvane has been removed.\n");
        // The exit code is 1 when anything named in the log was kept, even though the success line
        // is printed; a thrown error also gives 1 and prints no list.
        return result.Kept.isEmpty() ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "uncorv: %s\n", error.what());
        return 1;
    }
}
