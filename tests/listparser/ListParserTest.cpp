// Listing lines → directory entries, for every layout, with lines captured from real servers.
#include "ftp/ListParser.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTime>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Fixed inputs, so dates are exact: 15 December 2026, 12:30, ISO-like output.
const ListDateTime kNow{2026, 12, 15, 12, 30, 0};
// Returns one format object built on first use and kept for the program's lifetime. ContextFor
// stores its address in every context, so it has to outlive them all. The C locale with fixed
// "yyyy-MM-dd" and "HH:mm" patterns makes the expected dates in the table, such as "2026-12-15
// 12:13", independent of the machine's locale.
const ListDateFormat& IsoFormat()
{
    static const ListDateFormat format(QLocale::c(), QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm"));
    return format;
}

// One expected parse result, written with plain C strings so table rows stay short. Ok false means
// "no entry", and then the other fields are not compared at all. Fields a layout does not fill are
// written as "", because comparison goes through the Describe text.
struct Expected {
    bool Ok = false;
    const char* Name = "";
    const char* Size = "";
    const char* Date = "";
    const char* Owner = "";
    const char* Group = "";
    bool IsDirectory = false;
    bool IsLink = false;
};

// Lines of one case: all but the last must give false (a wrapped VMS entry spans two lines);
// the last gives the expected entry.
struct Row {
    // Selects the layout ParseListLine uses for every line of the row.
    TFTPServerType Kind;
    // Fed in order through one shared carry, so a two-element row exercises a wrapped entry.
    std::vector<std::string> Lines;
    Expected Want;
};

// Value-initialised, so Ok is false. Describe turns it into "(not an entry)" whatever the other
// fields hold.
const Expected kNoEntry{};

// The File, Dir and Link helpers differ only in the two flags. Owner and group default to "" for
// layouts that have no such columns, for example the DOS and VMS rows.
Expected File(const char* name, const char* size, const char* date, const char* owner = "", const char* group = "")
{
    return {true, name, size, date, owner, group, false, false};
}
Expected Dir(const char* name, const char* size, const char* date, const char* owner = "", const char* group = "")
{
    return {true, name, size, date, owner, group, true, false};
}
// The expected name excludes the " -> target" part of the line: "docs -> pub/link-target.txt"
// expects "docs".
Expected Link(const char* name, const char* size, const char* date, const char* owner = "", const char* group = "")
{
    return {true, name, size, date, owner, group, false, true};
}

// Makes raw listing bytes readable in failure messages. Bytes below 0x20 and DEL become "\xNN", so
// ESC shows as "\x1b", and CR, LF and NUL become visible. Bytes from 0x80 upward pass through
// unchanged, so UTF-8 names such as "café" stay legible.
std::string Printable(std::string_view bytes)
{
    std::string out;
    for (char c : bytes) {
        // Converting to unsigned char first keeps bytes from 0x80 upward positive. Otherwise, with
        // a signed char, they would compare below 0x20 and be escaped as control bytes.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            // "\x" plus two hex digits plus the terminator needs 5 bytes, so 8 leaves room.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Turns a whole result into one string, so a single EXPECT_EQ compares every field at once and
// prints both sides in full on a mismatch. When ok is false, the entry's fields are ignored, so a
// failed parse that left junk in the entry still matches kNoEntry.
std::string Describe(bool ok, const ListEntry& e)
{
    if (!ok)
        return "(not an entry)";
    std::ostringstream s;
    s << "Name=\"" << e.Name.toStdString() << "\" Size=\"" << e.Size.toStdString() << "\" Date=\""
      << e.Date.toStdString() << "\" Owner=\"" << e.Owner.toStdString() << "\" Group=\""
      << e.Group.toStdString() << "\"" << (e.IsDirectory ? " dir" : "") << (e.IsLink ? " link" : "");
    return s.str();
}

// Copies the expectation into a ListEntry and reuses the same describer, so both sides of the
// comparison are formatted identically and differ only where the data differs.
std::string Describe(const Expected& x)
{
    ListEntry e;
    e.Name = QString::fromUtf8(x.Name);
    e.Size = QString::fromUtf8(x.Size);
    e.Date = QString::fromUtf8(x.Date);
    e.Owner = QString::fromUtf8(x.Owner);
    e.Group = QString::fromUtf8(x.Group);
    e.IsDirectory = x.IsDirectory;
    e.IsLink = x.IsLink;
    return Describe(x.Ok, e);
}

// Gives the kind as its number, followed by each input line in brackets, escaped through
// Printable.
std::string Describe(const Row& row)
{
    std::string s = "kind " + std::to_string(int(row.Kind)) + ":";
    for (const std::string& line : row.Lines)
        s += " [" + Printable(line) + "]";
    return s;
}

// clang-format off
const std::vector<Row>& Table()
{
    // Built once and shared by every test that walks the table. The order matters to
    // AllRowsAsOneListing, which feeds the rows back to back through one carry and one cache.
    static const std::vector<Row> rows = {
        // pyftpdlib, LIST (it ignores -al and shows no . and ..)
        {ftpstUNIX, {"-rw-r--r--   1 root     root            0 Dec 15 12:13  leading space.txt"}, File(" leading space.txt", "0", "2026-12-15 12:13", "root", "root")},
        {ftpstUNIX, {"drwxr-xr-x   2 root     root         4096 Dec 15 12:13 My Documents"}, Dir("My Documents", "4096", "2026-12-15 12:13", "root", "root")},
        {ftpstUNIX, {"-rw-r--r--   1 root     root       123456 Dec 15 12:13 big.bin"}, File("big.bin", "123456", "2026-12-15 12:13", "root", "root")},
        {ftpstUNIX, {"lrwxrwxrwx   1 root     root           19 Dec 15 12:13 docs -> pub/link-target.txt"}, Link("docs", "19", "2026-12-15 12:13", "root", "root")},
        {ftpstUNIX, {"-rw-r--r--   1 root     root            2 Dec 15 12:13 file with spaces.txt"}, File("file with spaces.txt", "2", "2026-12-15 12:13", "root", "root")},
        {ftpstUNIX, {"lrwxrwxrwx   1 root     root           12 Dec 15 12:13 link with spaces -> My Documents"}, Link("link with spaces", "12", "2026-12-15 12:13", "root", "root")},
        {ftpstUNIX, {"-rw-r--r--   1 root     root            0 Jan 05  1999 old1999.txt"}, File("old1999.txt", "0", "1999-01-05 00:00", "root", "root")},
        {ftpstUNIX, {"-rw-r--r--   1 root     root            0 Dec 12 12:13 recent.txt"}, File("recent.txt", "0", "2026-12-12 12:13", "root", "root")},
        // vsftpd, LIST -al (numeric owner and group, . and ..)
        {ftpstUNIX, {"drwxr-xr-x    4 0        0            4096 Dec 15 12:13 ."}, Dir(".", "4096", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"drwxr-xr-x    4 0        0            4096 Dec 15 12:13 .."}, Dir("..", "4096", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"-rw-r--r--    1 0        0               0 Dec 15 12:13  leading space.txt"}, File(" leading space.txt", "0", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"lrwxrwxrwx    1 0        0              12 Dec 15 12:13 link with spaces -> My Documents"}, Link("link with spaces", "12", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"-rw-r--r--    1 0        0               0 Jan 05  1999 old1999.txt"}, File("old1999.txt", "0", "1999-01-05 00:00", "0", "0")},
        // proftpd, LIST -al (day padded with a space, not a zero)
        {ftpstUNIX, {"drwxr-xr-x   4 0        0            4096 Dec 15 12:13 .."}, Dir("..", "4096", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"lrwxrwxrwx   1 0        0              19 Dec 15 12:13 docs -> pub/link-target.txt"}, Link("docs", "19", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"-rw-r--r--   1 0        0               0 Jan  5  1999 old1999.txt"}, File("old1999.txt", "0", "1999-01-05 00:00", "0", "0")},
        {ftpstUNIX, {"drwxr-xr-x   2 0        0            4096 Dec 15 12:13 My Documents"}, Dir("My Documents", "4096", "2026-12-15 12:13", "0", "0")},
        // pure-ftpd, LIST -al (wider columns)
        {ftpstUNIX, {"drwxr-xr-x    4 0          0                4096 Dec 15 12:13 ."}, Dir(".", "4096", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"-rw-r--r--    1 0          0              123456 Dec 15 12:13 big.bin"}, File("big.bin", "123456", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"-rw-r--r--    1 0          0                   2 Dec 15 12:13 file with spaces.txt"}, File("file with spaces.txt", "2", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"lrwxrwxrwx    1 0          0                  12 Dec 15 12:13 link with spaces -> My Documents"}, Link("link with spaces", "12", "2026-12-15 12:13", "0", "0")},
        {ftpstUNIX, {"-rw-r--r--    1 0          0                   0 Jan  5  1999 old1999.txt"}, File("old1999.txt", "0", "1999-01-05 00:00", "0", "0")},
        // "ls -l" style total lines (none of the four servers above sends one)
        {ftpstUNIX, {"total 148"}, kNoEntry},
        {ftpstUNIX, {"total 0"}, kNoEntry},
        {ftpstUNIX, {""}, kNoEntry},

        // UNIX layout rules
        {ftpstUNIX, {"drwxr-xr-x 2 ftp ftp 512 Jan 5 12:30 pub"}, Dir("pub", "512", "2026-01-05 12:30", "ftp", "ftp")},
        {ftpstUNIX, {"drwxr-xr-x 2 ftp 512 Jan 5 12:30 pub"}, Dir("pub", "512", "2026-01-05 12:30", "ftp")},
        {ftpstUNIX, {"lrwxrwxrwx 1 ftp ftp 15 Jan 5 12:30 docs -> /usr/share/docs"}, Link("docs", "15", "2026-01-05 12:30", "ftp", "ftp")},
        {ftpstUNIX, {"frw-r--r-- 1 ftp ftp 7 Jan 5 12:30 f-type"}, File("f-type", "7", "2026-01-05 12:30", "ftp", "ftp")},
        {ftpstUNIX, {"crw-r--r-- 1 ftp ftp 7 Jan 5 12:30 device"}, kNoEntry},
        // Without a year: a date after the present moment belongs to the year before.
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 1 Dec 15 12:30 now.txt"}, File("now.txt", "1", "2026-12-15 12:30", "ftp", "ftp")},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 1 Dec 15 12:31 minute-later.txt"}, File("minute-later.txt", "1", "2025-12-15 12:31", "ftp", "ftp")},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 1 Dec 20 10:00 future.txt"}, File("future.txt", "1", "2025-12-20 10:00", "ftp", "ftp")},
        // Impossible dates: with a time the line is rejected, with a year the text is kept.
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 1 Feb 30 10:00 feb30.txt"}, kNoEntry},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 1 Jan 5 25:00 hour25.txt"}, kNoEntry},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 1 Foo 5 1999 month0.txt"}, File("month0.txt", "1", "Foo 5 1999", "ftp", "ftp")},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 1 Jan xx 1999 day.txt"}, kNoEntry},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 1 Jan 5 19x9 year.txt"}, kNoEntry},
        // A size beyond 32 bits still marks the group column.
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 5000000000 Jan 5 1999 huge.iso"}, File("huge.iso", "5000000000", "1999-01-05 00:00", "ftp", "ftp")},
        // Names: colour codes, UTF-8, a name that is missing.
        {ftpstUNIX, {"drwxr-xr-x 2 ftp ftp 512 Jan 5 12:30 \x1b[01;34mpub\x1b[0m"}, Dir("pub", "512", "2026-01-05 12:30", "ftp", "ftp")},
        {ftpstUNIX, {"lrwxrwxrwx 1 ftp ftp 4 Jan 5 12:30 \x1b[01;36mdocs\x1b[0m -> \x1b[01;34mpub\x1b[0m"}, Link("docs", "4", "2026-01-05 12:30", "ftp", "ftp")},
        {ftpstUNIX, {"drwxr-xr-x 2 ftp ftp 512 Jan 5 12:30 \x1b[01;34mpub"}, kNoEntry},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 3 Jan 5 1999 caf\xc3\xa9.txt"}, File("caf\xc3\xa9.txt", "3", "1999-01-05 00:00", "ftp", "ftp")},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 3 Jan 5 12:30"}, kNoEntry},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 3 Jan 5 12:30 "}, kNoEntry},
        {ftpstUNIX, {"-rw-r--r-- 1 ftp ftp 3 Jan 5 12:30 crlf.txt\r\n"}, File("crlf.txt", "3", "2026-01-05 12:30", "ftp", "ftp")},
        {ftpstUNIX, {std::string("-rw-r--r-- 1 ftp ftp 3 Jan 5 12:30 nul.txt") + '\0' + "hidden"}, File("nul.txt", "3", "2026-01-05 12:30", "ftp", "ftp")},
        // Servers that show no group column by their kind or their permission style.
        {ftpstRedhat, {"-rw-r--r-- 1 ftp 512 Jan 5 12:30 rh.txt"}, File("rh.txt", "512", "2026-01-05 12:30", "ftp")},
        {ftpstRedhat, {"-rw-r--r-- 1 ftp ftp 512 Jan 5 12:30 rh-with-group.txt"}, kNoEntry},
        {ftpstUNIX, {"- [RWCEAFMS] admin 1024 Jan 05 12:00 netware.txt"}, File("netware.txt", "1024", "2026-01-05 12:00", "admin")},
        {ftpstWarFTPD, {"-rw-r--r-- 1 ftp ftp 10 Jan 5 1999 war.txt"}, File("war.txt", "10", "1999-01-05 00:00", "ftp", "ftp")},

        // DOS / Windows NT layout
        {ftpstWinNT, {"01-15-99  10:30PM       <DIR>          Temp"}, Dir("Temp", "0", "1999-01-15 22:30")},
        {ftpstWinNT, {"01-15-99  12:05AM                 1234 midnight.txt"}, File("midnight.txt", "1234", "1999-01-15 00:05")},
        {ftpstWinNT, {"01-15-99  12:05PM                 1234 noon.txt"}, File("noon.txt", "1234", "1999-01-15 12:05")},
        {ftpstWinNT, {"07-04-70  09:00AM                   10 y70.txt"}, File("y70.txt", "10", "2070-07-04 09:00")},
        {ftpstWinNT, {"07-04-71  09:00AM                   10 y71.txt"}, File("y71.txt", "10", "1971-07-04 09:00")},
        {ftpstWinNT, {"02-03-04  09:15AM                 5678 my file.txt"}, File("my file.txt", "5678", "2004-02-03 09:15")},
        {ftpstWinNT, {"01-15-1999  10:30AM                 77 four-digit.txt"}, File("four-digit.txt", "77", "1999-01-15 10:30")},
        {ftpstWinNT, {"01-15-xx  10:30AM                   12 nodate.txt"}, File("nodate.txt", "12", "")},
        {ftpstWinNT, {"13-15-99  10:30AM                   12 month13.txt"}, kNoEntry},
        {ftpstWinNT, {"01-15-99  01:30PM                   12 afternoon.txt"}, File("afternoon.txt", "12", "1999-01-15 13:30")},
        {ftpstWinNT, {"Directory of C:\\*.*"}, kNoEntry},
        {ftpstWinNT, {""}, kNoEntry},
        {ftpstWinNT, {"-rwxrwxrwx   1 owner    group          1024 Jan  5  1999 unixstyle.txt"}, File("unixstyle.txt", "1024", "1999-01-05 00:00", "owner", "group")},

        // VMS layout
        {ftpstVmsMultinet, {"SUBDIR.DIR;1          1/3          5-MAR-1999 11:11  [SYSTEM]  (RWE,RWE,RE,RE)"}, Dir("SUBDIR", "1/3", "5-MAR-1999 11:11")},
        {ftpstVmsMultinet, {"FILE.TXT;3           12/15       16-JAN-1999 10:22:11  [GROUP,OWNER]  (RWED,RWED,RE,)"}, File("FILE.TXT", "12/15", "16-JAN-1999 10:22:11")},
        {ftpstVmsUcx, {"A_VERY_LONG_FILE_NAME_THAT_THE_SERVER_WRAPS.TXT;1",
                       "                     27/28       12-DEC-1998 09:00:00  [SYSTEM]  (RWED,RWED,RE,)"},
         File("A_VERY_LONG_FILE_NAME_THAT_THE_SERVER_WRAPS.TXT", "27/28", "12-DEC-1998 09:00:00")},
        {ftpstVmsMultinet, {"Directory DISK$USER:[SMITH]"}, kNoEntry},
        {ftpstVmsMultinet, {"Total of 3 files, 43/45 blocks."}, kNoEntry},
        {ftpstVmsMultinet, {".DIR;1          1/3          5-MAR-1999 11:11  [SYSTEM]  (RWE,RWE,RE,RE)"}, kNoEntry},

        // VM and VM/VPS layouts (lines written to their columns; no such server to capture from)
        {ftpstVM, {"PROFILE  EXEC     A1       1234 V        80 01/05/99 12:30:00 DISK01"}, File("PROFILE.EXEC", "1234", "01/05/99 12:30:00")},
        {ftpstVMVPS, {"RDR  PROFILE  4096 F 80 1 12:30 01/05/99 VOL001"}, File(".PROFILE", "4096", "01/05/99 12:30")},
        {ftpstVMVPS, {"===== ======= ===="}, kNoEntry},
        {ftpstVMVPS, {"Dataset totals: 3 files"}, kNoEntry},
        {ftpstVMVPS, {"RDR  PROFILE  4096 rf trks 2"}, kNoEntry},
        {ftpstVMVPS, {"You are at 90% of your track limit"}, kNoEntry},

        // Macintosh layout (dates are kept as the server wrote them)
        {ftpstMacOS, {"drwxrwxrwx               folder        2 May 10  1996 network"}, Dir("network", "2", "May 10 1996")},
        {ftpstMacOS, {"-rw-r--r--     0      2005      2005 Jun 19 15:22 read me"}, File("read me", "2005", "Jun 19 15:22")},
        {ftpstMacOS, {"lrwxrwxrwx               folder        0 May 10  1996 alias -> network"}, Link("alias", "0", "May 10 1996")},
        {ftpstMacOS, {"xrwxrwxrwx               folder        2 May 10  1996 odd"}, kNoEntry},

        // Kinds without a layout of their own
        {ftpstMVS, {"-rw-r--r-- 1 ftp ftp 10 Jan 5 1999 unix-looking.txt"}, kNoEntry},
        {ftpstMVS, {"WYNK01 3390   2003/07/10  1    1  FB      80 27920  PS  PAYROLL.DATA"}, kNoEntry},
        {ftpstAutoDetect, {"-rw-r--r-- 1 ftp ftp 10 Jan 5 1999 auto.txt"}, File("auto.txt", "10", "1999-01-05 00:00", "ftp", "ftp")},
        {ftpstClix, {"01-15-99  10:30PM       <DIR>          Temp"}, kNoEntry},
    };
    // A reference to the static, so callers never copy the vector.
    return rows;
}
// clang-format on

