// The setup flow without its window: questions, backup, expansion, uninstall entry, launchers,
// the installation log, and the uninstaller that reads it.
#include "ArchiveTestSupport.h"
#include "SetupTestSupport.h"
#include "installer/archive/ArchiveErrors.h"
#include "installer/setup/SetupFlow.h"
#include "installer/uninstall/Uninstall.h"
#include "platform/Registry.h"
#include "platform/ScriptedPrompts.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Six package files, each made of sample text followed by its own name so that no two are alike,
// all with the same DOS timestamp. Their order here is the order of the log's Copy lines and of
// the FileStarted calls that the cancel test counts.
QList<TArchiveFile> PackageFiles()
{
    QList<TArchiveFile> files;
    for (const auto& [name, size] : {std::pair{"readme.txt", 3565}, std::pair{"corvane", 80000},
                                     std::pair{"corvane.html", 57616}, std::pair{"whatsnew.txt", 5450},
                                     std::pair{"sites.ini", 2006}, std::pair{"uncorv", 20000}}) {
        TArchiveFile file;
        file.Name = QString::fromLatin1(name);
        file.Data = SampleText(size) + file.Name.toLatin1();
        file.DosDateTime = LocalToDosDateTime(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
        files.append(file);
    }
    return files;
}

// Builds the archive anew from PackageFiles on every call.
QByteArray PackageArchive() { return WriteLzhArchive(PackageFiles()); }

// Recursively lists every file below root, hidden ones included, as paths relative to root. The
// list is sorted so tests can compare it with a fixed list.
QStringList AllFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

class SetupFlowTest : public ::testing::Test {
protected:
    TSetupPaths Paths() const
    {
        // WindowsDir is the library folder with a trailing slash, and DefaultDestination is the
        // destination without one. The flow shows the destination with a slash, which is why dest_
        // has one.
        return {home_.Path() + QStringLiteral("/lib/corvane-setup/"), home_.Path() + QStringLiteral("/dest")};
    }

    // A whole run with the given answers to backup, shortcuts and README.
    void Install(TSetupFlow& flow, bool backup, bool shortcuts, bool readme, const std::function<void(const QString&)>& open = {})
    {
        // The create-folder question is asked before anything is queued here. The queued answers
        // must follow the order in which the flow asks: backup during AskBackup, then shortcuts
        // and README during Finish.
        ASSERT_TRUE(flow.AcceptDestination(Paths().DefaultDestination));
        prompts_.QueueAnswer(backup ? prYes : prNo);
        flow.AskBackup();
        flow.Expand({});
        prompts_.QueueAnswer(shortcuts ? prYes : prNo);
        prompts_.QueueAnswer(readme ? prYes : prNo);
        flow.Finish(open);
    }

    // home_ is declared before dest_ and so is constructed first, which dest_'s initializer needs
    // because it calls home_.Path().
    TPrivateHome home_;
    TScriptedPrompts prompts_;
    QString dest_ = home_.Path() + QStringLiteral("/dest/");
};

}  // namespace

TEST_F(SetupFlowTest, NoToCreatingTheFolderStaysAndWritesNothing)
{
    TSetupFlow flow(prompts_, Paths(), PackageArchive());
    // This single No answers the create question: AcceptDestination returns false, only that one
    // question is asked, and the folder is not made.
    prompts_.QueueAnswer(prNo);
    EXPECT_FALSE(flow.AcceptDestination(Paths().DefaultDestination));
    ASSERT_EQ(prompts_.Questions().size(), 1);
    EXPECT_EQ(prompts_.Questions()[0].text, QStringLiteral("The directory %1 does not exist. Create it?").arg(dest_));
    EXPECT_FALSE(QFileInfo::exists(dest_));
}

