// The file operations on the local pane (no server): delete to the desktop's trash after one
// question (declining it deletes nothing), a move that cannot be done is reported and stops there,
// a failed rename is reported, make directory with missing parents, execute and edit through the
// launcher with the path as one argument.
#include "FileOpsRig.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates any missing parent folders first, so a path such as root + "dest/2.txt" needs no
// separate mkpath; an ASSERT failure here returns only from Touch, and the calling test goes on
// with the failure recorded.
void Touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets its own temporary pane folder (dir) and a second temporary folder (data), and
// XDG_DATA_HOME points at data for the test, so a trash kept under the XDG data folder is created
// inside the temporary folder.
class FileOpsLocal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous value is kept for TearDown; an empty saved value is handled as unset there,
        // so the variable is removed rather than set back to an empty string.
        oldData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        // The rig hands TFileOperations a lambda that reads this flag at each call, so false makes
        // every operation here act on the local pane.
        rig.remoteActive = false;
        // Ends in "/" so a test can append a bare file name.
        root = dir.path() + "/";
    }
    void TearDown() override
    {
        if (oldData_.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData_);
    }
    void Show() { rig.ShowLocal(root); }
    QTemporaryDir dir, data;
    QString root;
    TFileOpsRig rig;

private:
    QByteArray oldData_;
};

TEST_F(FileOpsLocal, DeleteGoesToTheTrashAfterOneQuestion)
{
    Touch(root + "a.txt");
    Touch(root + "b c.txt");
    Touch(root + "keep.txt");
    Show();
    rig.Select(rig.localView, {"a.txt", "b c.txt"});
    // The first click gets No and must leave both files; the second click queues no answer, and
    // the test expects the delete to go ahead.
    rig.prompts.QueueAnswer(prNo);
    rig.ops->popDeleteClick();
    EXPECT_TRUE(QFile::exists(root + "a.txt") && QFile::exists(root + "b c.txt")) << "declined: nothing deleted";

    rig.Select(rig.localView, {"a.txt", "b c.txt"});
    rig.ops->popDeleteClick();
    EXPECT_FALSE(QFile::exists(root + "a.txt"));
    EXPECT_FALSE(QFile::exists(root + "b c.txt"));
    EXPECT_TRUE(QFile::exists(root + "keep.txt"));
    // The same question appears twice, once per click, so one question covers the whole selection
    // of two rows.
    EXPECT_EQ(rig.prompts.Texts(), QStringList(2, "Delete selected file(s) ?"));
    // Captions are read from the pane's model after the delete, so a missing "a.txt" shows that
    // the pane was listed again.
    QStringList rows;
    for (int i = 0; i < rig.localView.RowCount(); ++i)
        rows << rig.localView.Model().Caption(i);
    EXPECT_FALSE(rows.contains("a.txt")) << "the pane is read again";
}

