// The file operations' rules without a server: the recursive delete's plan (order, links, a
// refused CWD, abort, deep trees), editor associations and program commands, and the command
// menus' enabling rules.
#include "client/panes/CommandMenus.h"
#include "client/panes/EditorAssociations.h"
#include "client/panes/TreeDelete.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>

namespace {

using TKind = TTreeDeleteCommand::TKind;

QString Show(const TTreeDeleteCommand& c)
{
    // The names are indexed by Kind, so their order must follow TKind's; an argument is printed
    // after one space.
    static const char* names[] = {"DELE", "CWD", "BACK", "RMD", "FINISH", "STOP"};
    return QString::fromLatin1(names[c.Kind]) + (c.Argument.isEmpty() ? QString() : QLatin1Char(' ') + c.Argument);
}

// Plays a delete against a tree held in memory (folder path -> entries), answering every command
// as a server that does what it is asked; returns the commands in order.
QStringList Play(TRemoteTreeDelete& plan, const QMap<QString, std::vector<TTreeDeleteEntry>>& tree,
                 const QString& start, const std::vector<TTreeDeleteEntry>& selection, int abortAfter = -1,
                 bool checkFolders = false)
{
    // Start sets up the plan, and Step gives its first command; after that, each answer passed
    // back to the plan returns the next command.
    plan.Start(start, selection, checkFolders);
    QStringList out;
    TTreeDeleteCommand c = plan.Step();
    QString here = start;
    // If the plan never ends, the list ends in "RUNAWAY" after 100000 commands, so the test fails
    // instead of hanging.
    for (int guard = 0; guard < 100000; ++guard) {
        out << Show(c);
        // The abort is requested after the n-th command is recorded but before it is answered, so
        // that command still completes; -1 never matches.
        if (out.size() == abortAfter)
            plan.RequestAbort();
        switch (c.Kind) {
        case TKind::DeleteFile: c = plan.FileDeleted(); break;
        case TKind::ChangeDir: {
            // A folder given as "/pub/" becomes the map key "/pub", while here keeps the trailing
            // "/".
            QString dir = c.Argument; // a folder to scan, or the start folder (with "/") to check
            if (dir.size() > 1 && dir.endsWith('/'))
                dir.chop(1);
            here = dir + "/";
            // A folder the map does not hold is answered with an empty listing.
            c = plan.FolderListed(here, tree.value(dir));
            break;
        }
        // The server is back at the start folder, which is where the plan issues its removals.
        case TKind::ReturnToStart: here = start; c = plan.ReadyToRemove(); break;
        case TKind::RemoveDir: c = plan.FolderRemoved(); break;
        case TKind::Finish: case TKind::Stop: return out;
        }
    }
    return out << "RUNAWAY";
}

// Selected files go first, and each folder's files are deleted before its subfolders are entered;
// "." and ".." are never entered; after BACK, folders are removed by full path, deepest first.
TEST(TreeDeletePlan, FolderWithSubFolderDeletesFilesThenRemovesDeepestFirst)
{
    TRemoteTreeDelete plan;
    const QMap<QString, std::vector<TTreeDeleteEntry>> tree{
        {"/pub/A", {{"a1.txt", false}, {"S", true}, {"a2.txt", false}, {"..", true}, {".", true}}},
        {"/pub/A/S", {{"s1.txt", false}}},
    };
    EXPECT_EQ(Play(plan, tree, "/pub/", {{"top.txt", false}, {"A", true}}),
              QStringList({"DELE top.txt", "CWD /pub/A", "DELE a1.txt", "DELE a2.txt", "CWD /pub/A/S", "DELE s1.txt",
                           "BACK /pub/", "RMD /pub/A/S", "RMD /pub/A", "FINISH"}));
}

TEST(TreeDeletePlan, LinksAreDeletedAsNamesNeverEntered)
{
    TRemoteTreeDelete plan;
    // A link to a folder is listed as a link: it is a name to delete, whatever it points at.
    const QMap<QString, std::vector<TTreeDeleteEntry>> tree{{"/A", {{"to-root", false}, {"f", false}}}};
    // An entry flagged false is deleted as a name, whatever its name suggests.
    const QStringList commands = Play(plan, tree, "/", {{"A", true}, {"link-to-etc", false}});
    EXPECT_EQ(commands, QStringList({"DELE link-to-etc", "CWD /A", "DELE to-root", "DELE f", "BACK /", "RMD /A", "FINISH"}));
}

// Selected rows from a listing that shows a link to a folder as a folder (MLSD from a server that
// follows links): the start folder is listed again and only what that listing calls a folder is
// entered; the link, and a name gone meanwhile, are deleted as names.
TEST(TreeDeletePlan, CheckedSelectionEntersOnlyWhatTheFreshListingCallsAFolder)
{
    TRemoteTreeDelete plan;
    const QMap<QString, std::vector<TTreeDeleteEntry>> tree{
        {"/pub", {{"real", true}, {"to-outside", false}, {"f.txt", false}}},
        {"/pub/real", {{"r.txt", false}}},
        {"/outside", {{"keep.txt", false}}},
    };
    // With checkFolders set, the start folder is entered again (with its "/") and listed:
    // "to-outside" is not a folder there, and "gone" is absent, so both are deleted as names, and
    // only "real" is entered.
    EXPECT_EQ(Play(plan, tree, "/pub/", {{"f.txt", false}, {"to-outside", true}, {"real", true}, {"gone", true}}, -1, true),
              QStringList({"CWD /pub/", "DELE f.txt", "DELE to-outside", "DELE gone", "CWD /pub/real", "DELE r.txt",
                           "BACK /pub/", "RMD /pub/real", "FINISH"}));
    // Unchecked, the same selection enters the link (the fault this guards against).
    EXPECT_TRUE(Play(plan, tree, "/pub/", {{"to-outside", true}}).contains("CWD /pub/to-outside"));
}

TEST(TreeDeletePlan, NamesAreNeverCutAtABackslash)
{
    TRemoteTreeDelete plan;
    // With an empty tree, each name is sent as it was selected, including its backslash, its
    // leading "-" or its blanks.
    EXPECT_EQ(Play(plan, {}, "/", {{"a\\b.txt", false}, {"-x", false}, {"name with spaces", false}}),
              QStringList({"DELE a\\b.txt", "DELE -x", "DELE name with spaces", "FINISH"}));
}

TEST(TreeDeletePlan, RefusedCwdStopsWithoutTakingTheParentsFilesForTheFolders)
{
    TRemoteTreeDelete plan;
    // The plan is driven by hand here, so the listing can be answered with a path other than the
    // folder it asked for.
    plan.Start("/pub/", {{"locked", true}});
    ASSERT_EQ(Show(plan.Step()), "CWD /pub/locked");
    // The server stayed in /pub/: its listing is the parent's.
    const TTreeDeleteCommand c = plan.FolderListed("/pub/", {{"keep.txt", false}, {"locked", true}});
    EXPECT_EQ(Show(c), "STOP /pub/");
    EXPECT_TRUE(plan.StopReason().contains("/pub/locked"));
    EXPECT_EQ(plan.NamesRemaining(), 0);
    EXPECT_TRUE(plan.RemovalList().isEmpty());
}

TEST(TreeDeletePlan, AbortStopsAfterTheCurrentCommandAndReturnsToTheStart)
{
    const QMap<QString, std::vector<TTreeDeleteEntry>> tree{
        {"/A", {{"1", false}, {"2", false}, {"3", false}, {"B", true}}}, {"/A/B", {{"4", false}}}};
    struct TCase {
        int abortAfter;
        QStringList expected;
    };
    // An abort after the 3rd command ("DELE 2") or the 1st ("CWD /A") stops at once; an abort
    // after the 8th ("RMD /A/B") stops with /A still in place, and no BACK comes after it because
    // the server is already at the start.
    const TCase cases[] = {
        {3, {"CWD /A", "DELE 1", "DELE 2", "STOP /"}},                      // during a DELE
        {1, {"CWD /A", "STOP /"}},                                          // while a folder is listed
        {8, {"CWD /A", "DELE 1", "DELE 2", "DELE 3", "CWD /A/B", "DELE 4", "BACK /", "RMD /A/B", "STOP /"}},
    };
    for (const TCase& c : cases) {
        // A fresh plan is made for each case, so one abort cannot carry over into the next.
        TRemoteTreeDelete plan;
        EXPECT_EQ(Play(plan, tree, "/", {{"A", true}}, c.abortAfter), c.expected) << c.abortAfter;
        // An empty StopReason is what tells an abort apart from a stop caused by the server.
        EXPECT_TRUE(plan.StopReason().isEmpty());
    }
}

TEST(TreeDeletePlan, TreeDeeperThanAHundredLevelsIsRemovedBottomUp)
{
    QMap<QString, std::vector<TTreeDeleteEntry>> tree;
    QString path = "/d";
    const int depth = 150;
    // This builds the chain /d, /d/d, … 150 levels deep; each level holds one file and the next
    // folder, and the deepest holds only "last".
    for (int level = 1; level < depth; ++level) {
        tree[path] = {{"f" + QString::number(level), false}, {"d", true}};
        path += "/d";
    }
    tree[path] = {{"last", false}};
    TRemoteTreeDelete plan;
    const QStringList commands = Play(plan, tree, "/", {{"d", true}});
    ASSERT_FALSE(commands.contains("RUNAWAY"));
    const QStringList removals = commands.filter(QRegularExpression("^RMD "));
    ASSERT_EQ(removals.size(), depth);
    EXPECT_EQ(removals.first(), "RMD " + path);
    EXPECT_EQ(removals.last(), "RMD /d");
    // Each removal path is longer than the next one, which means every folder goes before its
    // parent.
    for (int i = 1; i < removals.size(); ++i)
        EXPECT_GT(removals[i - 1].size(), removals[i].size()) << "a folder before the one below it";
    // 149 "f" files plus "last" gives 150 deletes.
    EXPECT_EQ(commands.filter(QRegularExpression("^DELE ")).size(), depth);
}

TEST(EditorAssociations, FirstValueWhoseExtensionsContainTheFilesExtension)
{
    // Five values yield two associations: "no comma here" is skipped, and nothing after the empty
    // value (".c,never read") is kept, so "x.c" finds none; a quoted program path with a blank
    // stays one program.
    const std::vector<TEditorAssociation> a = ParseEditorAssociations(
        {".txt.log,kate --new", "no comma here", ".HTML.HTM,\"/opt/my editor/ed\" -x", "", ".c,never read"});
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].Command.Program, "kate");
    EXPECT_EQ(a[0].Command.Arguments, QStringList({"--new"}));
    EXPECT_EQ(a[1].Command.Program, "/opt/my editor/ed");
    EXPECT_EQ(a[1].Command.Arguments, QStringList({"-x"}));
    struct TCase {
        const char* file;
        const char* program;  // empty: none
    };
    // Matching ignores case ("READ.TXT"); "archive.tar.gz" is tested by ".gz", which is not
    // listed, and "Makefile" has no extension.
    for (const TCase& c : {TCase{"/tmp/x/READ.TXT", "kate"}, TCase{"a.log", "kate"}, TCase{"page.htm", "/opt/my editor/ed"},
                           TCase{"Makefile", ""}, TCase{"x.c", ""}, TCase{"archive.tar.gz", ""}}) {
        const auto found = FindEditorAssociation(a, c.file);
        EXPECT_EQ(found ? found->Command.Program : QString(), QString::fromLatin1(c.program)) << c.file;
    }
}

