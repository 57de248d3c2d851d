// The built program as cron and other programs use it, against a real server on loopback:
// headless scripts (a folder tree down, a file up, QUEUE + TRANSFER, LOOP, DELAY, EXIT) and their
// exit statuses, the keyword command line, and corvane-dde poking a running instance while
// `corvane-dde serve` receives the answers.
#include "support/Peers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected non-empty contents instead of stopping the test.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // Makes every missing parent folder first, so callers can pass nested paths such as
    // "data/deeper/note.txt" under a fresh root.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT inside a void helper returns only from this helper; the calling test goes on after
    // recording the failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Every file under `root`, relative path → bytes.
std::map<QString, QByteArray> Tree(const QString& root)
{
    std::map<QString, QByteArray> files;
    // QDir::Hidden keeps dot files in the walk and Subdirectories descends the whole tree; folders
    // themselves are not entries, so an empty folder leaves no trace in the map.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to root, e.g. root/data/big.bin becomes "data/big.bin", the same form
        // MakeServerTree uses, so two trees compare directly with ==.
        files[QDir(root).relativeFilePath(path)] = ReadBytes(path);
    }
    return files;
}

class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets three new folders, removed when the fixture ends: home for settings,
        // runtime for XDG_RUNTIME_DIR, and work for scripts and downloads.
        ASSERT_TRUE(home_.isValid() && runtime_.isValid() && work_.isValid());
        ::chmod(QFile::encodeName(runtime_.path()).constData(), 0700);
        // Starts from the caller's environment and overrides only four variables, so PATH and the
        // rest still reach every child process.
        env_ = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the GUI program start with no display, as it does under
        // cron.
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // CORVANE_HOME and HOME both point at the temporary home, so the real user's settings are
        // neither read nor changed.
        env_.insert(QStringLiteral("CORVANE_HOME"), home_.path());
        // Set to the folder made owner-only just above, the mode the XDG base directory rules
        // require of a runtime folder.
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env_.insert(QStringLiteral("HOME"), home_.path());
    }

    // Runs the program to its end (bounded); returns its exit status, its output in `output`.
    int Run(const QStringList& arguments, QString* output, int timeoutMs = 60000)
    {
        QProcess corvane;
        corvane.setProcessEnvironment(env_);
        // Merging stderr into stdout puts every line into `output`, so the log-text checks see all
        // of it.
        corvane.setProcessChannelMode(QProcess::MergedChannels);
        corvane.start(QStringLiteral(CORVANE_BINARY), arguments);
        // EXPECT rather than ASSERT: if the start fails, waitForFinished returns false at once and
        // the run is reported as one that did not end, with -1.
        EXPECT_TRUE(corvane.waitForStarted(10000));
        const bool finished = corvane.waitForFinished(timeoutMs);
        // Read after waiting, so the buffer holds all output up to the exit or the timeout;
        // callers that do not need it pass null.
        if (output)
            *output = QString::fromUtf8(corvane.readAll());
        // On a timeout the child is killed and waited for briefly, so no process outlives the
        // fixture's temporary folders; -1 marks the hang.
        if (!finished) {
            corvane.kill();
            corvane.waitForFinished(5000);
            ADD_FAILURE() << "corvane did not end: " << (output ? output->toStdString() : std::string());
            return -1;
        }
        // A crash gives -2, which is distinct from the statuses the tests expect (0, 1 or 2) and
        // from -1 for a timeout.
        return corvane.exitStatus() == QProcess::NormalExit ? corvane.exitCode() : -2;
    }

    QString WriteScript(const QString& text)
    {
        // Every call writes the same script.txt, so a second call in one test replaces the first
        // script.
        const QString path = work_.filePath(QStringLiteral("script.txt"));
        WriteBytes(path, text.toUtf8());
        return path;
    }

    // A folder tree on the server, under the writable user's home, with a unique name.
    QString MakeServerTree(const corvane::test::Peer& p, std::map<QString, QByteArray>* files)
    {
        // A random 32-bit value in hex, e.g. 0x1a2b3c4d gives "tree-1a2b3c4d", so runs that share
        // one server do not collide.
        const QString name = QStringLiteral("tree-%1").arg(QRandomGenerator::global()->generate(), 0, 16);
        const QString root = p.userRoot + QLatin1Char('/') + name;
        // 300 KiB of a position-dependent pattern, so dropped or reordered blocks change the
        // bytes. For example, i = 1 stores 131, and i = 128 gives 128*131 ^ 1 = 16769, whose low
        // byte 129 is stored.
        QByteArray big(300 * 1024, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 131) ^ (i >> 7));
        // Covers a text file with CRLF, which a binary transfer must keep unchanged, a folder
        // nested two levels deep, and a zero-byte file.
        const std::map<QString, QByteArray> tree{
            {QStringLiteral("readme.txt"), "first file\r\n"},
            {QStringLiteral("data/big.bin"), big},
            {QStringLiteral("data/deeper/note.txt"), "deep"},
            {QStringLiteral("empty.dat"), QByteArray()},
        };
        // The files are written straight to disk under userRoot, and the tests then expect to
        // receive them through the server.
        for (const auto& [path, bytes] : tree)
            WriteBytes(root + QLatin1Char('/') + path, bytes);
        if (files)
            *files = tree;
        // Returns only the folder name; callers prefix "/" for remote paths or userRoot for
        // on-disk checks.
        return name;
    }

    QString Login(const corvane::test::Peer& p, const QString& password) const
    {
        return QStringLiteral("CONNECT:127.0.0.1:%1:%2:%3").arg(p.user, password).arg(p.port);
    }

    QTemporaryDir home_;
    QTemporaryDir runtime_;
    QTemporaryDir work_;
    // Built once in SetUp and given to every child process the tests start.
    QProcessEnvironment env_;
};

