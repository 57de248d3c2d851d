// Site and script launchers: written into a temporary XDG home, checked with desktop-file-validate,
// and started with gio, which reads the Exec line by the desktop entry rules. The program they
// start is a stand-in that records the arguments it receives.
#include "shell/ProgramLaunchers.h"
#include "shell/WinShell.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Each test gets a fresh temporary home. SetUp points HOME and the two XDG variables into it
// before any launcher is written, so launchers land in its desktop folder; TearDown restores the
// old values.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // qgetenv returns a null QByteArray for an unset variable, and TearDown uses that null to
        // unset the variable again rather than set it empty.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            saved_.append({name, qgetenv(name)});
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
        QDir().mkpath(home_.path() + "/config");
        // Names the desktop folder "My Desktop" under $HOME, with a blank in it; every expected
        // launcher path below is built from this folder.
        Put(home_.path() + "/config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/My Desktop\"\n");
        // The program: a folder with a blank in its name, a script that writes one argument a line.
        QDir().mkpath(home_.path() + "/bin dir");
        program_ = home_.path() + "/bin dir/corvane";
        // The script writes to a .tmp file and renames it when done, so the record appears whole
        // at once. Launch only waits for the record to exist, and could otherwise read it half
        // written.
        Put(program_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$LAUNCH_RECORD.tmp\"\n"
                      "mv \"$LAUNCH_RECORD.tmp\" \"$LAUNCH_RECORD\"\n");
        // Owner-only permissions with the execute bit; without it gio could not start the script.
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override
    {
        // A null saved value means the variable was unset before SetUp, so it is removed rather
        // than set to an empty string.
        for (const auto& [name, value] : saved_)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    static void Put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // desktop-file-validate's complaints (empty when the launcher is valid).
    static QString Validate(const QString& launcher)
    {
        // Standard output and error are joined, and a nonzero exit code is appended. An empty
        // result therefore means no complaint and exit 0.
        QProcess p;
        p.start("desktop-file-validate", {launcher});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())
               + (p.exitCode() != 0 ? QStringLiteral(" (exit %1)").arg(p.exitCode()) : QString());
    }
    // Starts the launcher as a desktop does and returns the arguments the program received.
    QStringList Launch(const QString& launcher)
    {
        // The old record is removed first, so a previous case's arguments cannot pass for this
        // one's.
        const QString record = home_.path() + "/record";
        QFile::remove(record);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LAUNCH_RECORD", record);
        p.setProcessEnvironment(env);
        p.start("gio", {"launch", launcher});
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // gio may return before the program has finished, so the record is polled for up to 200 ×
        // 25 ms, about 5 seconds.
        for (int i = 0; i < 200 && !QFile::exists(record); ++i)
            QThread::msleep(25);
        QFile f(record);
        // A readable value that makes the comparison with the expected arguments fail when the
        // program never ran.
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<not started>")};
        QString text = QString::fromUtf8(f.readAll());
        // Drops the newline after the last argument. For example, "My Server\n" splits to {"My
        // Server"} instead of {"My Server", ""}.
        text.chop(1);
        return text.split(u'\n');
    }

    QTemporaryDir home_;
    QString program_;
    QList<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(LauncherTest, SiteLauncherStartsTheProgramOnExactlyThatSite)
{
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty() || QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "desktop-file-validate or gio (packages desktop-file-utils, libglib2.0-bin) missing";
    struct TCase {
        QString site;
        QString fileName;
    };
    // Each site maps to its expected launcher name: the site plus ".desktop", except that
    // "ftp.example.org" loses its part after the last dot and quick-connect text keeps only what
    // follows the last colon. Quotes, %, $, backquotes and shell characters check that the Exec
    // line hands the site over as one unchanged argument.
    const TCase cases[] = {
        {"My Server", "My Server.desktop"},
        {"ftp.example.org", "ftp.example.desktop"},
        {"say \"hi\" 'there'", "say \"hi\" 'there'.desktop"},
        {"100% $HOME ${X} `id`", "100% $HOME ${X} `id`.desktop"},
        {"ends with quote\"", "ends with quote\".desktop"},
        {"semi;colon & pipe | <>*?#~!", "semi;colon & pipe | <>*?#~!.desktop"},
        {"two  blanks", "two  blanks.desktop"},
        {"Ünïcode ß", "Ünïcode ß.desktop"},
        {"host:user:pw:2121", "2121.desktop"},  // quick-connect text: the part after the last ":"
    };
    // Each case checks three things: where the launcher lands, that it validates cleanly, and that
    // the program receives exactly one argument equal to the site.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.site.toStdString());
        const QString launcher = CreateSiteShortcut(program_, c.site);
        EXPECT_EQ(launcher, home_.path() + "/My Desktop/" + c.fileName);
        EXPECT_EQ(Validate(launcher), QString());
        EXPECT_EQ(Launch(launcher), QStringList{c.site});
    }
}

TEST_F(LauncherTest, ScriptLauncherStartsTheProgramWithPlusAndTheScriptPath)
{
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty() || QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "desktop-file-validate or gio (packages desktop-file-utils, libglib2.0-bin) missing";
    // The path has a blank, "$1", "%" and quotes. The launcher is named after the file, with
    // ".txt" replaced by ".desktop", and the program receives "+" joined to the path as its only
    // argument.
    const QString script = home_.path() + "/scripts $1/nightly 50% \"get\".txt";
    QDir().mkpath(home_.path() + "/scripts $1");
    Put(script, "GET:/pub/a.zip\n");
    const QString launcher = CreateScriptShortcut(program_, script);
    EXPECT_EQ(launcher, home_.path() + "/My Desktop/nightly 50% \"get\".desktop");
    EXPECT_EQ(Validate(launcher), QString());
    EXPECT_EQ(Launch(launcher), QStringList{"+" + script});
}

// Round trip: QProcess::splitCommand must split JoinLinkArguments' text back into the same list.
// The cases cover embedded quotes, quotes at the start or end of an argument, an argument made
// only of two quotes, and a tab.
TEST(LinkArguments, JoinedArgumentsSplitBackUnchanged)
{
    const QStringList cases[] = {
        {"plain"}, {"two words"}, {"\"quoted\""}, {"a\"b", "c d"}, {"end\"", "next"}, {"\"start", "x"},
        {"tab\there"}, {"\"\"", "y"},
    };
    for (const QStringList& args : cases)
        EXPECT_EQ(QProcess::splitCommand(JoinLinkArguments(args)), args) << JoinLinkArguments(args).toStdString();
}

}  // namespace
