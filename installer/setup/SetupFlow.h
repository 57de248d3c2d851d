#pragma once
// The setup program's flow without its window: the destination, the backup of replaced files,
// the expansion of the carried archive, the uninstall entry, the shortcuts, the README and the
// installation log that the uninstaller reads. The window (SetupWindow) and the unattended mode
// both drive it; every question goes through TPrompts.
//
// On this platform (see the manual, "Installing"):
//   - the default destination is ~/.local/opt/corvane, or /opt/corvane when run as root;
//   - WindowsDir, where the uninstaller goes, is ~/.local/lib/corvane-setup/, or
//     /usr/local/lib/corvane-setup/ as root;
//   - the uninstall entry is written to the registry stand-in (platform/Registry.h);
//   - the shortcuts are launchers in the "Programs" and "SendTo" folders (shell/WinShell.h);
//   - the README is opened with the desktop's viewer for text files.
#include "installer/archive/ArchiveFormat.h"
#include "platform/Prompts.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <stdexcept>

extern const QString SetupAppName;          // "Corvane"
extern const QString SetupTitle;            // "Corvane 2.50"
extern const QString UninstallKey;          // "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"
extern const QString SetupCloseQuestion;    // asked on every attempt to close before the end

// Folders decided once for this platform; tests put them under a temporary folder.
struct TSetupPaths {
    QString WindowsDir;          // ends with "/"
    QString DefaultDestination;  // no trailing "/"

    static TSetupPaths ForThisUser();  // as listed above; $CORVINST_WINDOWS_DIR overrides WindowsDir
};

// Raised from inside the expansion when the user cancels it.
class ESetupCancelled : public std::runtime_error {
public:
    ESetupCancelled() : std::runtime_error("Setup cancelled") {}
};

// What the expansion reports while it runs (on the thread that runs it).
struct TExpansionEvents {
    std::function<void(const QString& fileName)> FileStarted;  // "Expanding: " + this
    std::function<void(int gauge)> Progress;                    // 0..100
    const std::atomic<bool>* Cancelled = nullptr;
};

class TSetupFlow {
public:
    TSetupFlow(TPrompts& prompts, TSetupPaths paths, QByteArray archive);
    ~TSetupFlow();

    QString WindowsDir;
    QString InstallDir;
    bool BackupWanted = false;

    // The path field when the destination page is first shown.
    QString InitialDestination() const { return FPaths.DefaultDestination; }
    // Destination Continue, steps 1 to 3: false leaves the page open.
    bool AcceptDestination(const QString& pathField);
    // Step 4.
    void AskBackup();
    // The expansion (may run on a worker thread). Raises the archive's errors or ESetupCancelled.
    void Expand(const TExpansionEvents& events);
    // Steps 6 to 10. `openReadme` starts the viewer when the user wants the README.
    void Finish(const std::function<void(const QString& readmePath)>& openReadme);
    // Closes the log without the completed line (an error or a cancel ended the run).
    void Abandon();

    // The install list: the names expanded from the archive, in order.
    QStringList InstallList() const;
    // The lines written to install.log so far.
    QStringList LogLines() const { return FLogLines; }

private:
    void Log(const QString& line);
    void BackUpReplacedFiles(const QStringList& names);
    void StartMenuLinks(QStringList& created);

    TPrompts& FPrompts;
    TSetupPaths FPaths;
    QByteArray FArchive;
    QFile FInstallLog;
    QStringList FLogLines;
};

// "Start" in the log's form: the short date and the long time of this system.
QString SetupTimeStamp();
