// The application object itself: an exception thrown by a timer's handler inside the running
// event loop is reported and the loop keeps running. Own main(): the application object under
// test is the one every event goes through.
#include "client/session/CrashReport.h"
#include "platform/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

namespace {

TEST(CrashApplicationTest, ThrowingHandlerIsReportedAndTheLoopRunsOn)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("CORVANE_HOME", home.path().toLocal8Bit());
    TScriptedPrompts prompts;
    TCrashReporter reporter(prompts, [] { return TCrashContext{false, 4, "WINDOWS_NT"}; });
    reporter.Install();

    bool ranAfter = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("timer handler failed"); });
    QTimer::singleShot(10, [&] {
        ranAfter = true;
        QCoreApplication::quit();
    });
    // Bounded: the loop is ended by force should the second handler never run.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(ranAfter);

    QFile log(home.filePath("error.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("E = timer handler failed\r\nV = 2.50\r\nCS = 0\r\nLC = 4\r\nST = WINDOWS_NT\r\n"));
    ASSERT_EQ(prompts.Questions().size(), 1);
    EXPECT_TRUE(prompts.Questions().front().text.startsWith("An internal error has occured."));
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TCorvaneApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