ListParseContext ContextFor(TFTPServerType kind, VmsCarry* carry)
{
    // Now and Format are fixed, so dates without a year resolve the same on any day. Carry may be
    // null, as in YearOfDatesWithoutYear; Cache is left at its default unless the caller sets it.
    ListParseContext context;
    context.ServerType = kind;
    context.Now = kNow;
    context.Format = &IsoFormat();
    context.Carry = carry;
    return context;
}

// Parses one row's lines with the given carry; true when every line but the last gave false.
bool ParseRow(const Row& row, VmsCarry& carry, bool& ok, ListEntry& entry, ListTextCache* cache = nullptr)
{
    // Each row gets a new context, but the carry is the caller's, so what one row leaves in it can
    // reach the next row.
    ListParseContext context = ContextFor(row.Kind, &carry);
    context.Cache = cache;
    // Starts true, so a one-line row, which has no leading lines, always passes this check.
    bool leadingLinesRejected = true;
    for (std::size_t i = 0; i < row.Lines.size(); ++i) {
        // The entry is reset before each line, so only the last line's entry and result reach the
        // caller; earlier lines only affect leadingLinesRejected.
        entry = ListEntry();
        ok = ParseListLine(context, row.Lines[i], entry);
        // The condition i + 1 < size holds for every line except the last, whose result is judged
        // against Want instead.
        if (i + 1 < row.Lines.size() && ok)
            leadingLinesRejected = false;
    }
    return leadingLinesRejected;
}

