#include "net/ZeroCopy.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

TSplicePipe::~TSplicePipe() { Reset(); }

bool TSplicePipe::Open()
{
    if (read_ != -1)
        return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    read_ = fds[0];
    write_ = fds[1];
    capacity_ = ::fcntl(write_, F_SETPIPE_SZ, kWantedCapacity);
    if (capacity_ <= 0)
        capacity_ = ::fcntl(write_, F_GETPIPE_SZ);
    if (capacity_ <= 0)
        capacity_ = 16 * 4096; // the size every Linux pipe starts with
    return true;
}

int TSplicePipe::Capacity()
{
    return Open() ? capacity_ : 0;
}

void TSplicePipe::Reset()
{
    if (read_ != -1)
        ::close(read_);
    if (write_ != -1)
        ::close(write_);
    read_ = write_ = -1;
    capacity_ = 0;
}

long TSplicePipe::Move(int Socket, int File, std::size_t Count, bool* CopyFromNowOn)
{
    if (!Open()) {
        errno = ENOSYS; // no pipe to be had: the caller copies
        return -1;
    }
    // The pipe is empty between calls, so it takes what the socket has (up to its capacity).
    const ssize_t In = ::splice(Socket, nullptr, write_, nullptr, Count, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (In <= 0)
        return long(In);
    ssize_t Left = In;
    while (Left > 0) {
        // Blocking on the file side, as a write of the copying path would.
        const ssize_t Out = ::splice(read_, nullptr, File, nullptr, std::size_t(Left), SPLICE_F_MOVE);
        if (Out < 0 && errno == EINTR)
            continue;
        if (Out < 0 && ZeroCopyUnsupported(errno)) {
            *CopyFromNowOn = true;
            return DrainByCopy(File, Left) ? long(In) : kWriteFailed;
        }
        if (Out <= 0) {
            const int Errno = Out == 0 ? ENOSPC : errno;
            Reset(); // what is left in the pipe belongs to no file
            errno = Errno;
            return kWriteFailed;
        }
        Left -= Out;
    }
    return long(In);
}

// The file takes no splice: the bytes already in the pipe are read out and written.
bool TSplicePipe::DrainByCopy(int File, long Count)
{
    char Buffer[16 * 1024];
    while (Count > 0) {
        const ssize_t Got = ::read(read_, Buffer, std::min<std::size_t>(sizeof Buffer, std::size_t(Count)));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            break;
        for (ssize_t Done = 0; Done < Got;) {
            const ssize_t Put = ::write(File, Buffer + Done, std::size_t(Got - Done));
            if (Put < 0 && errno == EINTR)
                continue;
            if (Put <= 0) {
                const int Errno = Put == 0 ? ENOSPC : errno;
                Reset();
                errno = Errno;
                return false;
            }
            Done += Put;
        }
        Count -= Got;
    }
    if (Count > 0) { // the pipe lost bytes it had taken: nothing to write them from
        Reset();
        errno = EIO;
        return false;
    }
    return true;
}

void IgnoreBrokenPipes()
{
    static const bool Ignored = [] {
        struct sigaction Current{};
        sigaction(SIGPIPE, nullptr, &Current);
        // A handler the program set for itself is left alone.
        if (Current.sa_handler != SIG_DFL)
            return false;
        struct sigaction Ignore{};
        Ignore.sa_handler = SIG_IGN;
        sigemptyset(&Ignore.sa_mask);
        return sigaction(SIGPIPE, &Ignore, nullptr) == 0;
    }();
    (void)Ignored;
}

long SendFileBlock(int Socket, int File, off_t* Offset, std::size_t Count)
{
    IgnoreBrokenPipes();
    ssize_t Sent;
    do
        Sent = ::sendfile(Socket, File, Offset, Count);
    while (Sent < 0 && errno == EINTR);
    return long(Sent);
}

bool ZeroCopyUnsupported(int Errno)
{
    return Errno == EINVAL || Errno == ENOSYS || Errno == EOPNOTSUPP || Errno == ESPIPE;
}
