#pragma once
// The awaited-reply states of the FTP engine. Each value is the number the debug trace and the
// session log know the state by, so the numbers are fixed.
#include <cstdint>

enum class TReplyState {
    // Login
    rsGreeting = 0,       // the greeting, or the reply to SITE on a SITE-style proxy
    rsUser = 1,           // USER
    rsPass = 2,           // PASS
    rsAcct = 3,           // ACCT
    rsSyst = 5,           // SYST
    rsLoginCwd = 6,       // CWD into the initial directory
    // Listing
    rsListType = 8,       // TYPE A before LIST
    rsListPort = 10,      // PORT before LIST
    rsListActive = 12,    // LIST over an active data connection
    rsListPasv = 15,      // PASV before LIST
    rsListPassive = 17,   // LIST over a passive data connection
    // Download
    rsRetrType = 20,      // TYPE before RETR
    rsRetrPort = 21,      // PORT before RETR
    rsRetrActive = 22,    // RETR over an active data connection
    rsRetrPasv = 26,      // PASV before RETR
    rsRetrRestPassive = 27, // REST before a passive RETR
    rsRetrPassive = 28,   // RETR over a passive data connection
    // Upload
    rsStorType = 30,      // TYPE before STOR/APPE
    rsStorPort = 31,      // PORT before STOR/APPE
    rsStorActive = 32,    // STOR/APPE over an active data connection
    rsStorPasv = 35,      // PASV before STOR/APPE
    rsStorPassive = 36,   // STOR/APPE over a passive data connection
    // Single commands
    rsRnfr = 40,
    rsRnto = 41,
    rsCwd = 45,           // CWD or CDUP outside the login
    rsPwd = 46,
    rsMkdRmd = 50,
    rsRetrRestActive = 51, // REST before an active RETR (its own state: a 3xx to MKD must not start a download)
    rsDele = 55,
    rsQuit = 60,
    rsChmod = 65,
    rsRaw = 80,
    rsRest100 = 85,       // REST 100: does the server resume?
    rsRest0 = 86,         // REST 0: undo the probe
    rsProxyGreeting = 90, // SITE-style proxy: its greeting
    rsProxyUser = 91,     // SITE-style proxy: USER
    rsProxyPass = 93,     // SITE-style proxy: PASS
    // FTP over TLS and the session's extensions
    rsAuthTls = 94,       // AUTH TLS
    rsPbsz = 95,          // PBSZ 0
    rsProt = 96,          // PROT P
    rsFeat = 97,          // FEAT
    rsOptsUtf8 = 98,      // OPTS UTF8 ON
    rsNone = 100,         // nothing awaited
};

// Name of a state for the debug trace, "?" for a number that is no state.
const char* ReplyStateName(TReplyState state);

// The reply awaited belongs to the user's own login (greeting, USER, PASS, ACCT): a server
// message block read now is the login banner, not a message about a later command.
constexpr bool AwaitsLoginReply(TReplyState state)
{
    return state == TReplyState::rsGreeting || state == TReplyState::rsUser || state == TReplyState::rsPass
        || state == TReplyState::rsAcct;
}
