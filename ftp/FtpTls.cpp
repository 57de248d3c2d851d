// FTP over TLS in the login and on data connections (AUTH TLS, the certificate decision, PBSZ and
// PROT), and the session's FEAT reply.
#include "ftp/Ftp.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

bool TFtp::Encrypted() const
{
    return TlsEstablished();
}

// The certificate must name what the user dialled: the host name, or the address typed.
QString TFtp::TlsHostName() const
{
    return tlsHost_;
}

// AUTH TLS was accepted (explicit) or the connection is up (implicit): the handshake runs on the
// control connection before anything else is sent.
void TFtp::StartControlTls()
{
    SetState(rsNone); // no reply is awaited until the handshake is over
    OnTlsDone = [this](TStarSocket*) { ControlTlsDone(); };
    StartTls(tlsContext_, TlsHostName(), false);
    if (LastError != 0)
        FatalError(ftpErrTls, QStringLiteral("TLS could not start"));
}

void TFtp::ControlTlsDone()
{
    OnTlsDone = nullptr;
    if (LastError != 0) {
        FatalError(ftpErrTls, TlsErrorText.isEmpty() ? WinsockErrorName(LastError) : TlsErrorText);
        return;
    }
    const TTlsInfo& info = TlsInfo();
    if (!info.Trusted()) {
        // Nothing has been sent over the connection yet: the user decides, or nobody does and
        // the login ends here.
        bool trust = false;
        Q_EMIT OnTlsCertificate(this, info, &trust);
        if (!trust) {
            QString why = QStringLiteral("The server's certificate is not trusted");
            if (!info.HostMatches)
                why += QStringLiteral(": it does not name %1").arg(TlsHostName());
            else if (!info.ChainProblem.isEmpty())
                why += QStringLiteral(": ") + info.ChainProblem;
            FatalError(ftpErrCertificate, why);
            return;
        }
        tlsContext_->TrustFingerprint(info.Peer.Sha256);
    }
    const QString text = info.Version + QStringLiteral(", ") + info.Cipher;
    LogLine(QStringLiteral("TLS: ") + text);
    Info(ftpInfoTls, text);
    if (TlsMode == TTlsMode::tmImplicit) {
        SetState(FirewallType == fwSite ? rsProxyGreeting : rsGreeting);
        return;
    }
    SendCommand(UserCommand(), rsUser);
}

void TFtp::OnAuthTlsReply(const QByteArray& line)
{
    if (ReplyClass(line) == '2') {
        StartControlTls();
        return;
    }
    if (TlsMode == TTlsMode::tmExplicitRequired) {
        // The site asks for TLS: neither the user name nor the password goes out in the clear.
        WriteCommand(QStringLiteral("QUIT"));
        FatalError(ftpErrTlsRequired,
                   QStringLiteral("The server does not offer TLS (%1); nothing was sent").arg(FromWire(line)));
        return;
    }
    Note(QStringLiteral("The server does not offer TLS: this session is not encrypted"));
    SendCommand(UserCommand(), rsUser);
}

// After USER/PASS/ACCT: an encrypted session protects its data connections, then every session
// learns the server's extensions; SYST follows as it always has.
void TFtp::AfterLogin()
{
    LoggedIn = true;
    if (Encrypted()) {
        SendCommand(QStringLiteral("PBSZ 0"), rsPbsz);
        return;
    }
    RequestFeatures();
}

void TFtp::OnPbszReply(const QByteArray&)
{
    // PBSZ is only a formality before PROT (RFC 4217); PROT's reply decides.
    SendCommand(QStringLiteral("PROT P"), rsProt);
}

void TFtp::OnProtReply(const QByteArray& line)
{
    protP_ = ReplyClass(line) == '2';
    if (!protP_) {
        if (TlsMode != TTlsMode::tmExplicitIfOffered) {
            FatalError(ftpErrTlsRequired, QStringLiteral("The server refused to encrypt data connections (%1)")
                                              .arg(FromWire(line)));
            return;
        }
        Note(QStringLiteral("The server refused PROT P: data connections are not encrypted"));
    }
    RequestFeatures();
}

// FEAT in every session: what it lists (EPSV, MLST, UTF8) chooses the commands of this session.
// A server that does not know FEAT refuses it (500, 502): no extensions, and the login goes on.
void TFtp::RequestFeatures()
{
    Features.Clear();
    featLines_.clear();
    SendCommand(QStringLiteral("FEAT"), rsFeat);
}

void TFtp::OnFeatReply(const QByteArray& line)
{
    if (featLines_.isEmpty()) // a one-line reply ("500 Unknown command") arrived before the gathering
        featLines_.append(line);
    Features = ParseFeatReply(featLines_);
    featLines_.clear();
    if (Features.Utf8()) {
        SendCommand(QStringLiteral("OPTS UTF8 ON"), rsOptsUtf8);
        return;
    }
    SendCommand(QStringLiteral("SYST"), rsSyst);
}

void TFtp::OnOptsUtf8Reply(const QByteArray&)
{
    // A refusal changes nothing: names are read as UTF-8 with the Latin-1 fallback either way.
    SendCommand(QStringLiteral("SYST"), rsSyst);
}

// A data connection is usable: with PROT P its TLS handshake comes first, resuming the control
// connection's session (servers such as vsftpd refuse a data connection that does not).
void TFtp::SecureData(TStarSocket* socket, std::function<void()> then)
{
    if (!protP_) {
        if (then)
            then();
        return;
    }
    op_.DataTlsReady = std::move(then);
    socket->TimeOutConnect = TimeOutConnect;
    socket->OnTlsDone = [this](TStarSocket* s) { DataTlsDone(s); };
    socket->StartTls(tlsContext_, TlsHostName(), true);
    if (socket->LastError != 0)
        DataTlsDone(socket);
}

// Active mode: a server may connect as soon as it reads PORT, before the transfer command.
// Some servers (pyftpdlib) drop a data connection whose handshake arrives before that command,
// so the handshake waits for it to go out, in the same order as a passive connection.
void TFtp::SecureAcceptedData(std::function<void()> then)
{
    if (!protP_ || op_.TransferCommandSent) {
        SecureData(DataSocket, std::move(then));
        return;
    }
    op_.AcceptedBeforeCommand = true;
    op_.AcceptedThen = std::move(then);
}

void TFtp::ActiveTransferCommandSent()
{
    op_.TransferCommandSent = true;
    if (std::exchange(op_.AcceptedBeforeCommand, false))
        SecureData(DataSocket, std::exchange(op_.AcceptedThen, nullptr));
}

void TFtp::DataTlsDone(TStarSocket* socket)
{
    socket->OnTlsDone = nullptr;
    // The data connection must come from the same server: its certificate is the one the
    // control connection showed (and was trusted).
    const bool sameServer = socket->LastError == 0 && socket->TlsInfo().Peer.Sha256 == TlsInfo().Peer.Sha256;
    if (!sameServer) {
        if (Aborted)
            return;
        const QString why = socket->LastError != 0
            ? (socket->TlsErrorText.isEmpty() ? WinsockErrorName(socket->LastError) : socket->TlsErrorText)
            : QStringLiteral("another certificate than the control connection's");
        qCDebug(lcFtp) << "data connection TLS failed:" << why;
        CloseDataSockets();
        Success = false;
        ErrorCode = ftpErrTls;
        RaiseError(ftpErrTls, QStringLiteral("Data connection: ") + why);
        ArmFinalReplyWait(); // the server's reply (or a bounded wait) ends the operation
        StopUpload();
        DataSideDone();
        return;
    }
    if (auto then = std::move(op_.DataTlsReady))
        then();
}
