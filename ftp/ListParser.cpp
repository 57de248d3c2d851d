#include "ftp/ListParser.h"
#include "ftp/NameCodec.h"

#include "ftp/MlsdParser.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <initializer_list>
#include <tuple>

namespace {

using std::string_view;
constexpr auto npos = string_view::npos;

constexpr string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The fields FieldOf reads (0 to kMax - 1), found in one pass over the line.
class Fields {
public:
    static constexpr int kMax = 8;

    explicit Fields(string_view line)
    {
        const std::size_t len = line.size();
        std::size_t i = 0;
        for (int k = 0; k < kMax; ++k) {
            const std::size_t start = i;
            while (i < len && line[i] != ' ')
                ++i;
            if (i == len)
                break;  // no space follows: this field and all later ones read as empty
            m_field[k] = line.substr(start, i - start);
            while (i < len && line[i] == ' ')
                ++i;
        }
    }
    string_view operator()(int n) const { return m_field[n]; }

private:
    string_view m_field[kMax];
};

// Fields joined by single spaces, on the stack unless the text is unusually long.
class Joined {
public:
    Joined(std::initializer_list<string_view> parts)
    {
        std::size_t size = parts.size() - 1;
        for (string_view part : parts)
            size += part.size();
        char* out = m_small;
        if (size > sizeof m_small) {
            m_large.resize(size);
            out = m_large.data();
        }
        m_view = string_view(out, size);
        bool first = true;
        for (string_view part : parts) {
            if (!first)
                *out++ = ' ';
            first = false;
            out = std::copy(part.begin(), part.end(), out);
        }
    }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;
    string_view View() const { return m_view; }

private:
    char m_small[64];
    std::string m_large;
    string_view m_view;
};

bool IsDigits(string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

string_view TrimSpaces(string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// A decimal number, surrounding spaces allowed. Values too large for a date part saturate.
bool NumberOf(string_view s, int& value)
{
    s = TrimSpaces(s);
    if (!IsDigits(s))
        return false;
    value = 0;
    for (char c : s)
        value = value > 100'000'000 ? 1'000'000'000 : value * 10 + (c - '0');
    return true;
}

// Characters from..from+count-1 (counted from 1); positions outside the text are simply absent.
string_view Chars(string_view s, long from, long count)
{
    long first = std::max(from, 1L);
    const long last = std::min(from + count - 1, long(s.size()));
    if (last < first)
        return {};
    return s.substr(std::size_t(first - 1), std::size_t(last - first + 1));
}

// Writes bytes as text into out, reusing out's buffer for the plain ASCII that listings are made of.
void AssignText(QString& out, string_view bytes)
{
    const auto n = qsizetype(bytes.size());
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out = QString::fromUtf8(bytes.data(), n);
            return;
        }
    }
    out.resize(n);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (char c : bytes)
        *d++ = char16_t(static_cast<unsigned char>(c));
}

// A name through the session's codec when it is not plain ASCII (plain ASCII reads the same in
// every encoding a site can choose, and costs nothing extra).
void AssignName(const ListParseContext& context, QString& out, string_view bytes)
{
    if (context.Names) {
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                out = context.Names->Decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
                return;
            }
        }
    }
    AssignText(out, bytes);
}

// Like AssignText, but a text that repeats the previous line's shares one string with it. A new
// text is written into the caller's buffer (no allocation when the caller reuses its entry); the
// second time in a row it is kept in the slot, and from then on every entry shares it.
void AssignCached(QString& out, string_view bytes, ListTextCache::Slot* slot)
{
    if (!slot) {
        AssignText(out, bytes);
        return;
    }
    if (slot->Valid && string_view(slot->Bytes) == bytes) {
        if (slot->Text.isNull()) {
            out = QString();  // the slot keeps this one: never write into a buffer someone shares
            AssignText(out, bytes);
            slot->Text = out;
        } else {
            out = slot->Text;
        }
        return;
    }
    AssignText(out, bytes);
    slot->Bytes.assign(bytes);
    slot->Text = QString();
    slot->Valid = true;
}

