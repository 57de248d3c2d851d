/*
 * Encodes and decodes the length-prefixed frames of the local command link, and builds endpoint
 * names. EncodeLinkMessage writes the kind byte and that kind's fields into a body, then puts the
 * body's big-endian length in front of it. TLinkFrameReader keeps the received bytes in buffer_,
 * and offset_ marks where the next unread frame starts. Next parses one frame at a time from
 * there. Append compacts the buffer only when new bytes arrive, so repeated Next calls copy
 * nothing. Once error_ is set, Append and Next both do nothing.
 */
#include "client/automation/LinkProtocol.h"

#include <QtEndian>

namespace corvane::automation {

namespace {

// Size of the length prefix, a quint32 in big-endian order. For example, the body 'D' plus "abcd"
// goes out as 00 00 00 05 followed by those five bytes.
constexpr qsizetype kHeader = 4;

// Only these five first bytes match a TLinkKind value. Next checks this before casting, so its
// switch never meets any other value.
bool KnownKind(char c)
{
    return c == 'P' || c == 'R' || c == 'A' || c == 'D' || c == 'E';
}

} // namespace

QByteArray EncodeLinkMessage(const TLinkMessage& message)
{
    QByteArray body;
    body += char(message.Kind);
    switch (message.Kind) {
    case TLinkKind::Poke: {
        // The item length travels in two bytes, so 65535 is the largest item; a longer one gives
        // an empty frame instead of a wrapped length.
        if (message.Item.size() > 0xFFFF)
            return {};
        char length[2];
        qToBigEndian<quint16>(quint16(message.Item.size()), length);
        body.append(length, 2);
        body += message.Item;
        body += message.Data;
        break;
    }
    case TLinkKind::Request:
        body += message.Item;
        break;
    case TLinkKind::Accepted:
        break;
    case TLinkKind::Data:
    case TLinkKind::Refused:
        body += message.Data;
        break;
    }
    // The same limit the reader applies, checked once the kind's fields are in. An empty array
    // tells the caller there is nothing to send.
    if (body.size() > kMaxLinkBody)
        return {};
    char header[kHeader];
    qToBigEndian<quint32>(quint32(body.size()), header);
    return QByteArray(header, kHeader) + body;
}

void TLinkFrameReader::Append(const QByteArray& bytes)
{
    if (Failed())
        return;
    // Whole messages already taken are dropped before the buffer grows.
    if (offset_ > 0) {
        buffer_.remove(0, offset_);
        offset_ = 0;
    }
    buffer_ += bytes;
}

std::optional<TLinkMessage> TLinkFrameReader::Next()
{
    // With fewer than four unread bytes the length is not known yet, so nothing is consumed.
    if (Failed() || buffer_.size() - offset_ < kHeader)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + offset_);
    // A zero length would leave no kind byte for body[0]. A length over the limit is refused from
    // the prefix alone, before its body arrives.
    if (length == 0 || length > quint32(kMaxLinkBody)) {
        error_ = QStringLiteral("message too large");
        if (length == 0)
            error_ = QStringLiteral("empty message");
        return std::nullopt;
    }
    // The body is not complete yet. offset_ stays put, so the same header is read again after the
    // next Append.
    if (buffer_.size() - offset_ - kHeader < qsizetype(length))
        return std::nullopt;
    const QByteArray body = buffer_.mid(offset_ + kHeader, length);
    // offset_ moves past the frame here; its bytes stay in buffer_ until the next Append removes
    // them.
    offset_ += kHeader + length;

    TLinkMessage message;
    if (!KnownKind(body[0])) {
        error_ = QStringLiteral("not a message");
        return std::nullopt;
    }
    message.Kind = TLinkKind(body[0]);
    switch (message.Kind) {
    case TLinkKind::Poke: {
        if (body.size() < 3) {
            error_ = QStringLiteral("not a message");
            return std::nullopt;
        }
        // For a poke, the two bytes after the kind give the item length. For example, 'P' 00 03
        // "abc" "xyz" gives Item "abc" and Data "xyz"; a stated length past the end of the body
        // fails below.
        const quint16 itemLength = qFromBigEndian<quint16>(body.constData() + 1);
        if (body.size() < 3 + qsizetype(itemLength)) {
            error_ = QStringLiteral("not a message");
            return std::nullopt;
        }
        message.Item = body.mid(3, itemLength);
        message.Data = body.mid(3 + itemLength);
        break;
    }
    case TLinkKind::Request:
        message.Item = body.mid(1);
        break;
    case TLinkKind::Accepted:
        break;
    case TLinkKind::Data:
    case TLinkKind::Refused:
        message.Data = body.mid(1);
        break;
    }
    return message;
}

QString LinkName(const QString& service, const QString& topic)
{
    // Each part must be non-empty, free of '/' and NUL, and at most 64 characters. For example,
    // ("Corvane", "Cmd") gives "corvane.cmd", while "a/b" as either part gives an empty name.
    for (const QString& part : {service, topic})
        if (part.isEmpty() || part.contains(QLatin1Char('/')) || part.contains(QChar(0)) || part.size() > 64)
            return {};
    return service.toLower() + QLatin1Char('.') + topic.toLower();
}

} // namespace corvane::automation
