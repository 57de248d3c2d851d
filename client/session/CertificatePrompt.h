#pragma once
// The question shown when a server's certificate is not trusted, and the answer it gives the
// engine. Scripts never ask: a certificate that neither verifies nor was trusted before ends
// their login.
#include "net/TlsContext.h"

#include <QString>

// The certificate as the user sees it: why it is not trusted, subject, issuer, validity and
// SHA-256 fingerprint, then the answers: for a stored site Yes (always trust it for the site: its
// fingerprint is stored with the site), No (trust it once) or Cancel; for a quick connection OK
// (trust it once) or Cancel.
namespace corvane::session {

QString CertificateQuestion(const TTlsInfo& info, const QString& host, bool forSite);

} // namespace corvane::session
