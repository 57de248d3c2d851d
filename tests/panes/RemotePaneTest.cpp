// The remote pane: listing, parent rows, filters, links, the cache, the path box, navigation.
#include "PaneFakes.h"
#include "client/panes/PaneDialogs.h"
#include "client/panes/PaneText.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/Panes.h"
#include "controls/corvview.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

const QStringList kHome = {
    "total 12",
    "drwxr-xr-x    2 ftp      ftp          4096 Jan  5 12:30 pub",
    "drwxr-xr-x    2 ftp      ftp          4096 Jan  5 12:30 incoming",
    "lrwxrwxrwx    1 ftp      ftp            15 Jan  5 12:30 docs -> /usr/share/doc",
    "-rw-r--r--    1 ftp      ftp          1024 Feb 10  2001 readme.txt",
    "-rw-r--r--    1 ftp      ftp       1234567 Mar  3  2003 big.iso",
    "-rw-r--r--    1 ftp      ftp             0 Mar  3  2003 notes.doc",
    "drwxr-xr-x    2 ftp      ftp          4096 Jan  5 12:30 .",
    "drwxr-xr-x    2 ftp      ftp          4096 Jan  5 12:30 ..",
};

class RemotePane : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    TCorvListView& View() { return panes.Remote().View(); }

    // Enters `dir` the way the window does after a directory change; when the pane asks the
    // server, the listing lines are delivered and the listing ends. True when the server was asked.
    bool Enter(const QString& dir, const QStringList& lines, TSessionState state = ssCommand)
    {
        source.Directory = dir;
        host.State = state;
        const int before = source.ListCalls;
        panes.Remote().FTPDirectoryChanged();
        if (source.ListCalls == before)
            return false;
        source.Deliver(lines);
        for (const QString& line : lines)
            panes.Remote().AddRemoteListingLine(line);
        panes.Remote().FinishRemoteListing();
        return true;
    }

    // The first listing after the login (the window's OnLoggedIn).
    void Login(const QString& dir, const QStringList& lines)
    {
        source.Directory = dir;
        host.State = ssLoggingIn;
        panes.Remote().RefreshRemoteListing();
        source.Deliver(lines);
        for (const QString& line : lines)
            panes.Remote().AddRemoteListingLine(line);
        panes.Remote().FinishRemoteListing();
    }

    QStringList Captions()
    {
        QStringList captions;
        for (int i = 0; i < View().RowCount(); ++i)
            captions << View().Model().Caption(i);
        return captions;
    }
    int RowOf(const QString& caption) { return int(Captions().indexOf(caption)); }
    int ParentRows()
    {
        int count = 0;
        for (int i = 0; i < View().RowCount(); ++i)
            count += View().Model().ImageIndex(i) == pekParent;
        return count;
    }

    TFakeHost host;
    TFakeSource source;
    TScriptedPrompts prompts;
    TFakeDialogs dialogs;
    TSettings settings;
    TPaneOptions options{settings};
    TPanes panes{host, source, prompts, dialogs, options};
};

TEST_F(RemotePane, RowsKindsCellsAndCounts)
{
    ASSERT_TRUE(Enter("/", kHome, ssLoggingIn));
    EXPECT_EQ(Captions(), QStringList({"incoming", "pub", "docs", "big.iso", "notes.doc", "readme.txt"}));
    EXPECT_EQ(View().Model().ImageIndex(RowOf("pub")), pekFolder);
    EXPECT_EQ(View().Model().ImageIndex(RowOf("docs")), pekLink);
    EXPECT_EQ(View().Model().ImageIndex(RowOf("big.iso")), pekFile);
    EXPECT_EQ(View().Model().Cell(RowOf("big.iso"), 1), "1,234,567");
    EXPECT_EQ(View().Model().Cell(RowOf("pub"), 1), "");
    EXPECT_EQ(View().Model().Cell(RowOf("readme.txt"), 3), "-rw-r--r--");
    EXPECT_FALSE(View().Model().Cell(RowOf("readme.txt"), 2).isEmpty());
    // links are neither folders nor files in the count
    EXPECT_EQ(panes.Remote().CountText(), "2 folder(s), 3 file(s) listed [*.*]");
    EXPECT_EQ(host.ListingsFinished, 1);
    EXPECT_EQ(host.State, ssReady);
    EXPECT_EQ(panes.CurrentRemoteDir(), "/");
    EXPECT_EQ(panes.Remote().RawListing().ToStringList(), kHome);
}

