// "ASCII Extensions" and "Rename Extensions": the dialogs offscreen, and what they store read the
// way the transfers read it.
#include "client/dialogs/ExtensionListDialogs.h"
#include "client/panes/TransferRules.h"
#include "controls/corvview.h"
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

class ExtensionListsTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString IniPath() const { return dir_.filePath(QStringLiteral("corvane.ini")); }
};

TEST_F(ExtensionListsTest, AsciiEntryTypedInSmallLettersIsStoredInCapitalsAndReadAsAMask)
{
    // The dialog opens with two entries, so the entry added below becomes the third and is stored
    // under key e3.
    TfrmASCII dialog({"*.TXT", "*.HTM"});
    auto* field = dialog.findChild<QLineEdit*>("txtExtension");
    auto* add = dialog.findChild<QPushButton*>("btnAdd");
    auto* del = dialog.findChild<QPushButton*>("btnDelete");
    // Add and Delete both start disabled, because the field is empty and no row is selected.
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(del->isEnabled());
    // The keys are typed in small letters but the field shows capitals, so the conversion happens
    // as each key arrives.
    QTest::keyClicks(field, ".txt");
    EXPECT_EQ(field->text(), ".TXT");
    EXPECT_TRUE(add->isEnabled());
    // Add appends the field's text exactly as typed, with no "*" prefix, then clears the field;
    // the empty field disables Add again.
    add->click();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(dialog.Entries(), QStringList({"*.TXT", "*.HTM", ".TXT"}));  // duplicates are not checked

    TIniFile ini(IniPath());
    // WriteAsciiExtensions stores the entries and also returns the list the transfers use. The
    // bare ".TXT" comes back as the mask "*.TXT", while entries that were already masks stay
    // unchanged.
    const QStringList held = WriteAsciiExtensions(ini, dialog.Entries());
    EXPECT_EQ(ini.ReadString("Extensions", "e3"), ".TXT");
    // What the transfers use now is what they read at the next start.
    EXPECT_EQ(held, QStringList({"*.TXT", "*.HTM", "*.TXT"}));
    // The name in small letters still matches the mask "*.TXT" in capitals, so the match ignores
    // case.
    EXPECT_EQ(ChooseTransferMode("notes.txt", tmpAuto, held), AsciiTransfer);
    // No held mask matches "photo.jpg", so automatic mode falls back to binary.
    EXPECT_EQ(ChooseTransferMode("photo.jpg", tmpAuto, held), BinaryTransfer);
}

TEST_F(ExtensionListsTest, DeletingEveryAsciiEntryLeavesAnEmptySection)
{
    TIniFile ini(IniPath());
    // The ini file is filled with two entries first. Writing the empty list afterwards therefore
    // has to remove old keys, not merely add none.
    WriteAsciiExtensions(ini, {"*.TXT", "*.C"});
    TfrmASCII dialog({"*.TXT", "*.C"});
    auto* list = dialog.findChild<QListWidget*>("ExtensionList");
    auto* del = dialog.findChild<QPushButton*>("btnDelete");
    // Selecting every row enables Delete, and a single click removes all the selected rows at
    // once.
    list->selectAll();
    EXPECT_TRUE(del->isEnabled());
    del->click();
    EXPECT_TRUE(dialog.Entries().isEmpty());
    const QStringList held = WriteAsciiExtensions(ini, dialog.Entries());
    EXPECT_TRUE(held.isEmpty());
    EXPECT_TRUE(ini.ReadList("Extensions", "e").isEmpty());
    // With no masks held, automatic mode picks binary even for a .txt name.
    EXPECT_EQ(ChooseTransferMode("notes.txt", tmpAuto, held), BinaryTransfer);
}

TEST_F(ExtensionListsTest, RenameFieldsRefuseACommaAndPairsAreStoredLocalCommaRemote)
{
    TfrmRename dialog(QList<TRenamePair>{{".shtml", ".html"}});
    auto* local = dialog.findChild<QLineEdit*>("txtLocal");
    auto* remote = dialog.findChild<QLineEdit*>("txtRemote");
    auto* add = dialog.findChild<QPushButton*>("btnAdd");
    auto* refused = dialog.findChild<QLabel*>("lblRefused");
    auto* list = dialog.findChild<TCorvListView*>("RenameList");
    ASSERT_TRUE(local && remote && add && refused && list);
    // Column 0 is the local side, and cell (0, 1) is the remote extension of the first pair.
    EXPECT_EQ(list->Model().Columns().at(0).Caption, "Local");
    EXPECT_EQ(list->Model().Columns().at(1).Width, 98);
    EXPECT_EQ(list->Model().Cell(0, 1), ".html");

    // The comma is dropped as it is typed: ".ht,ml" leaves ".html" in the field and shows the
    // refusal label.
    QTest::keyClicks(local, ".ht,ml");
    EXPECT_EQ(local->text(), ".html");
    EXPECT_FALSE(refused->isHidden());
    EXPECT_FALSE(add->isEnabled());  // the remote field is still empty
    QTest::keyClicks(remote, ".htm");
    ASSERT_TRUE(add->isEnabled());
    add->click();
    EXPECT_TRUE(local->text().isEmpty() && remote->text().isEmpty());
    EXPECT_EQ(dialog.Pairs(), QList<TRenamePair>({{".shtml", ".html"}, {".html", ".htm"}}));

    TIniFile ini(IniPath());
    const QStringList held = WriteRenamePairs(ini, dialog.Pairs());
    // The second pair is stored as "local,remote" under key r2.
    EXPECT_EQ(ini.ReadString("Rename", "r2"), ".html,.htm");
    EXPECT_EQ(held, ini.ReadList("Rename", "r"));
    // An upload turns the local extension into the remote one, and a download reverses it.
    EXPECT_EQ(ApplyRenameExtensions("index.html", TTransferDirection::Upload, held, true), "index.htm");
    EXPECT_EQ(ApplyRenameExtensions("index.htm", TTransferDirection::Download, held, true), "index.html");
    // SplitRenamePairs turns the stored "local,remote" lines back into exactly the pairs the
    // dialog held.
    EXPECT_EQ(SplitRenamePairs(held), dialog.Pairs());
}

TEST_F(ExtensionListsTest, RenameDeleteRemovesEverySelectedRow)
{
    TfrmRename dialog(QList<TRenamePair>{{".a", ".b"}, {".c", ".d"}, {".e", ".f"}});
    auto* list = dialog.findChild<TCorvListView*>("RenameList");
    auto* del = dialog.findChild<QPushButton*>("btnDelete");
    EXPECT_FALSE(del->isEnabled());
    // Rows 0 and 2 are not adjacent, so only the middle pair should survive the delete.
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    EXPECT_TRUE(del->isEnabled());
    del->click();
    EXPECT_EQ(dialog.Pairs(), QList<TRenamePair>({{".c", ".d"}}));
    // Nothing is selected after the delete, so Delete is disabled again.
    EXPECT_FALSE(del->isEnabled());
}

}  // namespace
