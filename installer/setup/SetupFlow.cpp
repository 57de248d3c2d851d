/*
 * Carries out the install in steps that callers run in order. AcceptDestination resolves the
 * target folder, creates it on a Yes and opens install.log, and AskBackup records whether replaced
 * files are kept. Expand moves or deletes old copies, expands the listed archive members, marks
 * the programs executable and moves the uninstaller to its own folder. Finish writes the uninstall
 * registry entry, offers shortcuts and the README, and closes the log. Every step is logged
 * through Log to memory and to the open file, and Abandon closes the file when a step fails.
 */
#include "installer/setup/SetupFlow.h"

#include "installer/archive/Compress.h"
#include "platform/Registry.h"
#include "shell/WinShell.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <unistd.h>

const QString SetupAppName = QStringLiteral("Corvane");
const QString SetupTitle = QStringLiteral("Corvane 2.50");
const QString UninstallKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvane");
const QString SetupCloseQuestion = QStringLiteral(
    "Setup is not complete.  If you abort now, the program may not run properly.  Are you sure you want to cancel "
    "installation? ");

namespace {

const QString ProgramName = QStringLiteral("corvane");
const QString UninstallerName = QStringLiteral("uncorv");
const QString ReadmeName = QStringLiteral("readme.txt");

// Every folder held ends in '/', so names are joined by plain concatenation.
QString WithSlash(const QString& path) { return path.endsWith(u'/') ? path : path + u'/'; }

// A path for an argument line, quoted when it holds a blank.
QString CommandPath(const QString& path) { return path.contains(u' ') ? u'"' + path + u'"' : path; }

void MakeExecutable(const QString& path)
{
    // Adds execute for everyone and read for group and others to whatever bits the file already
    // has.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
                                    | QFile::ReadGroup | QFile::ReadOther);
}

}  // namespace

QString SetupTimeStamp()
{
    // Date and time in the user's locale, for the log's start and end lines.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' + locale.toString(now.time(), QLocale::LongFormat);
}

TSetupPaths TSetupPaths::ForThisUser()
{
    TSetupPaths paths;
    // Running as root picks system-wide folders, and anyone else gets folders under the home
    // directory; a non-empty CORVINST_WINDOWS_DIR replaces the uninstaller's folder.
    const bool root = ::geteuid() == 0;
    paths.DefaultDestination = root ? QStringLiteral("/opt/corvane") : QDir::homePath() + QStringLiteral("/.local/opt/corvane");
    paths.WindowsDir = root ? QStringLiteral("/usr/local/lib/corvane-setup/")
                            : QDir::homePath() + QStringLiteral("/.local/lib/corvane-setup/");
    const QString overridden = qEnvironmentVariable("CORVINST_WINDOWS_DIR");
    if (!overridden.isEmpty())
        paths.WindowsDir = WithSlash(overridden);
    return paths;
}

TSetupFlow::TSetupFlow(TPrompts& prompts, TSetupPaths paths, QByteArray archive)
    : WindowsDir(WithSlash(paths.WindowsDir)), FPrompts(prompts), FPaths(std::move(paths)), FArchive(std::move(archive))
{
}

TSetupFlow::~TSetupFlow() = default;

QStringList TSetupFlow::InstallList() const
{
    // The same list drives the backup step and names the members handed to the archive expansion;
    // the uninstaller comes last.
    QStringList names{ReadmeName, ProgramName, QStringLiteral("corvane.html"), QStringLiteral("whatsnew.txt")};
    // An existing site list is never replaced.
    if (InstallDir.isEmpty() || !QFileInfo::exists(InstallDir + QStringLiteral("sites.ini")))
        names.append(QStringLiteral("sites.ini"));
    names.append(UninstallerName);
    return names;
}

void TSetupFlow::Log(const QString& line)
{
    // Lines are kept in memory even before the log file opens; each file write is flushed at once,
    // with CRLF endings.
    FLogLines.append(line);
    if (FInstallLog.isOpen()) {
        FInstallLog.write((line + QStringLiteral("\r\n")).toLocal8Bit());
        FInstallLog.flush();
    }
}

bool TSetupFlow::AcceptDestination(const QString& pathField)
{
    // A relative entry resolves against the current folder, so 'opt/app' from /home/u gives
    // /home/u/opt/app/.
    InstallDir = WithSlash(QDir::cleanPath(QDir(pathField.trimmed()).absolutePath()));
    if (!QFileInfo(InstallDir).isDir()) {
        const QString folder = QDir::toNativeSeparators(InstallDir);
        if (FPrompts.MessageBox(TMessageKind::Confirmation,
                                QStringLiteral("The directory %1 does not exist. Create it?").arg(folder), QString(),
                                TMessageButtons::YesNo)
            != prYes)
            return false;
        // One level, as asked; a missing parent is reported by the log's creation below.
        QDir().mkdir(InstallDir);
    }
    // Closing first lets a second call start a fresh, truncated log in the new folder.
    FInstallLog.close();
    FInstallLog.setFileName(InstallDir + QStringLiteral("install.log"));
    if (!FInstallLog.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        FPrompts.ShowError(QStringLiteral("Cannot create %1: %2").arg(FInstallLog.fileName(), FInstallLog.errorString()));
        return false;
    }
    // Earlier lines are dropped so the list matches the new log.
    FLogLines.clear();
    Log(QStringLiteral("*** Install started: ") + SetupTimeStamp());
    Log(QStringLiteral("AppName: ") + SetupAppName);
    return true;
}