void ExpectRow(const Row& row, bool leadingRejected, bool ok, const ListEntry& entry)
{
    // Fails when the first half of a wrapped VMS pair was already accepted as an entry on its own.
    EXPECT_TRUE(leadingRejected) << "input: " << Describe(row) << "\n  a wrapped line gave an entry";
    EXPECT_EQ(Describe(ok, entry), Describe(row.Want)) << "input: " << Describe(row);
}

// A new carry per row and no cache, so each row is judged in isolation.
TEST(ListParser, EachRowAlone)
{
    for (const Row& row : Table()) {
        VmsCarry carry;
        bool ok = false;
        ListEntry entry;
        const bool leadingRejected = ParseRow(row, carry, ok, entry);
        ExpectRow(row, leadingRejected, ok, entry);
    }
}

// The carry and the cache are declared outside the loop and shared by all rows; any state one row
// leaves behind shows up as a mismatch in a later row.
TEST(ListParser, AllRowsAsOneListing)
{
    // One listing: nothing a row leaves behind (a wrapped line, a remembered owner or date) may
    // change the next row.
    VmsCarry carry;
    ListTextCache cache;
    for (const Row& row : Table()) {
        bool ok = false;
        ListEntry entry;
        const bool leadingRejected = ParseRow(row, carry, ok, entry, &cache);
        ExpectRow(row, leadingRejected, ok, entry);
    }
}

