#pragma once
// Client-side TLS for TStarSocket: what one FTP session shares between its connections (the trust
// settings and the TLS session that data connections resume), and what a finished handshake tells
// about the server (its certificate, whether it is trusted, the protocol version and cipher).
//
// Trust is decided after the handshake, never inside it: the handshake completes whatever the
// certificate, nothing has been sent yet, and the caller looks at TTlsInfo to go on, to ask the
// user (subject, issuer, validity, fingerprint), or to close. A certificate is trusted when its
// chain verifies against the system's trust store (plus an optional CA file) and it names the
// host that was dialled, or when its SHA-256 fingerprint is one the user trusted before.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

struct ssl_ctx_st;
struct ssl_session_st;
struct ssl_st;

// The server's leaf certificate, as shown to a user who is asked whether to trust it.
struct TTlsCertificate {
    QString Subject;      // RFC 2253 form, "CN=ftp.example.org,O=Example"
    QString Issuer;
    QDateTime NotBefore;  // UTC
    QDateTime NotAfter;   // UTC
    QByteArray Sha256;    // 32 bytes over the DER encoding
    QByteArray Der;
    bool IsEmpty() const { return Der.isEmpty(); }
};

// Upper-case hex bytes joined by colons ("AB:01:..."), the form users compare and sites store.
QString FingerprintText(const QByteArray& Sha256);
// The bytes of a fingerprint in that form (colons, spaces and letter case do not matter); empty
// for text that is not 32 hex bytes.
QByteArray FingerprintFromText(const QString& Text);

enum class TTlsTrust {
    ttVerified,   // the chain verifies and the certificate names the host
    ttPinned,     // not verified, but its fingerprint was trusted before
    ttUntrusted,  // neither: ask the user, or refuse where nobody can be asked
};

// Outcome of a completed handshake.
struct TTlsInfo {
    QString Version;          // "TLSv1.3"
    QString Cipher;           // "TLS_AES_256_GCM_SHA384"
    bool Resumed = false;     // the handshake resumed the session of the control connection
    TTlsCertificate Peer;
    bool ChainVerified = false;
    QString ChainProblem;     // why the chain does not verify, empty when it does
    bool HostMatches = false; // the certificate names the host (or address) that was dialled
    TTlsTrust Trust = TTlsTrust::ttUntrusted;
    bool Trusted() const { return Trust != TTlsTrust::ttUntrusted; }
};

struct TTlsSettings {
    // PEM file with further certificate authorities to trust besides the system's store (a test
    // certificate, a company CA). Empty: the system's store alone.
    QString CaFile;
    // SHA-256 fingerprints the user chose to trust for this site.
    QList<QByteArray> TrustedFingerprints;
};

// One per FTP session (shared by its control and data connections through a shared_ptr, so it
// outlives every connection that uses it). Holds the OpenSSL context and the TLS sessions that
// data connections resume: servers such as vsftpd refuse a data connection that does not.
//
// With TLS 1.3 a session arrives as tickets after the handshake, and a server may accept each
// ticket once only. So every ticket any of the session's connections receives is kept (the
// control connection's first, then those each resumed data connection is given), and each data
// connection takes a fresh one. With TLS 1.2 one session serves every data connection: when no
// fresh ticket is left, the last one taken is offered again.
class TTlsContext {
public:
    // Never fails: a context whose set-up failed reports that from every handshake (ErrorText).
    explicit TTlsContext(TTlsSettings Settings = {});
    ~TTlsContext();
    TTlsContext(const TTlsContext&) = delete;
    TTlsContext& operator=(const TTlsContext&) = delete;

    const TTlsSettings& Settings() const { return settings_; }
    // Adds a fingerprint to the trusted ones ("trust once" for the rest of this session).
    void TrustFingerprint(const QByteArray& Sha256);
    // Empty when the context is usable.
    QString ErrorText() const { return errorText_; }
    // A session to resume is there (the control connection's handshake gave one).
    bool HasSession() const { return !sessions_.isEmpty() || lastTaken_ != nullptr; }
    // Tickets kept and not yet used.
    int FreshSessions() const { return int(sessions_.size()); }
    // Drops every kept session (a new login starts a new one).
    void ForgetSession();

    // For the TLS stream of net/ only.
    ssl_ctx_st* Native() const { return ctx_; }
    // The session for the next data connection (newest fresh ticket, else the last one taken
    // again), with a reference the caller frees; null when there is none.
    ssl_session_st* TakeSession();
    // Keeps the sessions Ssl receives.
    void KeepSessionsOf(ssl_st* Ssl);
    // Builds the outcome of Ssl's finished handshake; HostName is the name or address dialled.
    TTlsInfo Inspect(ssl_st* Ssl, const QString& HostName) const;

private:
    static int NewSession(ssl_st* Ssl, ssl_session_st* Session);

    TTlsSettings settings_;
    ssl_ctx_st* ctx_ = nullptr;
    QList<ssl_session_st*> sessions_; // fresh tickets, oldest first
    ssl_session_st* lastTaken_ = nullptr;
    QString errorText_;
};

using TTlsContextPtr = std::shared_ptr<TTlsContext>;

// The text of the oldest error in OpenSSL's error queue (and clears the queue); Fallback when empty.
QString TlsErrorText(const QString& Fallback);
