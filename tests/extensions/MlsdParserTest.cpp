// MLSD and MLST lines: the lines the loopback peers sent for the same folder (pyftpdlib, proftpd,
// pure-ftpd; vsftpd has no MLSD), forms other servers use, and lines that are not entries.
#include "ftp/ListDateFormat.h"
#include "ftp/ListParser.h"
#include "ftp/MlsdParser.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds expected times; Ms defaults to 0 because most modify facts carry whole seconds.
QDateTime Utc(int Y, int Mo, int D, int H, int Mi, int S, int Ms = 0)
{
    // Qt::UTC because MLSD times are UTC, and the test checks the time spec as well as the value.
    return QDateTime(QDate(Y, Mo, D), QTime(H, Mi, S, Ms), Qt::UTC);
}

// One expected entry per raw line. Mode -1 and empty Owner, Group and Target mean that fact was
// absent, so rows from servers without UNIX facts can stop after Modified.
struct Row {
    const char* Line;
    QByteArray Name;
    TMlsdType Type;
    // -1 means unset: cdir and pdir lines without size, or a value that cannot be read. The
    // pure-ftpd "sizd=4096" on a directory counts as its size.
    qint64 Size;
    QDateTime Modified;
    int Mode = -1;
    // Owner and Group take UNIX.ownername and UNIX.groupname when sent (proftpd), else the numeric
    // UNIX.uid and UNIX.gid (pure-ftpd).
    QByteArray Owner = {};
    QByteArray Group = {};
    // Filled only from text after "OS.unix=slink:"; empty for "slink:" alone and for "symlink".
    QByteArray Target = {};
};

