// Fuzz target for the FTP reply reader: control-connection bytes are cut into lines the way the
// line layer cuts them, each line is classified and its values read (PASV address, announced
// size, quoted directory, system type), and the same lines drive the engine's reply state
// machine from a state chosen by the first byte. No crash, no hang, no unbounded growth.
#include "ftp/Ftp.h"
#include "ftp/FtpReply.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

class TFtpTestAccess {
public:
    static void Line(TFtp& ftp, const QByteArray& line) { ftp.ControlLine(line); }
    static void Prepare(TFtp& ftp)
    {
        ftp.ServerAddress = QStringLiteral("127.0.0.1");
        ftp.SessionConnected = true;
    }
};

namespace {

using enum TReplyState;
const TReplyState kStates[] = {rsGreeting, rsUser, rsPass, rsAcct, rsSyst, rsLoginCwd, rsListType, rsListPort,
                       rsListActive, rsListPasv, rsListPassive, rsRetrType, rsRetrPort, rsRetrActive,
                       rsRetrPasv, rsRetrRestPassive, rsRetrPassive, rsStorType, rsStorPort, rsStorActive,
                       rsStorPasv, rsStorPassive, rsRnfr, rsRnto, rsCwd, rsPwd, rsMkdRmd, rsRetrRestActive,
                       rsDele, rsQuit, rsChmod, rsRaw, rsRest100, rsRest0, rsProxyGreeting, rsProxyUser,
                       rsProxyPass, rsAuthTls, rsPbsz, rsProt, rsFeat, rsOptsUtf8, rsNone};

void CheckValues(const QByteArray& line)
{
    if (const auto target = ParsePasvReply(line)) {
        // What was read must write back to the same six numbers.
        const QByteArray again = "227 (" + PortArgument(target->address, target->port).toLatin1() + ")";
        const auto reread = ParsePasvReply(again);
        if (!reread || reread->address != target->address || reread->port != target->port)
            std::abort();
    }
    (void)AnnouncedSize(line);
    (void)QuotedText(line);
    (void)DetectServerType(FromWire(line).left(99).toUpper());
    const QString masked = MaskedCommand(FromWire(line));
    const QString verb = FromWire(line.left(4)).toUpper();
    if ((verb == "PASS" || verb == "ACCT") && masked != verb + " xxxxxx")
        std::abort();
    if (IsSafeCommandText(FromWire(line)) && (line.contains('\r') || line.contains('\n')))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // One engine for the whole run: building one per input would measure socket set-up only.
    static TFtp& ftp = *new TFtp(QCoreApplication::instance());
    TFtpTestAccess::Prepare(ftp);
    ftp.Busy = true;
    ftp.ReplyState = kStates[data[0] % (sizeof kStates / sizeof kStates[0])];
    ftp.UsePasv = data[0] & 0x80;
    ftp.ShowHiddenFiles = data[0] & 0x40;
    bool inMessage = false;
    QByteArray pending;
    for (size_t i = 1; i < size; ++i) {
        const char c = char(data[i]);
        if (c != '\n') {
            if (pending.size() < kMaxLineLength)
                pending.append(c);
            continue;
        }
        QByteArray line = pending;
        pending.clear();
        if (line.endsWith('\r'))
            line.chop(1);
        (void)ClassifyReplyLine(line, inMessage);
        CheckValues(line);
        TFtpTestAccess::Line(ftp, line);
        QCoreApplication::processEvents(); // completions and the quit message run here
    }
    ftp.Close();
    QCoreApplication::processEvents();
    return 0;
}