TEST_F(ScriptRun, HeadlessScriptDownloadsAFolderTreeAndExitsZero)
{
    CORVANE_REQUIRE_PEER(p, "pyftpdlib");
    std::map<QString, QByteArray> files;
    const QString tree = MakeServerTree(p, &files);
    // This is the download target; up.txt is placed here as the upload source and is removed again
    // before the comparison.
    const QString local = work_.filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(local));
    WriteBytes(local + QStringLiteral("/up.txt"), "uploaded by a script\n");

    // CRLF script: comment, login, BINARY, set both folders, download the whole tree, a loop of
    // two 0.1 s delays, an upload under a new name, then make and enter a remote folder and
    // queue-and-transfer into it. The GET after EXIT names a file the tree lacks, so if it ran,
    // the status would not be 0.
    const QString script = WriteScript(QStringLiteral("# nightly fetch\r\n") + Login(p, p.password)
                                       + QStringLiteral("\r\nBINARY\r\nCD-L:%1\r\nCD-R:/%2\r\nGET:*\r\n"
                                                        "LOOP:2\r\nDELAY:0.1\r\nENDLOOP\r\n"
                                                        "PUT:up.txt:up-copy.txt\r\n"
                                                        "MD-R:queued\r\nCD-R:queued\r\nQUEUE-L:up.txt\r\nTRANSFER\r\n"
                                                        "EXIT\r\nGET:never.txt\r\n")
                                             .arg(local, tree));
    QString output;
    // The script is passed as one argument: '+' followed by its path.
    const int status = Run({QLatin1Char('+') + script}, &output);
    EXPECT_EQ(status, 0) << output.toStdString();

    std::map<QString, QByteArray> got = Tree(local);
    // up.txt came from the test, not the server. Everything else must match byte for byte,
    // including the empty file and readme.txt's CRLF.
    got.erase(QStringLiteral("up.txt"));
    EXPECT_EQ(got, files) << output.toStdString();
    const QString serverTree = p.userRoot + QLatin1Char('/') + tree;
    EXPECT_EQ(ReadBytes(serverTree + QStringLiteral("/up-copy.txt")), QByteArray("uploaded by a script\n"));
    // The file landing in queued/ shows that MD-R then CD-R made the new folder the queue's remote
    // target.
    EXPECT_EQ(ReadBytes(serverTree + QStringLiteral("/queued/up.txt")), QByteArray("uploaded by a script\n"));
    EXPECT_FALSE(output.contains(QStringLiteral("Script command failed")));
    // The password never reaches the log.
    EXPECT_FALSE(output.contains(QLatin1Char(':') + p.password + QLatin1Char(':'))) << output.toStdString();
    // The protocol's PASS line is still logged, with its argument shown as xxxxxx.
    EXPECT_TRUE(output.contains(QStringLiteral("PASS xxxxxx")));
}

TEST_F(ScriptRun, WrongPasswordExitsOneAndNamesTheCommand)
{
    CORVANE_REQUIRE_PEER(p, "pyftpdlib");
    // This script uses LF line ends, unlike the CRLF of the first test.
    const QString script = WriteScript(Login(p, QStringLiteral("wrong-password")) + QStringLiteral("\nGET:*\nEXIT\n"));
    QString output;
    EXPECT_EQ(Run({QLatin1Char('+') + script}, &output), 1) << output.toStdString();
    // The failing command is echoed with its password field masked; the next check makes sure the
    // real text appears nowhere in the output.
    EXPECT_TRUE(output.contains(QStringLiteral("Script command failed: CONNECT:127.0.0.1:%1:xxxxxx:%2").arg(p.user).arg(p.port)))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("wrong-password"))) << output.toStdString();
}