// The same folder as an MLSD listing (the form proftpd sends): the same rows, kinds, sizes and
// attributes as from LIST, the listed folder and its parent left out, and the same again when
// the folder is read back from the cache. The raw listing is what the server sent.
TEST_F(RemotePane, MlsdListingShowsTheSameRowsAsListAndFromTheCache)
{
    const QStringList mlsd = {
        "type=cdir;modify=20260105123000;UNIX.mode=0755; .",
        "type=pdir;modify=20260105123000;UNIX.mode=0755; ..",
        "modify=20260105123000;perm=flcdmpe;type=dir;UNIX.mode=0755; pub",
        "Type=dir;Modify=20260105123000;UNIX.mode=0755; incoming",
        "type=OS.unix=slink:/usr/share/doc;size=15;modify=20260105123000;UNIX.mode=0777; docs",
        "type=file;size=1024;modify=20010210120000;UNIX.mode=0644;UNIX.owner=ftp;UNIX.group=ftp; readme.txt",
        "modify=20030303120000;perm=adfrw;size=1234567;type=file;UNIX.mode=0644; big.iso",
        "type=file;size=0;modify=20030303120000; notes.doc",
    };
    auto rows = [this] {
        QStringList out;
        for (int i = 0; i < View().RowCount(); ++i)
            out << QStringLiteral("%1 %2 [%3] %4")
                       .arg(View().Model().Caption(i))
                       .arg(View().Model().ImageIndex(i))
                       .arg(View().Model().Cell(i, 1), View().Model().Cell(i, 3));
        return out;
    };
    ASSERT_TRUE(Enter("/pub", kHome, ssLoggingIn));
    QStringList fromList = rows();
    Enter("/", {}, ssCommand);
    ASSERT_TRUE(Enter("/pub", mlsd, ssRefreshing));
    // notes.doc states no mode: no attribute text (LIST's line had one).
    const qsizetype notes = fromList.indexOf(QRegularExpression("notes\\.doc .*"));
    ASSERT_GE(notes, 0) << fromList.join(" | ").toStdString();
    fromList[notes] = QStringLiteral("notes.doc %1 [0] ").arg(int(pekFile));
    EXPECT_EQ(rows(), fromList);
    EXPECT_EQ(panes.Remote().CountText(), "2 folder(s), 3 file(s) listed [*.*]");
    // The UTC time of the server, in local time and the pane's format.
    EXPECT_EQ(View().Model().Cell(RowOf("readme.txt"), 2),
              QLocale().toString(QDateTime(QDate(2001, 2, 10), QTime(12, 0), Qt::UTC).toLocalTime(), PaneDateFormat()));
    EXPECT_EQ(panes.Remote().RawListing().ToStringList(), mlsd);

    Enter("/", {}, ssCommand);
    EXPECT_FALSE(Enter("/pub", {}, ssCommand)); // from the cache
    EXPECT_EQ(rows(), fromList);
}

TEST_F(RemotePane, ResolvedLinksAreFiles)
{
    options.Settings.ResolveFile = true;
    Enter("/", kHome, ssLoggingIn);
    EXPECT_EQ(View().Model().ImageIndex(RowOf("docs")), pekFile);
    EXPECT_EQ(panes.Remote().CountText(), "2 folder(s), 4 file(s) listed [*.*]");
}

TEST_F(RemotePane, ParentRowNoneAtRootExactlyOneDeeperNoneInABatch)
{
    Enter("/", kHome, ssLoggingIn);
    EXPECT_EQ(ParentRows(), 0);

    Enter("/pub", kHome, ssCommand);
    EXPECT_EQ(panes.CurrentRemoteDir(), "/pub/");
    EXPECT_EQ(ParentRows(), 1);
    EXPECT_EQ(Captions().front(), "..");

    // the menu toggles run the post-listing step again: still one, also when a size sort with
    // folders mixed moved ".." away from the top
    options.Settings.AutoSort = 1;
    options.Settings.AlphaSort = true;
    panes.ToggleShowLinks();
    panes.ToggleShowLinks();
    panes.SetRemoteActive(true);
    panes.ToggleFilterDirectories();
    EXPECT_EQ(ParentRows(), 1);

    Enter("/pub/deeper", kHome, ssDownloading);
    EXPECT_EQ(ParentRows(), 0);
}

