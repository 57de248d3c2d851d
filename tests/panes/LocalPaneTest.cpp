// The local pane: reading a folder, filters, navigation, the path box; and the commands that
// work on the active pane (selection, find, view styles) and column fitting.
#include "PaneFakes.h"
#include "client/panes/FitColumns.h"
#include "client/panes/LocalPathBox.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/PaneWidgets.h"
#include "client/panes/Panes.h"
#include "controls/corvview.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// Each test gets a fresh temporary tree (folders docs, sub and sub/deeper; files a.txt of 1024
// bytes, b.doc of 10, .hidden.txt of 1, sub/inner.txt of 5) and a local pane already pointed at it
// and filled.
class LocalPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixing the locale to US English makes sizes print with comma grouping ("1,024") on any
        // machine; TearDown restores the system locale so later tests are unaffected.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dir.isValid());
        // root keeps a trailing slash because the pane reports its current directory in that form.
        root = dir.path() + "/";
        QDir(root).mkpath("sub/deeper");
        QDir(root).mkpath("docs");
        Write("a.txt", 1024);
        Write("b.doc", 10);
        Write(".hidden.txt", 1);
        Write("sub/inner.txt", 5);
        panes.Local().SetCurrentLocalDir(root);
        panes.Local().ReadLocalDirectory();
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    void Write(const QString& name, int size)
    {
        // The QFile closes when it leaves scope, so the bytes are on disk before the pane reads
        // the folder.
        QFile file(root + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    TCorvListView& View() { return panes.Local().View(); }
    QStringList Captions()
    {
        QStringList captions;
        for (int i = 0; i < View().RowCount(); ++i)
            captions << View().Model().Caption(i);
        return captions;
    }
    // Gives -1 when no row has that caption, which the no-parent test relies on.
    int RowOf(const QString& caption) { return int(Captions().indexOf(caption)); }

    // Declaration order is construction order: the temporary folder, the fakes, settings and
    // options all exist before panes is built from them, and are destroyed after it.
    QTemporaryDir dir;
    QString root;
    TFakeHost host;
    TFakeSource source;
    TScriptedPrompts prompts;
    TFakeDialogs dialogs;
    TSettings settings;
    TPaneOptions options{settings};
    TPanes panes{host, source, prompts, dialogs, options};
};

TEST_F(LocalPane, ReadsEverythingWithParentFirst)
{
    // Rows come as the parent, then folders, then files, each group in name order with the dot
    // file first. The parent row has empty size and date cells, and folders have a date but no
    // size. The count leaves out the parent row, and reading also makes root the process's current
    // directory.
    EXPECT_EQ(Captions(), QStringList({"..", "docs", "sub", ".hidden.txt", "a.txt", "b.doc"}));
    EXPECT_EQ(View().Model().ImageIndex(0), pekParent);
    EXPECT_EQ(View().Model().Cell(0, 1), "");
    EXPECT_EQ(View().Model().Cell(0, 2), "");
    EXPECT_EQ(View().Model().ImageIndex(RowOf("sub")), pekFolder);
    EXPECT_EQ(View().Model().Cell(RowOf("sub"), 1), "");
    EXPECT_FALSE(View().Model().Cell(RowOf("sub"), 2).isEmpty());
    EXPECT_EQ(View().Model().Cell(RowOf("a.txt"), 1), "1,024");
    EXPECT_EQ(panes.Local().CountText(), "2 folder(s), 3 file(s) listed [*.*]");
    EXPECT_EQ(QDir::currentPath() + "/", root);
}

TEST_F(LocalPane, FilterDirectoriesHidesFoldersAndParent)
{
    prompts.QueueInput("*.txt");
    // The mask filters files only: folders and the parent stay until ToggleFilterDirectories hides
    // them as well.
    panes.FilterFiles();
    EXPECT_EQ(prompts.Questions().back().caption, "Local Filter");
    EXPECT_EQ(Captions(), QStringList({"..", "docs", "sub", ".hidden.txt", "a.txt"}));
    panes.ToggleFilterDirectories();
    EXPECT_EQ(Captions(), QStringList({".hidden.txt", "a.txt"}));
    EXPECT_EQ(panes.Local().CountText(), "0 folder(s), 2 file(s) listed [*.txt]");
    // An empty answer resets the mask to "*.*".
    prompts.QueueInput("");
    panes.FilterFiles();
    EXPECT_EQ(panes.Local().FilterMask(), "*.*");
    EXPECT_TRUE(panes.Local().CountText().endsWith("[*.*]"));
}

TEST_F(LocalPane, NoParentDuringABatch)
{
    // While the host reports a transfer, the listing has no ".." row.
    host.State = ssDownloading;
    panes.Local().ReadLocalDirectory();
    EXPECT_EQ(RowOf(".."), -1);
}

TEST_F(LocalPane, IntoAFolderAndBack)
{
    panes.Local().LocalDblClick(RowOf("sub"));
    EXPECT_EQ(panes.CurrentLocalDir(), root + "sub/");
    EXPECT_EQ(Captions(), QStringList({"..", "deeper", "inner.txt"}));
    panes.Local().LocalDblClick(RowOf(".."));
    EXPECT_EQ(panes.CurrentLocalDir(), root);
    panes.Local().BackspaceKey();
    // canonicalPath resolves "..", so the expected value is the temporary folder's real parent
    // with a slash added.
    EXPECT_EQ(panes.CurrentLocalDir(), QDir(root + "..").canonicalPath() + "/");
}

TEST_F(LocalPane, MissingDirectoryFallsBackToThePathSetting)
{
    // A directory that no longer exists makes the read fall back to Settings.Path, which is then
    // reported with a trailing slash.
    options.Settings.Path = root + "docs";
    panes.Local().SetCurrentLocalDir(root + "gone");
    panes.Local().ReadLocalDirectory();
    EXPECT_EQ(panes.CurrentLocalDir(), root + "docs/");
}

TEST_F(LocalPane, ChangeDirectoryAppliesToTheLocalPane)
{
    prompts.QueueInput(root + "sub");
    panes.ChangeDirectory();
    EXPECT_EQ(prompts.Questions().back().caption, "Change Directory");
    EXPECT_EQ(prompts.Questions().back().text, "Enter new directory");
    EXPECT_EQ(panes.CurrentLocalDir(), root + "sub/");
    // A path to a missing folder leaves the current directory as it was.
    prompts.QueueInput(root + "nothing-here");
    panes.ChangeDirectory();
    EXPECT_EQ(panes.CurrentLocalDir(), root + "sub/");
}

// Each item reads depth, colon, path, and "T" marks the current path. The roots keep their given
// order, and the levels of the current path follow the deepest root it lies under. For "/home/me/"
// that root is "/", so "2:/home/" and "T3:/home/me/" come right after "1:/" and before
// "/mnt/usb/". PathOfPathBoxText drops the prefix again.
TEST(LocalPathBox, ItemsForRootsAndLevels)
{
    const QStringList roots{"/", "/mnt/usb/", "/work/"};
    const auto text = [](const std::vector<TPathBoxItem>& items) {
        QStringList out;
        for (const TPathBoxItem& item : items)
            out << item.Text();
        return out;
    };
    EXPECT_EQ(text(BuildLocalPathBoxItems(roots, "/work/main/build/")),
              QStringList({"1:/", "1:/mnt/usb/", "1:/work/", "2:/work/main/", "T3:/work/main/build/"}));
    EXPECT_EQ(text(BuildLocalPathBoxItems(roots, "/")), QStringList({"T1:/", "1:/mnt/usb/", "1:/work/"}));
    EXPECT_EQ(text(BuildLocalPathBoxItems(roots, "/home/me/")),
              QStringList({"1:/", "2:/home/", "T3:/home/me/", "1:/mnt/usb/", "1:/work/"}));
    EXPECT_EQ(PathOfPathBoxText("T3:/work/main/build/"), "/work/main/build/");
    EXPECT_EQ(PathOfPathBoxText("1:/"), "/");
}

TEST_F(LocalPane, PathBoxChoosesAndRefusesUnreadable)
{
    // RootsProvider replaces the real volume list; "gone/" is never created, so choosing it must
    // fail.
    panes.Local().RootsProvider = [this] { return QStringList{"/", root + "docs/", root + "gone/"}; };
    panes.Local().ReadLocalDirectory();
    const auto indexOf = [this](const QString& path) {
        const auto& items = panes.Local().PathBoxItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].Path == path)
                return int(i);
        return -1;
    };
    const int docs = indexOf(root + "docs/");
    const int gone = indexOf(root + "gone/");
    ASSERT_GE(docs, 0);
    ASSERT_GE(gone, 0);
    EXPECT_EQ(panes.Local().PathBoxItems()[std::size_t(panes.Local().PathBoxIndex())].Path, root);
    EXPECT_EQ(panes.LocalPane()->PathBox()->count(), int(panes.Local().PathBoxItems().size()));

    panes.Local().LocalPathBoxChange(docs);
    EXPECT_EQ(panes.CurrentLocalDir(), root + "docs/");
    EXPECT_EQ(panes.Local().PathBoxIndex(), indexOf(root + "docs/"));

    // Choosing an unreadable entry keeps the current directory and shows an error that names the
    // path.
    panes.Local().LocalPathBoxChange(indexOf(root + "gone/"));
    EXPECT_EQ(panes.CurrentLocalDir(), root + "docs/");
    ASSERT_FALSE(prompts.Questions().isEmpty());
    EXPECT_EQ(prompts.Questions().back().text, "Unable to access " + root + "gone/ .");
    EXPECT_EQ(prompts.Questions().back().messageKind, TMessageKind::Error);
}

