// Custom commands: the substitution of "%f" and "%d", their storage with the shortcut letters,
// and the "Custom Commands" dialog offscreen.
#include "client/dialogs/CustomCommandsDialog.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(CustomCommandExpansion, TokensAreReplacedOnceInTheirPlaces)
{
    const QStringList three{"a.txt", "b.txt", "c.txt"};
    // Each case gives a template, the argument text, the selected files, the expected kind, and
    // the commands that should be sent.
    const struct {
        const char* templ;
        const char* argument;
        QStringList files;
        TCustomRunKind kind;
        QStringList sent;
    } cases[] = {
        {"SITE WHO", "", three, TCustomRunKind::Plain, {"SITE WHO"}},
        {"SITE CHMOD 644 %f", "", three, TCustomRunKind::PerFile,
         {"SITE CHMOD 644 a.txt", "SITE CHMOD 644 b.txt", "SITE CHMOD 644 c.txt"}},
        {"SITE CHMOD 644 %f", "", {}, TCustomRunKind::PerFile, {}},
        {"SITE CHMOD %d", "755", three, TCustomRunKind::Argument, {"SITE CHMOD 755"}},
        {"SITE CHMOD %d %f", "600", {"a.txt", "b.txt"}, TCustomRunKind::PerFile,
         {"SITE CHMOD 600 a.txt", "SITE CHMOD 600 b.txt"}},
        {"RNFR %f %d", "x", {"a.txt"}, TCustomRunKind::PerFile, {"RNFR a.txt x"}},
        // Only the first of each token.
        {"SITE %d %d %f %f", "A", {"n"}, TCustomRunKind::PerFile, {"SITE A %d n %f"}},
        // "%" without a token is sent as typed, once.
        {"SITE QUOTA 100%", "", three, TCustomRunKind::Plain, {"SITE QUOTA 100%"}},
        {"%", "", three, TCustomRunKind::Plain, {"%"}},
        // Text that comes in is not searched for tokens again.
        {"SITE %d %f", "%f", {"name%d"}, TCustomRunKind::PerFile, {"SITE %f name%d"}},
    };
    // Plain sends the template once; Argument sends it once with %d filled in; PerFile sends one
    // command per file, so an empty file list sends nothing.
    for (const auto& c : cases) {
        // Only the first %d and the first %f are replaced; text put in is not searched again, so
        // the argument "%f" and the file "name%d" give "SITE %f name%d".
        EXPECT_EQ(CustomRunKind(c.templ), c.kind) << c.templ;
        EXPECT_EQ(ExpandCustomCommand(c.templ, c.argument, c.files), c.sent) << c.templ;
    }
    // A template with a real token asks; a bare % does not.
    EXPECT_TRUE(CustomCommandAsks("SITE %d %f"));
    EXPECT_FALSE(CustomCommandAsks("SITE 100%"));
}

// Each command is stored under 1-based keys: c<n> for the caption, p<n> for the command, and k<n>
// for the shortcut text.
TEST(CustomCommandStorage, CommandsAndShortcutLettersComeBackAfterTheNextStart)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("corvane.ini"));
    const QList<TCustomCommand> commands{{"Who", "SITE WHO", QChar(u'Q')}, {"Chmod", "SITE CHMOD %d %f", QChar()}};
    WriteCustomCommands(ini, commands);
    EXPECT_EQ(ini.ReadString("Commands", "c1"), "Who");
    EXPECT_EQ(ini.ReadString("Commands", "p2"), "SITE CHMOD %d %f");
    // The letter is stored as full key text with the Ctrl+Shift+ prefix; a command with no letter
    // stores an empty string.
    EXPECT_EQ(ini.ReadString("Commands", "k1"), "Ctrl+Shift+Q");
    EXPECT_EQ(ini.ReadString("Commands", "k2"), "");
    EXPECT_EQ(ReadCustomCommands(ini), commands);
    // CustomShortcut turns a lower-case letter into the upper-case key with Ctrl and Shift.
    EXPECT_EQ(CustomShortcut(u'q'), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));

    // Only the last character of the stored text counts; reading stops at the first empty caption.
    WriteCustomCommands(ini, {});
    // Writing the empty list removes both earlier commands, so c2 is now empty; reading stops
    // there, and c3 is never reached. The stored "Shift+Ctrl+a" ends in 'a', which is read back as
    // 'A'.
    ini.WriteValues("Commands", {{"c1", "A"}, {"p1", "NOOP"}, {"k1", "Shift+Ctrl+a"}, {"c3", "unreached"}});
    const QList<TCustomCommand> read = ReadCustomCommands(ini);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].Shortcut, QChar(u'A'));
}

