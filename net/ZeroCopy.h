#pragma once
// Moving file data between a connected socket and a local file without copying it through the
// program (Linux): a download goes socket -> pipe -> file with splice, an upload file -> socket
// with sendfile. TStarSocket uses these for file mode and SendFromFile when a transfer asks for
// it; the results follow recv/send conventions so the socket's events stay the same.
#include <sys/types.h>

#include <cstddef>

// A pipe that carries spliced data from a socket to a file. Opened on first use, kept for the
// socket's next transfers.
class TSplicePipe {
public:
    // What the pipe is asked to hold: the file then takes the waiting bytes in writes of up to
    // this size, and the page cache serves large writes with large pages, which costs much less
    // per byte than the 64 KiB of a pipe's default size. The system may allow less (a lower
    // pipe-max-size, a user over the pipe quota): the pipe then keeps what it was given.
    static constexpr int kWantedCapacity = 1024 * 1024;

    TSplicePipe() = default;
    ~TSplicePipe();
    TSplicePipe(const TSplicePipe&) = delete;
    TSplicePipe& operator=(const TSplicePipe&) = delete;

    // What Move returns when the file could not take the bytes (errno tells why); the pipe is
    // emptied (reopened), the bytes are lost with the transfer.
    static constexpr long kWriteFailed = -2;

    // Moves at most Count bytes from Socket into File at File's offset (which advances). Returns
    // the bytes moved (> 0); 0 when the peer has closed; -1 with errno when reading the socket
    // failed (EAGAIN: nothing is waiting; EINVAL or ENOSYS: the socket cannot be spliced, copy
    // instead); kWriteFailed. A file that takes no splice gets the bytes written the usual way
    // and *CopyFromNowOn set.
    long Move(int Socket, int File, std::size_t Count, bool* CopyFromNowOn);
    // The bytes the pipe holds at most (opens it when needed); 0 when no pipe can be had.
    int Capacity();

private:
    bool Open();
    void Reset();
    bool DrainByCopy(int File, long Count);
    int read_ = -1;
    int write_ = -1;
    int capacity_ = 0;
};

// SIGPIPE ignored for the whole program, set once (unless the program has its own handler):
// sendfile takes no MSG_NOSIGNAL, and writing to a peer that has closed its end must give EPIPE
// like every other send instead of ending the program. Programs started through QProcess get
// the default action back. The sockets layer sets it when its first socket is made.
void IgnoreBrokenPipes();

// One sendfile of at most Count bytes of File from *Offset (which advances) to Socket. Returns
// the bytes sent (> 0), 0 at the end of the file, or -1 with errno (EAGAIN: the socket is full;
// EPIPE: the peer has gone).
long SendFileBlock(int Socket, int File, off_t* Offset, std::size_t Count);

// Whether an errno of SendFileBlock or a splice means the descriptors cannot do it at all (copy
// instead), as opposed to a failure of the connection or the file.
bool ZeroCopyUnsupported(int Errno);
