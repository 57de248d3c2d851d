/*
 * Maps each awaited-reply state to the short name the debug trace prints; the switch covers every
 * enumerator, and only the default gives "?".
 */
#include "ftp/FtpReplyStates.h"

const char* ReplyStateName(TReplyState state)
{
    using enum TReplyState;
    switch (state) {
    case rsGreeting: return "Greeting";
    case rsUser: return "User";
    case rsPass: return "Pass";
    case rsAcct: return "Acct";
    case rsSyst: return "Syst";
    case rsLoginCwd: return "LoginCwd";
    case rsListType: return "ListType";
    case rsListPort: return "ListPort";
    case rsListActive: return "ListActive";
    case rsListPasv: return "ListPasv";
    case rsListPassive: return "ListPassive";
    case rsRetrType: return "RetrType";
    case rsRetrPort: return "RetrPort";
    case rsRetrActive: return "RetrActive";
    case rsRetrPasv: return "RetrPasv";
    case rsRetrRestPassive: return "RetrRestPassive";
    case rsRetrPassive: return "RetrPassive";
    case rsStorType: return "StorType";
    case rsStorPort: return "StorPort";
    case rsStorActive: return "StorActive";
    case rsStorPasv: return "StorPasv";
    case rsStorPassive: return "StorPassive";
    case rsRnfr: return "Rnfr";
    case rsRnto: return "Rnto";
    case rsCwd: return "Cwd";
    case rsPwd: return "Pwd";
    case rsMkdRmd: return "MkdRmd";
    case rsRetrRestActive: return "RetrRestActive";
    case rsDele: return "Dele";
    case rsQuit: return "Quit";
    case rsChmod: return "Chmod";
    case rsRaw: return "Raw";
    case rsRest100: return "Rest100";
    case rsRest0: return "Rest0";
    case rsProxyGreeting: return "ProxyGreeting";
    case rsProxyUser: return "ProxyUser";
    case rsProxyPass: return "ProxyPass";
    case rsAuthTls: return "AuthTls";
    case rsPbsz: return "Pbsz";
    case rsProt: return "Prot";
    case rsFeat: return "Feat";
    case rsOptsUtf8: return "OptsUtf8";
    case rsNone: return "None";
    // Reached only for a value cast from a number that names no state: the numbering has gaps, so
    // TReplyState(4), between rsAcct = 3 and rsSyst = 5, prints "?".
    default: return "?";
    }
}
