// The line layer of the control connection: sending commands, reading reply lines, bounding
// replies, the abort's replies, and the dispatch of each reply to the state that awaits it.
#include "ftp/Ftp.h"

#include <QLoggingCategory>
#include <QTimer>

#include <cctype>

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

namespace {

// One reply, however many lines: beyond these it is no reply any server means to send.
constexpr int kMaxReplyLines = 1000;
constexpr qint64 kMaxReplyBytes = 256 * 1024;
// How long a multi-line reply may take from its first line when the session sets no time-out.
constexpr int kDefaultReplyMs = 60000;

// The last line of a reply: three digits and a blank (or nothing) after them.
bool IsFinalReplyLine(const QByteArray& line)
{
    if (line.size() < 3 || !std::isdigit(uchar(line[0])) || !std::isdigit(uchar(line[1]))
        || !std::isdigit(uchar(line[2])))
        return false;
    return line.size() == 3 || line[3] == ' ';
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Line layer

void TFtp::SetState(TReplyState state, const QByteArray& reason)
{
    if (state != ReplyState)
        qCDebug(lcFtp).noquote() << ReplyStateName(ReplyState) << "->" << ReplyStateName(state) << reason;
    ReplyState = state;
}

bool TFtp::SendCommand(const QString& line, TReplyState nextState)
{
    if (!IsSafeCommandText(line)) {
        RefuseCommand(nextState);
        return false;
    }
    bool encodable = true;
    NameCodec.EncodeCommand(line, &encodable);
    if (!encodable) {
        // A "?" in place of what the encoding cannot carry could name another file.
        RefuseCommand(nextState, QStringLiteral("Command not sent: the site's encoding (%1) cannot carry its argument")
                                     .arg(NameCodec.Encoding()));
        return false;
    }
    SetState(nextState);
    if (line.isEmpty())
        return true;
    return WriteCommand(line);
}

bool TFtp::WriteCommand(const QString& line)
{
    if (!IsSafeCommandText(line))
        return false;
    const QString shown = MaskedCommand(line);
    const QByteArray bytes = NameCodec.EncodeCommand(line) + "\r\n";
    // With nothing queued before it, the command leaves before its line is logged: the server
    // works on it while the window draws the line, instead of after. A failed send is reported
    // after the line, in the order the user reads them; what the socket did not take yet goes
    // through the outbox as usual.
    const bool first = Outbox.isEmpty();
    const int sent = first ? Send(bytes) : 0;
    Outbox.append(sent > 0 ? bytes.mid(sent) : bytes);
    LogLine(shown);
    Info(ftpInfoCommand, shown);
    if (first && sent <= 0 && CheckError())
        return false;
    return FlushOutbox();
}

// Sends bytes on the control connection. What the socket cannot take now waits in Outbox and
// goes when the socket reports it can take more, so a full send buffer never blocks or spins.
bool TFtp::WriteRaw(const QByteArray& bytes, bool urgent)
{
    if (urgent) {
        const int sent = SendUrgent(bytes);
        if (sent < bytes.size() && CheckError())
            return false;
        return true;
    }
    Outbox.append(bytes);
    return FlushOutbox();
}

bool TFtp::FlushOutbox()
{
    while (!Outbox.isEmpty()) {
        const int sent = Send(Outbox);
        if (sent <= 0) {
            if (CheckError())
                return false;
            if (Handle == -1) { // nothing to send on any more
                Outbox.clear();
                return true;
            }
            OnWrite = [this](TStarSocket*) { FlushOutbox(); };
            return true;
        }
        Outbox.remove(0, sent);
    }
    return true;
}

// A command whose argument holds CR, LF or NUL would let outside text add commands of its own:
// nothing is sent, the caller gets error 24 and the operation's usual ending.
void TFtp::RefuseCommand(TReplyState nextState, const QString& reason)
{
    const QString why = reason.isEmpty() ? QStringLiteral("Command not sent: its argument holds a line break or NUL") : reason;
    switch (nextState) {
    case rsProxyGreeting: case rsProxyUser: case rsProxyPass:
    case rsGreeting: case rsUser: case rsPass: case rsAcct:
        // A login that cannot be sent cannot succeed on another attempt either.
        FatalError(ftpErrCommandRefused, why);
        return;
    default:
        break;
    }
    Success = false;
    ErrorCode = ftpErrCommandRefused;
    SetState(rsNone);
    RaiseError(ftpErrCommandRefused, why);
    switch (nextState) {
    case rsRaw:
        EndOperation(TOperationEnd::oeRawCommand);
        return;
    case rsChmod:
        EndOperation(TOperationEnd::oeChmod);
        return;
    case rsMkdRmd:
        InitialDirectory = LastDirectory;
        EndOperation(TOperationEnd::oeReady);
        return;
    default:
        CloseDataSockets();
        EndOperation(TOperationEnd::oeCompletion);
        return;
    }
}

void TFtp::ControlLine(const QByteArray& line)
{
    const QString text = FromWire(line);
    LogLine(text);
    Info(ftpInfoReply, text);
    TransferAlive(); // the server is alive
    if (!BoundReply(line))
        return;
    if (line.size() >= kMaxLineLength) {
        // The socket cut a line this long; no server sends a reply like it.
        qCDebug(lcFtp) << "over-long reply line";
        if (LoggedIn)
            FatalError(ftpErrProtocol, QStringLiteral("Reply line too long"));
        else if (!RetryTimer->isActive())
            RetryOrFail(false);
        return;
    }
    const TReplyLineKind kind = ClassifyReplyLine(line, InMessage);
    if (AwaitingAbortSync && (kind == TReplyLineKind::Reply || kind == TReplyLineKind::MessageEnd)) {
        if (kind == TReplyLineKind::MessageEnd)
            Info(ftpInfoMessageEnd, text);
        AbortReply(line);
        return;
    }
    if (ReplyState == rsFeat && kind != TReplyLineKind::Empty && featLines_.size() <= kMaxFeatures)
        featLines_.append(line);
    switch (kind) {
    case TReplyLineKind::Empty:
        return;
    case TReplyLineKind::MessageLine:
        Info(ftpInfoMessageLine, text);
        return;
    case TReplyLineKind::MessageStart:
        // A 2xx block once the user name is out means the server let us in; the proxy's own
        // banner (SITE-style login) does not.
        if (ReplyState > rsUser && ReplyState < rsRest100)
            LoggedIn = true;
        Info(ftpInfoMessageStart, text);
        return;
    case TReplyLineKind::MessageEnd:
        Info(ftpInfoMessageEnd, text);
        DispatchReply(line);
        return;
    case TReplyLineKind::ServiceClosing:
        if (!LoggedIn && !RetryTimer->isActive())
            RetryOrFail(false);
        return;
    case TReplyLineKind::Reply:
        DispatchReply(line);
        return;
    }
}

// Bounds one reply: from its first line to its last it may take neither more lines, nor more
// bytes, nor more time than a server could mean (a server that sends continuation lines forever
// would otherwise hold the session). The login's wait restarts only when a reply is complete.
bool TFtp::BoundReply(const QByteArray& line)
{
    if (IsFinalReplyLine(line)) {
        ReplyLines = 0;
        ReplyBytes = 0;
        ReplyTimer->stop();
        if (LoginTimer->isActive())
            LoginTimer->start(SessionTimeOutMs());
        return true;
    }
    if (ReplyLines == 0) {
        const int limit = SessionTimeOutMs();
        ReplyTimer->start(limit > 0 ? limit : kDefaultReplyMs);
    }
    ++ReplyLines;
    ReplyBytes += line.size() + 2;
    if (ReplyLines > kMaxReplyLines || ReplyBytes > kMaxReplyBytes) {
        FatalError(ftpErrProtocol, QStringLiteral("Reply too long"));
        return false;
    }
    return true;
}

void TFtp::ReplyTimedOut()
{
    FatalError(ftpErrProtocol, QStringLiteral("Reply not complete in time"));
}

// A reply read while an abort is under way. Servers differ in how many replies an abort gets
// (the cut command's 426 and ABOR's 226, only one of them, or none), so the engine sends NOOP
// right after ABOR: every reply before NOOP's 200 belongs to the abort, and NOOP's own reply
// ends it. The next command's reply can therefore never be taken for one of them.
void TFtp::AbortReply(const QByteArray& line)
{
    if (!ReplyCodeIs(line, "200")) {
        if (ReplyClass(line) != '1')
            Success = false;
        return;
    }
    AwaitingAbortSync = false;
    FinalReplyTimer->stop();
    if (op_.AbortingTransfer) {
        ReplySideDone();
    } else if (Busy && ReplyState != rsNone) {
        // A command that was not a transfer was cut: its reply went to the abort.
        Success = false;
        EndOperation(TOperationEnd::oeCompletion);
    }
}

// ---------------------------------------------------------------------------------------------
// Dispatch: each reply goes to the state that awaits it

void TFtp::DispatchReply(const QByteArray& line)
{
    switch (ReplyState) {
    case rsProxyGreeting: SendCommand(QStringLiteral("USER ") + ProxyUser, rsProxyUser); return;
    case rsProxyUser: SendCommand(QStringLiteral("PASS ") + ProxyPass, rsProxyPass); return;
    case rsProxyPass: SendCommand(QStringLiteral("SITE ") + SocksHost, rsGreeting); return;
    case rsAuthTls: OnAuthTlsReply(line); return;
    case rsPbsz: OnPbszReply(line); return;
    case rsProt: OnProtReply(line); return;
    case rsFeat: OnFeatReply(line); return;
    case rsOptsUtf8: OnOptsUtf8Reply(line); return;
    case rsGreeting: OnGreetingReply(line); return;
    case rsUser: OnUserReply(line); return;
    case rsPass: OnPassReply(line); return;
    case rsAcct: OnAcctReply(line); return;
    case rsSyst: OnSystReply(line); return;
    case rsRest100: OnRest100Reply(line); return;
    case rsRest0: EnterInitialDirectory(); return;
    case rsLoginCwd: OnLoginCwdReply(line); return;
    case rsCwd: SendCommand(QStringLiteral("PWD"), rsPwd); return;
    case rsPwd: OnPwdReply(line); return;
    case rsRnfr: OnRnfrReply(line); return;
    case rsRnto: OnRntoReply(line); return;
    case rsMkdRmd: OnMkdRmdReply(line); return;
    case rsDele: OnDeleReply(line); return;
    case rsQuit: OnQuitReply(line); return;
    case rsChmod: OnChmodReply(line); return;
    case rsRaw: OnRawReply(line); return;
    case rsListType: OnListTypeReply(line); return;
    case rsListPort: OnListPortReply(line); return;
    case rsListPasv: OnListPasvReply(line); return;
    case rsListActive: case rsListPassive: OnListReply(line); return;
    case rsRetrType: OnRetrTypeReply(line); return;
    case rsRetrPort: OnRetrPortReply(line); return;
    case rsRetrRestActive: OnRetrRestActiveReply(line); return;
    case rsRetrPasv: OnRetrPasvReply(line); return;
    case rsRetrRestPassive: OnRetrRestPassiveReply(line); return;
    case rsRetrActive: case rsRetrPassive: OnRetrReply(line); return;
    case rsStorType: OnStorTypeReply(line); return;
    case rsStorPort: OnStorPortReply(line); return;
    case rsStorPasv: OnStorPasvReply(line); return;
    case rsStorActive: case rsStorPassive: OnStorReply(line); return;
    default: return; // rsNone and states without a reply to wait for
    }
}
