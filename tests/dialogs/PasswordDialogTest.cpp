// "Enter Password": the user name offered, the password masked, OK gives both, Cancel nothing.
#include "client/dialogs/PasswordDialog.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Runs the modal dialog and, once it is up, lets `act` play the user (bounded: closed after 5 s).
bool RunPasswordDialog(QString& user, QString& password, const std::function<void(TfrmInput*)>& act)
{
    // A zero-delay timer fires only once ShowPasswordDialog's modal loop is running, so
    // activeModalWidget is then the dialog. If it is not a TfrmInput, act is skipped.
    QTimer::singleShot(0, [act] {
        if (auto* dialog = qobject_cast<TfrmInput*>(QApplication::activeModalWidget()))
            act(dialog);
    });
    // This guard closes whatever modal is still up after 5 s, so an act that never finishes the
    // dialog cannot hang the test.
    QTimer::singleShot(5000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    return ShowPasswordDialog(nullptr, user, password);
}

TEST(PasswordDialogTest, OfferedUserMaskedPasswordFocusInPassword)
{
    TfrmInput dialog("alice");
    EXPECT_EQ(dialog.windowTitle(), "Enter Password");
    EXPECT_EQ(dialog.txtUsername()->text(), "alice");
    EXPECT_EQ(dialog.txtPassword()->echoMode(), QLineEdit::Password);
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    // The user name arrives filled in, so focus starts in the password field.
    EXPECT_EQ(QApplication::focusWidget(), dialog.txtPassword());
    auto* ok = dialog.findChild<QPushButton*>("btnOK");
    auto* cancel = dialog.findChild<QPushButton*>("btnCancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), "Ca&ncel");
}

TEST(PasswordDialogTest, OkGivesBothTexts)
{
    QString user = "alice", password;
    // The act overwrites both fields before clicking OK, and the test expects the edited texts
    // back.
    const bool ok = RunPasswordDialog(user, password, [](TfrmInput* d) {
        d->txtUsername()->setText("bob");
        d->txtPassword()->setText("s3cret");
        d->findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "s3cret");
}

TEST(PasswordDialogTest, CancelGivesNothing)
{
    QString user = "alice", password = "before";
    const bool ok = RunPasswordDialog(user, password, [](TfrmInput* d) {
        d->txtUsername()->setText("bob");
        d->txtPassword()->setText("typed");
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_FALSE(ok);
    // Although both fields were edited, Cancel leaves the caller's user and password at their
    // earlier values.
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "before");
}

TEST(PasswordDialogTest, ScriptedPromptsAnswerInOrder)
{
    TScriptedPrompts prompts;
    prompts.QueuePassword("bob", "pw");
    prompts.QueuePasswordCancel();
    QString user = "alice", password;
    EXPECT_TRUE(prompts.EnterPassword(user, password));
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "pw");
    EXPECT_FALSE(prompts.EnterPassword(user, password));
    // The two queued answers are used up, so this third call gets none and reports a cancel.
    EXPECT_FALSE(prompts.EnterPassword(user, password));  // unanswered: cancelled
    EXPECT_EQ(user, "bob");
    ASSERT_EQ(prompts.Questions().size(), 3);
    // Every call is recorded, and its text is the user name offered at that moment: "alice" for
    // the first.
    EXPECT_EQ(prompts.Questions()[0].text, "alice");
}

} // namespace