TEST_F(RemotePane, LinksHiddenInABatchUnlessShowLinks)
{
    options.Settings.ShowLinks = false;
    Enter("/a", kHome, ssDownloading);
    EXPECT_EQ(RowOf("docs"), -1);
    options.Settings.ShowLinks = true;
    Enter("/b", kHome, ssDownloading);
    EXPECT_NE(RowOf("docs"), -1);
    options.Settings.ShowLinks = false;
    Enter("/c", kHome, ssCommand); // outside a batch links are always listed
    EXPECT_NE(RowOf("docs"), -1);
}

TEST_F(RemotePane, FilterAppliesToTheNextListingAndDirectoriesOnlyWhenAsked)
{
    Enter("/", kHome, ssLoggingIn);
    panes.SetRemoteActive(true);
    prompts.QueueInput("*.txt");
    panes.FilterFiles();
    EXPECT_EQ(prompts.Questions().back().caption, "Remote Filter");
    EXPECT_EQ(prompts.Questions().back().text, "Enter filter mask");
    // the rows shown stay; the count line shows the new mask
    EXPECT_EQ(View().RowCount(), 6);
    EXPECT_EQ(panes.Remote().CountText(), "2 folder(s), 3 file(s) listed [*.txt]");

    Enter("/x", kHome, ssCommand);
    EXPECT_EQ(Captions(), QStringList({"..", "incoming", "pub", "readme.txt"}));
    options.FilterDirectories = true;
    Enter("/y", kHome, ssCommand);
    EXPECT_EQ(Captions(), QStringList({"..", "readme.txt"}));
}

TEST_F(RemotePane, EmptyOrStarFilterIsStoredAsStarDotStar)
{
    Enter("/", kHome, ssLoggingIn);
    panes.SetRemoteActive(true);
    for (const char* answer : {"", "*", "*.*"}) {
        prompts.QueueInput("*.txt");
        panes.FilterFiles();
        prompts.QueueInput(answer);
        panes.FilterFiles();
        EXPECT_EQ(panes.Remote().FilterMask(), "*.*") << answer;
        EXPECT_TRUE(panes.Remote().CountText().endsWith("[*.*]"));
    }
}

TEST_F(RemotePane, IntoALinkAndBackByParent)
{
    Enter("/", kHome, ssLoggingIn);
    host.State = ssReady;
    panes.Remote().RemoteDblClick(RowOf("docs"));
    EXPECT_EQ(source.ChangeDirs, QStringList({"docs"}));
    EXPECT_EQ(host.State, ssCommand);
    EXPECT_TRUE(host.Statuses.contains(6));

    // the server resolved the link somewhere else entirely
    Enter("/usr/share/doc", {"-rw-r--r-- 1 root root 5 Jan  5 12:30 x"}, ssCommand);
    EXPECT_EQ(panes.Remote().LinkReturnStack(), QStringList({"/;/usr/share/doc/"}));
    host.State = ssReady;
    panes.Remote().RemoteDblClick(RowOf(".."));
    EXPECT_EQ(source.ChangeDirs.back(), "/"); // back where the link was followed from
    EXPECT_EQ(source.UpCalls, 0);

    // an ordinary folder's ".." goes up
    Enter("/pub", kHome, ssCommand);
    host.State = ssReady;
    panes.Remote().RemoteDblClick(RowOf(".."));
    EXPECT_EQ(source.UpCalls, 1);
}

TEST_F(RemotePane, ALinkThatCannotBeEnteredLeavesParentWorking)
{
    Enter("/pub", kHome, ssLoggingIn);
    host.State = ssReady;
    panes.Remote().RemoteDblClick(RowOf("docs"));
    // CWD refused: PWD still answers /pub
    Enter("/pub", kHome, ssCommand);
    EXPECT_TRUE(panes.Remote().LinkReturnStack().isEmpty());
    host.State = ssReady;
    panes.Remote().RemoteDblClick(RowOf(".."));
    EXPECT_EQ(source.UpCalls, 1);
}