void AssignJoined(QString& out, std::initializer_list<string_view> parts)
{
    const Joined text(parts);
    AssignText(out, text.View());
}

bool ValidTime(int hour, int minute) { return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59; }

// "Jan 5 12:30" or "Jan 5 1999". False when the line must be rejected; an impossible date with a
// year is kept as the server's text.
bool ConvertUnixDate(string_view text, const ListParseContext& context, QString& date)
{
    ListDateTime when;
    if (!NumberOf(Chars(text, 5, 2), when.Day))
        return false;
    when.Month = MonthOf(Chars(text, 1, 3));
    const std::size_t colon = text.find(':');
    if (colon != npos) {
        const long p = long(colon) + 1;
        if (!NumberOf(Chars(text, p - 2, 2), when.Hour) || !NumberOf(Chars(text, p + 1, 2), when.Minute))
            return false;
        // Without a year the date is the latest one not after the present moment.
        const ListDateTime& now = context.Now;
        const bool later = std::tie(when.Month, when.Day, when.Hour, when.Minute)
                           > std::tie(now.Month, now.Day, now.Hour, now.Minute);
        when.Year = later ? now.Year - 1 : now.Year;
        if (!QDate::isValid(when.Year, when.Month, when.Day) || !ValidTime(when.Hour, when.Minute))
            return false;
    } else {
        if (!NumberOf(Chars(text, long(text.size()) - 3, 4), when.Year))
            return false;
        if (!QDate::isValid(when.Year, when.Month, when.Day)) {
            AssignText(date, text);
            return true;
        }
    }
    context.Format->Format(when, date);
    return true;
}

// "01-15-99 10:30PM". False when the line must be rejected.
bool ConvertDosDate(string_view text, const ListParseContext& context, QString& date)
{
    ListDateTime when;
    if (!NumberOf(Chars(text, 7, 2), when.Year)) {
        date.clear();
        return true;
    }
    // Servers set to four-digit years write 01-15-1999: read the whole year rather than
    // taking its century digits for the two-digit year.
    if (text.find(' ') == 10 && IsDigits(Chars(text, 7, 4)))
        NumberOf(Chars(text, 7, 4), when.Year);
    else
        when.Year += when.Year <= 70 ? 2000 : 1900;

    const std::size_t colon = text.find(':');
    const long p = colon == npos ? 0 : long(colon) + 1;
    if (!NumberOf(Chars(text, 1, 2), when.Month) || !NumberOf(Chars(text, 4, 2), when.Day)
        || colon == npos || !NumberOf(Chars(text, p - 2, 2), when.Hour)
        || !NumberOf(Chars(text, p + 1, 2), when.Minute))
        return false;
    if (text.find("PM") != npos && when.Hour != 12)
        when.Hour += 12;
    else if (text.find("AM") != npos && when.Hour == 12)
        when.Hour = 0;
    if (!QDate::isValid(when.Year, when.Month, when.Day) || !ValidTime(when.Hour, when.Minute))
        return false;
    context.Format->Format(when, date);
    return true;
}

// The date conversion, sharing its result between lines with the same date text as AssignCached
// shares other fields (listings often hold runs of files written in the same minute).
bool ConvertDate(string_view text, const ListParseContext& context, QString& date,
                 bool (*convert)(string_view, const ListParseContext&, QString&), ListTextCache::Slot ListTextCache::*which)
{
    ListTextCache* cache = context.Cache;
    if (!cache)
        return convert(text, context, date);
    ListTextCache::Slot& slot = cache->*which;
    if (slot.Valid && string_view(slot.Bytes) == text) {
        if (!slot.Text.isNull()) {
            date = slot.Text;
            return true;
        }
        date = QString();
        if (!convert(text, context, date))
            return false;
        slot.Text = date;
        return true;
    }
    if (!convert(text, context, date))
        return false;
    slot.Bytes.assign(text);
    slot.Text = QString();
    slot.Valid = true;
    return true;
}