// Checks which output fields a layout writes. The UNIX line without a group column leaves Group as
// it was, while the DOS layout overwrites Owner with empty text and leaves Group untouched.
TEST(ListParser, FieldsKeepOutputsTheLayoutDoesNotProduce)
{
    VmsCarry carry;
    ListEntry entry;
    entry.Owner = QStringLiteral("kept");
    entry.Group = QStringLiteral("kept");
    // "ftp 512" has one text column before the size, so it is read as the owner and no group is
    // taken.
    ASSERT_TRUE(ParseListLine(ContextFor(ftpstUNIX, &carry), "drwxr-xr-x 2 ftp 512 Jan 5 12:30 pub", entry));
    EXPECT_EQ(entry.Group, QStringLiteral("kept"));  // group-less line
    EXPECT_EQ(entry.Owner, QStringLiteral("ftp"));

    entry.Owner = QStringLiteral("stale");
    // The same carry is reused across kinds here; the DOS layout does not use it.
    ASSERT_TRUE(ParseListLine(ContextFor(ftpstWinNT, &carry), "01-15-99  10:30PM       <DIR>          Temp", entry));
    EXPECT_TRUE(entry.Owner.isEmpty());  // the DOS layout clears the owner
    EXPECT_EQ(entry.Group, QStringLiteral("kept"));
}

