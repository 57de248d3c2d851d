#pragma once
// How file names and paths travel between the server's bytes and the program's text.
//
// Servers send names as bytes. Most send UTF-8 today; older ones and older files on new ones
// send Latin-1 or another 8-bit code page, sometimes mixed within one folder. A name is shown
// decoded (UTF-8, or Latin-1 where its bytes are not UTF-8, or the site's own encoding), and
// whatever the program sends back for that name reaches the server as exactly the bytes it
// listed: otherwise a file with such a name could be listed but not downloaded, renamed or
// deleted. Where the shown text does not encode back to the listed bytes (the Latin-1 fallback,
// bytes a site encoding cannot decode), the codec remembers the bytes for that text.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

// UTF-8 when Raw is valid UTF-8 (a leading byte-order mark kept as a character), otherwise every
// byte as the Latin-1 character of the same number. A name is written in one encoding, so the
// whole name is decoded one way.
QString DecodeUtf8OrLatin1(QByteArrayView Raw);

class TNameCodec {
public:
    // Encoding: "UTF-8" (the default, with the Latin-1 fallback) or the name of another encoding
    // the system knows ("ISO-8859-1", "windows-1252", "Shift_JIS", ...). An unknown name is kept
    // (Valid() false) and works as UTF-8.
    explicit TNameCodec(const QString& Encoding = QStringLiteral("UTF-8"));

    QString Encoding() const { return encoding_; }
    bool Valid() const { return valid_; }
    bool IsUtf8() const { return utf8_; }

    // A name or a path ("/" separates names; each is decoded on its own).
    QString Decode(QByteArrayView Raw);
    // Back to bytes: every name that Decode produced goes back as the bytes it came from; other
    // text in the encoding. Ok (when given) is false when Text holds characters the encoding
    // cannot represent (those become "?"; the caller should refuse rather than send them).
    QByteArray Encode(const QString& Text, bool* Ok = nullptr) const;
    // A command line for the control connection: the command word as it is, its argument (a
    // name or a path) through Encode, so "RETR <listed name>" carries the listed bytes.
    QByteArray EncodeCommand(const QString& Line, bool* Ok = nullptr) const;

    // Names remembered so far (those that do not encode back plainly), and forgetting them.
    qsizetype Remembered() const { return remembered_.size(); }
    void Forget() { remembered_.clear(); }

private:
    QString DecodeName(QByteArrayView Raw);
    QByteArray EncodeName(const QString& Name, bool* Ok) const;
    QByteArray PlainEncode(const QString& Name, bool* Ok) const;

    QString encoding_;
    bool valid_ = true;
    bool utf8_ = true;
    QHash<QString, QByteArray> remembered_;
};

// Most names kept for the way back: a listing of a million names in an unknown encoding cannot
// make the codec grow without end. Past it, further such names are shown but sent as encoded.
inline constexpr qsizetype kMaxRememberedNames = 1 << 20;
