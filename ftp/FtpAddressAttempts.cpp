// The addresses a look-up found, tried one after the other in the resolver's order: a name with
// IPv6 and IPv4 addresses is reached on the first of them that answers. A refused or unreachable
// address moves on to the next at once; the session's connect time-out bounds them all together,
// so a name with many dead addresses cannot make the wait longer than the user set. An address
// that does not answer at all (a network that drops its packets) gets a share of what is left
// while others remain, so it cannot keep the session from the ones behind it.
#include "ftp/Ftp.h"
#include "net/WinsockErrors.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <climits>

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

qint64 TFtp::AttemptTimeLeftMs() const
{
    return qint64(TimeOutConnect) * TimeOutTickMs - attemptClock_.elapsed();
}

void TFtp::ConnectResolvedAddress(qsizetype index)
{
    addressIndex_ = index;
    UseResolvedAddress(index);
    SetPort(FtpPort);
    AddressText = AddressTextOf();
    Info(ftpInfoResolved, AddressText);
    Info(ftpInfoAttempt, QString::number(AttemptCount));
    TStarSocket::Connect();
    // The socket's own countdown ends the attempt; this address may use only its share of it.
    const qsizetype remaining = ResolvedAddresses.size() - index;
    if (TimeOutConnect > 0 && remaining > 1 && Handle != -1)
        AddressTimer->start(int(std::clamp<qint64>(AttemptTimeLeftMs() / remaining, 1, INT_MAX)));
}

// After a failed connect: the next address of the look-up, while the attempt has time left.
// False when there is none (the attempt has failed).
bool TFtp::ConnectNextAddress()
{
    if (addressIndex_ < 0 || addressIndex_ + 1 >= ResolvedAddresses.size())
        return false;
    qint64 leftMs = 0;
    if (TimeOutConnect > 0) {
        leftMs = AttemptTimeLeftMs();
        if (leftMs <= 0)
            return false;
    }
    const QString failed = AddressText;
    const int error = LastError;
    LastError = 0;
    Note(QStringLiteral("No connection to %1 (%2); trying the next address")
             .arg(failed, WinsockErrorName(error).isEmpty() ? QString::number(error) : WinsockErrorName(error)));
    ConnectResolvedAddress(addressIndex_ + 1);
    // Connect started a full countdown; the attempt has only what is left of its own.
    if (TimeOutConnect > 0 && Handle != -1)
        StartTimeOut(int((leftMs + TimeOutTickMs - 1) / TimeOutTickMs));
    CheckError();
    return true;
}

// An address used up its share without any answer: its connect is given up and the next one
// starts with what is left.
void TFtp::AddressTimedOut()
{
    TStarSocket::Close(); // quietly: the pending connect ends here, the session goes on
    CreateSocket();
    if (Handle != -1)
        LastError = Winsock::WSAETIMEDOUT;
    if (Handle == -1 || !ConnectNextAddress()) {
        if (!RetryTimer->isActive())
            RetryOrFail(false);
    }
}
