#pragma once
// The question shown when a server's certificate is not trusted, and the answer it gives the
// engine. Scripts never ask: a certificate that neither verifies nor was trusted before ends
// their login.
#include "net/TlsContext.h"

#include <QString>

// The certificate as the user sees it: why it is not trusted, subject, issuer, validity and
// SHA-256 fingerprint, then the answers.
namespace corvane::session {

QString CertificateQuestion(const TTlsInfo& info, const QString& host);

} // namespace corvane::session