TEST_F(LocalPane, SelectAllInvertAndGroupSelect)
{
    panes.SelectAll();
    // Every row but the parent is selected, 5 of 6. The byte total is 1024 + 10 + 1 = 1,035, since
    // folders add nothing; inverting then leaves nothing selected, so the parent is not picked up
    // either.
    EXPECT_EQ(View().SelectedCount(), View().RowCount() - 1);
    EXPECT_EQ(panes.Local().CountText(), "2 folder(s), 3 file(s) selected [1,035 bytes]");
    panes.InvertSelection();
    EXPECT_EQ(View().SelectedCount(), 0);

    prompts.QueueInput("*.txt");
    panes.GroupSelect();
    EXPECT_EQ(prompts.Questions().back().caption, "Group select");
    std::vector<int> rows = View().SelectedRows();
    EXPECT_EQ(rows, std::vector<int>({RowOf(".hidden.txt"), RowOf("a.txt")}));
    // Each group select replaces the previous selection. A pattern with a star matches as a
    // wildcard, while one without must equal a caption exactly, case included.
    prompts.QueueInput("B.DOC"); // without a star: the exact caption only
    panes.GroupSelect();
    EXPECT_EQ(View().SelectedCount(), 0);
    prompts.QueueInput("b.doc");
    panes.GroupSelect();
    EXPECT_EQ(View().SelectedRows(), std::vector<int>({RowOf("b.doc")}));
}

