// The per-file rules as tables: names (rename extensions, case), ASCII or binary, the skip codes,
// the existing-file decisions and the seven answers of "File Exists", and the queue entries that
// pane rows become.
#include "client/dialogs/FileExistsDialog.h"
#include "client/panes/QueueExpansion.h"
#include "client/panes/TransferRules.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using D = TTransferDirection;

TEST(TransferNames, RenameExtensionsAndCase)
{
    // Each pair is "left,right". Going by the cases, upload turns a trailing left extension into
    // the right one and download does the reverse. The third pair shows that matching is
    // case-sensitive: "index.HTML" matches only ".HTML" and becomes "index.X".
    const QStringList pairs{QStringLiteral(".html,.htm"), QStringLiteral(".jpeg,.jpg"), QStringLiteral(".HTML,.X")};
    struct Case {
        const char* name;
        D direction;
        bool enabled;
        const char* expected;
    } cases[] = {
        {"index.html", D::Upload, true, "index.htm"},
        {"index.htm", D::Download, true, "index.html"},
        {"/srv/www/index.htm", D::Download, true, "/srv/www/index.html"},
        {"index.html", D::Upload, false, "index.html"},          // the site's option is off
        {"index.HTML", D::Upload, true, "index.X"},              // case counts: the third pair
        {"index.htm", D::Upload, true, "index.htm"},             // upload compares the left part
        {"photo.jpeg.bak", D::Upload, true, "photo.jpeg.bak"},   // only the last extension
        {"/a.html/readme", D::Upload, true, "/a.html/readme"},   // a dot in a folder is no extension
        {"noext", D::Download, true, "noext"},
    };
    for (const Case& c : cases) {
        // Puts the case's name into any failure message, so the failing row of the table can be
        // found.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyRenameExtensions(QString::fromUtf8(c.name), c.direction, pairs, c.enabled),
                  QString::fromUtf8(c.expected));
    }

    struct CaseRule {
        const char* path;
        int rule;
        const char* expected;
    } caseRules[] = {
        // Only the file name: the folders on a case-sensitive disk are other folders otherwise.
        {"/home/Ann/Data/README.TXT", 2, "/home/Ann/Data/readme.txt"},
        {"/home/Ann/Data/readme.txt", 1, "/home/Ann/Data/README.TXT"},
        {"C:\\Data\\README.TXT", 2, "C:\\Data\\readme.txt"},
        {"README.TXT", 2, "readme.txt"},
        {"/home/Ann/ReadMe.txt", 0, "/home/Ann/ReadMe.txt"},
        {"/home/Ann/ReadMe.txt", 7, "/home/Ann/ReadMe.txt"},
    };
    // Going by the table, rule 1 upper-cases the file name, rule 2 lower-cases it, and 0 and 7
    // leave it unchanged. Backslash separators are honoured as well as slashes, so "C:\Data" keeps
    // its case.
    for (const CaseRule& c : caseRules) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ApplyForceCase(QString::fromUtf8(c.path), c.rule), QString::fromUtf8(c.expected));
    }
}

TEST(TransferNames, TransferModeByPanelAndList)
{
    // List entries match case-insensitively. "*.txt" must match the whole name, so "notes.txt.gz"
    // stays binary. ".HTM" has no "*" and is compared with the extension, so "page.htm" is ASCII
    // and "page.html" is binary. An ASCII or binary panel overrides the list.
    const QStringList list{QStringLiteral("*.txt"), QStringLiteral(".HTM"), QStringLiteral("READ*")};
    struct Case {
        const char* name;
        TModePanel panel;
        TTransferType expected;
    } cases[] = {
        {"notes.TXT", tmpAuto, AsciiTransfer},
        {"notes.txt.gz", tmpAuto, BinaryTransfer},
        {"page.htm", tmpAuto, AsciiTransfer},   // an entry without "*" compares the extension
        {"page.html", tmpAuto, BinaryTransfer},
        {"readme", tmpAuto, AsciiTransfer},
        {"image.png", tmpAuto, BinaryTransfer},
        {"image.png", tmpAscii, AsciiTransfer},
        {"notes.txt", tmpBinary, BinaryTransfer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseTransferMode(QString::fromUtf8(c.name), c.panel, list), c.expected);
    }
    EXPECT_EQ(ModePanelFromText(QStringLiteral("ASCII")), tmpAscii);
    EXPECT_EQ(ModePanelFromText(QStringLiteral("Binary")), tmpBinary);
    EXPECT_EQ(ModePanelFromText(QStringLiteral("Auto")), tmpAuto);
}

