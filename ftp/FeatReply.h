#pragma once
// What a server says it can do, from its reply to FEAT (RFC 2389): one feature per line between
// the first and the last line of the 211 reply, a name and optional arguments ("REST STREAM",
// "MLST type*;size*;modify*;", "AUTH TLS"). Kept per session; an empty set means the server
// offers no extensions (or refused FEAT), and every command of the basic protocol still works.
#include <QByteArray>
#include <QList>
#include <QStringList>

class TFtpFeatures {
public:
    struct Feature {
        QByteArray Name;      // upper case
        QByteArray Arguments; // as sent, without surrounding blanks
    };

    bool IsEmpty() const { return features_.isEmpty(); }
    const QList<Feature>& All() const { return features_; }
    // The feature Name (any letter case) is listed.
    bool Has(QByteArrayView Name) const;
    // Name is listed with Argument among its arguments (separated by blanks or ";", any letter
    // case), on any of its lines: Has("AUTH", "TLS") for " AUTH TLS" or " AUTH SSL;TLS".
    bool Has(QByteArrayView Name, QByteArrayView Argument) const;
    // The arguments of Name's first line, empty when it has none or is not listed.
    QByteArray Arguments(QByteArrayView Name) const;

    bool Utf8() const { return Has("UTF8"); }
    bool Epsv() const { return Has("EPSV"); }
    bool Mlsd() const { return Has("MLST"); } // MLSD comes with MLST (RFC 3659)
    bool AuthTls() const { return Has("AUTH", "TLS"); }
    bool RestStream() const { return Has("REST", "STREAM"); }
    // The facts MLST offers, lower case and without the "*" that marks the ones enabled now.
    QStringList MlstFacts() const;

    void Add(Feature F);
    void Clear() { features_.clear(); }

private:
    QList<Feature> features_;
};

// Longest list kept: a server cannot make the client hold more than this many features.
inline constexpr int kMaxFeatures = 256;

// Reads the lines of a whole FEAT reply (first "211-...", last "211 End", as the line reader
// delivers them). A single-line reply ("211 No features", "500 Unknown command") gives no features.
TFtpFeatures ParseFeatReply(const QList<QByteArray>& Lines);
