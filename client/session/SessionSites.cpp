/*
 * Adapts the site database, the statistics file and the prompts to the site lookup that connection
 * control uses. Reads come from database records, and login and certificate writes go straight
 * into the database's ini file. Ini write errors are shown to the user rather than passed on to
 * the caller.
 */
#include "client/session/SessionSites.h"

#include "client/session/StatisticsUpdates.h"
#include "client/sites/Scramble.h"
#include "client/sites/SiteDatabase.h"
#include "client/sites/SiteRecord.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"

#include <QDateTime>

using namespace corvane::session;

TSessionSites::TSessionSites(TSiteDatabase& sites, TStatisticsUpdates& statistics, TPrompts& prompts)
    : sites_(sites), statistics_(statistics), prompts_(prompts)
{
}

std::optional<TSessionSite> TSessionSites::ReadSite(const QString& name)
{
    // The record is read only after SiteExists confirms the name, so an unknown name never reaches
    // the database's ReadSite.
    if (!sites_.SiteExists(name))
        return std::nullopt;
    const TSiteRecord r = sites_.ReadSite(name);
    return TSessionSite{r.IP, r.Port, r.User, r.Pass, r.Account, r.LocalDir, r.RemoteDir,
                        r.LocalFilter, r.RemoteFilter, r.Retry, r.Timeout, r.Options,
                        ParseSiteSecurity(r.Security), r.TrustedCert, r.Encoding};
}

void TSessionSites::SaveSiteLogin(const QString& name, const QString& user, const QString& pass)
{
    // User and Pass are written inside one try block: if writing User throws, Pass is never
    // written and the error is only shown.
    try {
        sites_.Ini().WriteString(name, QStringLiteral("User"), user);
        sites_.Ini().WriteString(name, QStringLiteral("Pass"), ScramblePassword(pass));
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
    }
}

void TSessionSites::SaveTrustedCertificate(const QString& name, const QString& fingerprint)
{
    try {
        sites_.Ini().WriteString(name, QStringLiteral("TrustedCert"), fingerprint);
    } catch (const TIniError& e) {
        prompts_.ShowError(e.Message());
    }
}

void TSessionSites::RecordLogin(const QString& siteName)
{
    // The login time is taken at the moment of this call; the caller does not pass it in.
    statistics_.LoggedIn(siteName, QDateTime::currentDateTime());
}