TEST(MlsdLine, RealServerLines)
{
    // "20261215184532" reads as 2026-12-15 18:45:32 UTC, the time every peer gave here.
    const QDateTime T = Utc(2026, 12, 15, 18, 45, 32);
    const QDateTime Old = Utc(2001, 2, 3, 12, 0, 0);
    // Fact names match in any case ("Type", "Modify"). ".123" gives 123 ms and ".5" gives 500 ms,
    // so the fraction is read as a decimal fraction. INT64_MAX is accepted, but 20 digits overflow
    // and leave Size unset. Month 13, 13 digits or mode 0999 leave only that field unset.
    const std::vector<Row> Rows = {
        // pyftpdlib
        {"modify=20261215184532;perm=radfwMT;size=31;type=file;unique=fe00ga72186; name with spaces.txt",
         "name with spaces.txt", TMlsdType::mtFile, 31, T},
        {"modify=20261215184532;perm=eldfmMTcp;size=4096;type=dir;unique=fe00ga72194; folder with spaces",
         "folder with spaces", TMlsdType::mtDir, 4096, T},
        {"modify=20010203120000;perm=radfwMT;size=17;type=file;unique=fe00ga721a0; old.txt", "old.txt",
         TMlsdType::mtFile, 17, Old},
        {"modify=20261215184532;perm=radfwMT;size=3146962;type=file;unique=fe00ga721a4; big.bin", "big.bin",
         TMlsdType::mtFile, 3146962, T},
        // proftpd
        {"modify=20261215184532;perm=adfrw;size=3146962;type=file;unique=FE00UA721FC;UNIX.group=65534;"
         "UNIX.groupname=ftptest;UNIX.mode=0644;UNIX.owner=65534;UNIX.ownername=ftptest; big.bin",
         "big.bin", TMlsdType::mtFile, 3146962, T, 0644, "ftptest", "ftptest"},
        {"modify=20261215184532;perm=flcdmpe;type=cdir;unique=FE00UA721EB;UNIX.group=65534;"
         "UNIX.groupname=ftptest;UNIX.mode=0755;UNIX.owner=65534;UNIX.ownername=ftptest; .",
         ".", TMlsdType::mtCurrentDir, -1, T, 0755, "ftptest", "ftptest"},
        {"modify=20261215184532;perm=flcdmpe;type=pdir;unique=FE00UA721EB;UNIX.group=65534;"
         "UNIX.groupname=ftptest;UNIX.mode=0755;UNIX.owner=65534;UNIX.ownername=ftptest; ..",
         "..", TMlsdType::mtParentDir, -1, T, 0755, "ftptest", "ftptest"},
        {"modify=20261215184532;perm=adfrw;size=9;type=OS.unix=symlink;unique=FE00UA721F9;UNIX.group=65534;"
         "UNIX.groupname=ftptest;UNIX.mode=0777;UNIX.owner=65534;UNIX.ownername=ftptest; link-to-hello.txt",
         "link-to-hello.txt", TMlsdType::mtLink, 9, T, 0777, "ftptest", "ftptest"},
        // pure-ftpd
        {"type=dir;sizd=4096;modify=20261215184532;UNIX.mode=0755;UNIX.uid=65534;UNIX.gid=65534;unique=fe00ga72224; "
         "tree",
         "tree", TMlsdType::mtDir, 4096, T, 0755, "65534", "65534"},
        {"type=OS.unix=slink:;size=9;modify=20261215184532;UNIX.mode=0777;UNIX.uid=65534;UNIX.gid=65534;"
         "unique=fe00ga7222f; link-to-hello.txt",
         "link-to-hello.txt", TMlsdType::mtLink, 9, T, 0777, "65534", "65534"},
        {"type=file;size=0;modify=20261215184532;UNIX.mode=0644;UNIX.uid=65534;UNIX.gid=65534;unique=fe00ga7222c; "
         "empty.txt",
         "empty.txt", TMlsdType::mtFile, 0, T, 0644, "65534", "65534"},
        // Forms of other servers and of RFC 3659's examples.
        {"Type=cdir;Modify=19981107085215;Perm=el; /tmp", "/tmp", TMlsdType::mtCurrentDir, -1,
         Utc(1998, 11, 7, 8, 52, 15)},
        {"type=OS.unix=slink:/srv/ftp/hello.txt;size=9;modify=20200101000000; link", "link", TMlsdType::mtLink, 9,
         Utc(2020, 1, 1, 0, 0, 0), -1, {}, {}, "/srv/ftp/hello.txt"},
        {"type=OS.unix=chr-13/29;modify=20200101000000; tty", "tty", TMlsdType::mtOther, -1,
         Utc(2020, 1, 1, 0, 0, 0)},
        {"modify=20090202011556.123;perm=adfrw;size=0;type=file; test.txt", "test.txt", TMlsdType::mtFile, 0,
         Utc(2009, 2, 2, 1, 15, 56, 123)},
        {"modify=20090202011556.5;type=file; half", "half", TMlsdType::mtFile, -1, Utc(2009, 2, 2, 1, 15, 56, 500)},
        {"size=9223372036854775807;type=file; huge", "huge", TMlsdType::mtFile, 9223372036854775807LL, QDateTime()},
        // Names keep every byte after the one space: leading blanks, semicolons, equals signs, 8-bit.
        {"type=file;size=1;   two leading blanks", "  two leading blanks", TMlsdType::mtFile, 1, QDateTime()},
        {"type=file;size=1; a;b=c d", "a;b=c d", TMlsdType::mtFile, 1, QDateTime()},
        {"type=file;size=2; caf\xc3\xa9", "caf\xc3\xa9", TMlsdType::mtFile, 2, QDateTime()},
        {"type=file;size=2; caf\xe9", "caf\xe9", TMlsdType::mtFile, 2, QDateTime()},
        // No facts at all: the line starts with the space.
        {" bare name", "bare name", TMlsdType::mtFile, -1, QDateTime()},
        // Values that cannot be read leave their field unset; the entry stays.
        {"type=file;size=12x;modify=20261315000000;UNIX.mode=0999; odd", "odd", TMlsdType::mtFile, -1, QDateTime()},
        {"type=file;size=99999999999999999999;modify=2026121518453; odd2", "odd2", TMlsdType::mtFile, -1,
         QDateTime()},
        // A leap second shows as the last second of its minute.
        {"type=file;modify=20161231235960; leap", "leap", TMlsdType::mtFile, -1, Utc(2016, 12, 31, 23, 59, 59)},
    };
    // ASSERT stops the row before an empty optional would be dereferenced below.
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.Line);
        const auto E = ParseMlsdLine(QByteArrayView(R.Line));
        ASSERT_TRUE(E.has_value());
        EXPECT_EQ(E->Name, R.Name);
        // Compared as int, so a mismatch prints readable numbers.
        EXPECT_EQ(int(E->Type), int(R.Type));
        EXPECT_EQ(E->Size, R.Size);
        EXPECT_EQ(E->Modified, R.Modified);
        // Only a valid time has a meaningful spec; rows expecting no time skip this check.
        if (R.Modified.isValid()) {
            EXPECT_EQ(E->Modified.timeSpec(), Qt::UTC);
        }
        // Expected modes are octal literals, so UNIX.mode=0644 must be read as octal.
        EXPECT_EQ(E->UnixMode, R.Mode);
        EXPECT_EQ(E->Owner, R.Owner);
        EXPECT_EQ(E->Group, R.Group);
        EXPECT_EQ(E->LinkTarget, R.Target);
    }
}

