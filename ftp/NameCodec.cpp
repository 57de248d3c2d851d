/*
 * Converts names and paths between server bytes and shown text one name at a time, and keeps a map
 * from shown text to listed bytes for names whose text would not encode back to the same bytes.
 * Decode splits at '/' and hands each name to DecodeName, which decodes it and records its bytes
 * when PlainEncode of the text differs. Encode and EncodeCommand split the same way, and
 * EncodeName looks in that map first. A name therefore goes back as its listed bytes only if this
 * codec decoded it earlier.
 */
#include "ftp/NameCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString DecodeUtf8OrLatin1(QByteArrayView Raw)
{
    // Stateless: a sequence cut off at the end of the name is an error, not a wait for more bytes.
    QStringDecoder Utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString Text = Utf8.decode(Raw);
    if (!Utf8.hasError())
        return Text;
    // On any UTF-8 error the whole name goes through Latin-1, which maps every byte to one
    // character and cannot fail.
    return QString::fromLatin1(Raw.data(), Raw.size());
}

TNameCodec::TNameCodec(const QString& Encoding) : encoding_(Encoding.trimmed())
{
    const QString Name = encoding_.toUpper();
    // Empty, "UTF-8" and "UTF8" select UTF-8 in any letter case; an encoding that Qt cannot both
    // decode and encode also falls back to UTF-8, with valid_ false.
    utf8_ = Name.isEmpty() || Name == QStringLiteral("UTF-8") || Name == QStringLiteral("UTF8");
    if (!utf8_) {
        const QByteArray Latin = encoding_.toLatin1();
        valid_ = QStringDecoder(Latin.constData()).isValid() && QStringEncoder(Latin.constData()).isValid();
        if (!valid_)
            utf8_ = true;
    }
}

// Empty parts decode to empty text, so slashes are kept: "/a" gives "/a" and "a//b" gives "a//b".
QString TNameCodec::Decode(QByteArrayView Raw)
{
    QString Out;
    qsizetype Start = 0;
    for (;;) {
        const qsizetype Slash = Raw.indexOf('/', Start);
        const qsizetype End = Slash < 0 ? Raw.size() : Slash;
        Out += DecodeName(Raw.sliced(Start, End - Start));
        if (Slash < 0)
            return Out;
        Out += u'/';
        Start = Slash + 1;
    }
}

QByteArray TNameCodec::Encode(const QString& Text, bool* Ok) const
{
    // Ok starts true, and EncodeName can only clear it, so one bad name anywhere marks the whole
    // path.
    if (Ok)
        *Ok = true;
    QByteArray Out;
    qsizetype Start = 0;
    for (;;) {
        const qsizetype Slash = Text.indexOf(u'/', Start);
        const qsizetype End = Slash < 0 ? Text.size() : Slash;
        Out += EncodeName(Text.mid(Start, End - Start), Ok);
        if (Slash < 0)
            return Out;
        Out += '/';
        Start = Slash + 1;
    }
}

QByteArray TNameCodec::EncodeCommand(const QString& Line, bool* Ok) const
{
    const qsizetype Blank = Line.indexOf(u' ');
    if (Blank < 0) {
        if (Ok)
            *Ok = true;
        return Line.toUtf8();
    }
    // Only the text after the first space is taken as a path: "CWD /x y" sends "/x y" through
    // Encode. A line without a space goes out as plain UTF-8 with Ok true.
    return Line.left(Blank + 1).toUtf8() + Encode(Line.mid(Blank + 1), Ok);
}

QString TNameCodec::DecodeName(QByteArrayView Raw)
{
    if (Raw.isEmpty())
        return QString();
    QString Name;
    if (utf8_) {
        Name = DecodeUtf8OrLatin1(Raw);
    } else {
        QStringDecoder Decoder(encoding_.toLatin1().constData(),
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        Name = Decoder.decode(Raw);
    }
    bool Plain = true;
    // The only test is whether the text re-encodes to the same bytes. The lone byte E9 decodes
    // through Latin-1 to "é", which UTF-8 writes as C3 A9, so E9 is remembered.
    if (PlainEncode(Name, &Plain) != Raw) {
        // Past the limit, a name already held can still get new bytes, but new names are not
        // added.
        if (remembered_.size() < kMaxRememberedNames || remembered_.contains(Name))
            remembered_.insert(Name, Raw.toByteArray());
    } else {
        // The same text listed again in its plain form (another folder, a renamed file) goes back plain.
        remembered_.remove(Name);
    }
    return Name;
}

QByteArray TNameCodec::EncodeName(const QString& Name, bool* Ok) const
{
    if (Name.isEmpty())
        return QByteArray();
    // Remembered bytes come first and leave Ok untouched, since they are exactly the bytes that
    // were listed.
    const auto It = remembered_.constFind(Name);
    if (It != remembered_.cend())
        return *It;
    bool NameOk = true;
    QByteArray Raw = PlainEncode(Name, &NameOk);
    if (Ok && !NameOk)
        *Ok = false;
    return Raw;
}

QByteArray TNameCodec::PlainEncode(const QString& Name, bool* Ok) const
{
    if (utf8_) {
        // Lone surrogates cannot be written in UTF-8.
        QStringEncoder Encoder(QStringEncoder::Utf8);
        QByteArray Raw = Encoder.encode(Name);
        if (Ok)
            *Ok = !Encoder.hasError() && Name.isValidUtf16();
        return Raw;
    }
    QStringEncoder Encoder(encoding_.toLatin1().constData());
    QByteArray Raw = Encoder.encode(Name);
    if (Ok)
        *Ok = !Encoder.hasError();
    return Raw;
}
