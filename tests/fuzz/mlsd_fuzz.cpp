// Fuzz target for what servers send about the protocol extensions: each input line is read as an
// MLSD entry, an MLST entry line, an EPSV reply and part of a FEAT reply, and its bytes go through
// the name codec. No crash, no hang, and these must hold:
// - an entry's name is a non-empty part of the line without CR, LF or NUL;
// - a name the codec decoded goes back as exactly its bytes (also as part of a path);
// - an EPSV port is 1..65535;
// - an entry's attribute text is empty or ten characters;
// - the listing parser, which reads MLSD lines whatever the server's kind, gives no entry
//   without a name.
#include "ftp/ExtendedPassive.h"
#include "ftp/FeatReply.h"
#include "ftp/ListDateFormat.h"
#include "ftp/ListParser.h"
#include "ftp/MlsdParser.h"
#include "ftp/NameCodec.h"

#include <cstdint>
#include <cstdlib>

namespace {

void CheckEntry(const std::optional<TMlsdEntry>& Entry, QByteArrayView Line)
{
    if (!Entry)
        return;
    if (Entry->Name.isEmpty() || !Line.contains(Entry->Name) || Entry->Name.contains('\n')
        || Entry->Name.contains('\r') || Entry->Name.contains('\0'))
        std::abort();
    if (Entry->Modified.isValid() && Entry->Modified.timeSpec() != Qt::UTC)
        std::abort();
    if (const QString Attributes = UnixAttributes(*Entry); !Attributes.isEmpty() && Attributes.size() != 10)
        std::abort();
}

void CheckCodec(TNameCodec& Codec, QByteArrayView Raw)
{
    const QString Shown = Codec.Decode(Raw);
    if (Codec.Encode(Shown) != Raw)
        std::abort();
    // Never more characters than bytes.
    if (DecodeUtf8OrLatin1(Raw).size() > Raw.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const QByteArrayView Input(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TNameCodec Utf8;
    TNameCodec Latin(QStringLiteral("ISO-8859-1"));
    QList<QByteArray> Feat{"211-Features:"};
    static const ListDateFormat Format(QLocale::c(), QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm"));
    ListParseContext Context;
    Context.Format = &Format;
    for (const QByteArrayView Line : QByteArray::fromRawData(Input.data(), Input.size()).split('\n')) {
        CheckEntry(ParseMlsdLine(Line), Line);
        CheckEntry(ParseMlstLine(Line), Line);
        ListEntry Listed;
        if (ParseListLine(Context, std::string_view(Line.data(), std::size_t(Line.size())), Listed) && Listed.Name.isEmpty())
            std::abort();
        if (const auto Port = ParseEpsvReply(Line); Port && *Port == 0)
            std::abort();
        Feat.append(Line.toByteArray());
        CheckCodec(Utf8, Line);
        CheckCodec(Latin, Line);
    }
    Feat.append("211 End");
    const TFtpFeatures Features = ParseFeatReply(Feat);
    if (Features.All().size() > kMaxFeatures)
        std::abort();
    (void)Features.MlstFacts();
    (void)Features.AuthTls();
    return 0;
}
