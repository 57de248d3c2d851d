#pragma once
// A stored site: the keys of its section in sites.ini, its option string and the server kinds.
#include "ftp/FtpTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

struct TSiteRecord {
    QString IP;           // host; a site without one does not exist
    QString Port = QStringLiteral("21");
    QString User;         // empty: anonymous login
    QString Pass;         // plain text in memory; scrambled in the file
    QString Account;
    QString LocalDir;
    QString RemoteDir;
    QString LocalFilter;  // empty: "*.*"
    QString RemoteFilter; // empty: "*.*"
    QString Retry;        // empty: the global setting
    QString Timeout;      // empty: the global setting
    QString Options;      // SiteOptions text, as stored
    QString Resume;       // carried through a save unchanged
    QStringList Notes;    // lines of the notes; empty lines are kept
    // Added with FTP over TLS; readers from before ignore them.
    QString Security;     // a TTlsMode number; empty: plain FTP (every site stored before TLS)
    QString TrustedCert;  // SHA-256 fingerprint ("AB:01:...") the user chose to always trust
    QString Encoding;     // the server's encoding of names; empty: UTF-8 with the Latin-1 fallback

    bool operator==(const TSiteRecord&) const = default;
};

// The per-site settings packed in the ten-character Options string.
struct SiteOptions {
    enum TMode : int { ModeAscii = 0, ModeBinary = 1, ModeAuto = 2, ModeUseDefault = 3 };
    enum TTriState : int { UseDefault = 0, On = 1, Off = 2 };

    int TransferMode = ModeUseDefault;
    int AntiIdle = UseDefault;
    int RestoreState = UseDefault;
    int LogSession = UseDefault;
    bool RenameExtensions = false;
    int ShowHidden = UseDefault;
    int ServerTypeIndex = 0;  // index in ServerTypeList(); 0 Auto-Detect

    // Positions 1-5 are taken only from a string longer than 4 characters, positions 6-8 only from
    // one of exactly 10 (shorter strings come from older versions).
    static SiteOptions Parse(const QString& text);
    QString ToString() const;  // always ten characters

    bool operator==(const SiteOptions&) const = default;
};

// "3000000000": every setting at its default.
inline const QString DefaultSiteOptions = QStringLiteral("3000000000");

struct TServerTypeEntry {
    const char* Name;
    TFTPServerType Type;  // always the index plus one
};

// The server kinds a site can be fixed to, in the order of their stored index.
std::span<const TServerTypeEntry> ServerTypeList();

// The security choices of a site, in the order of their stored numbers (TTlsMode).
struct TSecurityEntry {
    const char* Name;
    TTlsMode Mode;
};
std::span<const TSecurityEntry> SecurityList();
// The stored text: missing or empty is plain FTP (sites from before TLS keep their logins). A
// value this version does not know (a newer one's, or a typing error) asks for TLS rather than
// send the password in the clear: explicit TLS required.
TTlsMode ParseSiteSecurity(const QString& text);
// Empty for plain FTP (what older readers assume), else the mode's number.
QString SiteSecurityText(TTlsMode mode);
// The security a new site starts with; choosing implicit TLS suggests its port.
inline constexpr TTlsMode NewSiteSecurity = TTlsMode::tmExplicitIfOffered;
inline constexpr int ImplicitTlsPort = 990;

// The encodings a site can choose for the names on its server: the value stored (empty: the
// default) and the name shown. Only those this system can convert are listed.
struct TEncodingEntry {
    QString Value;
    QString Name;
};
QList<TEncodingEntry> SiteEncodingList();