TEST_F(SetupFlowTest, ACompleteRunWritesEveryLogLineInOrder)
{
    TSetupFlow flow(prompts_, Paths(), PackageArchive());
    QString opened;
    Install(flow, true, true, true, [&opened](const QString& path) { opened = path; });

    // These are the questions and the closing message in the order they appear, with the create
    // question first.
    EXPECT_EQ(prompts_.Texts(), QStringList({QStringLiteral("The directory %1 does not exist. Create it?").arg(dest_),
                                             QStringLiteral("Do you want to backup replaced files ?"),
                                             QStringLiteral("Add a shortcut to the Start Menu?"),
                                             QStringLiteral("Do you want to view the README file now?"),
                                             QStringLiteral("Corvane Setup Complete.")}));
    EXPECT_EQ(opened, dest_ + QStringLiteral("readme.txt"));

    const QString apps = home_.Path() + QStringLiteral("/home/.local/share/applications/");
    // Each expected line is a regular expression: the timestamps vary and are matched by ".+", and
    // asterisks and backslashes are escaped.
    const QString stamp = QStringLiteral(".+");
    const QStringList expected{
        QStringLiteral("\\*\\*\\* Install started: ") + stamp,
        QStringLiteral("AppName: Corvane"),
        QStringLiteral("Copy: ") + dest_ + QStringLiteral("readme.txt"),
        QStringLiteral("Copy: ") + dest_ + QStringLiteral("corvane"),
        QStringLiteral("Copy: ") + dest_ + QStringLiteral("corvane.html"),
        QStringLiteral("Copy: ") + dest_ + QStringLiteral("whatsnew.txt"),
        QStringLiteral("Copy: ") + dest_ + QStringLiteral("sites.ini"),
        QStringLiteral("Copy: ") + dest_ + QStringLiteral("uncorv"),
        QStringLiteral("RegKey: Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Corvane"),
        QStringLiteral("CreateFile: ") + apps + QStringLiteral("Corvane.desktop"),
        QStringLiteral("CreateFile: ") + apps + QStringLiteral("sendto/Corvane.desktop"),
        QStringLiteral("CreateFile: ") + dest_ + QStringLiteral("corvane.ini"),
        QStringLiteral("CreateFile: ") + dest_ + QStringLiteral("corvane.log"),
        QStringLiteral("CreateFile: ") + dest_ + QStringLiteral("sites.ini"),
        QStringLiteral("\\*\\*\\* Install Completed: ") + stamp,
    };
    const QByteArray log = ReadFile(dest_ + QStringLiteral("install.log"));
    // Every line ends in CRLF, the last one included; SkipEmptyParts drops the empty piece after
    // the final CRLF.
    EXPECT_TRUE(log.endsWith("\r\n"));
    const QStringList lines = QString::fromLocal8Bit(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), expected.size()) << log.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(expected[i])).match(lines[i]).hasMatch())
            << lines[i].toStdString();

    // The files, the uninstaller moved to WindowsDir, the uninstall entry naming it with the log.
    EXPECT_EQ(AllFiles(dest_), QStringList({QStringLiteral("corvane"), QStringLiteral("corvane.html"),
                                            QStringLiteral("install.log"), QStringLiteral("readme.txt"),
                                            QStringLiteral("sites.ini"), QStringLiteral("whatsnew.txt")}));
    // The file list above shows that uncorv is gone from the destination and that corvane.ini and
    // corvane.log, although logged as CreateFile, are not written by setup. The program must be
    // executable where it is, and so must the uninstaller in WindowsDir.
    EXPECT_TRUE(QFileInfo(dest_ + QStringLiteral("corvane")).isExecutable());
    const QString uninstaller = Paths().WindowsDir + QStringLiteral("uncorv");
    EXPECT_TRUE(QFileInfo(uninstaller).isExecutable());
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(UninstallKey, false));
    EXPECT_EQ(registry.ReadString(QStringLiteral("DisplayName")), QStringLiteral("Corvane"));
    // The uninstall string is the uninstaller path, one space, then the log path.
    EXPECT_EQ(registry.ReadString(QStringLiteral("UninstallString")), uninstaller + u' ' + dest_ + QStringLiteral("install.log"));
    for (const TArchiveFile& file : PackageFiles()) {
        // uncorv is skipped because it is no longer in the destination.
        if (file.Name != QLatin1String("uncorv")) {
            EXPECT_EQ(ReadFile(dest_ + file.Name), file.Data) << file.Name.toStdString();
        }
    }
}