class CustomDialogTest : public ::testing::Test {
protected:
    // Child looks a widget up by object name and records a failure when it is missing, but still
    // returns, so the caller can get a null pointer.
    template <typename T>
    T* Child(QWidget& w, const char* name)
    {
        T* child = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

TEST_F(CustomDialogTest, AddChooseUpdateAndDelete)
{
    // The second argument tells whether the window already uses a letter; here only V is taken.
    TfrmCustom dialog(QList<TCustomCommand>{{"Who", "SITE WHO", QChar(u'W')}}, [](QChar letter) { return letter == u'V'; });
    auto* list = Child<QListWidget>(dialog, "CustomList");
    auto* caption = Child<QLineEdit>(dialog, "txtCaption");
    auto* command = Child<QLineEdit>(dialog, "txtCommand");
    auto* shortcut = Child<QLineEdit>(dialog, "txtShortcut");
    auto* add = Child<QPushButton>(dialog, "btnAdd");
    auto* del = Child<QPushButton>(dialog, "btnDelete");
    auto* problem = Child<QLabel>(dialog, "lblProblem");
    ASSERT_EQ(list->count(), 1);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    EXPECT_EQ(add->text(), "&Add");

    // Adding: both texts needed; the letter is taken in capitals.
    QTest::keyClicks(caption, "Chmod");
    // Add stays disabled until both the caption and the command hold text.
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClicks(command, " SITE CHMOD %d %f ");
    // The shortcut field keeps a single letter, so the "!" is dropped; the letter is stored as Q,
    // and the spaces around the command are trimmed.
    QTest::keyClicks(shortcut, "q!");
    EXPECT_EQ(shortcut->text(), "q");
    add->click();
    ASSERT_EQ(dialog.Commands().size(), 2);
    EXPECT_EQ(dialog.Commands()[1], (TCustomCommand{"Chmod", "SITE CHMOD %d %f", QChar(u'Q')}));
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(caption->text().isEmpty() && command->text().isEmpty() && shortcut->text().isEmpty());

    // A letter the window or another custom command already has is refused.
    QTest::keyClicks(caption, "Paste");
    QTest::keyClicks(command, "NOOP");
    // V is refused because the window uses it, and W because "Who" has it; the command count stays
    // at 2 and the problem label is shown.
    for (const char* letter : {"v", "w"}) {
        shortcut->setText(letter);
        add->click();
        EXPECT_EQ(dialog.Commands().size(), 2) << letter;
        EXPECT_FALSE(problem->isHidden()) << letter;
    }
    caption->clear();
    command->clear();
    shortcut->clear();

    // Choosing fills the fields; "&Update" changes it, an empty shortcut keeps the old one.
    list->setCurrentRow(0);
    EXPECT_EQ(caption->text(), "Who");
    EXPECT_EQ(command->text(), "SITE WHO");
    EXPECT_EQ(shortcut->text(), "W");
    EXPECT_EQ(add->text(), "&Update");
    EXPECT_TRUE(del->isEnabled());
    caption->setText("Who is on");
    // An empty shortcut keeps the command's old letter W.
    shortcut->clear();
    add->click();
    EXPECT_EQ(dialog.Commands()[0], (TCustomCommand{"Who is on", "SITE WHO", QChar(u'W')}));
    EXPECT_EQ(add->text(), "&Add");
    EXPECT_EQ(list->item(0)->text(), "Who is on");

    list->setCurrentRow(1);
    // After the delete nothing is selected, so Delete and Add are disabled and the fields are
    // cleared.
    del->click();
    ASSERT_EQ(dialog.Commands().size(), 1);
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(caption->text().isEmpty());
}

TEST_F(CustomDialogTest, ShowsTheTokenNoteAndTheShortcutPrefix)
{
    TfrmCustom dialog(QList<TCustomCommand>{}, {});
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("Caption:"));
    EXPECT_TRUE(texts.contains("Command:"));
    EXPECT_TRUE(texts.contains("Shortcut:"));
    // This is the fixed prefix shown beside the single-letter shortcut field.
    EXPECT_TRUE(texts.contains("Ctrl+Shift+"));
    EXPECT_TRUE(texts.contains("Command Tokens:\n%f - Selected filename \n%d - Dialog text"));
    EXPECT_EQ(Child<QPushButton>(dialog, "btnExit")->text(), "E&xit");
    EXPECT_TRUE(Child<QPushButton>(dialog, "btnExit")->isDefault());
}

}  // namespace
