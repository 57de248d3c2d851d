/*
 * Declares the concrete site lookup over the site database, the statistics updates and the
 * prompts. It holds references to all three, so each must outlive this object, which neither owns
 * nor copies them.
 */
#pragma once
// The site database and the statistics file as connection control reads and writes them.
#include "client/session/ConnectionParts.h"

class TPrompts;
class TSiteDatabase;
class TStatisticsUpdates;

class TSessionSites : public corvane::session::TSiteLookup {
public:
    TSessionSites(TSiteDatabase& sites, TStatisticsUpdates& statistics, TPrompts& prompts);

    std::optional<corvane::session::TSessionSite> ReadSite(const QString& name) override;
    void SaveSiteLogin(const QString& name, const QString& user, const QString& pass) override;
    void SaveTrustedCertificate(const QString& name, const QString& fingerprint) override;
    void RecordLogin(const QString& siteName) override;

private:
    TSiteDatabase& sites_;
    TStatisticsUpdates& statistics_;
    TPrompts& prompts_;
};