TEST_F(SetupFlowTest, AnExistingSiteListIsKeptAndNotCopied)
{
    // The destination already holds a site list before the flow runs.
    QDir().mkpath(dest_);
    QFile sites(dest_ + QStringLiteral("sites.ini"));
    ASSERT_TRUE(sites.open(QIODevice::WriteOnly));
    sites.write("[My Site]\r\nIP=example.org\r\n");
    sites.close();

    TSetupFlow flow(prompts_, Paths(), PackageArchive());
    // Backup is on but shortcuts are off, so the log has no .desktop lines. The existing sites.ini
    // keeps its contents, gets no Copy line and is not moved to Backup.
    Install(flow, true, false, false);
    EXPECT_EQ(ReadFile(dest_ + QStringLiteral("sites.ini")), QByteArray("[My Site]\r\nIP=example.org\r\n"));
    const QString log = QString::fromLocal8Bit(ReadFile(dest_ + QStringLiteral("install.log")));
    EXPECT_FALSE(log.contains(QStringLiteral("Copy: ") + dest_ + QStringLiteral("sites.ini")));
    EXPECT_FALSE(log.contains(QStringLiteral(".desktop")));
    EXPECT_FALSE(QFileInfo::exists(dest_ + QStringLiteral("Backup/sites.ini")));
}

TEST_F(SetupFlowTest, InstallingTwiceWithBackupMovesTheEarlierFiles)
{
    {
        // The first flow lives in its own scope so it is destroyed before the files are changed.
        TSetupFlow first(prompts_, Paths(), PackageArchive());
        Install(first, true, false, false);
    }
    // The user edits the readme; the second run moves it to Backup before expanding.
    QFile readme(dest_ + QStringLiteral("readme.txt"));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("edited");
    readme.close();
    // Leaves an empty uncorv in the destination; the second run moves it to Backup along with the
    // other files it replaces.
    QFile uninstaller(dest_ + QStringLiteral("uncorv"));  // as an earlier version left it
    ASSERT_TRUE(uninstaller.open(QIODevice::WriteOnly));
    uninstaller.close();

    TSetupFlow second(prompts_, Paths(), PackageArchive());
    Install(second, true, false, false);
    // Backup holds only the earlier files that the archive replaces: install.log is not among
    // them, and neither is the kept sites.ini.
    EXPECT_EQ(AllFiles(dest_ + QStringLiteral("Backup")),
              QStringList({QStringLiteral("corvane"), QStringLiteral("corvane.html"), QStringLiteral("readme.txt"),
                           QStringLiteral("uncorv"), QStringLiteral("whatsnew.txt")}));
    EXPECT_EQ(ReadFile(dest_ + QStringLiteral("Backup/readme.txt")), QByteArray("edited"));
    EXPECT_NE(ReadFile(dest_ + QStringLiteral("readme.txt")), QByteArray("edited"));

    // Without backup, the earlier files are deleted; the Backup folder exists all the same.
    TSetupFlow third(prompts_, Paths(), PackageArchive());
    // The third run has backup off. The copy in Backup is left untouched, as the next check shows.
    Install(third, false, false, false);
    EXPECT_EQ(ReadFile(dest_ + QStringLiteral("Backup/readme.txt")), QByteArray("edited"));
}

