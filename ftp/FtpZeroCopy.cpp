// Transfers without a copy through the program: which transfers may move their data inside the
// kernel, and the upload sender over sendfile. A download's data socket does the same in file
// mode once the engine sets its ZeroCopy (Download).
#include "ftp/Ftp.h"

#include "net/ZeroCopy.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {
// As the copying sender: at most this many sendfile calls per write notice.
constexpr int kZeroCopyCallsPerNotice = 16;
// What one sendfile offers: the socket takes what its buffer has room for. Sixteen blocks per
// call instead of one leave more of the machine to the server that receives them.
constexpr qint64 kZeroCopyOffer = 16 * qint64(kFileBlockSize);
} // namespace

// ASCII transfers are the server's to convert and SOCKS data connections start with the proxy's
// reply; both keep the copying path. An encrypted connection is refused by the socket itself.
bool TFtp::ZeroCopyUsable() const
{
    return ZeroCopy && TransferMode == BinaryTransfer && FirewallType != fwSocks;
}

// The same blocks and events as the copying sender: the file is cut into blocks of up to
// kFileBlockSize from where the upload starts; each counts in BytesTransferred when its first
// byte goes out and raises progress when the socket has taken all of it. One sendfile may carry
// many blocks.
void TFtp::UploadStepZeroCopy(TStarSocket* socket)
{
    for (int call = 0; call < kZeroCopyCallsPerNotice; ++call) {
        if (Aborted || !UploadFile) {
            StopUpload();
            return;
        }
        const int file = UploadFile->handle();
        // The file's size when the call is made: a file that grows goes on, one that shrinks
        // ends where it ends, as reads would find.
        struct stat status {};
        if (::fstat(file, &status) != 0) {
            UploadReadFailed();
            return;
        }
        const qint64 size = qint64(status.st_size);
        const qint64 unsentOfBlock = op_.UploadChunkSize - op_.UploadChunkSent;
        if (size <= op_.UploadOffset) {
            BytesTransferred -= unsentOfBlock; // a block cut short by a shrinking file
            UploadFinished();
            return;
        }
        off_t offset = off_t(op_.UploadOffset);
        const long sent = socket->SendFromFile(file, &offset, int(std::min(size - op_.UploadOffset, kZeroCopyOffer)));
        if (sent == TStarSocket::kFileEnd) {
            // The file ended early (it shrank): what was there is the upload, as a read would find.
            BytesTransferred -= unsentOfBlock;
            UploadFinished();
            return;
        }
        if (sent == TStarSocket::kFileFailed) {
            if (ZeroCopyUnsupported(errno) && UploadFile->seek(op_.UploadOffset)) {
                // This file or connection cannot: the rest of the upload copies, from where it is.
                BytesTransferred -= unsentOfBlock;
                op_.UploadZeroCopy = false;
                op_.UploadChunkSize = op_.UploadChunkSent = 0;
                UploadStep(socket);
                return;
            }
            UploadReadFailed();
            return;
        }
        if (sent <= 0) {
            UploadSendFailed(socket);
            return;
        }
        TransferAlive();
        // Share what went out among the blocks it belongs to.
        qint64 blockStart = op_.UploadOffset + unsentOfBlock;
        op_.UploadOffset = qint64(offset);
        for (qint64 left = sent; left > 0;) {
            if (op_.UploadChunkSent == op_.UploadChunkSize) {
                op_.UploadChunkSize = std::min(size - blockStart, qint64(kFileBlockSize));
                op_.UploadChunkSent = 0;
                BytesTransferred += op_.UploadChunkSize;
                blockStart += op_.UploadChunkSize;
            }
            const qint64 taken = std::min(left, op_.UploadChunkSize - op_.UploadChunkSent);
            op_.UploadChunkSent += taken;
            left -= taken;
            if (op_.UploadChunkSent == op_.UploadChunkSize && !Aborted) {
                UpdateElapsed();
                Info(ftpInfoProgress);
            }
        }
    }
}
