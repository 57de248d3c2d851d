#pragma once
// Turning what the user typed into the quick-connect bar into host, login, port and start
// directory. Pure text functions: the window and the tests call them alike.
#include "ftp/FtpTypes.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace corvane::session {

// The four quick-connect fields as texts.
struct TQuickConnectFields {
    QString server;
    QString user;
    QString password;
    QString port;
};

// "host:rest" splits off user, password and port (see the .cpp for the forms); afterwards "|" or
// "/" in the host text split off the start directory. `fields.server` ends up as the bare host.
// An IPv6 address is written in brackets when more follows ("[::1]:2121", "[::1]/pub"); alone
// it may go without ("::1").
// Returns the start directory when the text named one.
std::optional<QString> SplitQuickConnect(TQuickConnectFields& fields);

// A host as texts that go on after it write it: an IPv6 address in brackets ("[::1]"), anything
// else as it is.
QString HostText(const QString& host);

// The site name a server text may stand for: the text up to its first ":", and of that the part
// before its first "/".
QString SiteNameCandidate(const QString& serverText);

// True for a text that starts with "ftp://", "ftps://" or "ftpes://" in any letter case.
bool IsFtpAddress(const QString& text);

// An ftp:// address taken apart.
struct TFtpAddress {
    QString host;                       // bare host for the server field (IPv6 without brackets)
    std::optional<QString> user;        // login given before "@"
    std::optional<QString> password;    // only when the login held ":"
    std::optional<QString> port;        // only when the host part held ":"
    std::optional<QString> initialDir;  // directory to start in (ends in "/")
    std::optional<QString> filePath;    // the address names a file: its full remote path
    QString fileName;                   // ... and its name alone
    // ftps:// is TLS from the first byte (port 990 unless the address names one); ftpes:// is
    // explicit TLS that the login requires; ftp:// is plain.
    TTlsMode tlsMode = TTlsMode::tmPlain;
};
TFtpAddress ParseFtpAddress(const QString& address);

// The port field as a number; 21 when it is not a valid decimal port number.
quint16 PortFromField(const QString& portField);

// Login-history entry for the fields as they are after the split: the host, then ":user:pass"
// unless the user is empty or "anonymous", then ":port" unless it is empty or "21".
QString LoginHistoryEntry(const TQuickConnectFields& fields);

// Puts `entry` at the top of `history` unless an item already equals the bare host or the entry
// itself; at most 15 items are kept (the oldest goes). Returns whether it was added.
bool AddLoginHistory(QStringList& history, const QString& bareHost, const QString& entry);

constexpr int MaxLoginHistory = 15;

// A history entry as the server field's list shows it: the password left out but its place kept
// ("host:user::port", "host:user:"), so that choosing it splits into the same host, user and port.
QString HistoryEntryShown(const QString& entry);
// The password part of a history entry; empty when it has none.
QString HistoryEntryPassword(const QString& entry);

} // namespace corvane::session