TEST_F(RemotePane, CacheReusedInCommandAndDownloadingDroppedOtherwise)
{
    ASSERT_TRUE(Enter("/pub", kHome, ssLoggingIn));
    const QString file = panes.Remote().Cache().FindEntry("/pub/");
    ASSERT_FALSE(file.isEmpty());
    Enter("/", {}, ssCommand);

    EXPECT_FALSE(Enter("/pub", {}, ssCommand)); // from the cache
    EXPECT_EQ(Captions().size(), 7);
    EXPECT_EQ(source.Bytes, 0);
    EXPECT_FALSE(Enter("/pub", {}, ssDownloading));
    EXPECT_EQ(Captions().size(), 6); // no parent row in a batch

    EXPECT_TRUE(Enter("/pub", kHome, ssRefreshing)); // asked again, old file gone
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(panes.Remote().Cache().Count(), 2);
    EXPECT_NE(panes.Remote().Cache().FindEntry("/pub/"), file);
}

// A listing read the way the window reads it: its lines as the server's bytes, taken from the
// arriving listing block by block. Names come out as the session's codec decodes them (UTF-8, the
// Latin-1 fallback for bytes that are not UTF-8, or the site's encoding), the same again when the
// folder is shown from the cache, and they go back to the server as the bytes listed.
TEST_F(RemotePane, NamesFromTheServersBytesThroughTheArrivingListingAndTheCache)
{
    const struct {
        const char* encoding;
        QByteArray listed;
        QString shown;
    } cases[] = {
        {"UTF-8", "caf\xc3\xa9.txt", QStringLiteral("caf\u00e9.txt")},
        {"UTF-8", "caf\xe9.txt", QStringLiteral("caf\u00e9.txt")}, // Latin-1
        {"UTF-8", "\xc3\xa9\xfc", QString::fromUtf8("\xc3\x83\xc2\xa9\xc3\xbc")}, // partly UTF-8: Latin-1 whole
        {"UTF-8", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81", QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81")},
        {"windows-1252", "\x80uro \xe9t\xe9", QStringLiteral("\u20acuro \u00e9t\u00e9")},
        {"windows-1252", "na\xc3\xafve", QStringLiteral("na\u00c3\u00afve")}, // UTF-8 bytes on a 1252 site
    };
    source.Arriving = true;
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        source.Codec = TNameCodec(QString::fromLatin1(c.encoding));
        const QString dir = QStringLiteral("/f%1").arg(++folder);
        source.Directory = dir;
        host.State = ssLoggingIn;
        panes.Remote().FTPDirectoryChanged();
        // The lines arrive in two blocks, as a data connection delivers them.
        source.Lines.clear();
        source.Lines.Append(QByteArrayView("drwxr-xr-x 2 ftp ftp 4096 Jan  5 12:30 sub"));
        panes.Remote().TakeArrivedLines();
        source.Lines.Append(QByteArrayView("-rw-r--r-- 1 ftp ftp 5 Jan  5 12:30 " + c.listed));
        panes.Remote().FinishRemoteListing();
        EXPECT_EQ(Captions(), QStringList({"..", "sub", c.shown}));
        EXPECT_EQ(View().Model().Cell(RowOf(c.shown), 3), "-rw-r--r--");
        EXPECT_EQ(source.Codec.Encode(c.shown), c.listed);

        Enter("/", {}, ssCommand);
        EXPECT_FALSE(Enter(dir, {}, ssCommand)); // from the cache
        EXPECT_EQ(Captions(), QStringList({"..", "sub", c.shown}));
        EXPECT_EQ(source.Codec.Encode(c.shown), c.listed);
    }
}

TEST_F(RemotePane, CachedListingKeepsOnlyParsedLines)
{
    Enter("/pub", kHome, ssLoggingIn);
    bool ok = false;
    const QStringList cached = TListingCache::ReadListing(panes.Remote().Cache().FindEntry("/pub/"), &ok).ToStringList();
    ASSERT_TRUE(ok);
    EXPECT_EQ(cached.size(), kHome.size() - 1); // the "total" line is not an entry
    EXPECT_FALSE(cached.contains("total 12"));
}

