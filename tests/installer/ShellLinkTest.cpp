// Shortcuts as freedesktop launchers in the special folders.
#include "SetupTestSupport.h"
#include "shell/WinShell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

TEST(WinShell, FindLastOccurrence)
{
    struct TCase {
        const char* part;
        const char* text;
        int expected;
    };
    // Positions are 1-based and 0 means not found, including for an empty part, empty text or a
    // part longer than the text. The last match wins ("a" in "aa" is 2), and position 1 is never
    // searched, so ".hidden" gives 0.
    const TCase cases[] = {
        {".", "ftp.example.org", 12}, {"ab", "abcab", 4}, {"x", "abc", 0},  {"", "abc", 0},
        {"a", "", 0},                 {"abcd", "abc", 0}, {".", ".hidden", 0},  // position 1 is not searched
        {"a", "aa", 2},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindLastOccurrence(QString::fromLatin1(c.part), QString::fromLatin1(c.text)), c.expected)
            << c.part << " in " << c.text;
}

TEST(WinShell, ReplaceExtension)
{
    struct TCase {
        const char* name;
        bool keepPath;
        const char* expected;
    };
    // Text after the last dot is replaced by the new extension, and with no dot found it is
    // appended ("My Server" gives "My Server.lnk", ".hidden" gives ".hidden.lnk"). Without
    // keepPath, everything up to the last colon, backslash or slash is dropped; with it, the path
    // is kept.
    const TCase cases[] = {
        {"My Server", false, "My Server.lnk"},
        {"ftp.example.org", false, "ftp.example.lnk"},
        {".hidden", false, ".hidden.lnk"},
        {"group:site.name", false, "site.lnk"},
        {"C:\\dir\\file.txt", false, "file.lnk"},
        {"/home/u/file.txt", false, "file.lnk"},
        {"/home/u/file.txt", true, "/home/u/file.lnk"},
        {"a/b", false, "b.lnk"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReplaceExtension(QString::fromLatin1(c.name), QStringLiteral("lnk"), c.keepPath),
                  QString::fromLatin1(c.expected))
            << c.name;
}

TEST(WinShell, QuoteExecArgumentFollowsTheDesktopEntryRules)
{
    struct TCase {
        const char* argument;
        const char* expected;
    };
    // A plain argument stays bare, and a percent sign is only doubled. Spaces, quotes, dollar
    // signs, backslashes, or an empty argument cause quoting, and inside the quotes the quote,
    // dollar and backslash each get a backslash before them.
    const TCase cases[] = {
        {"/opt/corvane/corvane", "/opt/corvane/corvane"},
        {"My Site", "\"My Site\""},
        {"100%", "100%%"},
        {"a\"b", "\"a\\\"b\""},
        {"$HOME", "\"\\$HOME\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"", "\"\""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(QuoteExecArgument(QString::fromLatin1(c.argument)), QString::fromLatin1(c.expected)) << c.argument;
}

TEST(WinShell, SpecialFoldersComeFromTheXdgDirectories)
{
    TPrivateHome home;
    const QString data = home.Path() + QStringLiteral("/home/.local/share");
    // Programs and SendTo come from XDG_DATA_HOME. Without user-dirs.dirs, Desktop is
    // HOME/Desktop.
    EXPECT_EQ(GetSpecialFolder(QStringLiteral("Programs")), data + QStringLiteral("/applications"));
    EXPECT_EQ(GetSpecialFolder(QStringLiteral("SendTo")), data + QStringLiteral("/applications/sendto"));
    EXPECT_EQ(GetSpecialFolder(QStringLiteral("Desktop")), home.Path() + QStringLiteral("/home/Desktop"));

    // A user-dirs.dirs with a comment line and an XDG_DESKTOP_DIR entry shows that comments are
    // skipped, quotes removed and $HOME replaced.
    QDir().mkpath(home.Path() + QStringLiteral("/home/.config"));
    QFile dirs(home.Path() + QStringLiteral("/home/.config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    dirs.close();
    EXPECT_EQ(GetSpecialFolder(QStringLiteral("Desktop")), home.Path() + QStringLiteral("/home/Schreibtisch"));

    // A folder name that is not known raises ERegistryException with the name quoted in its
    // message.
    try {
        GetSpecialFolder(QStringLiteral("Fonts"));
        ADD_FAILURE() << "no error";
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("\"Fonts\" item not found in registry"));
    }
}

TEST(WinShell, LaunchersAreCreatedCompletedAndValid)
{
    TPrivateHome home;
    const QString program = home.Path() + QStringLiteral("/opt/my corvane/corvane");
    TShellLinkInfo info;
    info.PathName = program;
    // The arguments are passed already quoted. The expected Exec line quotes the program path
    // because of its space, puts two backslashes before the dollar sign and doubles the percent
    // sign.
    info.Arguments = QStringLiteral("\"Site With $pecial %\"");
    info.Description = program;
    info.WorkingDirectory = home.Path() + QStringLiteral("/opt/my corvane/");
    info.IconLocation = program;

    for (const QString& folder : {QStringLiteral("Programs"), QStringLiteral("SendTo"), QStringLiteral("Desktop")}) {
        SCOPED_TRACE(folder.toStdString());
        // CreateShellLink returns Name.desktop inside the special folder, and ModifyShellLink then
        // fills that file from info.
        const QString link = CreateShellLink(QStringLiteral("Corvane"), std::nullopt, folder);
        EXPECT_EQ(link, GetSpecialFolder(folder) + QStringLiteral("/Corvane.desktop"));
        ModifyShellLink(link, info);
        QFile file(link);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("Name=Corvane\n")));
        QString exec = QStringLiteral("Exec=\"%1\" \"Site With \\\\$pecial %%\"").arg(program);
        // Only the SendTo launcher adds the %F file code and carries NoDisplay=true.
        if (folder == QLatin1String("SendTo"))
            exec += QStringLiteral(" %F");
        EXPECT_TRUE(text.contains(exec + u'\n')) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Path=") + info.WorkingDirectory + u'\n'));
        EXPECT_EQ(text.contains(QStringLiteral("NoDisplay=true")), folder == QLatin1String("SendTo"));

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // A missing validator counts as a failure, not a skip; the loop goes on to the next
        // folder.
        if (validator.isEmpty()) {
            ADD_FAILURE() << "desktop-file-validate is missing (package desktop-file-utils)";
            continue;
        }
        QProcess validate;
        validate.start(validator, {link});
        ASSERT_TRUE(validate.waitForFinished(30000));
        // A launcher passes only with exit code 0 and no output at all, so warnings also fail it.
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
        EXPECT_TRUE(validate.readAllStandardOutput().trimmed().isEmpty());
    }
}

TEST(WinShell, ModifyingAMissingLauncherRaisesTheShellError)
{
    TPrivateHome home;
    try {
        // Modifying a launcher that does not exist raises EShellOleError. Only the message's fixed
        // start is checked, because the text after the last "$" varies.
        ModifyShellLink(home.Path() + QStringLiteral("/none.desktop"), TShellLinkInfo{});
        ADD_FAILURE() << "no error";
    } catch (const EShellOleError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("OLE function call failed. HResult is $80004005. GetLastError is $")))
            << error.Message().toStdString();
    }
}
