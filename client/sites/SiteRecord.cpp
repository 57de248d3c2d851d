/*
 * Holds the fixed tables behind a site's settings and the conversions between their stored text
 * and their values. Server types and security choices are constant arrays exposed as spans, and
 * the encoding list is built at each call from the code pages that Qt can convert here. Security
 * is stored as a mode's number, or as empty for plain FTP. Options are one decimal digit per
 * setting, read by Parse and written back by ToString.
 */
#include "client/sites/SiteRecord.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

// The position in this array is the index stored as two digits in the options string. Parse
// accepts only indexes below the array's size.
constexpr std::array<TServerTypeEntry, 20> ServerTypes{{
    {"Auto-Detect", ftpstAutoDetect},
    {"Unix", ftpstUNIX},
    {"Unix (clone)", ftpstRedhat},
    {"Windows NT", ftpstWinNT},
    {"Corvaned", ftpstCorvaned},
    {"Ultrix", ftpstULTRIX},
    {"U5000", ftpstU5000},
    {"SIntFtpd", ftpstSINTFTPD},
    {"VMS MultiNet", ftpstVmsMultinet},
    {"VMS UCX", ftpstVmsUcx},
    {"MVS", ftpstMVS},
    {"Clix", ftpstClix},
    {"QVT", ftpstQVT},
    {"NCSA", ftpstNCSA},
    {"Chameleon", ftpstChameleon},
    {"VM", ftpstVM},
    {"VMVPS", ftpstVMVPS},
    {"MacFtpd", ftpstMacFtpd},
    {"MacOs", ftpstMacOS},
    {"WarFTPD", ftpstWarFTPD},
}};

constexpr std::array<TSecurityEntry, 4> SecurityChoices{{
    {"Plain FTP (not encrypted)", TTlsMode::tmPlain},
    {"Explicit TLS if the server offers it", TTlsMode::tmExplicitIfOffered},
    {"Explicit TLS required", TTlsMode::tmExplicitRequired},
    {"Implicit TLS", TTlsMode::tmImplicit},
}};

// The caller must keep position within 1..size(), since nothing here checks it. Example:
// Digit("3120000000", 2) gives 1.
int Digit(const QString& text, int position)  // 1-based; -1 when not a digit
{
    const QChar c = text[position - 1];
    return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : -1;
}

// Only the digits 1 and 2 count. A 0, a 3 to 9 or a non-digit all read as UseDefault, so an
// unknown value falls back to the default rather than failing.
int TriState(const QString& text, int position)
{
    const int d = Digit(text, position);
    return (d == SiteOptions::On || d == SiteOptions::Off) ? d : SiteOptions::UseDefault;
}

}  // namespace

std::span<const TServerTypeEntry> ServerTypeList() { return ServerTypes; }

std::span<const TSecurityEntry> SecurityList() { return SecurityChoices; }

// Each entry's mode is written with QString::number and compared as text. A leading zero or a sign
// never matches, and such a value falls through to the stricter choice below.
TTlsMode ParseSiteSecurity(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return TTlsMode::tmPlain;
    for (const TSecurityEntry& entry : SecurityChoices) {
        if (t == QString::number(int(entry.Mode)))
            return entry.Mode;
    }
    return TTlsMode::tmExplicitRequired;
}

QString SiteSecurityText(TTlsMode mode)
{
    // Plain is written as empty, so it survives a round trip: empty parses to plain, and plain
    // writes empty again.
    return mode == TTlsMode::tmPlain ? QString() : QString::number(int(mode));
}

QList<TEncodingEntry> SiteEncodingList()
{
    // Code pages servers still send: western European first, then the others users meet.
    static const char* const candidates[][2] = {
        {"ISO-8859-1", "Latin-1 (ISO-8859-1)"},
        {"ISO-8859-15", "Latin-9 (ISO-8859-15)"},
        {"windows-1252", "Western (Windows-1252)"},
        {"ISO-8859-2", "Central European (ISO-8859-2)"},
        {"windows-1250", "Central European (Windows-1250)"},
        {"windows-1251", "Cyrillic (Windows-1251)"},
        {"KOI8-R", "Cyrillic (KOI8-R)"},
        {"ISO-8859-7", "Greek (ISO-8859-7)"},
        {"Shift_JIS", "Japanese (Shift_JIS)"},
        {"EUC-JP", "Japanese (EUC-JP)"},
        {"GBK", "Chinese Simplified (GBK)"},
        {"Big5", "Chinese Traditional (Big5)"},
        {"EUC-KR", "Korean (EUC-KR)"},
    };
    // The first entry, with an empty value, is the default and is present even when no candidate
    // converts.
    QList<TEncodingEntry> list{{QString(), QStringLiteral("UTF-8 (other names as Latin-1)")}};
    for (const auto& [value, name] : candidates) {
        // A code page is offered only when it can be both decoded and encoded, since names go both
        // ways.
        if (QStringDecoder(value).isValid() && QStringEncoder(value).isValid())
            list.append({QLatin1String(value), QLatin1String(name)});
    }
    return list;
}

SiteOptions SiteOptions::Parse(const QString& text)
{
    SiteOptions o;
    // More than 4 characters means at least 5, so positions 1 to 5 are all in range for Digit.
    if (text.size() > 4) {
        const int mode = Digit(text, 1);
        // A mode digit outside ModeAscii..ModeUseDefault, or a non-digit, leaves TransferMode at
        // ModeUseDefault.
        if (mode >= ModeAscii && mode <= ModeUseDefault)
            o.TransferMode = mode;
        o.AntiIdle = TriState(text, 2);
        o.RestoreState = TriState(text, 3);
        o.LogSession = TriState(text, 4);
        o.RenameExtensions = text.size() >= 5 && Digit(text, 5) == 1;
    }
    // A string of 5 to 9 characters, or of 11 or more, keeps the defaults for positions 6 to 8.
    if (text.size() == 10) {
        o.ShowHidden = TriState(text, 6);
        const int tens = Digit(text, 7), ones = Digit(text, 8);
        // Example: "3000000120" gives tens 1 and ones 2, so index 12. A pair such as 5 and 0 gives
        // 50, which is past the table, so the index stays 0.
        if (tens >= 0 && ones >= 0 && tens * 10 + ones < int(ServerTypes.size()))
            o.ServerTypeIndex = tens * 10 + ones;
    }
    return o;
}

QString SiteOptions::ToString() const
{
    // Each value must be 0..9 to stay a single digit. ServerTypeIndex is split into two digits for
    // that reason.
    auto digit = [](int v) { return QChar(char16_t(u'0' + v)); };
    QString s;
    s += digit(TransferMode);
    s += digit(AntiIdle);
    s += digit(RestoreState);
    s += digit(LogSession);
    s += digit(RenameExtensions ? 1 : 0);
    s += digit(ShowHidden);
    s += digit(ServerTypeIndex / 10);
    s += digit(ServerTypeIndex % 10);
    // Positions 9 and 10 are padding. Parse never reads them, but they make the length 10 that
    // positions 6 to 8 require.
    s += QStringLiteral("00");
    return s;
}
