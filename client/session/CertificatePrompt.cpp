/*
 * Builds the warning text for a server certificate that is not trusted and asks it for connection
 * control during the TLS handshake. The engine's trust flag is set from the answer, and for a
 * stored site answered Yes the fingerprint is also saved with the site.
 */
#include "client/session/CertificatePrompt.h"
#include "client/session/ConnectionControl.h"

#include "client/common/ScriptControl.h"
#include "ftp/Ftp.h"
#include "platform/Prompts.h"

namespace corvane::session {

// Reasons come first, joined by spaces: a host mismatch and/or an unverified chain, naming the
// chain problem or "unknown issuer" when none is given. Then come subject, issuer, validity times
// and fingerprint, then the key to the buttons that will be offered.
QString CertificateQuestion(const TTlsInfo& info, const QString& host, bool forSite)
{
    QStringList why;
    if (!info.HostMatches)
        why << QStringLiteral("The certificate does not name %1.").arg(host);
    if (!info.ChainVerified)
        why << QStringLiteral("It is not signed by an authority this computer trusts (%1).")
                   .arg(info.ChainProblem.isEmpty() ? QStringLiteral("unknown issuer") : info.ChainProblem);
    const TTlsCertificate& cert = info.Peer;
    const QString when = QStringLiteral("yyyy-MM-dd HH:mm 'UTC'");
    const QString answers = forSite ? QStringLiteral("Yes: always trust this certificate for this site.\n"
                                                     "No: trust it once, for this session only.\n"
                                                     "Cancel: do not connect.")
                                    : QStringLiteral("OK: trust this certificate for this session.\n"
                                                     "Cancel: do not connect.");
    return why.join(QLatin1Char(' '))
        + QStringLiteral("\n\nSubject: %1\nIssuer: %2\nValid from %3 to %4\nSHA-256: %5\n\n")
              .arg(cert.Subject, cert.Issuer, cert.NotBefore.toString(when), cert.NotAfter.toString(when),
                   FingerprintText(cert.Sha256))
        + answers;
}

void TConnectionControl::FTPTlsCertificate(const TTlsInfo& info, bool* trust)
{
    // A script gets no dialog: *trust is not written, so the engine's own decision stands.
    if (scripts_.ScriptRunning()) {
        log_.LogLine(QStringLiteral("The server's certificate is not trusted; a script does not ask."), lkError);
        return;
    }
    // A stored site can keep the answer; a quick connection has nowhere to keep it.
    const QString site = CurrentSiteName;
    const bool forSite = !site.isEmpty();
    const TPromptResult answer = prompts_.MessageBox(TMessageKind::Warning, CertificateQuestion(info, ftp_.FtpServer, forSite),
                                                     QStringLiteral("Certificate not trusted"),
                                                     forSite ? TMessageButtons::YesNoCancel : TMessageButtons::OkCancel);
    *trust = answer == prOk || answer == prYes || answer == prNo;
    // Only Yes on a stored site keeps the fingerprint; a quick connection only offers OK/Cancel.
    if (answer == prYes && forSite) {
        const QString fingerprint = FingerprintText(info.Peer.Sha256);
        sites_.SaveTrustedCertificate(site, fingerprint);
        log_.LogLine(QStringLiteral("The certificate %1 is trusted for the site %2 from now on.").arg(fingerprint, site),
                     lkInfo);
    }
}

} // namespace corvane::session
