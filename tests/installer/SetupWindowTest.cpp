// The setup window offscreen: the pages, the close question, and a whole run through the buttons
// with the expansion on its worker thread.
#include "ArchiveTestSupport.h"
#include "SetupTestSupport.h"
#include "installer/setup/SetupWindow.h"
#include "platform/ScriptedPrompts.h"
#include "support/EventLoopWait.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Builds the package for the window tests from the six names the flow expects, each holding 30000
// bytes of sample text. Each file is an aggregate whose last two values go to the fields after
// Data.
QByteArray SmallPackage()
{
    QList<TArchiveFile> files;
    for (const char* name : {"readme.txt", "corvane", "corvane.html", "whatsnew.txt", "sites.ini", "uncorv"})
        files.append({QString::fromLatin1(name), SampleText(30000), 0, 0x20});
    return WriteLzhArchive(files);
}

}  // namespace

TEST(SetupWindow, PagesAndTheCloseQuestion)
{
    TPrivateHome home;
    TScriptedPrompts prompts;
    // The window is given the library folder and default destination, the package, and scripted
    // prompts in place of dialogs.
    TfrmSetup window({home.Path() + QStringLiteral("/lib/"), home.Path() + QStringLiteral("/dest")}, SmallPackage(), &prompts);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane Setup"));
    EXPECT_TRUE(window.pnlWelcome->isVisible());
    EXPECT_FALSE(window.pnlDestination->isVisible());

    // A No to the close question keeps the window open, and the question asked is
    // SetupCloseQuestion.
    prompts.QueueAnswer(prNo);
    window.btnWelcomeCancel->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(prompts.Texts().last(), SetupCloseQuestion);

    window.btnWelcomeContinue->click();
    EXPECT_FALSE(window.pnlWelcome->isVisible());
    EXPECT_TRUE(window.pnlDestination->isVisible());
    // The destination page opens with the default destination in the path box.
    EXPECT_EQ(window.txtPath->text(), home.Path() + QStringLiteral("/dest"));

    // A Yes to the same question from the destination page closes the window.
    prompts.QueueAnswer(prYes);
    window.btnDestinationCancel->click();
    EXPECT_FALSE(window.isVisible());
}

TEST(SetupWindow, AWholeRunThroughTheButtons)
{
    TPrivateHome home;
    TScriptedPrompts prompts;
    // Four answers, in the order they are asked. The README answer is No, so nothing is opened.
    for (TPromptResult answer : {prYes, prYes, prYes, prNo})  // create, backup, shortcuts, README
        prompts.QueueAnswer(answer);
    const QString dest = home.Path() + QStringLiteral("/dest");
    TfrmSetup window({home.Path() + QStringLiteral("/lib/"), dest}, SmallPackage(), &prompts);
    window.show();
    bool completed = false;
    // The flag is connected before the clicks that start the run, so completion cannot be missed.
    QObject::connect(&window, &TfrmSetup::setupCompleted, [&completed] { completed = true; });
    window.btnWelcomeContinue->click();
    window.btnDestinationContinue->click();
    // The window answers while the worker expands.
    EXPECT_TRUE(window.frmProgress->isVisible());
    EXPECT_TRUE(window.Running());
    // Waits for the completion flag for up to 60000 ms; if it never comes, the failure prints
    // every prompt text asked so far.
    WaitUntil([&completed] { return completed; }, 60000);
    ASSERT_TRUE(completed) << prompts.Texts().join(u'\n').toStdString();
    EXPECT_FALSE(window.frmProgress->isVisible());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/corvane")));
    EXPECT_TRUE(QFileInfo::exists(home.Path() + QStringLiteral("/lib/uncorv")));
    EXPECT_EQ(prompts.Texts().last(), QStringLiteral("Corvane Setup Complete."));
    // At the end the gauge reads 100, and the label still shows the last "Expanding: " text.
    EXPECT_EQ(window.frmProgress->gauge->value(), 100);
    EXPECT_TRUE(window.frmProgress->lblFile->text().startsWith(QStringLiteral("Expanding: ")));
}

TEST(SetupWindow, ADriveThatCannotBeReachedIsRefused)
{
    TPrivateHome home;
    TScriptedPrompts prompts;
    TfrmSetup window({home.Path() + QStringLiteral("/lib/"), home.Path() + QStringLiteral("/dest")}, SmallPackage(), &prompts);
    // An added folder that does not exist stands for a drive that cannot be reached. Selecting it
    // shows "Unable to access" with its path, and the previous selection is restored.
    window.cboDrive->addItem(home.Path() + QStringLiteral("/not-mounted/"));
    const int before = window.cboDrive->currentIndex();
    window.cboDrive->setCurrentIndex(window.cboDrive->count() - 1);
    EXPECT_EQ(prompts.Texts().last(), QStringLiteral("Unable to access ") + home.Path() + QStringLiteral("/not-mounted/"));
    EXPECT_EQ(window.cboDrive->currentIndex(), before);
}
