#pragma once
// The reply reader's pure parts: classifying reply lines, and reading the values that replies
// carry (PASV address, announced size, quoted directory, system type). No socket, no state
// beyond what is passed in, so each can be tested and fuzzed alone.
#include "ftp/FtpTypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// Text on the control and data connections. Commands and replies are byte strings; the engine
// speaks UTF-8 (RFC 2640) both ways so that a name read from a listing goes back unchanged.
QString FromWire(const QByteArray& bytes);
QByteArray ToWire(const QString& text);

// What one line of the control connection is, given whether a 2xx message block is open.
enum class TReplyLineKind {
    Empty,        // ignored
    MessageLine,  // inside a message block (info 24)
    MessageStart, // "2xx-": first line of a message block (info 22)
    MessageEnd,   // "2xx " or "530 " closing the block (info 23), then handled as a reply
    ServiceClosing, // "421": the server is going away
    Reply,        // the reply to the awaited command
};

// Classifies `line` and updates `inMessage` (true while a 2xx message block is open).
// Only 2xx replies open a message block (some servers send a 530 to end a banner block, so a
// 530 also closes one); a multi-line reply of any other class is read line by line.
TReplyLineKind ClassifyReplyLine(const QByteArray& line, bool& inMessage);

// First character of a reply ('1' to '5', or 0 for an empty line).
char ReplyClass(const QByteArray& line);
// The line starts with the three-digit code.
bool ReplyCodeIs(const QByteArray& line, const char code[4]);

// Address and port of a 227 reply: the text between the first "(" and the first ")" after it,
// six comma-separated numbers h1..h4,p1,p2. Nothing when the fields are not six numbers 0..255.
struct TPasvTarget {
    QString address;
    quint16 port = 0;
};
std::optional<TPasvTarget> ParsePasvReply(const QByteArray& line);

// The PORT argument for an IPv4 address and a port: "h1,h2,h3,h4,p1,p2".
QString PortArgument(const QString& dottedAddress, quint16 port);

// The size a 1xx reply announces: the text after the first "(" up to the next space
// ("150 Opening BINARY mode data connection for f (1234 bytes)." gives "1234").
std::optional<QString> AnnouncedSize(const QByteArray& line);

// The text between the first and the second double quote (the 257 reply to PWD); empty when
// there are no two quotes. RFC 959 doubles a quote inside the name; that is left as sent.
QString QuotedText(const QByteArray& line);
// The same text as the server sent it (for a name codec to decode).
QByteArray QuotedBytes(const QByteArray& line);

// Server kind from the upper-cased SYST text; the last matching rule wins.
TFTPServerType DetectServerType(const QString& systemText);

// True when the text consists only of the characters '.', '/' and '0'..'9': the engine's test
// for "a numeric address, no look-up needed".
bool IsNumericAddressText(const QString& text);

// True when the text may be put into a command: no CR, LF or NUL (which would end the command
// early and let the rest be read as a second command, RFC 959 section 4.1.3).
bool IsSafeCommandText(const QString& text);

// The command as it may be shown or logged: the argument of PASS and ACCT replaced by "xxxxxx"
// (any letter case of the verb).
QString MaskedCommand(const QString& command);

// SOCKS 4 (connect) request for an IPv4 address and port: 9 bytes, empty user id.
QByteArray Socks4ConnectRequest(const QString& dottedAddress, quint16 port);
constexpr int kSocks4ReplySize = 8;
// The 8-byte SOCKS 4 reply grants the request (version 0, status 90).
bool Socks4Granted(const QByteArray& reply);