// Text before the name must be empty or a run of name=value facts, each ended by ";", followed by
// one space and a non-empty name. The LIST lines fail on this shape.
TEST(MlsdLine, LinesThatAreNotEntries)
{
    const char* Lines[] = {
        "",
        "type=file;size=1;",          // no name
        "type=file;size=1; ",         // empty name
        "type=file;size=1",           // facts without their ";" and no name
        "total 12",                   // a LIST line
        "-rw-r--r-- 1 a b 3 Jan 1 2020 x", // a LIST line: facts must be name=value;
        "=x; name",                   // a fact without a name
        "type; name",                 // a fact without "="
    };
    for (const char* L : Lines)
        EXPECT_FALSE(ParseMlsdLine(QByteArrayView(L)).has_value()) << L;
    // The length is given so the NUL stays inside the array; a name holding NUL or a line feed
    // must refuse the whole line.
    const QByteArray WithNul("type=file; a\0b", 14);
    EXPECT_FALSE(ParseMlsdLine(WithNul).has_value());
    EXPECT_FALSE(ParseMlsdLine(QByteArrayView("type=file; a\nb")).has_value());
}

// On the control connection the entry line starts with a space, and the name is the path as the
// client sent it.
TEST(MlsdLine, MlstEntryLineOfTheControlConnection)
{
    // As pyftpdlib and proftpd answered "MLST hello.txt".
    const auto E = ParseMlstLine(QByteArrayView(
        " modify=20261215184532;perm=adfrw;size=60;type=file;unique=FE00UA721F9;UNIX.group=65534;"
        "UNIX.groupname=ftptest;UNIX.mode=0644;UNIX.owner=65534;UNIX.ownername=ftptest; /hello.txt"));
    ASSERT_TRUE(E.has_value());
    EXPECT_EQ(E->Name, QByteArray("/hello.txt"));
    EXPECT_EQ(E->Size, 60);
    // The reply's "250-" header is not an entry.
    EXPECT_FALSE(ParseMlstLine(QByteArrayView("250-Listing \"/hello.txt\":")).has_value());
}