TEST_F(LocalPane, FindAndFindNextEndInFileNotFound)
{
    // "T" matches regardless of case anywhere in the caption: .hidden.txt first, then a.txt. Going
    // past the last match clears the selection, shows "File not found" once and disables Find
    // next.
    dialogs.FindAnswer = "T";
    panes.FindFile();
    EXPECT_TRUE(panes.FindNextEnabled());
    EXPECT_EQ(View().SelectedRows(), std::vector<int>({RowOf(".hidden.txt")}));
    panes.FindNext();
    EXPECT_EQ(View().SelectedRows(), std::vector<int>({RowOf("a.txt")}));
    EXPECT_TRUE(prompts.Questions().isEmpty());
    panes.FindNext();
    EXPECT_EQ(View().SelectedCount(), 0);
    ASSERT_EQ(prompts.Questions().size(), 1);
    EXPECT_EQ(prompts.Questions().back().text, "File not found");
    EXPECT_EQ(prompts.Questions().back().messageKind, TMessageKind::Information);
    EXPECT_FALSE(panes.FindNextEnabled());

    dialogs.FindAnswer = "zzz"; // nothing matches: nothing happens
    panes.FindFile();
    EXPECT_FALSE(panes.FindNextEnabled());
}

TEST_F(LocalPane, ViewStylesAndArrangement)
{
    panes.SetViewStyle(vsIcon);
    // Only the active, local view changes style; the remote view stays in report style.
    EXPECT_EQ(View().ViewStyle(), vsIcon);
    EXPECT_EQ(panes.RemotePane()->View().ViewStyle(), vsReport);
    panes.Local().ReadLocalDirectory(); // a fill keeps the chosen style
    EXPECT_EQ(View().ViewStyle(), vsIcon);
    panes.SetViewStyle(vsReport);
    // Sorting by column 1 (size) keeps the parent on top, so the 1,024-byte a.txt ends last; it
    // also ends last when sorted by extension.
    panes.ArrangeBy(1);
    EXPECT_EQ(View().Model().Caption(0), "..");
    EXPECT_EQ(View().Model().Caption(View().RowCount() - 1), "a.txt"); // the largest file last
    panes.ArrangeByExtension();
    EXPECT_EQ(View().Model().Caption(View().RowCount() - 1), "a.txt");
}

