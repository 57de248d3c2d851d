// "File Exists": every button's answer, Resume only for servers that resume, Rename's prompt.
#include "client/dialogs/FileExistsDialog.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace {

// Builds a question about a file that exists only locally, with resume allowed. Each call returns
// a fresh value, so one test's renames never reach another test.
TFileExistsQuestion Download()
{
    TFileExistsQuestion q;
    q.Duplicate = "Duplicate local file: notes.txt";
    q.Top = "Remote file: 1200 bytes, 01/02/2024";
    q.Bottom = "Local file: 1,000 bytes, 01/01/2024";
    q.RemoteExists = false;
    q.CanResume = true;
    q.LocalFile = "/home/u/notes.txt";
    q.RemoteFile = "notes.txt";
    return q;
}

// Each row describes one button: its caption with the & mnemonic, the Result and Batch its answer
// carries, and whether the dialog finishes accepted.
struct TButtonCase {
    TResumeButton button;
    const char* caption;
    TFileExistsResult result;
    TBatchAnswer batch;
    bool accepted;
};

// Rename answers ferOverwrite after writing the new name into the question. Cancel is the only
// rejecting button, and it still carries baSkipAll.
const TButtonCase kButtons[] = {
    {rbOverwrite, "&Overwrite", ferOverwrite, baNone, true},
    {rbResume, "&Resume", ferResume, baNone, true},
    {rbRename, "R&ename", ferOverwrite, baNone, true},
    {rbSkip, "&Skip", ferSkip, baNone, true},
    {rbSkipAll, "&Skip All", ferSkip, baSkipAll, true},
    {rbOverwriteAll, "&Overwrite All", ferOverwriteAll, baOverwriteAll, true},
    {rbCancel, "&Cancel", ferCancel, baSkipAll, false},
};

TEST(FileExistsTest, ButtonsInOrderClickedGiveTheirAnswers)
{
    // Each button gets a fresh prompts object with one queued input, so Rename's prompt has an
    // answer; the other buttons leave it unused.
    for (const TButtonCase& c : kButtons) {
        TScriptedPrompts prompts;
        prompts.QueueInput("/home/u/notes (2).txt");
        TFileExistsQuestion q = Download();
        TfrmResume dialog(q, prompts);
        EXPECT_EQ(dialog.windowTitle(), "File Exists");
        EXPECT_EQ(dialog.Button(c.button)->text(), c.caption);
        dialog.Button(c.button)->click();
        // Streaming c.caption names the failing row in the message.
        EXPECT_EQ(dialog.Answer().Result, c.result) << c.caption;
        EXPECT_EQ(dialog.Answer().Batch, c.batch) << c.caption;
        EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected) << c.caption;
    }
}

TEST(FileExistsTest, LinesDefaultAndResumeFollowTheServer)
{
    TScriptedPrompts prompts;
    TFileExistsQuestion q = Download();
    // The server cannot resume, so Resume must be disabled while Overwrite stays the default.
    q.CanResume = false;
    TfrmResume dialog(q, prompts);
    EXPECT_EQ(dialog.lblDuplicate()->text(), q.Duplicate);
    EXPECT_EQ(dialog.lblTop()->text(), q.Top);
    EXPECT_EQ(dialog.lblBottom()->text(), q.Bottom);
    EXPECT_TRUE(dialog.Button(rbOverwrite)->isDefault());
    EXPECT_FALSE(dialog.Button(rbResume)->isEnabled());
    // A disabled Resume answers nothing, even when asked directly.
    dialog.Choose(rbResume);
    // result() keeps its initial 0, so choosing the disabled Resume neither closed nor answered
    // the dialog.
    EXPECT_EQ(dialog.result(), 0);
}

TEST(FileExistsTest, RenameOnDownloadEditsTheLocalPath)
{
    TScriptedPrompts prompts;
    prompts.QueueInput("/home/u/notes (2).txt");
    TFileExistsQuestion q = Download();
    TfrmResume dialog(q, prompts);
    dialog.Choose(rbRename);
    ASSERT_EQ(prompts.Questions().size(), 1);
    EXPECT_EQ(prompts.Questions()[0].caption, "New name");
    EXPECT_EQ(prompts.Questions()[0].text, "Enter a new filename");
    // The dialog keeps a reference to q and edits it in place. Because RemoteExists is false, only
    // the local path changes.
    EXPECT_EQ(q.LocalFile, "/home/u/notes (2).txt");
    EXPECT_EQ(q.RemoteFile, "notes.txt");
    EXPECT_EQ(dialog.Answer().Result, ferOverwrite);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(FileExistsTest, RenameOnUploadEditsTheRemoteName)
{
    TScriptedPrompts prompts;
    prompts.QueueInput("notes-new.txt");
    TFileExistsQuestion q = Download();
    // With RemoteExists set, Rename edits the remote name instead of the local path.
    q.RemoteExists = true;
    TfrmResume dialog(q, prompts);
    dialog.Choose(rbRename);
    EXPECT_EQ(q.RemoteFile, "notes-new.txt");
    EXPECT_EQ(q.LocalFile, "/home/u/notes.txt");
}

TEST(FileExistsTest, CancelledOrEmptyRenameKeepsTheDialogOpenAndTheNames)
{
    TScriptedPrompts prompts;
    prompts.QueueInputCancel();
    // A name of only spaces is refused just like a cancelled prompt, so both attempts leave the
    // names untouched.
    prompts.QueueInput("   ");
    TFileExistsQuestion q = Download();
    TfrmResume dialog(q, prompts);
    dialog.Choose(rbRename);
    dialog.Choose(rbRename);
    EXPECT_EQ(prompts.Questions().size(), 2);
    EXPECT_EQ(dialog.result(), 0);  // still open
    EXPECT_EQ(q.LocalFile, "/home/u/notes.txt");
    // Then the user picks another button after all.
    dialog.Choose(rbSkip);
    EXPECT_EQ(dialog.Answer().Result, ferSkip);
}

TEST(FileExistsTest, ScriptedPromptsAnswerAndRename)
{
    TScriptedPrompts prompts;
    TFileExistsQuestion q = Download();
    // Unanswered: Cancel, which also skips every further existing file.
    const TFileExistsAnswer unanswered = prompts.FileExists(q);
    EXPECT_EQ(unanswered.Result, ferCancel);
    EXPECT_EQ(unanswered.Batch, baSkipAll);
    // The queued new name replaces q.LocalFile, since RemoteExists is false in Download().
    prompts.QueueFileExists({ferOverwrite, baNone}, "/tmp/other.txt");
    EXPECT_EQ(prompts.FileExists(q).Result, ferOverwrite);
    EXPECT_EQ(q.LocalFile, "/tmp/other.txt");
    EXPECT_EQ(prompts.Questions().back().kind, TScriptedPrompts::TQuestion::FileExists);
    // Each file-exists question is recorded, with the question's Duplicate line as its text.
    EXPECT_EQ(prompts.Questions().back().text, q.Duplicate);
}

} // namespace