TEST_F(RemotePane, VanishedCacheFileFallsBackToTheServer)
{
    Enter("/pub", kHome, ssLoggingIn);
    Enter("/", {}, ssCommand);
    QFile::remove(panes.Remote().Cache().FindEntry("/pub/"));
    EXPECT_TRUE(Enter("/pub", kHome, ssCommand));
    EXPECT_EQ(Captions().size(), 7);
    EXPECT_TRUE(QFile::exists(panes.Remote().Cache().FindEntry("/pub/")));
}

TEST_F(RemotePane, ListingCutShortIsNotCached)
{
    source.Succeeded = false; // the control connection was lost during the listing
    Enter("/pub", kHome, ssLoggingIn);
    EXPECT_FALSE(panes.Remote().Cache().HasEntry("/pub/"));
    EXPECT_EQ(panes.Remote().Cache().Count(), 0);

    source.Succeeded = true;
    Enter("/", {}, ssCommand);
    EXPECT_TRUE(Enter("/pub", kHome, ssCommand)); // asked of the server again
    EXPECT_TRUE(panes.Remote().Cache().HasEntry("/pub/"));
}

TEST_F(RemotePane, UploadListingsAreNotCached)
{
    Enter("/up", kHome, ssUploading);
    EXPECT_FALSE(panes.Remote().Cache().HasEntry("/up/"));
}

TEST_F(RemotePane, RefreshDiscardsTheEntryAndAsksTheServer)
{
    Enter("/pub", kHome, ssLoggingIn);
    const QString file = panes.Remote().Cache().FindEntry("/pub/");
    host.State = ssReady;
    panes.SetRemoteActive(true);
    const int lists = source.ListCalls;
    panes.Refresh();
    EXPECT_EQ(source.ListCalls, lists + 1);
    EXPECT_EQ(host.State, ssRefreshing);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(RemotePane, NewConnectionAndDisconnectRemoveCacheFiles)
{
    Enter("/a", kHome, ssLoggingIn);
    const QString a = panes.Remote().Cache().FindEntry("/a/");
    panes.Remote().StartConnection();
    EXPECT_FALSE(QFile::exists(a));
    Enter("/b", kHome, ssLoggingIn);
    const QString b = panes.Remote().Cache().FindEntry("/b/");
    panes.ResetToDisconnected();
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(View().RowCount(), 0);
    EXPECT_EQ(panes.Remote().CountText(), "");
    EXPECT_TRUE(panes.Remote().PathBoxItems().isEmpty());
    EXPECT_FALSE(panes.Remote().PathBoxEnabled());
}

TEST_F(RemotePane, AutoRefreshOffKeepsRowsAndOnlyGetsReady)
{
    Enter("/", kHome, ssLoggingIn);
    options.Settings.AutoRefresh = false;
    const int lists = source.ListCalls;
    const int ready = host.ReadyCalls;
    source.Directory = "/pub";
    panes.Remote().FTPDirectoryChanged();
    EXPECT_EQ(source.ListCalls, lists);
    EXPECT_EQ(host.ReadyCalls, ready + 1);
    EXPECT_EQ(View().RowCount(), 6);
}

TEST_F(RemotePane, PathBoxOffersThePrefixesAndChangesDirectory)
{
    Login("/pub/a", kHome);
    EXPECT_EQ(panes.Remote().PathBoxItems(), QStringList({"/pub/a/", "/pub/", "/"}));
    EXPECT_EQ(panes.Remote().PathBoxIndex(), 0);

    host.State = ssReady;
    panes.Remote().RemotePathBoxChange(0); // the current one: nothing to do
    EXPECT_TRUE(source.ChangeDirs.isEmpty());
    panes.Remote().RemotePathBoxChange(1);
    EXPECT_EQ(source.ChangeDirs, QStringList({"/pub/"}));
    EXPECT_EQ(host.State, ssCommand);

    Enter("/pub", kHome, ssCommand);
    EXPECT_EQ(panes.Remote().PathBoxIndex(), 1);
    Enter("/other", kHome, ssCommand); // a new directory goes on top
    EXPECT_EQ(panes.Remote().PathBoxItems().front(), "/other/");
    EXPECT_EQ(panes.Remote().PathBoxIndex(), 0);
}

TEST_F(RemotePane, NamesAreShownAsSentAndUsedOnlyAsRemotePaths)
{
    Enter("/", {"drwxr-xr-x 2 a a 1 Jan  5 12:30 ../../etc", "drwxr-xr-x 2 a a 1 Jan  5 12:30 bad\rDELE x"},
          ssLoggingIn);
    EXPECT_NE(RowOf("../../etc"), -1);
    EXPECT_EQ(RowOf("bad\rDELE x"), -1); // a listing line ends at its CR
    host.State = ssReady;
    panes.Remote().RemoteDblClick(RowOf("../../etc")); // a remote path: the server decides
    EXPECT_EQ(source.ChangeDirs, QStringList({"../../etc"}));
}

TEST_F(RemotePane, DoubleClickOnlyWhenReady)
{
    Enter("/", kHome, ssLoggingIn);
    host.State = ssCommand;
    panes.Remote().RemoteDblClick(RowOf("pub"));
    EXPECT_TRUE(source.ChangeDirs.isEmpty());
    host.State = ssReady;
    panes.Remote().RemoteDblClick(RowOf("readme.txt")); // file actions come with transfers
    EXPECT_TRUE(source.ChangeDirs.isEmpty());
    panes.Remote().RemoteDblClick(RowOf("pub"));
    EXPECT_EQ(source.ChangeDirs, QStringList({"pub"}));
}

TEST_F(RemotePane, RawDirectorySaveAndPrint)
{
    Enter("/pub", kHome, ssLoggingIn);
    panes.ViewRawDirectory();
    EXPECT_EQ(dialogs.WindowCaption, "Directory of /pub/");
    EXPECT_EQ(dialogs.WindowLines, kHome);

    const QString path = QDir::temp().filePath("corvane-save-test.txt");
    dialogs.SavePath = path;
    panes.SaveRemoteDirectory();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    saved.remove();
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("\t\t127.0.0.1\t\t/pub/\r")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "\r");
    EXPECT_EQ(lines[2], kHome[0].toUtf8() + "\r");

    const QStringList print = panes.RemoteDirectoryPrintLines(QDateTime(QDate(2024, 3, 9), QTime(14, 5)));
    EXPECT_EQ(print[0], "");
    EXPECT_EQ(print[1], "03/09/24 14:05\t\t127.0.0.1\t\t/pub/");
    EXPECT_EQ(print[2], "");
    EXPECT_EQ(print.mid(3), kHome);
}