TEST(ProgramCommand, SplitOnceAndTheFileStaysOneArgument)
{
    // A value made only of blanks gives an empty command.
    EXPECT_TRUE(ParseProgramCommand("   ").IsEmpty());
    const TProgramCommand c = ParseProgramCommand("gedit --new-window");
    EXPECT_EQ(c.Program, "gedit");
    EXPECT_EQ(c.Arguments, QStringList({"--new-window"}));
}

TEST(CommandMenus, EnablingRulesOfTheCommandsMenu)
{
    struct TCase {
        const char* name;
        TCommandContext context;
        TCommandMenuState expected;
    };
    // Each expected state starts from a default TCommandMenuState, and the lambda sets just the
    // flags that differ from it.
    auto menu = [](auto set) {
        TCommandMenuState m;
        set(m);
        return m;
    };
    // The six context values are given in TCommandContext's declaration order; in the busy case
    // only ExecuteVisible differs from the default, and it is set to false.
    const TCase cases[] = {
        {"remote, ready, nothing selected", {ssReady, true, false, false, true, false},
         menu([](TCommandMenuState& m) { m.ExecuteVisible = false, m.ManualDownload = m.MakeDir = m.ChangeDir = true; })},
        {"remote, ready, a folder selected", {ssReady, true, true, true, true, true},
         menu([](TCommandMenuState& m) {
             m.ExecuteVisible = false, m.ManualDownload = m.MakeDir = m.ChangeDir = true;
             m.Delete = m.Rename = m.Properties = m.View = m.Download = m.Chmod = m.Edit = m.Move = true;
             m.CustomCommands = true;
         })},
        {"remote, busy", {ssDeletingTree, true, true, false, true, true},
         menu([](TCommandMenuState& m) { m.ExecuteVisible = false; })},
        {"local, not connected, a file selected", {ssNotConnected, false, true, false, true, false},
         menu([](TCommandMenuState& m) {
             m.MakeDir = m.ChangeDir = true;
             m.Delete = m.Rename = m.Properties = m.Move = m.Edit = m.View = m.Execute = true;
         })},
        {"local, ready, a folder selected", {ssReady, false, true, true, true, false},
         menu([](TCommandMenuState& m) { m.MakeDir = m.ChangeDir = m.Upload = m.Delete = m.Rename = m.Properties = m.Move = true; })},
        {"local while downloading, path box off", {ssDownloading, false, true, false, false, false},
         menu([](TCommandMenuState& m) { m.Delete = m.Rename = m.Properties = m.Move = m.Edit = m.View = m.Execute = true; })},
    };
    // The states are compared with == and a bool check, so a failure shows only the case name.
    for (const TCase& c : cases)
        EXPECT_TRUE(CommandMenuState(c.context) == c.expected) << c.name;
}

TEST(CommandMenus, CommandPopupPerPane)
{
    // For the remote pane, the transfer item reads "Download" and Chmod shows, while Execute is
    // hidden and Edit is off.
    TCommandPopupState remote = CommandPopupState({ssReady, true, true, true, true, false});
    EXPECT_EQ(remote.TransferCaption, "Download");
    EXPECT_TRUE(remote.Transfer);
    EXPECT_FALSE(remote.Edit);
    EXPECT_TRUE(remote.View);
    EXPECT_FALSE(remote.ExecuteVisible);
    EXPECT_TRUE(remote.ChmodVisible);
    // For the local pane in ssCommand, the item reads "Upload"; transfer, edit, view and execute
    // are off, while Move stays on and Execute shows.
    TCommandPopupState local = CommandPopupState({ssCommand, false, true, true, true, false});
    EXPECT_EQ(local.TransferCaption, "Upload");
    EXPECT_FALSE(local.Transfer);
    EXPECT_FALSE(local.Edit || local.View || local.Execute);
    EXPECT_TRUE(local.Move && local.ExecuteVisible && !local.ChmodVisible);
}

} // namespace