TEST(FitColumns, DateColumnBecomesAHundredAndNameTakesTheRest)
{
    // With no scroll bar, column 1 goes from 30 to 50 and column 2 from 30 to 100, and column 0
    // takes 400 - 50 - 100 - 4 = 246, so the total is 396. With the scroll bar, 20 is held back
    // instead of 4: column 3 becomes 50 and column 0 becomes 100 + 400 - 325 = 175, for a total of
    // 380.
    std::vector<int> widths{100, 30, 30};
    ApplyColumnFitRules(widths, false, 400);
    EXPECT_EQ(widths, std::vector<int>({400 - 50 - 100 - 4, 50, 100}));
    widths = {100, 65, 90, 20};
    ApplyColumnFitRules(widths, true, 400); // 20 kept for the scroll bar
    EXPECT_EQ(widths, std::vector<int>({100 + 400 - (100 + 65 + 90 + 50 + 20), 65, 90, 50}));
    widths = {500, 65, 90};
    ApplyColumnFitRules(widths, false, 300); // too wide already: column 0 stays
    EXPECT_EQ(widths[0], 500);
}

TEST(FitColumns, OnAPaneWithAnEmptyDateColumn)
{
    TLocalPane pane;
    TCorvListView& view = pane.View();
    view.resize(600, 300);
    // The row's date cell is empty, yet FitColumns still widens column 2 from 30 to at least 50,
    // and the three columns plus 4 fill the view's 600 width.
    view.Model().AddRow(TListRow{"x", pekFile, {"1", ""}});
    view.SetColumnWidth(2, 30);
    FitColumns(view);
    EXPECT_GE(view.ColumnWidth(2), 50); // never left narrower than a date
    EXPECT_EQ(view.ColumnWidth(0) + view.ColumnWidth(1) + view.ColumnWidth(2) + 4, 600);
}

} // namespace

namespace {

// Destroying the window deletes both pane widgets while panes lives on; the accessors must then
// return null rather than pointers to deleted widgets.
TEST(PanesLifetime, TheWindowMayDestroyThePaneWidgetsFirst)
{
    TFakeHost host;
    TFakeSource source;
    TScriptedPrompts prompts;
    TFakeDialogs dialogs;
    TSettings settings;
    TPaneOptions options{settings};
    TPanes panes(host, source, prompts, dialogs, options);
    {
        QWidget window;
        panes.LocalPane()->setParent(&window);
        panes.RemotePane()->setParent(&window);
    }
    EXPECT_EQ(panes.LocalPane(), nullptr);
    EXPECT_EQ(panes.RemotePane(), nullptr);
}

} // namespace