// Runs a piece of code with files limited to `bytes`: writing past the limit fails with EFBIG
// the way a full disk fails with ENOSPC (for root too).
class FileSizeLimitScope {
public:
    explicit FileSizeLimitScope(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimitScope()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(RemotePane, SavingTheListingOnAFullDiskSaysSoAndLeavesNoPartFile)
{
    QStringList many;
    for (int i = 0; i < 2000; ++i)
        many << QStringLiteral("-rw-r--r-- 1 a a 100 Jan  5 12:30 file%1.dat").arg(i, 6, 10, QLatin1Char('0'));
    Enter("/pub", many, ssLoggingIn);
    host.State = ssReady;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("listing.txt");
    dialogs.SavePath = path;
    {
        FileSizeLimitScope full(4096);
        panes.SaveRemoteDirectory();
    }
    ASSERT_EQ(prompts.Texts().size(), 1);
    EXPECT_TRUE(prompts.Texts().front().startsWith("Unable to write to " + path)) << prompts.Texts().front().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()); // nothing left half written

    // An earlier good copy stays as it was when the next save fails.
    panes.SaveRemoteDirectory();
    const QByteArray good = [&] { QFile f(path); return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(); }();
    ASSERT_GT(good.size(), 4096);
    {
        FileSizeLimitScope full(4096);
        panes.SaveRemoteDirectory();
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), good);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"listing.txt"});
}

} // namespace

namespace {

TEST(PrintRemoteDirectory, PrintsTextLinesToAPdfFile)
{
    const QString path = QDir::temp().filePath(QStringLiteral("corvane-print-%1.pdf").arg(QCoreApplication::applicationPid()));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QStringList lines{"", "03/09/24 14:05\t\t127.0.0.1\t\t/pub/", ""};
    for (int i = 0; i < 200; ++i) // more than one page
        lines << QStringLiteral("-rw-r--r-- 1 ftp ftp %1 Jan  5 12:30 file%1").arg(i);
    QFont font;
    font.setPointSize(12);
    ASSERT_TRUE(PrintTextLines(printer, lines, font));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    pdf.remove();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
}

} // namespace
