#pragma once
// Directory listing parser: turns one line of a LIST reply into a directory entry, with the layout
// of the server's kind (UNIX, DOS/Windows NT, VMS, VM, VM/VPS, Macintosh). A line of an MLSD
// listing ("type=file;size=3;modify=...; name") is read as such whatever the server's kind, so
// listings kept in the cache read back the same; its cdir and pdir lines are no entries.
//
// ParseListLine is a pure function: everything it depends on (the server kind, the present moment
// for UNIX dates without a year, the locale's date and time formats, and the wrapped-line state of
// a VMS listing) comes in through ListParseContext. TListingParser is the thin wrapper the program
// uses: it takes the present moment and the formats from the system and keeps one VMS carry per
// listing, so two listings parsed at the same time never join each other's lines.
//
// Lines are the server's bytes. Text fields are decoded as UTF-8, the same conversion the FTP
// engine applies to everything it sends and receives, so a name sent back to the server in a
// command reaches it as the bytes it listed.
#include "ftp/FtpTypes.h"
#include "ftp/ListDateFormat.h"

#include <QByteArrayView>
#include <QString>
#include <string>
#include <string_view>

class TNameCodec;

// One directory entry. Fields a layout does not produce keep what the caller put there.
struct ListEntry {
    QString Name;   // without a link target and without colour codes; "." and ".." included
    QString Size;   // as the server printed it ("0" for DOS directories)
    QString Date;   // UNIX and DOS: local short date and time; other layouts: the server's text
    QString Owner;
    QString Group;
    bool IsDirectory = false;
    bool IsLink = false;
};

// The first half of a VMS entry that the server wrapped onto two lines. One per listing.
struct VmsCarry {
    std::string Text;
    std::string Joined;  // scratch: the carried half followed by the next line
    void Clear() { Text.clear(); }
};

// Longest wrapped VMS text kept for the next line. A real wrapped entry is one file name; a
// server sending nothing but name-only lines would otherwise grow the carry without end.
constexpr std::size_t kVmsCarryLimit = 4096;

// Texts that repeat from line to line in a listing (owner, group, date), kept so that equal
// fields share one string instead of each entry holding a copy. Belongs to one listing: the
// dates it holds were converted with that listing's clock and formats.
struct ListTextCache {
    struct Slot {
        std::string Bytes;
        QString Text;
        bool Valid = false;
    };
    Slot Owner;
    Slot Group;
    Slot UnixDate;
    Slot DosDate;
};

struct ListParseContext {
    TFTPServerType ServerType = ftpstDefault;
    ListDateTime Now;                          // local time; the year for "Jan 5 12:30"
    const ListDateFormat* Format = nullptr;    // must be set
    VmsCarry* Carry = nullptr;                 // must be set for the VMS kinds
    ListTextCache* Cache = nullptr;            // optional; changes no result, only sharing
    // Optional: decodes names that are not plain ASCII (the site's encoding, or UTF-8 with the
    // Latin-1 fallback) and remembers their bytes, so the name goes back to the server as listed.
    // Without it such names are read as UTF-8.
    TNameCodec* Names = nullptr;
};

// True when the line is an entry; entry then holds it. False for totals, headers, blank lines and
// anything else that is not an entry (entry may then be partly written). The line ends at the
// first CR, LF or NUL.
bool ParseListLine(const ListParseContext& context, std::string_view line, ListEntry& entry);

// Field N + 1 of the line after every run of spaces is reduced to one space (N = 0 is the first
// field). A field that no space follows is empty: the last field of a line cannot be read this way.
std::string_view FieldOf(std::string_view line, int n);

// The text after field N: N - 1 fields are skipped together with the spaces after them, then one
// more field and exactly one space, so a name keeps any further leading spaces. A link's target
// (from " ->" on) is cut off. Empty when the line has fewer fields.
std::string_view RestAfter(std::string_view line, int n);

// 1 to 12 for "Jan" to "Dec" (exact letter case), 0 for anything else.
int MonthOf(std::string_view name);

// The layout a server kind's listings are read with.
enum class ListLayout : unsigned char { None, Unix, Dos, Vms, Vm, Vps, Mac };
ListLayout LayoutOf(TFTPServerType serverType);

// What the program uses: one object per listing (or reused with BeginListing).
class TListingParser {
public:
    explicit TListingParser(TFTPServerType serverType = ftpstDefault);
    TListingParser(const TListingParser&) = delete;  // the context points into this object
    TListingParser& operator=(const TListingParser&) = delete;

    // Starts a new listing: takes the present moment and the locale's short formats again and
    // forgets any wrapped VMS line of the previous listing.
    void BeginListing(TFTPServerType serverType);

    bool ParseListLine(QByteArrayView line, ListEntry& entry);
    bool ParseListLine(const QString& line, ListEntry& entry);
    // The session's name codec (TFtp::NameCodec); null: names read as UTF-8.
    void SetNameCodec(TNameCodec* codec) { m_context.Names = codec; }

private:
    ListDateFormat m_format;
    VmsCarry m_carry;
    ListTextCache m_cache;
    ListParseContext m_context;
};