// Terminal colour codes around a name ("ESC[01;34mpub ESC[0m"): keep the text between the first
// "m" and the next escape character. Without a closing escape character nothing is kept.
string_view StripColour(string_view name)
{
    if (name.empty() || name.front() != '\x1b')
        return name;
    const std::size_t m = name.find('m');
    if (m == npos)
        return {};
    name.remove_prefix(m + 1);
    const std::size_t escape = name.find('\x1b');
    if (escape == npos)
        return {};
    return name.substr(0, escape);
}

// The type character shared by the UNIX and Mac layouts. False for anything but a file,
// a directory or a link.
bool ReadType(string_view line, bool& isDirectory, bool& isLink)
{
    if (line.empty())
        return false;
    isDirectory = line.front() == 'd';
    isLink = line.front() == 'l';
    return isDirectory || isLink || line.front() == '-' || line.front() == 'f';
}

bool ParseUnix(const ListParseContext& context, string_view line, ListEntry& entry)
{
    bool isDirectory = false;
    bool isLink = false;
    if (!ReadType(line, isDirectory, isLink))
        return false;
    const Fields field(line);
    // Some servers leave out the group column; then the fifth field is the month, not a size.
    // Sizes of any length count as numbers: a file beyond 4 GB still has a group column.
    const bool noGroup = field(1).starts_with('[') || context.ServerType == ftpstRedhat || !IsDigits(field(4));
    const int shift = noGroup ? 0 : 1;
    const string_view name = StripColour(RestAfter(line, 7 + shift));
    if (name.empty())
        return false;
    const Joined dateText{field(4 + shift), field(5 + shift), field(6 + shift)};
    if (!ConvertDate(dateText.View(), context, entry.Date, ConvertUnixDate, &ListTextCache::UnixDate))
        return false;
    entry.IsDirectory = isDirectory;
    entry.IsLink = isLink;
    ListTextCache* cache = context.Cache;
    AssignCached(entry.Owner, field(2), cache ? &cache->Owner : nullptr);
    if (!noGroup)
        AssignCached(entry.Group, field(3), cache ? &cache->Group : nullptr);
    AssignText(entry.Size, field(3 + shift));
    AssignName(context, entry.Name, name);
    return true;
}

bool ParseDos(const ListParseContext& context, string_view line, ListEntry& entry)
{
    if (line.find("*.*") != npos)
        return false;
    const Fields field(line);
    const bool isDirectory = field(2) == "<DIR>";
    string_view name = RestAfter(line, 3);
    if (isDirectory) {
        // Directory lines pad "<DIR>" with spaces up to the name column; the padding is no part
        // of the name.
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
    }
    if (name.empty())
        return false;
    const Joined dateText{field(0), field(1)};
    if (!ConvertDate(dateText.View(), context, entry.Date, ConvertDosDate, &ListTextCache::DosDate))
        return false;
    entry.IsDirectory = isDirectory;
    entry.IsLink = false;
    entry.Owner.clear();
    AssignText(entry.Size, isDirectory ? string_view("0") : field(2));
    AssignName(context, entry.Name, name);
    return true;
}

bool ParseVms(const ListParseContext& context, string_view line, ListEntry& entry)
{
    VmsCarry* carry = context.Carry;
    if (carry && !carry->Text.empty()) {
        carry->Joined.assign(carry->Text);
        carry->Joined.append(line);
        carry->Text.clear();
        line = carry->Joined;
    }
    if (line.find(';') == npos) {
        if (carry)
            carry->Text.clear();
        return false;
    }
    const Fields field(line);
    string_view name = field(0);
    if (name.empty()) {
        // The server wrapped the entry: the rest follows on the next line.
        if (carry && line.size() <= kVmsCarryLimit)
            carry->Text.assign(line);
        return false;
    }
    name = name.substr(0, name.find(';'));  // the version number is dropped
    const std::size_t dir = name.find(".DIR");
    if (dir != npos)
        name = name.substr(0, dir);
    if (name.empty())
        return false;
    entry.IsDirectory = dir != npos;
    AssignName(context, entry.Name, name);
    AssignText(entry.Size, field(1));
    AssignJoined(entry.Date, {field(2), field(3)});
    return true;
}