TEST_F(ScriptRun, ACommandTheServerRefusesExitsOne)
{
    CORVANE_REQUIRE_PEER(p, "pyftpdlib");
    // The login succeeds and only the change to a missing folder is refused, so status 1 comes
    // from a server refusal, not a login failure.
    const QString script = WriteScript(Login(p, p.password) + QStringLiteral("\nCD-R:/no/such/folder\nEXIT\n"));
    QString output;
    EXPECT_EQ(Run({QLatin1Char('+') + script}, &output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Script command failed: CD-R:/no/such/folder"))) << output.toStdString();
}

TEST_F(ScriptRun, UnreadableScriptsExitTwoWithoutConnecting)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"not a command", "CONNECT:127.0.0.1\nFROB\n", "Error in script file (Line 2). Invalid command"},
        {"LOOP count", "LOOP:x\nENDLOOP\n", "Error in script file (Line 1). LOOP count is not a number"},
        {"binary", QByteArray("\x7f" "ELF\0\1\2", 7), "not a text file"},
    };
    // Each case rewrites the same bad.txt before the run.
    for (const auto& c : cases) {
        const QString path = work_.filePath(QStringLiteral("bad.txt"));
        WriteBytes(path, c.bytes);
        QString output;
        EXPECT_EQ(Run({QLatin1Char('+') + path}, &output), 2) << c.name << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String(c.message))) << c.name << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("Connecting to"))) << c.name;
    }
    QString output;
    // A path that was never created: opening fails, which also gives status 2.
    EXPECT_EQ(Run({QStringLiteral("+") + work_.filePath(QStringLiteral("missing.txt"))}, &output), 2);
    EXPECT_TRUE(output.contains(QStringLiteral("ERROR: Cant open script file"))) << output.toStdString();
}

TEST_F(ScriptRun, KeywordCommandLineConnectsDownloadsAndQuits)
{
    CORVANE_REQUIRE_PEER(p, "pyftpdlib");
    std::map<QString, QByteArray> files;
    const QString tree = MakeServerTree(p, &files);
    const QString local = work_.filePath(QStringLiteral("kw"));
    ASSERT_TRUE(QDir().mkpath(local));
    QString output;
    // Keyword form: GET= takes a remote path and a local folder separated by '|', and QUIT=1 makes
    // the program end after the transfer, so Run sees an exit.
    const int status = Run({QStringLiteral("HOST=127.0.0.1"), QStringLiteral("USER=") + p.user,
                            QStringLiteral("PASS=") + p.password, QStringLiteral("PORT=%1").arg(p.port),
                            QStringLiteral("GET=/%1/data/big.bin|%2").arg(tree, local), QStringLiteral("QUIT=1")},
                           &output);
    EXPECT_EQ(status, 0) << output.toStdString();
    // Only big.bin is fetched, and it is saved under its own name directly in the given folder.
    EXPECT_EQ(ReadBytes(local + QStringLiteral("/big.bin")), files[QStringLiteral("data/big.bin")]);
}