// FillListEntry turns a parsed entry into the pane's ListEntry. An unset size shows as "0", and
// the 8-bit name "caf\xe9" must come out as the same text as its UTF-8 form.
TEST(MlsdLine, FillsThePanesEntry)
{
    // Date and time patterns are separate; the expected Date joins them with one space.
    const ListDateFormat Format(QLocale::c(), QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm"));
    struct Case {
        const char* Line;
        QString Name;
        QString Size;
        bool Dir, Link;
    };
    const std::vector<Case> Cases = {
        {"type=file;size=3146962;modify=20261215184532; big.bin", "big.bin", "3146962", false, false},
        {"type=dir;sizd=4096;modify=20261215184532; tree", "tree", "4096", true, false},
        {"type=OS.unix=symlink;size=9;modify=20261215184532; link", "link", "9", false, true},
        {"type=file;size=2;modify=20261215184532; caf\xe9", QString::fromUtf8("caf\xc3\xa9"), "2", false, false},
        {"type=file;modify=20261215184532; nosize", "nosize", "0", false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Line);
        const auto E = ParseMlsdLine(QByteArrayView(C.Line));
        ASSERT_TRUE(E.has_value());
        ListEntry Out;
        FillListEntry(*E, Format, Out);
        EXPECT_EQ(Out.Name, C.Name);
        EXPECT_EQ(Out.Size, C.Size);
        EXPECT_EQ(Out.IsDirectory, C.Dir);
        EXPECT_EQ(Out.IsLink, C.Link);
        // The UTC time is shown in local time.
        const QDateTime Local = Utc(2026, 12, 15, 18, 45, 32).toLocalTime();
        EXPECT_EQ(Out.Date, Local.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
}

// The listing parser reads MLSD lines whatever kind of server it was told (MLSD does not depend
// on SYST); the listed folder and its parent are no entries; LIST lines stay LIST lines even when
// a name looks like facts.
TEST(MlsdLine, ListingParserReadsMlsdLinesBesideListLines)
{
    // Server kinds differ between cases to show the kind changes nothing for MLSD lines.
    const struct {
        TFTPServerType Kind;
        const char* Line;
        bool Entry;
        QString Name;
        bool Dir, Link;
    } Cases[] = {
        {ftpstUNIX, "type=file;size=31;modify=20261215184532; name with spaces.txt", true, "name with spaces.txt", false, false},
        {ftpstDefault, "Type=Dir;Modify=20261215184532; tree", true, "tree", true, false},
        {ftpstVmsMultinet, "type=OS.unix=slink:;size=9;modify=20261215184532; link-to-hello.txt", true, "link-to-hello.txt", false, true},
        {ftpstWinNT, "modify=20261215184532;perm=el;type=dir; sub dir", true, "sub dir", true, false},
        {ftpstUNIX, "type=cdir;modify=20261215184532; .", false, {}, false, false},
        {ftpstUNIX, "type=pdir;modify=20261215184532; ..", false, {}, false, false},
        {ftpstUNIX, "size=3;modify=20261215184532; no type fact", false, {}, false, false},
        {ftpstUNIX, "-rw-r--r-- 1 u g 3 Jan 01 2020 type=file; x", true, "type=file; x", false, false},
        {ftpstUNIX, "total 12", false, {}, false, false},
    };
    // A fresh parser per case, so no state carries from one line to the next.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Line);
        TListingParser Parser(C.Kind);
        ListEntry E;
        // The returned bool says whether E was filled. A line with no type fact is no entry here,
        // although ParseMlsdLine alone accepts a factless line as a file.
        ASSERT_EQ(Parser.ParseListLine(QByteArrayView(C.Line), E), C.Entry);
        if (!C.Entry)
            continue;
        EXPECT_EQ(E.Name, C.Name);
        EXPECT_EQ(E.IsDirectory, C.Dir);
        EXPECT_EQ(E.IsLink, C.Link);
    }
}

// The attribute text the panes show for an MLSD entry, as ls would write it.
TEST(MlsdLine, UnixAttributesFromTypeAndMode)
{
    // Mode bits render as ls does: 4755 puts "s" in the owner execute place, 2644 gives "S"
    // because group has no execute bit, and 1777 gives "t".
    const struct {
        const char* Line;
        const char* Text;
    } Cases[] = {
        {"type=file;UNIX.mode=0644; f", "-rw-r--r--"},
        {"type=dir;UNIX.mode=0755; d", "drwxr-xr-x"},
        {"type=OS.unix=symlink;UNIX.mode=0777; l", "lrwxrwxrwx"},
        {"type=cdir;UNIX.mode=0700; .", "drwx------"},
        {"type=file;UNIX.mode=4755; suid", "-rwsr-xr-x"},
        {"type=file;UNIX.mode=2644; sgid", "-rw-r-Sr--"},
        {"type=dir;UNIX.mode=1777; tmp", "drwxrwxrwt"},
        {"type=file;size=1; no mode", ""},
        {"type=file;UNIX.mode=0999; bad mode", ""},
    };
    // A missing or unreadable mode must give empty text, not a guessed one.
    for (const auto& C : Cases) {
        const auto E = ParseMlsdLine(QByteArrayView(C.Line));
        ASSERT_TRUE(E.has_value()) << C.Line;
        EXPECT_EQ(UnixAttributes(*E), QString::fromLatin1(C.Text)) << C.Line;
    }
}

} // namespace
