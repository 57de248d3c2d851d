// The program itself, as a user starts it: the built corvane binary, offscreen, given a server in
// the plain text form on its command line, logs in to a real server and lists its home directory;
// SIGTERM then ends it through the close sequence. Everything is read from the files it writes.
#include "support/Peers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <csignal>
#include <functional>

namespace {

QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Polls `done` every 100 ms for at most `timeoutMs`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

bool HasLineStartingWith(const QString& text, const QString& prefix, qsizetype from = 0)
{
    const QStringList lines = text.mid(from).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (line.trimmed().startsWith(prefix))
            return true;
    return false;
}

} // namespace

TEST(EndToEnd, CommandLineServerLogsInListsAndEndsOnSigterm)
{
    CORVANE_REQUIRE_PEER(p, "vsftpd");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString logPath = home.filePath(QStringLiteral("session.log"));
    {
        QFile ini(home.filePath(QStringLiteral("corvane.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Setup]\r\nLog=1\r\nLogFile=%1\r\n").arg(logPath).toUtf8());
    }

    QProcess corvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CORVANE_HOME"), home.path());
    corvane.setProcessEnvironment(env);
    corvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    corvane.setStandardOutputFile(QProcess::nullDevice());
    const QString server = QStringLiteral("127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(p.port);
    corvane.start(QStringLiteral(CORVANE_BINARY), {server});
    ASSERT_TRUE(corvane.waitForStarted(10000)) << corvane.errorString().toStdString();

    // Logged in, then the home directory listed: LIST and the end of its transfer after the 230.
    const bool listed = WaitFor(
        [&] {
            const QString log = ReadText(logPath);
            const qsizetype login = log.indexOf(QStringLiteral("\n230"));
            if (login < 0)
                return false;
            const qsizetype list = log.indexOf(QStringLiteral("\nLIST"), login);
            return list >= 0 && HasLineStartingWith(log, QStringLiteral("226"), list);
        },
        60000);
    const QString log = ReadText(logPath);
    if (!listed) {
        corvane.kill();
        corvane.waitForFinished(5000);
    }
    ASSERT_TRUE(listed) << "session log:\n" << log.toStdString();
    EXPECT_TRUE(HasLineStartingWith(log, QStringLiteral("USER ") + p.user)) << log.toStdString();
    EXPECT_TRUE(HasLineStartingWith(log, QStringLiteral("PASS xxxxxx"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("PASS ") + p.password)) << "the password went into the log";

    // SIGTERM: the close sequence says goodbye to the server, closes the log and saves the window.
    ASSERT_EQ(::kill(pid_t(corvane.processId()), SIGTERM), 0);
    const bool ended = corvane.waitForFinished(20000);
    if (!ended) {
        corvane.kill();
        corvane.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "corvane did not end on SIGTERM";
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 0);
    const QString closed = ReadText(logPath);
    EXPECT_TRUE(HasLineStartingWith(closed, QStringLiteral("QUIT"))) << closed.toStdString();
    EXPECT_TRUE(closed.contains(QStringLiteral("*** Log Closed"))) << closed.toStdString();
    EXPECT_TRUE(ReadText(home.filePath(QStringLiteral("corvane.ini"))).contains(QStringLiteral("WindowState=")));
}
