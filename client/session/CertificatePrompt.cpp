#include "client/session/CertificatePrompt.h"
#include "client/session/ConnectionControl.h"

#include "client/common/ScriptControl.h"
#include "ftp/Ftp.h"
#include "platform/Prompts.h"

namespace corvane::session {

QString CertificateQuestion(const TTlsInfo& info, const QString& host)
{
    QStringList why;
    if (!info.HostMatches)
        why << QStringLiteral("The certificate does not name %1.").arg(host);
    if (!info.ChainVerified)
        why << QStringLiteral("It is not signed by an authority this computer trusts (%1).")
                   .arg(info.ChainProblem.isEmpty() ? QStringLiteral("unknown issuer") : info.ChainProblem);
    const TTlsCertificate& cert = info.Peer;
    const QString when = QStringLiteral("yyyy-MM-dd HH:mm 'UTC'");
    return why.join(QLatin1Char(' '))
        + QStringLiteral("\n\nSubject: %1\nIssuer: %2\nValid from %3 to %4\nSHA-256: %5\n\n"
                         "OK: trust this certificate for this session.\n"
                         "Cancel: do not connect.")
              .arg(cert.Subject, cert.Issuer, cert.NotBefore.toString(when), cert.NotAfter.toString(when),
                   FingerprintText(cert.Sha256));
}

void TConnectionControl::FTPTlsCertificate(const TTlsInfo& info, bool* trust)
{
    if (scripts_.ScriptRunning()) {
        log_.LogLine(QStringLiteral("The server's certificate is not trusted; a script does not ask."), lkError);
        return;
    }
    const TPromptResult answer = prompts_.MessageBox(TMessageKind::Warning, CertificateQuestion(info, ftp_.FtpServer),
                                                     QStringLiteral("Certificate not trusted"),
                                                     TMessageButtons::OkCancel);
    *trust = answer == prOk;
}

} // namespace corvane::session