TEST(TransferSkips, RuleSkipsWithTheirCodes)
{
    TTransferOptions skipNull;
    skipNull.SkipNull = true;
    TTransferOptions skipList;
    skipList.SkipEnabled = true;
    skipList.SkipList = {QStringLiteral("*.tmp"), QStringLiteral("core")};
    TTransferOptions listOff = skipList;
    listOff.SkipEnabled = false;
    // An empty optional stands for a size that is not known.
    const std::optional<qint64> unknown;
    struct Case {
        const char* what;
        D direction;
        const char* name;
        std::optional<qint64> size;
        const TTransferOptions* options;
        int code; // -1: not skipped
    } cases[] = {
        {"empty download", D::Download, "a.bin", 0, &skipNull, 0},
        {"download of unknown size", D::Download, "a.bin", unknown, &skipNull, -1},
        {"download with bytes", D::Download, "a.bin", 10, &skipNull, -1},
        {"empty upload", D::Upload, "a.bin", 0, &skipNull, 4},
        {"upload of unknown size counts as 0", D::Upload, "a.bin", unknown, &skipNull, 4},
        {"listed download", D::Download, "x.TMP", 5, &skipList, 0},
        {"listed upload", D::Upload, "core", 5, &skipList, 4},
        {"list off", D::Download, "x.tmp", 5, &listOff, -1},
        {"not listed", D::Upload, "x.tmpl", 5, &skipList, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An absent result is mapped to -1, so one column holds both outcomes. Download skips
        // carry code 0 and upload skips carry code 4. With SkipNull, an unknown size blocks a
        // download skip but counts as 0 on upload. The list matches "x.TMP" against "*.tmp" but
        // not "x.tmpl", and has no effect when SkipEnabled is off.
        const auto skip = RuleSkip(c.direction, QString::fromUtf8(c.name), c.size, *c.options);
        EXPECT_EQ(skip ? skip->SkipCode : -1, c.code);
    }
}

TEST(TransferSkips, ExistingTargetDecisions)
{
    using S = TFileStep;
    struct Case {
        const char* what;
        D direction;
        TExistingTarget target;
        TFileDecision expected;
    } cases[] = {
        {"no file", D::Download, {false, baNone, false, false, 0, false}, {S::Transfer}},
        {"overwrite all", D::Download, {true, baOverwriteAll, false, false, 3, false}, {S::Transfer}},
        {"interrupted, site resumes", D::Download, {true, baNone, true, true, 3, false}, {S::Resume}},
        {"interrupted, no resume", D::Download, {true, baNone, true, false, 0, false}, {S::Transfer}},
        {"interrupted upload", D::Upload, {true, baNone, true, false, 3, false}, {S::Resume}},
        {"mode resume", D::Download, {true, baNone, false, false, 1, false}, {S::Resume}},
        {"mode overwrite", D::Upload, {true, baSkipAll, false, false, 2, false}, {S::Transfer}},
        {"mode skip download", D::Download, {true, baNone, false, false, 3, false}, {S::Skip, 3}},
        {"mode skip upload", D::Upload, {true, baNone, false, false, 3, false}, {S::Skip, 7}},
        {"ask, skip all before", D::Download, {true, baSkipAll, false, false, 0, false}, {S::Skip, 1}},
        {"ask, skip all before (up)", D::Upload, {true, baSkipAll, false, false, 0, false}, {S::Skip, 5}},
        {"ask during a script", D::Download, {true, baNone, false, false, 0, true}, {S::Transfer}},
        {"ask", D::Upload, {true, baNone, false, true, 0, false}, {S::Ask}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TFileDecision d = ExistingTargetDecision(c.direction, c.target);
        // Steps are compared as ints, so a mismatch prints as a number.
        EXPECT_EQ(int(d.Step), int(c.expected.Step));
        EXPECT_EQ(d.SkipCode, c.expected.SkipCode);
    }
}

TEST(TransferSkips, TheSevenAnswersOfFileExists)
{
    using S = TFileStep;
    struct Case {
        TResumeButton button;
        TFileDecision download, upload;
        TBatchAnswer batch; // what the batch remembers afterwards (baNone: unchanged)
    } cases[] = {
        {rbOverwrite, {S::Transfer}, {S::Transfer}, baNone},
        {rbResume, {S::Resume}, {S::Resume}, baNone},
        {rbRename, {S::Transfer}, {S::Transfer}, baNone},
        {rbSkip, {S::Skip, 2}, {S::Skip, 6}, baNone},
        {rbSkipAll, {S::Skip, 2}, {S::Skip, 6}, baSkipAll},
        {rbOverwriteAll, {S::Transfer}, {S::Transfer}, baOverwriteAll},
        {rbCancel, {S::EndBatch}, {S::EndBatch}, baSkipAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.button));
        const TFileExistsAnswer answer = FileExistsOutcome(c.button);
        EXPECT_EQ(FileExistsDecision(D::Download, answer), c.download);
        EXPECT_EQ(FileExistsDecision(D::Upload, answer), c.upload);
        EXPECT_EQ(answer.Batch, c.batch);
    }
}

TEST(TransferSkips, FreeSpaceAsksOnlyForAKnownLargerSize)
{
    // Going by the cases, the result is true only when the first argument is true and a known size
    // exceeds the second value. A size of 101 against 100 asks; 100 against 100, an unknown size,
    // or a false first argument does not.
    EXPECT_TRUE(FreeSpaceShort(true, 100, 101));
    EXPECT_FALSE(FreeSpaceShort(true, 100, 100));
    EXPECT_FALSE(FreeSpaceShort(true, 0, std::nullopt));
    EXPECT_FALSE(FreeSpaceShort(false, 0, 101));
}

std::vector<TPaneRowInfo> Rows()
{
    // One row of each kind: the parent entry, a folder, a link with a size, a file whose size has
    // group separators, and a file with a space and no size.
    return {{QStringLiteral(".."), pekParent, {}, {}},
            {QStringLiteral("docs"), pekFolder, {}, {}},
            {QStringLiteral("link"), pekLink, QStringLiteral("12"), {}},
            {QStringLiteral("a.txt"), pekFile, QStringLiteral("1,234,567"), {}},
            {QStringLiteral("b c"), pekFile, QString(), {}}};
}

QStringList Lines(const std::vector<QueueEntry>& entries)
{
    QStringList out;
    for (const QueueEntry& e : entries)
        out << QStringLiteral("%1 %2 [%3] %4").arg(int(e.Kind)).arg(e.Source, e.SizeText, e.Target);
    return out;
}

TEST(QueueExpansion, SelectionsFromEachPane)
{
    const TQueueExpansion remote =
        SelectionEntries(TQueueSource::RemotePane, QStringLiteral("/pub/"), QStringLiteral("/home/a/"), Rows());
    // The ".." parent row yields no entry. Size text loses its separators, so "1,234,567" becomes
    // "1234567". In a selection the link is queued like a folder (kind 0 remote, 2 local), and
    // folder targets end in "/".
    EXPECT_EQ(Lines(remote.Entries), (QStringList{
                                         "0 /pub/docs [] /home/a/docs/",
                                         "0 /pub/link [12] /home/a/link/",
                                         "1 /pub/a.txt [1234567] /home/a/a.txt",
                                         "1 /pub/b c [] /home/a/b c",
                                     }));
    const TQueueExpansion local =
        SelectionEntries(TQueueSource::LocalPane, QStringLiteral("/home/a/"), QStringLiteral("~/"), Rows());
    EXPECT_EQ(Lines(local.Entries), (QStringList{
                                        "2 /home/a/docs [] ~/docs/",
                                        "2 /home/a/link [12] ~/link/",
                                        "3 /home/a/a.txt [1234567] ~/a.txt",
                                        "3 /home/a/b c [] ~/b c",
                                    }));
}

TEST(QueueExpansion, FolderContentsInPaneOrder)
{
    const TQueueExpansion remote =
        RemoteFolderEntries(QStringLiteral("/pub/x/"), QStringLiteral("/home/a/x/"), Rows());
    // Inside a folder the link becomes a file entry (kind 1 or 3). Remote folder targets have no
    // trailing "/", while local ones keep it.
    EXPECT_EQ(Lines(remote.Entries), (QStringList{
                                         "0 /pub/x/docs [] /home/a/x/docs",
                                         "1 /pub/x/link [12] /home/a/x/link",
                                         "1 /pub/x/a.txt [1234567] /home/a/x/a.txt",
                                         "1 /pub/x/b c [] /home/a/x/b c",
                                     }));
    EXPECT_EQ(Lines(LocalFolderEntries(QStringLiteral("/home/a/x/"), QStringLiteral("/up/x/"), Rows())),
              (QStringList{
                  "2 /home/a/x/docs [] /up/x/docs/",
                  "3 /home/a/x/link [12] /up/x/link",
                  "3 /home/a/x/a.txt [1234567] /up/x/a.txt",
                  "3 /home/a/x/b c [] /up/x/b c",
              }));
}

TEST(QueueExpansion, ServerNamesThatWouldLeaveTheFolderAreRefused)
{
    const std::vector<TPaneRowInfo> rows{
        {QStringLiteral("../../.bashrc"), pekFile, QStringLiteral("1"), {}},
        {QStringLiteral(".."), pekFolder, {}, {}},
        {QStringLiteral("."), pekFolder, {}, {}},
        {QStringLiteral("a\\b"), pekFile, QStringLiteral("1"), {}},
        {QStringLiteral("evil\nname"), pekFile, QStringLiteral("1"), {}},
        {QStringLiteral("/etc/passwd"), pekFile, QStringLiteral("1"), {}},
        {QStringLiteral("fine.txt"), pekFile, QStringLiteral("1"), {}},
    };
    // The same six names are refused by all three expansions, including one from the server
    // browser: parent-relative, ".", "..", a backslash, a newline and an absolute path. Only
    // "fine.txt" is queued.
    for (const TQueueExpansion& e :
         {RemoteFolderEntries(QStringLiteral("/pub/"), QStringLiteral("/home/a/"), rows),
          SelectionEntries(TQueueSource::RemotePane, QStringLiteral("/pub/"), QStringLiteral("/home/a/"), rows),
          SelectionEntries(TQueueSource::ServerBrowser, QStringLiteral("/pub/"), QStringLiteral("/home/a/"), rows)}) {
        // ASSERT stops the test before Entries[0] would be read from an empty vector.
        ASSERT_EQ(e.Entries.size(), 1u);
        EXPECT_EQ(e.Entries[0].Target, QStringLiteral("/home/a/fine.txt"));
        EXPECT_EQ(e.Refused.size(), 6);
    }
}

} // namespace