// A VMS name alone on a line is held in the carry until a line with the remaining columns arrives;
// only that second line yields the entry.
TEST(ListParser, WrappedVmsEntryNeedsItsSecondHalf)
{
    VmsCarry carry;
    ListEntry entry;
    const ListParseContext vms = ContextFor(ftpstVmsMultinet, &carry);
    // The ";2" version suffix marks this as a VMS name line, so it is stored and the call returns
    // false.
    EXPECT_FALSE(ParseListLine(vms, "LONGNAME.TXT;2", entry));
    EXPECT_FALSE(ParseListLine(vms, "", entry));  // still only the name: keeps waiting
    // The joined entry takes its name from the first line with ";2" stripped, and its size and
    // date from this one.
    ASSERT_TRUE(ParseListLine(vms, "  12/15  16-JAN-1999 10:22:11  [X]  (RWED)", entry));
    EXPECT_EQ(entry.Name, QStringLiteral("LONGNAME.TXT"));
    EXPECT_EQ(entry.Size, QStringLiteral("12/15"));
    // Completing the entry empties the carry, so the next line starts fresh.
    EXPECT_TRUE(carry.Text.empty());

    // Two listings at once keep apart: each has its own carry.
    VmsCarry other;
    // A second context with its own carry, standing for a second listing read at the same time.
    const ListParseContext browser = ContextFor(ftpstVmsMultinet, &other);
    // The name goes into the first carry only, so the complete line parsed through the other
    // context is unaffected.
    EXPECT_FALSE(ParseListLine(vms, "FIRST.TXT;1", entry));
    ASSERT_TRUE(ParseListLine(browser, "OTHER.TXT;1  1/1  1-JAN-2000 00:00  [X]  (R)", entry));
    EXPECT_EQ(entry.Name, QStringLiteral("OTHER.TXT"));
    // The first context still holds "FIRST.TXT;1", so its continuation line joins that name and
    // not "OTHER.TXT".
    ASSERT_TRUE(ParseListLine(vms, "   5/6  2-FEB-2001 01:02  [X]  (R)", entry));
    EXPECT_EQ(entry.Name, QStringLiteral("FIRST.TXT"));
    EXPECT_EQ(entry.Size, QStringLiteral("5/6"));
}