bool ParseVm(const ListParseContext& context, string_view line, ListEntry& entry)
{
    const Fields field(line);
    std::string name(field(0));  // file name and file type, joined with a dot
    name += '.';
    name.append(field(1));
    AssignName(context, entry.Name, name);
    AssignText(entry.Size, field(3));
    AssignJoined(entry.Date, {field(6), field(7)});
    entry.IsDirectory = false;
    return true;
}

bool ParseVps(const ListParseContext& context, string_view line, ListEntry& entry)
{
    for (string_view marker : {string_view("="), string_view("totals:"), string_view(" rf trks"), string_view("track limit")}) {
        if (line.find(marker) != npos)
            return false;
    }
    const Fields field(line);
    std::string name(".");
    name.append(field(1));
    AssignName(context, entry.Name, name);
    AssignText(entry.Size, field(2));
    AssignJoined(entry.Date, {field(7), field(6)});
    entry.IsDirectory = false;
    return true;
}

bool ParseMac(const ListParseContext& context, string_view line, ListEntry& entry)
{
    bool isDirectory = false;
    bool isLink = false;
    if (!ReadType(line, isDirectory, isLink))
        return false;
    const Fields field(line);
    // Files show two fork sizes, directories an item count: the date starts one field later for files.
    const int shift = isDirectory || isLink ? 0 : 1;
    const string_view name = RestAfter(line, 6 + shift);
    if (name.empty())
        return false;
    entry.IsDirectory = isDirectory;
    entry.IsLink = isLink;
    AssignText(entry.Size, field(2));
    AssignJoined(entry.Date, {field(3 + shift), field(4 + shift), field(5 + shift)});
    AssignName(context, entry.Name, name);
    return true;
}

// A listing line ends at its line break; a NUL byte ends it too, so no name ever carries one.
string_view CutAtLineEnd(string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\r' || c == '\n' || c == '\0')
            return line.substr(0, i);
    }
    return line;
}

} // namespace

std::string_view FieldOf(std::string_view line, int n)
{
    const std::size_t len = line.size();
    std::size_t i = 0;
    for (int k = 0; k < n; ++k) {
        while (i < len && line[i] != ' ')
            ++i;
        if (i == len)
            return {};
        while (i < len && line[i] == ' ')
            ++i;
    }
    const std::size_t start = i;
    while (i < len && line[i] != ' ')
        ++i;
    if (i == len)
        return {};
    return line.substr(start, i - start);
}

std::string_view RestAfter(std::string_view line, int n)
{
    const std::size_t len = line.size();
    std::size_t i = 0;
    for (int k = 1; k < n; ++k) {
        const std::size_t space = line.find(' ', i);
        if (space == npos)
            return {};
        i = space + 1;
        while (i < len && line[i] == ' ')
            ++i;
    }
    const std::size_t space = line.find(' ', i);
    if (space == npos)
        return {};
    std::string_view rest = line.substr(space + 1);
    const std::size_t arrow = rest.find(" ->");
    if (arrow != npos)
        rest = rest.substr(0, arrow);
    return rest;
}

int MonthOf(std::string_view name)
{
    for (int m = 0; m < 12; ++m) {
        if (kMonths[m] == name)
            return m + 1;
    }
    return 0;
}

ListLayout LayoutOf(TFTPServerType serverType)
{
    switch (serverType) {
    case ftpstDefault:
    case ftpstUNIX:
    case ftpstRedhat:
    case ftpstULTRIX:
    case ftpstU5000:
    case ftpstSINTFTPD:
    case ftpstWarFTPD:
        return ListLayout::Unix;
    // Kinds with no layout of their own. Nearly every server answers LIST in the UNIX layout
    // whatever its system, and that layout accepts only lines that start with a type character
    // and carry a readable date, so a line in any other layout still gives no entry.
    case ftpstAutoDetect:
    case ftpstCorvaned:
    case ftpstClix:
    case ftpstQVT:
    case ftpstNCSA:
    case ftpstChameleon:
    case ftpstMacFtpd:
        return ListLayout::Unix;
    case ftpstWinNT:
        return ListLayout::Dos;
    case ftpstVmsMultinet:
    case ftpstVmsUcx:
        return ListLayout::Vms;
    case ftpstVM:
        return ListLayout::Vm;
    case ftpstVMVPS:
        return ListLayout::Vps;
    case ftpstMacOS:
        return ListLayout::Mac;
    case ftpstMVS:  // data set listings fit none of the layouts
        return ListLayout::None;
    }
    return ListLayout::None;
}

