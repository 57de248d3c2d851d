#include "client/session/SessionHandover.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A password longer than this is not a password; the reader stops there.
constexpr qsizetype MaxHandedBytes = 4096;

} // namespace

bool StartWithHandedPassword(const QString& program, const QStringList& arguments, const QString& password)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(HandedPasswordVariable));
    if (password.isEmpty()) {
        process.setProcessEnvironment(env);
        return process.startDetached();
    }
    int fds[2];
    // The read end must survive the exec (it becomes the child's standard input); the write end
    // must not, or the child would never see the end of the pipe.
    if (::pipe(fds) != 0)
        return false;
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    const QByteArray bytes = password.toUtf8();
    // The pipe's buffer holds far more than a password: the write never waits for the reader.
    const bool written = bytes.size() < MaxHandedBytes && ::write(fds[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fds[1]);
    if (!written) {
        ::close(fds[0]);
        return false;
    }
    env.insert(QString::fromLatin1(HandedPasswordVariable), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QStringLiteral("/dev/fd/") + QString::number(fds[0]));
    const bool started = process.startDetached();
    ::close(fds[0]);
    return started;
}

QString ReadHandedPassword(int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return {};
    // The starter wrote everything and closed its end before the start: no waiting is needed, and
    // a pipe someone else holds open must not hang the start-up.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    QByteArray bytes;
    char buffer[256];
    while (bytes.size() < MaxHandedBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::fcntl(fd, F_SETFL, flags);
    return QString::fromUtf8(bytes.left(MaxHandedBytes));
}

QString TakeHandedPassword()
{
    if (qEnvironmentVariableIsEmpty(HandedPasswordVariable))
        return {};
    qunsetenv(HandedPasswordVariable);
    const QString password = ReadHandedPassword(STDIN_FILENO);
    // Nothing else reads standard input; an empty one leaves no stale pipe behind.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    return password;
}