// Feeds 10000 name-only lines without any continuation; each must be refused, and the carry must
// never grow past kVmsCarryLimit.
TEST(ListParser, VmsCarryStaysBounded)
{
    VmsCarry carry;
    ListEntry entry;
    const ListParseContext vms = ContextFor(ftpstVmsMultinet, &carry);
    for (int i = 0; i < 10000; ++i)
        EXPECT_FALSE(ParseListLine(vms, "NAME_ONLY.TXT;1", entry));
    EXPECT_LE(carry.Text.size(), kVmsCarryLimit);
}

// Now overrides kNow for each case; Date is the expected ISO text, or nullptr when the line must
// give no entry.
struct YearCase {
    ListDateTime Now;
    const char* Line;
    const char* Date;  // nullptr: no entry
};

// A date without a year is placed in Now's year, or in the year before if that moment would be
// after Now. With Now at 2027-01-01 00:10, "Jan 1 00:10" stays in 2027, while "Jan 1 00:11" is one
// minute ahead and so becomes 2026. A February 29 seen from 2025 must come from 2024: from January
// 2025 that leap day is in the past and is kept, but from March 2025 the case expects no entry at
// all.
TEST(ListParser, YearOfDatesWithoutYear)
{
    const YearCase cases[] = {
        {{2027, 1, 1, 0, 10, 0}, "-rw-r--r-- 1 a b 1 Dec 31 23:59 x", "2026-12-31 23:59"},
        {{2027, 1, 1, 0, 10, 0}, "-rw-r--r-- 1 a b 1 Jan 1 00:10 x", "2027-01-01 00:10"},
        {{2027, 1, 1, 0, 10, 0}, "-rw-r--r-- 1 a b 1 Jan 1 00:11 x", "2026-01-01 00:11"},
        // A leap day seen from the next year's January is last year's; from March it cannot be.
        {{2025, 1, 10, 9, 0, 0}, "-rw-r--r-- 1 a b 1 Feb 29 10:00 x", "2024-02-29 10:00"},
        {{2025, 3, 10, 9, 0, 0}, "-rw-r--r-- 1 a b 1 Feb 29 10:00 x", nullptr},
        {{2024, 3, 10, 9, 0, 0}, "-rw-r--r-- 1 a b 1 Feb 29 10:00 x", "2024-02-29 10:00"},
    };
    for (const YearCase& c : cases) {
        // No carry is passed; the UNIX layout is expected to parse these single lines without one.
        ListParseContext context = ContextFor(ftpstUNIX, nullptr);
        context.Now = c.Now;
        ListEntry entry;
        const bool ok = ParseListLine(context, c.Line, entry);
        EXPECT_EQ(ok, c.Date != nullptr) << c.Line << " at " << c.Now.Year << "-" << c.Now.Month << "-" << c.Now.Day;
        // Guarding on c.Date as well avoids building a QString from nullptr when ok comes back
        // true against expectation.
        if (ok && c.Date) {
            EXPECT_EQ(entry.Date, QString::fromUtf8(c.Date)) << c.Line;
        }
    }
}

// Field is what FieldOf returns for index N, and Rest is what RestAfter returns for the same
// index.
struct FieldCase {
    const char* Line;
    int N;
    const char* Field;
    const char* Rest;
};

// These cases are the specification of the two helpers. FieldOf needs a separator after the field,
// so the last field reads as "". Runs of spaces between fields still count as one gap for FieldOf,
// while RestAfter removes only one separator and keeps the remaining spaces. In "a b c", RestAfter
// gives "b c" for both 0 and 1 and "c" for 2.
TEST(ListParser, FieldOfAndRestAfter)
{
    const FieldCase cases[] = {
        {"a b c", 0, "a", "b c"},
        {"a b c", 1, "b", "b c"},  // RestAfter(1) skips one field
        {"a b c", 2, "", "c"},      // the last field cannot be read by FieldOf
        {"a b c", 3, "", ""},
        {"a   b   c d", 1, "b", "  b   c d"},
        {"a   b   c d", 2, "c", "  c d"},  // one separator removed, further spaces kept
        {" a b", 0, "", "a b"},            // a leading space makes an empty first field
        {" a b", 1, "a", "a b"},
        {"x y name -> target", 2, "name", "name"},
        {"x y  -> target", 2, "->", ""},  // the arrow right after the separator leaves nothing
        {"", 0, "", ""},
        {"single", 0, "", ""},
    };
    // The messages print the raw line and index, because the strings are plain ASCII here.
    for (const FieldCase& c : cases) {
        EXPECT_EQ(std::string(FieldOf(c.Line, c.N)), c.Field) << "FieldOf(\"" << c.Line << "\", " << c.N << ")";
        EXPECT_EQ(std::string(RestAfter(c.Line, c.N)), c.Rest) << "RestAfter(\"" << c.Line << "\", " << c.N << ")";
    }
}