// A line of an MLSD listing: "fact=value;...; name" with a type fact. No LIST layout starts
// with a word of facts like that (permissions, a date, a VMS name with ";version"), so a listing
// read back from the cache is told apart the same way as one just received.
static bool IsMlsdLine(std::string_view line)
{
    const std::size_t space = line.find(' ');
    if (space == npos || space == 0 || line[space - 1] != ';')
        return false;
    bool typeGiven = false;
    std::size_t at = 0;
    while (at < space) {
        const std::size_t end = line.find(';', at);
        const std::string_view fact = line.substr(at, end - at);
        const std::size_t eq = fact.find('=');
        if (eq == npos || eq == 0)
            return false;
        const std::string_view key = fact.substr(0, eq);
        typeGiven = typeGiven
            || (key.size() == 4 && std::equal(key.begin(), key.end(), "type", [](char a, char b) {
                   return (a | 0x20) == b;
               }));
        at = end + 1;
    }
    return typeGiven;
}

// An MLSD entry as the panes show entries; the listed folder and its parent are no entries.
static bool ParseMlsd(const ListParseContext& context, std::string_view line, ListEntry& entry)
{
    const std::optional<TMlsdEntry> mlsd = ParseMlsdLine(QByteArrayView(line.data(), qsizetype(line.size())));
    if (!mlsd || mlsd->Type == TMlsdType::mtCurrentDir || mlsd->Type == TMlsdType::mtParentDir)
        return false;
    FillListEntry(*mlsd, *context.Format, entry);
    return true;
}

bool ParseListLine(const ListParseContext& context, std::string_view line, ListEntry& entry)
{
    line = CutAtLineEnd(line);
    if (IsMlsdLine(line))
        return ParseMlsd(context, line, entry);
    ListLayout layout = LayoutOf(context.ServerType);
    // Windows NT servers switched to UNIX-style listings show "owner" in every line.
    if (context.ServerType == ftpstWinNT && line.find("owner") != npos)
        layout = ListLayout::Unix;
    switch (layout) {
    case ListLayout::Unix: return ParseUnix(context, line, entry);
    case ListLayout::Dos: return ParseDos(context, line, entry);
    case ListLayout::Vms: return ParseVms(context, line, entry);
    case ListLayout::Vm: return ParseVm(context, line, entry);
    case ListLayout::Vps: return ParseVps(context, line, entry);
    case ListLayout::Mac: return ParseMac(context, line, entry);
    case ListLayout::None: return false;
    }
    return false;
}

TListingParser::TListingParser(TFTPServerType serverType)
{
    BeginListing(serverType);
}

void TListingParser::BeginListing(TFTPServerType serverType)
{
    m_format = ListDateFormat::FromLocale(QLocale());
    const QDateTime now = QDateTime::currentDateTime();
    const QDate day = now.date();
    const QTime time = now.time();
    m_context.Now = {day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
    m_context.ServerType = serverType;
    m_context.Format = &m_format;
    m_context.Carry = &m_carry;
    m_context.Cache = &m_cache;
    m_carry.Clear();
    m_cache = ListTextCache();
}

bool TListingParser::ParseListLine(QByteArrayView line, ListEntry& entry)
{
    return ::ParseListLine(m_context, std::string_view(line.data(), std::size_t(line.size())), entry);
}

bool TListingParser::ParseListLine(const QString& line, ListEntry& entry)
{
    const QByteArray bytes = line.toUtf8();
    return ParseListLine(QByteArrayView(bytes), entry);
}