void TSetupFlow::AskBackup()
{
    BackupWanted = FPrompts.MessageBox(TMessageKind::Confirmation, QStringLiteral("Do you want to backup replaced files ?"),
                                       QString(), TMessageButtons::YesNo)
                   == prYes;
}

void TSetupFlow::BackUpReplacedFiles(const QStringList& names)
{
    const QString backup = InstallDir + QStringLiteral("Backup/");
    for (const QString& name : names) {
        const QString existing = InstallDir + name;
        if (!QFileInfo::exists(existing))
            continue;
        QDir().mkpath(backup);
        // Either way the existing copy leaves the target: it is moved into Backup/, replacing an
        // older backup of the same name, or it is deleted.
        if (BackupWanted) {
            QFile::remove(backup + name);
            QFile::rename(existing, backup + name);
        } else {
            QFile::remove(existing);
        }
    }
}

void TSetupFlow::Expand(const TExpansionEvents& events)
{
    const QStringList install = InstallList();
    BackUpReplacedFiles(install);

    TCompress compress;
    compress.MakeDirectories = true;
    compress.SetTargetPath(InstallDir);
    compress.CheckSpaceBeforeExpand = false;
    compress.ExceptionOnFileError = false;
    compress.Key = 0;

    // Cancellation is polled in both callbacks, and the ESetupCancelled they throw leaves
    // ExpandArchive and Expand, skipping every later step.
    const auto cancelled = [&events] { return events.Cancelled && events.Cancelled->load(); };
    int started = 0;
    compress.OnCheckFile = [&](QString& filepath, int) {
        if (cancelled())
            throw ESetupCancelled();
        ++started;
        if (events.FileStarted)
            events.FileStarted(QFileInfo(filepath).fileName());
        Log(QStringLiteral("Copy: ") + filepath);
    };
    const int files = int(install.size());
    compress.OnShowProgress = [&](int& percentage) {
        if (cancelled())
            throw ESetupCancelled();
        // Each started file owns an equal share: with 6 files, the second file at 50% gives (100 +
        // 50) / 6 = 25.
        if (events.Progress)
            events.Progress(std::min(100, ((started - 1) * 100 + std::clamp(percentage, 0, 100)) / files));
    };

    QStringList names = install;
    compress.ExpandArchive(FArchive, &names);
    if (events.Progress)
        events.Progress(100);

    for (const QString& program : {ProgramName, UninstallerName}) {
        if (QFileInfo::exists(InstallDir + program))
            MakeExecutable(InstallDir + program);
    }
    const QString uninstaller = InstallDir + UninstallerName;
    if (QFileInfo::exists(uninstaller)) {
        QDir().mkpath(WindowsDir);
        // The old copy is removed first because QFile::copy does not overwrite, and the source is
        // deleted only after a successful copy.
        QFile::remove(WindowsDir + UninstallerName);
        if (QFile::copy(uninstaller, WindowsDir + UninstallerName))
            QFile::remove(uninstaller);
    }
}

void TSetupFlow::StartMenuLinks(QStringList& created)
{
    TShellLinkInfo info;
    // Both links point at the program, with the install folder as their working directory.
    info.PathName = InstallDir + ProgramName;
    info.Description = info.PathName;
    info.IconLocation = info.PathName;
    info.IconIndex = 0;
    info.WorkingDirectory = InstallDir;
    info.ShowCmd = SW_SHOWNORMAL;
    info.HotKey = 0;
    for (const QString& folder : {QStringLiteral("Programs"), QStringLiteral("SendTo")}) {
        const QString link = CreateShellLink(SetupAppName, std::nullopt, folder);
        ModifyShellLink(link, info);
        created.append(link);
    }
}

void TSetupFlow::Finish(const std::function<void(const QString& readmePath)>& openReadme)
{
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    registry.OpenKey(UninstallKey, true);
    registry.WriteString(QStringLiteral("DisplayName"), SetupAppName);
    // Each path is quoted if it holds a blank, so /opt/my app/ gives "/opt/my app/install.log".
    registry.WriteString(QStringLiteral("UninstallString"), CommandPath(WindowsDir + UninstallerName) + u' '
                                                                + CommandPath(InstallDir + QStringLiteral("install.log")));
    registry.CloseKey();
    Log(QStringLiteral("RegKey: ") + UninstallKey);

    if (FPrompts.MessageBox(TMessageKind::Confirmation, QStringLiteral("Add a shortcut to the Start Menu?"), QString(),
                            TMessageButtons::YesNo)
        == prYes) {
        QStringList links;
        StartMenuLinks(links);
        for (const QString& link : links)
            Log(QStringLiteral("CreateFile: ") + link);
    }

    // An empty openReadme, as the unattended run passes, opens nothing even on Yes.
    if (FPrompts.MessageBox(TMessageKind::Information, QStringLiteral("Do you want to view the README file now?"),
                            QString(), TMessageButtons::YesNo)
            == prYes
        && openReadme)
        openReadme(InstallDir + ReadmeName);

    // These are only log lines; the files are not created here.
    for (const QString& file : {QStringLiteral("corvane.ini"), QStringLiteral("corvane.log"), QStringLiteral("sites.ini")})
        Log(QStringLiteral("CreateFile: ") + InstallDir + file);

    FPrompts.ShowInformation(QStringLiteral("Corvane Setup Complete."));
    Log(QStringLiteral("*** Install Completed: ") + SetupTimeStamp());
    FInstallLog.close();
}

// Closes the log after a failed step; FLogLines keeps its lines.
void TSetupFlow::Abandon() { FInstallLog.close(); }