// MonthOf accepts only the twelve English three-letter abbreviations with exactly this
// capitalisation and returns 1 to 12. Anything else returns 0: other cases, longer or shorter
// text, the empty string, or another language's abbreviation.
TEST(ListParser, MonthTableIsExact)
{
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(MonthOf(months[m]), m + 1) << months[m];
    for (const char* other : {"jan", "JAN", "Janu", "Ja", "", "Mai"})
        EXPECT_EQ(MonthOf(other), 0) << other;
}

// --- robustness: damaged lines never crash, never read outside the line, never give a bad name ---

struct Damage {
    // The kind all of this damage record's lines were fed under.
    TFTPServerType Kind;
    // Every line fed so far, concatenated, so a name joined from a wrapped pair can still be found
    // as a substring.
    std::string Input;  // every line fed, joined, for the substring check and the message
};

// A name read from a line is never empty, never holds a line break, NUL or link arrow, and (for
// layouts that take it from the line) is a piece of what was fed.
void ExpectSaneName(bool ok, const ListEntry& entry, const Damage& damage)
{
    if (!ok)
        return;
    // Checked as UTF-8 bytes, so the substring test compares like with like against the raw input.
    const QByteArray name = entry.Name.toUtf8();
    const std::string where = "kind " + std::to_string(int(damage.Kind)) + " input [" + Printable(damage.Input) + "]";
    ASSERT_FALSE(name.isEmpty()) << where;
    for (char c : {'\r', '\n', '\0'})
        ASSERT_FALSE(name.contains(c)) << where << " name [" << Printable(name.toStdString()) << "]";
    // A name still holding " ->" would mean the link target was not split off.
    ASSERT_FALSE(name.contains(" ->")) << where;
    // The VM and VPS layouts build names from separate columns, as in "PROFILE.EXEC" or
    // ".PROFILE", so their names need not appear in the input.
    const ListLayout layout = LayoutOf(damage.Kind);
    // (A damaged UTF-8 sequence decodes to U+FFFD, which is no longer a piece of the bytes.)
    if (layout != ListLayout::Vm && layout != ListLayout::Vps && !entry.Name.contains(QChar::ReplacementCharacter)) {
        // For every other layout, the name must be a run of bytes the server actually sent;
        // anything else means bytes were invented or read from outside the line.
        ASSERT_NE(damage.Input.find(name.toStdString()), std::string::npos) << where << " name [" << Printable(name.toStdString()) << "]";
    }
}

// All lines share one carry, so a line split in two can pass through the VMS wrap path. A new
// entry per line keeps earlier results from leaking into later checks.
void FeedDamaged(TFTPServerType kind, const std::vector<std::string>& lines)
{
    VmsCarry carry;
    const ListParseContext context = ContextFor(kind, &carry);
    Damage damage{kind, {}};
    for (const std::string& line : lines) {
        damage.Input += line;
        ListEntry entry;
        // A copy sized exactly to the line, so a sanitizer build sees any read past its end.
        const std::vector<char> exact(line.begin(), line.end());
        // Passing a view over the exact buffer, rather than the std::string, removes the trailing
        // terminator the string would provide.
        const bool ok = ParseListLine(context, std::string_view(exact.data(), exact.size()), entry);
        ExpectSaneName(ok, entry, damage);
    }
}

