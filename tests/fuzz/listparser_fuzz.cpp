// libFuzzer target for the listing parser.
// Input: byte 0 chooses the server kind, byte 1 the present moment, the date format and whether
// repeated texts are shared (ListTextCache), checking then that sharing changes no result; the rest
// is a listing whose lines (split at LF) are parsed in order with one VMS carry, as one listing.
// Besides the sanitizers' checks, every entry's name must be sound and the field helpers must
// stay inside the line.
#include "ftp/ListParser.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool Inside(std::string_view part, std::string_view whole)
{
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void CheckName(const ListEntry& entry)
{
    Require(!entry.Name.isEmpty());
    Require(!entry.Name.contains(u'\r') && !entry.Name.contains(u'\n') && !entry.Name.contains(QChar(0)));
    Require(!entry.Name.contains(QStringLiteral(" ->")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const ListDateFormat formats[] = {
        ListDateFormat(QLocale::c(), QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm")),
        ListDateFormat(QLocale(QStringLiteral("en_US")), QStringLiteral("M/d/yy"), QStringLiteral("h:mm AP")),
        ListDateFormat(QLocale(QStringLiteral("de_DE")), QStringLiteral("dd.MM.yy"), QStringLiteral("HH:mm")),
    };
    static const ListDateTime nows[] = {
        {2026, 12, 15, 12, 30, 0}, {2027, 1, 1, 0, 0, 0}, {2024, 2, 29, 23, 59, 59}, {1, 1, 1, 0, 0, 0},
    };
    VmsCarry carry;
    VmsCarry plainCarry;
    ListTextCache cache;
    const bool shared = data[1] & 0x80;
    ListParseContext context;
    context.ServerType = TFTPServerType(data[0] % ftpstCount);
    context.Now = nows[data[1] % std::size(nows)];
    context.Format = &formats[((data[1] & 0x7f) / std::size(nows)) % std::size(formats)];
    context.Carry = &carry;
    context.Cache = shared ? &cache : nullptr;
    ListParseContext plain = context;  // the same listing without sharing, for comparison
    plain.Carry = &plainCarry;
    plain.Cache = nullptr;

    const std::string_view listing(reinterpret_cast<const char*>(data + 2), size - 2);
    std::size_t start = 0;
    while (start <= listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos)
            end = listing.size();
        const std::string_view line = listing.substr(start, end - start);
        if (start == 0) {  // once per input: the helpers cost more than the parse under coverage tracing
            for (int n = 0; n < 10; ++n) {
                Require(Inside(FieldOf(line, n), line));
                Require(Inside(RestAfter(line, n), line));
            }
        }
        ListEntry entry;
        const bool ok = ParseListLine(context, line, entry);
        if (ok)
            CheckName(entry);
        if (shared) {
            ListEntry alone;
            Require(ParseListLine(plain, line, alone) == ok);
            if (ok) {
                Require(alone.Name == entry.Name && alone.Size == entry.Size && alone.Date == entry.Date);
                Require(alone.Owner == entry.Owner && alone.Group == entry.Group);
                Require(alone.IsDirectory == entry.IsDirectory && alone.IsLink == entry.IsLink);
            }
        }
        Require(carry.Text.size() <= kVmsCarryLimit);
        start = end + 1;
    }
    return 0;
}