TEST_F(FileOpsLocal, FailedMoveIsReportedAndStopsAtTheFailingRow)
{
    Touch(root + "1.txt", "one");
    Touch(root + "2.txt", "two");
    Touch(root + "3.txt", "three");
    // Because "dest/2.txt" already exists, 1.txt moves, 2.txt fails without overwriting, and 3.txt
    // is never tried.
    Touch(root + "dest/2.txt", "already there");
    Show();
    rig.Select(rig.localView, {"1.txt", "2.txt", "3.txt"});
    // MoveLocalSelection returns false once a row fails, and exactly one message is expected for
    // the whole batch.
    EXPECT_FALSE(rig.ops->MoveLocalSelection(root + "dest"));
    EXPECT_TRUE(QFile::exists(root + "dest/1.txt")) << "moved before the failure";
    QFile kept(root + "dest/2.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "already there") << "never replaced";
    EXPECT_TRUE(QFile::exists(root + "2.txt") && QFile::exists(root + "3.txt"));
    EXPECT_EQ(rig.prompts.Texts(), QStringList({"Unable to move selected files."}));
}

TEST_F(FileOpsLocal, FailedRenameIsReported)
{
    Touch(root + "old.txt");
    Touch(root + "taken.txt");
    Show();
    struct TCase {
        const char* newName;
        bool done;
    };
    // The three cases run in turn on one file: a name already taken, a name that leaves the
    // folder, and a valid non-ASCII name; only the last succeeds, so old.txt is still there to be
    // selected in every pass.
    for (const TCase& c : {TCase{"taken.txt", false}, TCase{"../escape.txt", false}, TCase{"new é.txt", true}}) {
        rig.prompts.Clear();
        rig.Select(rig.localView, {QFile::exists(root + "old.txt") ? "old.txt" : "new é.txt"});
        rig.prompts.QueueInput(QString::fromUtf8(c.newName));
        rig.ops->popRenameClick();
        EXPECT_EQ(QFile::exists(root + QString::fromUtf8(c.newName)) && !QFile::exists(root + "old.txt"), c.done)
            << c.newName;
        // Texts holds the name question, and a refusal adds its report, so a success gives 1 and a
        // refusal gives 2.
        EXPECT_EQ(rig.prompts.Texts().size(), c.done ? 1 : 2) << c.newName;
    }
    // "../escape.txt" would land in the parent of the temporary folder, so that spot is checked as
    // well.
    EXPECT_FALSE(QFile::exists(dir.path() + "/../escape.txt"));
}

TEST_F(FileOpsLocal, MakeDirectoryCreatesMissingParents)
{
    Show();
    // One answer holding three nested levels, one of them with a blank, must create all of them.
    rig.prompts.QueueInput("a/b c/d");
    rig.ops->popNewFoldClick();
    EXPECT_TRUE(QFileInfo(root + "a/b c/d").isDir());
    EXPECT_EQ(rig.prompts.Questions().first().caption, "Create New Direcotry");
}

TEST_F(FileOpsLocal, ProgramsGetThePathAsOneArgument)
{
    // A name holding a shell separator and a name that starts with "-" must each reach the started
    // program as a single argument.
    Touch(root + "x; touch pwned.txt");
    Touch(root + "-n.log");
    Show();
    // The "Editor" setting is split once into a program and its arguments, and the file is
    // appended as one more argument.
    rig.settings.Editor = "my-editor --new";
    // ".LOG" matching "-n.log" shows that the extension is compared without regard to case.
    rig.editorValues = {".LOG,log-viewer -f"};
    rig.Select(rig.localView, {"x; touch pwned.txt"});
    rig.ops->popEditClick();
    rig.Select(rig.localView, {"-n.log"});
    rig.ops->popEditClick();
    rig.ops->popExecuteClick();
    // The three starts are: edit of the first file through the "Editor" setting (no association
    // matches it), edit of "-n.log" through its association, and execute of "-n.log".
    ASSERT_EQ(rig.launcher.Started.size(), 3);
    EXPECT_EQ(rig.launcher.Started[0].Program, "my-editor");
    EXPECT_EQ(rig.launcher.Started[0].Arguments, QStringList({"--new", root + "x; touch pwned.txt"}));
    EXPECT_EQ(rig.launcher.Started[1].Program, "log-viewer");
    EXPECT_EQ(rig.launcher.Started[1].Arguments, QStringList({"-f", root + "-n.log"}));
    // Execute starts the selected path itself as the program, with no arguments.
    EXPECT_EQ(rig.launcher.Started[2].Program, root + "-n.log");
    EXPECT_TRUE(rig.launcher.Started[2].Arguments.isEmpty());

    // An associated editor that cannot start: the message names it, and the "Editor" setting is
    // tried next, as when no association had been started.
    rig.launcher.StartResult = false;
    // "-n.log" is still selected, so the association is tried first and then the "Editor" setting;
    // both fail, and their two reports are the last two texts.
    rig.ops->popEditClick();
    const QString tail = "\"  Check to make sure the file path is correct, and that all libraries are available.";
    EXPECT_EQ(rig.prompts.Texts().mid(rig.prompts.Texts().size() - 2),
              QStringList({"Could not execute the program \"log-viewer -f" + tail,
                           "Could not execute the program \"my-editor --new" + tail}));
}

// While DefaultViewer is on, View opens the file through the desktop association; once it is off,
// the quoted Viewer path with a blank becomes one program name, and the file is its only argument.
TEST_F(FileOpsLocal, ViewUsesTheDesktopUnlessAViewerIsSet)
{
    Touch(root + "a.pdf");
    Show();
    rig.Select(rig.localView, {"a.pdf"});
    rig.ops->popViewClick();
    EXPECT_EQ(rig.launcher.Opened, QStringList({root + "a.pdf"}));
    rig.settings.DefaultViewer = false;
    rig.settings.Viewer = "\"/opt/my viewer/v\"";
    rig.ops->popViewClick();
    ASSERT_EQ(rig.launcher.Started.size(), 1);
    EXPECT_EQ(rig.launcher.Started[0].Program, "/opt/my viewer/v");
    EXPECT_EQ(rig.launcher.Started[0].Arguments, QStringList({root + "a.pdf"}));
}

} // namespace
