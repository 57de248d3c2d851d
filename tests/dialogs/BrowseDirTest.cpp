// The folder browser: the folder list decides the result, drives that cannot be reached, Cancel.
#include "client/dialogs/BrowseDir.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The fixture's temporary tree mixes case in Alpha and beta, nests inner one level down, and adds
// a dot folder, so sorting, depth and hiding can all be checked.
class BrowseDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // cleanPath gives root the '/' separators that the dialog's own paths use, so plain string
        // comparisons hold.
        root = QDir::cleanPath(tmp.path());
        for (const char* sub : {"beta", "Alpha", "gamma/inner", ".hidden"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(sub)));
    }
    // A browser whose "drives" are two folders of the temporary tree and one that cannot be reached.
    void UseDrives(TfrmBrowse& dialog)
    {
        // Index 0 and index 1 are real folders; index 2 is a root that does not exist.
        dialog.Drives = [this] { return QStringList{root + "/beta", root + "/gamma", "/nonexistent-drive"}; };
        // The missing drive counts as reachable once unreachableNowOk is set, which the retrying
        // prompt below does.
        dialog.DriveReachable = [this](const QString& r) { return r != "/nonexistent-drive" || unreachableNowOk; };
    }

    QTemporaryDir tmp;
    QString root;
    bool unreachableNowOk = false;
    TScriptedPrompts prompts;
};

// FolderRows lists "/" and each ancestor down to the folder, then the folder's direct subfolders,
// so the last four rows are root and its three visible children.
TEST_F(BrowseDirTest, FolderRowsAreTheChainThenTheSortedSubfolders)
{
    const QList<TFolderRow> rows = FolderRows(root);
    // For example, a root of "/tmp/x" has two slashes and so sits at depth 2, and its subfolders
    // at depth 3.
    const int depth = root.count('/');  // "/" is depth 0, each component one more
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows[0].Path, "/");
    const TFolderRow& current = rows[rows.size() - 4];
    EXPECT_EQ(current.Path, root);
    EXPECT_TRUE(current.Current);
    EXPECT_EQ(current.Depth, depth);
    QStringList subfolders;
    for (qsizetype i = rows.size() - 3; i < rows.size(); ++i) {
        subfolders.append(rows[i].Name);
        EXPECT_EQ(rows[i].Depth, depth + 1);
        EXPECT_FALSE(rows[i].Current);
    }
    // The sort ignores case, which puts Alpha before beta; .hidden is left out, and gamma/inner is
    // left out because it is not a direct child.
    EXPECT_EQ(subfolders, (QStringList{"Alpha", "beta", "gamma"}));
}