TEST_F(SetupFlowTest, ADamagedArchiveEndsTheRunWithItsMessage)
{
    QByteArray archive = PackageArchive();
    // XORing the byte 100 bytes before the end damages the last file's packed data. Expansion must
    // then throw EBadChecksum with its message.
    archive[archive.size() - 100] = char(archive[archive.size() - 100] ^ 0x33);  // inside uncorv's data
    TSetupFlow flow(prompts_, Paths(), archive);
    ASSERT_TRUE(flow.AcceptDestination(Paths().DefaultDestination));
    flow.AskBackup();
    try {
        flow.Expand({});
        ADD_FAILURE() << "no error";
    } catch (const EBadChecksum& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Bad checksum during expansion -- data may be invalid"));
    }
    // After the error, Abandon leaves neither the partly written uncorv nor a copy in WindowsDir,
    // and the log gets no Completed line.
    flow.Abandon();
    EXPECT_FALSE(QFileInfo::exists(dest_ + QStringLiteral("uncorv")));
    EXPECT_FALSE(QFileInfo::exists(Paths().WindowsDir + QStringLiteral("uncorv")));
    EXPECT_FALSE(ReadFile(dest_ + QStringLiteral("install.log")).contains("Completed"));
}

TEST_F(SetupFlowTest, CancelStopsTheExpansionAndRemovesTheFileBeingWritten)
{
    TSetupFlow flow(prompts_, Paths(), PackageArchive());
    ASSERT_TRUE(flow.AcceptDestination(Paths().DefaultDestination));
    flow.AskBackup();
    // The flow checks cancellation through a pointer to this flag. Progress sets the flag once
    // FileStarted has reported a second file.
    std::atomic<bool> cancelled{false};
    TExpansionEvents events;
    QStringList started;
    events.Cancelled = &cancelled;
    events.FileStarted = [&started](const QString& name) { started.append(name); };
    events.Progress = [&](int) {
        if (started.size() == 2)  // while the program file is being written
            cancelled = true;
    };
    EXPECT_THROW(flow.Expand(events), ESetupCancelled);
    // Expansion stops inside corvane. readme.txt, already finished, stays, corvane is removed, and
    // install.log remains.
    EXPECT_EQ(started, QStringList({QStringLiteral("readme.txt"), QStringLiteral("corvane")}));
    EXPECT_EQ(AllFiles(dest_), QStringList({QStringLiteral("install.log"), QStringLiteral("readme.txt")}));
}

TEST_F(SetupFlowTest, TheUninstallerRemovesEverythingTheLogNames)
{
    TSetupFlow flow(prompts_, Paths(), PackageArchive());
    Install(flow, true, true, false);
    // The client has run once and written its files.
    for (const char* name : {"corvane.ini", "corvane.log"}) {
        QFile file(dest_ + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString uninstaller = Paths().WindowsDir + QStringLiteral("uncorv");
    const TUninstallResult result = Uninstall(dest_ + QStringLiteral("install.log"), uninstaller);
    // Kept lists what the uninstaller left behind and must be empty. The destination, the
    // uninstaller, its folder, the launchers and the uninstall key must all be gone.
    EXPECT_TRUE(result.Kept.isEmpty()) << result.Kept.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dest_));
    EXPECT_FALSE(QFileInfo::exists(uninstaller));
    EXPECT_FALSE(QFileInfo::exists(Paths().WindowsDir));
    EXPECT_TRUE(AllFiles(home_.Path() + QStringLiteral("/home/.local/share/applications")).isEmpty());
    EXPECT_FALSE(TRegistry(TRootKey::HKEY_LOCAL_MACHINE).KeyExists(UninstallKey));
}

TEST_F(SetupFlowTest, TheUninstallerKeepsWhatItDidNotInstall)
{
    TSetupFlow flow(prompts_, Paths(), PackageArchive());
    Install(flow, true, false, false);
    QFile mine(dest_ + QStringLiteral("my-notes.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    // No uninstaller path is given. Only my-notes.txt, which the log does not name, remains, so
    // the destination folder stays.
    Uninstall(dest_ + QStringLiteral("install.log"), QString());
    EXPECT_EQ(AllFiles(dest_), QStringList({QStringLiteral("my-notes.txt")}));

    // Something that is not an installation log is refused.
    EXPECT_THROW(Uninstall(dest_ + QStringLiteral("my-notes.txt"), QString()), EUninstallError);
}