// corvane-dde against a running instance: poked commands, and the answers over the client link.
TEST_F(ScriptRun, DdeToolPokesARunningInstanceAndServeReceivesTheAnswers)
{
    CORVANE_REQUIRE_PEER(p, "pyftpdlib");
    const QString tree = MakeServerTree(p, nullptr);
    // Runs corvane-dde once to its end and returns its exit code, or -1 if it did not exit
    // normally; the poke and request steps below rely on this code.
    auto tool = [this](const QStringList& args, QString* out = nullptr) {
        QProcess dde;
        dde.setProcessEnvironment(env_);
        dde.setProcessChannelMode(QProcess::MergedChannels);
        dde.start(QStringLiteral(CORVANE_DDE_BINARY), args);
        dde.waitForFinished(15000);
        if (out)
            *out = QString::fromUtf8(dde.readAll());
        return dde.exitStatus() == QProcess::NormalExit ? dde.exitCode() : -1;
    };
    // Nothing answers yet.
    EXPECT_NE(tool({QStringLiteral("poke"), QStringLiteral("corvane"), QStringLiteral("link"), QStringLiteral("cmd"),
                    QStringLiteral("STATUS")}),
              0);

    QProcess serve;
    serve.setProcessEnvironment(env_);
    // The service and topic given to serve, "tests" and "answers", are the ones named in the
    // DDELINK poke below, so the instance's answers arrive on serve's stdout.
    serve.start(QStringLiteral(CORVANE_DDE_BINARY), {QStringLiteral("serve"), QStringLiteral("tests"), QStringLiteral("answers")});
    ASSERT_TRUE(serve.waitForStarted(5000));
    QProcess corvane;
    corvane.setProcessEnvironment(env_);
    corvane.setProcessChannelMode(QProcess::MergedChannels);
    // With no arguments the program stays running as an interactive instance until the EXIT poke.
    corvane.start(QStringLiteral(CORVANE_BINARY), QStringList());
    ASSERT_TRUE(corvane.waitForStarted(10000));
    QString received;
    // Waits for `text` to arrive after position `from` of what was received.
    auto waitFor = [&](const QString& text, int ms = 20000, qsizetype from = 0) {
        // Polls in 100 ms steps and collects serve's output. The search starts at `from`, so an
        // answer left over from an earlier poke does not count.
        for (int waited = 0; waited < ms && received.indexOf(text, from) < 0; waited += 100) {
            serve.waitForReadyRead(100);
            received += QString::fromUtf8(serve.readAllStandardOutput());
        }
        return received.indexOf(text, from) >= 0;
    };
    // Retries up to 50 times, 200 ms apart. Any non-zero exit is taken as "not listening yet", so
    // a poke that fails for another reason is also retried until the attempts run out.
    auto poke = [&](const QString& command) {
        // The instance may still be starting: its endpoint answers once the window stands.
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (tool({QStringLiteral("poke"), QStringLiteral("corvane"), QStringLiteral("link"), QStringLiteral("cmd"),
                      command})
                == 0)
                return true;
            QThread::msleep(200);
        }
        return false;
    };

    // The third field after the topic is left empty.
    ASSERT_TRUE(poke(QStringLiteral("DDELINK:tests:answers:")));
    EXPECT_TRUE(waitFor(QStringLiteral("Corvane 2.50 DDE link enabled")));
    ASSERT_TRUE(poke(QStringLiteral("STATUS")));
    // Asked before CONNECT, so this is the state with no session.
    EXPECT_TRUE(waitFor(QStringLiteral("Corvane: Not connected")));
    ASSERT_TRUE(poke(QStringLiteral("FROB")));
    // An unknown command is answered over the link; the poke itself still succeeds.
    EXPECT_TRUE(waitFor(QStringLiteral("Corvane: Unknown command \"FROB\"")));
    ASSERT_TRUE(poke(QStringLiteral("CONNECT:127.0.0.1:%1:%2:%3").arg(p.user, p.password).arg(p.port)));
    // CONNECT and CD-R return as soon as they are poked while their work goes on, so this asks
    // STATUS repeatedly, up to 100 times, and looks for "Corvane: Idle" only in text that arrived
    // after each poke, 300 ms per try.
    auto waitIdle = [&] {
        for (int i = 0; i < 100; ++i) {
            const qsizetype from = received.size();
            poke(QStringLiteral("STATUS"));
            if (waitFor(QStringLiteral("Corvane: Idle"), 300, from))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitIdle()) << received.toStdString();
    ASSERT_TRUE(poke(QStringLiteral("CD-R:/") + tree));
    ASSERT_TRUE(waitIdle()) << received.toStdString();
    // A listing over the link ends with its closing line.
    const qsizetype before = received.size();
    ASSERT_TRUE(poke(QStringLiteral("dir-r")));
    EXPECT_TRUE(waitFor(QStringLiteral("End Remote Directory"), 20000, before));
    const QString listing = received.mid(before);
    // Folders are listed in brackets; readme.txt shows that plain files appear too.
    EXPECT_TRUE(listing.contains(QStringLiteral("[data]"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("readme.txt"))) << listing.toStdString();
    // The item's text is the last poked command.
    QString item;
    EXPECT_EQ(tool({QStringLiteral("request"), QStringLiteral("corvane"), QStringLiteral("link"), QStringLiteral("cmd")},
                   &item),
              0);
    EXPECT_EQ(item.trimmed(), QStringLiteral("dir-r"));

    ASSERT_TRUE(poke(QStringLiteral("EXIT")));
    // If EXIT does not end the instance in time, it is killed, so no process outlives the test
    // folders.
    EXPECT_TRUE(corvane.waitForFinished(20000));
    if (corvane.state() != QProcess::NotRunning) {
        corvane.kill();
        corvane.waitForFinished(5000);
    }
    // terminate asks serve to stop; exit code 0 shows that it shut down in an orderly way.
    serve.terminate();
    EXPECT_TRUE(serve.waitForFinished(5000));
    EXPECT_EQ(serve.exitCode(), 0);
}

} // namespace
