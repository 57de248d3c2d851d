#include "client/sites/SiteRecord.h"

#include <array>

namespace {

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

int Digit(const QString& text, int position)  // 1-based; -1 when not a digit
{
    const QChar c = text[position - 1];
    return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : -1;
}

int TriState(const QString& text, int position)
{
    const int d = Digit(text, position);
    return (d == SiteOptions::On || d == SiteOptions::Off) ? d : SiteOptions::UseDefault;
}

}  // namespace

std::span<const TServerTypeEntry> ServerTypeList() { return ServerTypes; }

SiteOptions SiteOptions::Parse(const QString& text)
{
    SiteOptions o;
    if (text.size() > 4) {
        const int mode = Digit(text, 1);
        if (mode >= ModeAscii && mode <= ModeUseDefault)
            o.TransferMode = mode;
        o.AntiIdle = TriState(text, 2);
        o.RestoreState = TriState(text, 3);
        o.LogSession = TriState(text, 4);
        o.RenameExtensions = text.size() >= 5 && Digit(text, 5) == 1;
    }
    if (text.size() == 10) {
        o.ShowHidden = TriState(text, 6);
        const int tens = Digit(text, 7), ones = Digit(text, 8);
        if (tens >= 0 && ones >= 0 && tens * 10 + ones < int(ServerTypes.size()))
            o.ServerTypeIndex = tens * 10 + ones;
    }
    return o;
}

QString SiteOptions::ToString() const
{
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
    s += QStringLiteral("00");
    return s;
}
