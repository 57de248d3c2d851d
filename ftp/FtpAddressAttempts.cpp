// The addresses a look-up found, tried one after the other in the resolver's order: a name with
// IPv6 and IPv4 addresses is reached on the first of them that answers. A refused or unreachable
// address moves on to the next at once; the session's connect time-out bounds them all together,
// so a name with many dead addresses cannot make the wait longer than the user set.
#include "ftp/Ftp.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFtp)

void TFtp::ConnectResolvedAddress(qsizetype index)
{
    addressIndex_ = index;
    UseResolvedAddress(index);
    SetPort(FtpPort);
    AddressText = AddressTextOf();
    Info(ftpInfoResolved, AddressText);
    Info(ftpInfoAttempt, QString::number(AttemptCount));
    TStarSocket::Connect();
}

// After a failed connect: the next address of the look-up, while the attempt has time left.
// False when there is none (the attempt has failed).
bool TFtp::ConnectNextAddress()
{
    if (addressIndex_ < 0 || addressIndex_ + 1 >= ResolvedAddresses.size())
        return false;
    qint64 leftMs = 0;
    if (TimeOutConnect > 0) {
        leftMs = qint64(TimeOutConnect) * TimeOutTickMs - attemptClock_.elapsed();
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
    if (CheckError())
        return true;
    return true;
}