// Result comes from the folder chosen in the list, not from the path typed into the field.
TEST_F(BrowseDirTest, OkReturnsTheFolderListsFolderNotTheTypedPath)
{
    TfrmBrowse dialog(prompts);
    UseDrives(dialog);
    // With false as the last argument the path field stays editable; the Cancel test shows that
    // true makes it read-only.
    dialog.Setup("Select directory to move files to", root, false);
    EXPECT_EQ(dialog.windowTitle(), "Browse");
    EXPECT_EQ(dialog.lblPrompt()->text(), "Select directory to move files to");
    EXPECT_FALSE(dialog.txtPath()->isReadOnly());
    EXPECT_EQ(dialog.txtPath()->text(), QDir::toNativeSeparators(root));

    // Open "gamma" from the list: the path field follows.
    QListWidgetItem* gamma = nullptr;
    // Each row's text is trimmed before it is compared, so padding around the name does not
    // matter.
    for (int i = 0; i < dialog.lstDirectories()->count(); ++i)
        if (dialog.lstDirectories()->item(i)->text().trimmed() == "gamma")
            gamma = dialog.lstDirectories()->item(i);
    ASSERT_NE(gamma, nullptr);
    // Emitting itemActivated acts as if the row were opened by the user, which moves the dialog
    // into that folder.
    emit dialog.lstDirectories()->itemActivated(gamma);
    EXPECT_EQ(dialog.CurrentFolder(), root + "/gamma");
    EXPECT_EQ(dialog.txtPath()->text(), QDir::toNativeSeparators(root + "/gamma"));
    // The drive box follows the folder: root/gamma is the drive at index 1.
    EXPECT_EQ(dialog.cboDrives()->currentIndex(), 1);

    dialog.txtPath()->setText("/typed/elsewhere");
    dialog.findChild<QPushButton*>("btnOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result(), QDir::toNativeSeparators(root + "/gamma"));
}

TEST_F(BrowseDirTest, CancelGivesAnEmptyResult)
{
    TfrmBrowse dialog(prompts);
    dialog.Setup("Pick", root, true);
    EXPECT_TRUE(dialog.txtPath()->isReadOnly());
    dialog.findChild<QPushButton*>("btnCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Result(), "");
}

// If a drive cannot be reached, the user is asked Retry or Cancel; Cancel returns to the previous
// drive and folder.
TEST_F(BrowseDirTest, UnreachableDriveCancelGoesBackRetryTriesAgain)
{
    TfrmBrowse dialog(prompts);
    UseDrives(dialog);
    dialog.Setup("Pick", root + "/beta", false);
    ASSERT_EQ(dialog.cboDrives()->currentIndex(), 0);

    // This queued answer goes to the error box that the unreachable drive raises.
    prompts.QueueAnswer(prCancel);
    dialog.cboDrives()->setCurrentIndex(2);
    // Setting the index alone is not relied on; ChooseDrive(2) is called directly and returns
    // false when the user cancels.
    EXPECT_FALSE(dialog.ChooseDrive(2));
    ASSERT_EQ(prompts.Questions().size(), 1);
    // The message names the drive root with a trailing slash.
    EXPECT_EQ(prompts.Questions()[0].text, "Unable to access /nonexistent-drive/");
    EXPECT_EQ(prompts.Questions()[0].messageKind, TMessageKind::Error);
    EXPECT_EQ(prompts.Questions()[0].buttons, TMessageButtons::RetryCancel);
    EXPECT_EQ(dialog.cboDrives()->currentIndex(), 0);
    EXPECT_EQ(dialog.CurrentFolder(), root + "/beta");

    // Retry: the drive is asked for again; the second time it answers.
    struct TRetryThenReachable : TScriptedPrompts {
        bool* reachable = nullptr;
        TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                 TMessageButtons buttons) override
        {
            TScriptedPrompts::MessageBox(kind, text, caption, buttons);
            *reachable = true;  // the disk went in meanwhile
            return prRetry;
        }
    } retrying;
    retrying.reachable = &unreachableNowOk;
    TfrmBrowse second(retrying);
    UseDrives(second);
    second.Setup("Pick", root + "/beta", false);
    // Drive 1 is reachable at once, so it raises no question and the folder becomes root/gamma.
    EXPECT_TRUE(second.ChooseDrive(1));
    EXPECT_EQ(second.CurrentFolder(), root + "/gamma");
    EXPECT_TRUE(second.ChooseDrive(2));
    // Only one question is asked across both calls: none for drive 1, and one for drive 2 before
    // its retry succeeds.
    EXPECT_EQ(retrying.Questions().size(), 1);
    EXPECT_EQ(second.cboDrives()->currentIndex(), 2);
}

TEST_F(BrowseDirTest, ExecuteThroughThePrompts)
{
    // TCorvBrowseDir asks the prompts for a directory, using CaptionText as the question; the
    // queued answer becomes Directory, and a cancel returns false and leaves Directory empty.
    TCorvBrowseDir browse(prompts);
    browse.CaptionText = "Select directory to move files to";
    browse.InitialDir = root;
    prompts.QueueDirectory(root + "/Alpha");
    EXPECT_TRUE(browse.Execute());
    EXPECT_EQ(browse.Directory, root + "/Alpha");
    EXPECT_EQ(prompts.Questions().back().text, "Select directory to move files to");
    prompts.QueueDirectoryCancel();
    EXPECT_FALSE(browse.Execute());
    EXPECT_EQ(browse.Directory, "");
}

} // namespace
