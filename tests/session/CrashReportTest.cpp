// The crash report: error.log's lines, the message naming it, and errors escaping event handlers.
#include "client/session/CrashReport.h"
#include "platform/DataDir.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

namespace {

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The earlier value is kept so TearDown can restore it; an empty one is treated as unset,
        // so a test never leaves its temporary directory in the environment for the next.
        oldHome = qgetenv("CORVANE_HOME");
        qputenv("CORVANE_HOME", home.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (oldHome.isEmpty())
            qunsetenv("CORVANE_HOME");
        else
            qputenv("CORVANE_HOME", oldHome);
    }
    // Yields "<missing>" when the file cannot be opened, so a failed comparison prints a readable
    // value instead of an empty one.
    QByteArray ErrorLog() const
    {
        QFile f(home.filePath("error.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir home;
    QByteArray oldHome;
    TScriptedPrompts prompts;
    // Members are initialised in declaration order, so prompts and context exist before the
    // reporter. The lambda reads context through this each time, so a test may change it between
    // two reports.
    TCrashContext context{true, 5, "UNIX TYPE: L8"};
    TCrashReporter reporter{prompts, [this] { return context; }};
};

TEST_F(CrashReportTest, WritesFiveLinesAndNamesTheFile)
{
    reporter.ReportCrash("List index out of bounds (3)");
    // Five CRLF-ended lines: E is the message, V the version, CS the context's bool written as 0
    // or 1 (true gives 1), LC its number and ST its text.
    EXPECT_EQ(ErrorLog(), "E = List index out of bounds (3)\r\nV = 2.50\r\nCS = 1\r\nLC = 5\r\nST = UNIX TYPE: L8\r\n");
    ASSERT_EQ(prompts.Questions().size(), 1);
    const auto& box = prompts.Questions().front();
    EXPECT_EQ(box.messageKind, TMessageKind::Error);
    const QString path = QDir::toNativeSeparators(home.filePath("error.log"));
    // The path is shown with native separators, so it compares equal on every platform.
    EXPECT_EQ(box.text, "An internal error has occured.  The file: \"" + path
                            + "\" has been created with information about this error.  Please forward this file to: "
                              "support@corvane.example.org, along with a brief description of what you did before it "
                              "occured.  Thank You!");
}

TEST_F(CrashReportTest, AnOlderReportIsReplaced)
{
    // The first message is long so that the second, shorter report shows whether the file is
    // replaced rather than written over its start.
    reporter.ReportCrash("first error with a long message that leaves a longer file behind");
    // A default context gives CS = 0, LC = 0 and an empty ST, as the expected text shows.
    context = TCrashContext{};
    reporter.ReportCrash("second");
    EXPECT_EQ(ErrorLog(), "E = second\r\nV = 2.50\r\nCS = 0\r\nLC = 0\r\nST = \r\n");
}

TEST_F(CrashReportTest, AMessageOverSeveralLinesStaysOnItsLine)
{
    // Each CRLF or lone LF becomes one space: "Access violation\r\nat address 0\nin module x"
    // gives one E line.
    reporter.ReportCrash("Access violation\r\nat address 0\nin module x");
    EXPECT_EQ(ErrorLog(), "E = Access violation at address 0 in module x\r\nV = 2.50\r\nCS = 1\r\nLC = 5\r\n"
                          "ST = UNIX TYPE: L8\r\n");
}

TEST_F(CrashReportTest, UnwritableReportStillTellsTheUserTheError)
{
    // The data directory's error.log is a folder: the file cannot be created.
    ASSERT_TRUE(QDir(home.path()).mkdir("error.log"));
    // error.log is a folder here, so the file cannot be written; one box still appears, carrying
    // the message itself and saying the file could not be written.
    reporter.ReportCrash("disk went away");
    ASSERT_EQ(prompts.Questions().size(), 1);
    const QString text = prompts.Questions().front().text;
    EXPECT_TRUE(text.contains("disk went away")) << text.toStdString();
    EXPECT_TRUE(text.contains("could not be written")) << text.toStdString();
}

TEST_F(CrashReportTest, AnErrorEscapingAnEventHandlerIsReportedAndDeliveryGoesOn)
{
    int delivered = 0;
    // DeliverGuarded returns false when the handler throws, after the reporter has written the log
    // and asked its question.
    const bool handled = DeliverGuarded([&]() -> bool { throw std::runtime_error("handler failed"); }, &reporter);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(ErrorLog().startsWith("E = handler failed\r\n"));
    // The next delivery runs as usual and passes on the handler's own result.
    EXPECT_TRUE(DeliverGuarded([&] { ++delivered; return true; }, &reporter));
    EXPECT_EQ(delivered, 1);
    // Not a standard exception: still reported.
    DeliverGuarded([]() -> bool { throw 42; }, &reporter);
    EXPECT_TRUE(ErrorLog().startsWith("E = Unknown error\r\n"));
    EXPECT_EQ(prompts.Questions().size(), 2);
}

TEST_F(CrashReportTest, AReportWhileTheBoxIsOpenDoesNotStackBoxes)
{
    // The error box pumps events; a second failure meanwhile must not open a second box.
    struct TNestingPrompts : TScriptedPrompts {
        // Null until set below, because the reporter can only be built once this prompts object
        // exists.
        TCrashReporter* reporter = nullptr;
        TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                 TMessageButtons buttons) override
        {
            // This reports again from inside the open box. The test expects one question in total
            // and the log still starting with "first", so the nested report neither opens a box
            // nor overwrites the log.
            if (reporter)
                reporter->ReportCrash("while the box is open");
            return TScriptedPrompts::MessageBox(kind, text, caption, buttons);
        }
    } nesting;
    TCrashReporter outer(nesting, [] { return TCrashContext{}; });
    nesting.reporter = &outer;
    outer.ReportCrash("first");
    EXPECT_EQ(nesting.Questions().size(), 1);
    EXPECT_TRUE(ErrorLog().startsWith("E = first\r\n"));
}

} // namespace