// For every line and every cut point from 0 to its length, feeds seven variants: the head alone,
// head then tail as two lines, the tail alone, and the whole line with a space, three spaces, a
// tab or CRLF inserted. A 40-byte line gives 41 cuts and 287 feeds.
TEST(ListParserRobustness, SplitTruncatedAndSpaced)
{
    for (const Row& row : Table()) {
        for (const std::string& line : row.Lines) {
            for (std::size_t cut = 0; cut <= line.size(); ++cut) {
                const std::string head = line.substr(0, cut);
                const std::string tail = line.substr(cut);
                FeedDamaged(row.Kind, {head});                 // truncated
                FeedDamaged(row.Kind, {head, tail});           // split over two lines
                FeedDamaged(row.Kind, {tail});
                FeedDamaged(row.Kind, {head + " " + tail});    // a space inserted
                FeedDamaged(row.Kind, {head + "   " + tail});
                FeedDamaged(row.Kind, {head + "\t" + tail});
                FeedDamaged(row.Kind, {head + "\r\n" + tail});
                // ASSERTs inside ExpectSaneName only return from that helper, so this check stops
                // the whole test after the first bad name instead of flooding the output.
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// Walks kinds 0 to ftpstCount − 1, so this assumes the server types are numbered contiguously from
// zero.
TEST(ListParserRobustness, EveryKindOnEveryRow)
{
    // Lines of one layout read with another kind's layout: no crash, no bad name.
    for (int kind = 0; kind < ftpstCount; ++kind) {
        for (const Row& row : Table()) {
            FeedDamaged(TFTPServerType(kind), row.Lines);
            if (HasFatalFailure())
                return;
        }
    }
}

// --- dates in the locale's short formats ---

TEST(ListDateFormat, MatchesQLocaleForManyLocales)
{
    // Chosen to cover 12- and 24-hour clocks, non-Latin scripts and digits, and right-to-left
    // locales, which between them exercise most of the short format patterns QLocale produces.
    const char* names[] = {"C", "en_US", "en_GB", "de_DE", "fr_FR", "es_ES", "it_IT", "nl_NL", "pt_BR",
                           "ru_RU", "pl_PL", "cs_CZ", "sv_SE", "fi_FI", "tr_TR", "ja_JP", "zh_CN", "zh_TW",
                           "ko_KR", "ar_EG", "fa_IR", "he_IL", "hi_IN", "th_TH", "el_GR", "hu_HU", "bg_BG"};
    for (const char* name : names) {
        const QLocale locale(QString::fromLatin1(name));
        // The expected text is built directly by QLocale from the same short formats, joined by
        // one space, so any pattern ListDateFormat renders differently shows up as a mismatch.
        const ListDateFormat format = ListDateFormat::FromLocale(locale);
        const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
        const QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
        QString out;
        for (int year : {1971, 1999, 2000, 2026, 2070}) {
            for (int month = 1; month <= 12; ++month) {
                for (int hour : {0, 1, 11, 12, 13, 23}) {
                    // The day month*2+1 runs from 3 to 25, which exists in every month including
                    // February. The minute (hour*7)%60 gives 0, 7, 17, 24, 31 and 41, so minutes
                    // vary too, and hours 0, 11, 12, 13 and 23 cover the AM/PM edges.
                    const ListDateTime when{year, month, month * 2 + 1, hour, (hour * 7) % 60, 0};
                    // out is reused across iterations, so Format must replace its contents, not
                    // append to them.
                    format.Format(when, out);
                    const QString want = locale.toString(QDate(year, month, when.Day), dateFormat) + u' '
                                         + locale.toString(QTime(hour, when.Minute), timeFormat);
                    // Stops at the first mismatch and names the locale and both patterns, because
                    // one bad pattern would otherwise fail hundreds of times.
                    ASSERT_EQ(out, want) << name << " " << dateFormat.toStdString() << " " << timeFormat.toStdString();
                }
            }
        }
    }
}

// For these locales the short formats must be handled directly, not through the fallback path that
// UsesFallback reports.
TEST(ListDateFormat, CommonLocalesDoNotFallBack)
{
    for (const char* name : {"C", "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP"}) {
        const ListDateFormat format = ListDateFormat::FromLocale(QLocale(QString::fromLatin1(name)));
        EXPECT_FALSE(format.UsesFallback()) << name;
    }
}

// TListingParser takes the system locale and the real clock instead of a fixed context, so the
// expectations are computed from QLocale() and the current date at run time.
TEST(ListingParser, UsesTheSystemFormatsAndClock)
{
    TListingParser parser(ftpstUNIX);
    ListEntry entry;
    ASSERT_TRUE(parser.ParseListLine(QByteArrayView("-rw-r--r-- 1 a b 1 Jan 5 1999 x"), entry));
    const QLocale locale;
    EXPECT_EQ(entry.Date, locale.toString(QDate(1999, 1, 5), QLocale::ShortFormat) + u' '
                              + locale.toString(QTime(0, 0), QLocale::ShortFormat));

    // A date of today without a year is this year's.
    const QDate today = QDate::currentDate();
    // The month abbreviation is taken from the C locale, which gives the English form that MonthOf
    // accepts, whatever the system locale is. The day is written without zero padding.
    const QByteArray line = "-rw-r--r-- 1 a b 1 " + QByteArray(QLocale::c().toString(today, QStringLiteral("MMM")).toLatin1())
                            + ' ' + QByteArray::number(today.day()) + " 00:00 today";
    // Exercises the QString overload as well as the QByteArrayView one used above.
    ASSERT_TRUE(parser.ParseListLine(QString::fromLatin1(line), entry));
    // Today at 00:00 is not after the current moment, so it must stay in this year.
    EXPECT_EQ(entry.Date, locale.toString(today, QLocale::ShortFormat) + u' ' + locale.toString(QTime(0, 0), QLocale::ShortFormat));
    EXPECT_EQ(entry.Name, QStringLiteral("today"));
}

// BeginListing must discard a name carried over from a listing that ended mid-entry, so the next
// full line is read on its own and keeps its own name.
TEST(ListingParser, BeginListingForgetsAWrappedVmsLine)
{
    TListingParser parser(ftpstVmsMultinet);
    ListEntry entry;
    EXPECT_FALSE(parser.ParseListLine(QByteArrayView("CUT.TXT;1"), entry));
    parser.BeginListing(ftpstVmsMultinet);
    // After BeginListing, this complete line must parse as its own entry, named from its own first
    // column.
    ASSERT_TRUE(parser.ParseListLine(QByteArrayView("NEW.TXT;1  1/1  1-JAN-2000 00:00  [X]  (R)"), entry));
    EXPECT_EQ(entry.Name, QStringLiteral("NEW.TXT"));
}

} // namespace
