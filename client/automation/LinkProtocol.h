#pragma once
// The wire form of the local command endpoint (the platform's stand-in for DDE conversations).
//
// Each message is one frame: a 4-byte big-endian body length, then the body. The body's first
// byte says what it is:
//   'P' poke     2-byte item length, item, data        (client → server)
//   'R' request  item                                  (client → server)
//   'A' accepted (nothing)                             (server → client, answers a poke)
//   'D' data     the item's text                       (server → client, answers a request)
//   'E' refused  a short reason                        (server → client)
// A body is at most kMaxLinkBody bytes; a longer one is refused from its length alone, before
// any of it is read, and the connection is closed.
#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane::automation {

constexpr qsizetype kMaxLinkBody = 1024 * 1024;

enum class TLinkKind : char { Poke = 'P', Request = 'R', Accepted = 'A', Data = 'D', Refused = 'E' };

struct TLinkMessage {
    TLinkKind Kind = TLinkKind::Refused;
    QByteArray Item;  // poke and request
    QByteArray Data;  // poke data, request answer, refusal reason
};

// Builds a frame. An item longer than 65535 bytes or a body over the limit gives an empty frame.
QByteArray EncodeLinkMessage(const TLinkMessage& message);

// Collects bytes as they arrive and gives whole messages. After an error (a length over the
// limit, a body that is not a message) it stays failed: the connection is to be closed.
class TLinkFrameReader {
public:
    void Append(const QByteArray& bytes);
    // The next whole message, or nothing (more bytes needed, or failed).
    std::optional<TLinkMessage> Next();
    bool Failed() const { return !error_.isEmpty(); }
    QString Error() const { return error_; }
    // Bytes held of a message not complete yet.
    qsizetype Pending() const { return buffer_.size() - offset_; }

private:
    QByteArray buffer_;
    qsizetype offset_ = 0;
    QString error_;
};

// The name of an endpoint: "service.topic" (DDE names ignore letter case: both in lower case).
// Empty when either part is empty or holds "/" or a NUL, or the name would be too long.
QString LinkName(const QString& service, const QString& topic);

} // namespace corvane::automation
