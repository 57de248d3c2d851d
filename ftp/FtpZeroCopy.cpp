// Transfers without a copy through the program: which transfers may move their data inside the
// kernel, and the upload sender over sendfile. A download's data socket does the same in file
// mode once the engine sets its ZeroCopy (Download).
#include "ftp/Ftp.h"

#include "net/ZeroCopy.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {
// As the copying sender: at most this many blocks per write notice.
constexpr int kZeroCopyBlocksPerNotice = 16;
} // namespace

// ASCII transfers are the server's to convert and SOCKS data connections start with the proxy's
// reply; both keep the copying path. An encrypted connection is refused by the socket itself.
bool TFtp::ZeroCopyUsable() const
{
    return ZeroCopy && TransferMode == BinaryTransfer && FirewallType != fwSocks;
}

// The same blocks and events as the copying sender: each block of up to kFileBlockSize counts
// in BytesTransferred when it is begun and raises progress when the socket has taken all of it.
void TFtp::UploadStepZeroCopy(TStarSocket* socket)
{
    for (int block = 0; block < kZeroCopyBlocksPerNotice; ++block) {
        if (Aborted) {
            StopUpload();
            return;
        }
        if (!UploadFile) {
            StopUpload();
            return;
        }
        const int file = UploadFile->handle();
        if (op_.UploadChunkSent == op_.UploadChunkSize) {
            struct stat status {};
            if (::fstat(file, &status) != 0) {
                UploadReadFailed();
                return;
            }
            const qint64 left = qint64(status.st_size) - op_.UploadOffset;
            if (left <= 0) {
                UploadFinished();
                return;
            }
            op_.UploadChunkSize = std::min<qint64>(left, kFileBlockSize);
            op_.UploadChunkSent = 0;
            BytesTransferred += op_.UploadChunkSize;
        }
        off_t offset = off_t(op_.UploadOffset);
        const long sent = socket->SendFromFile(file, &offset, int(op_.UploadChunkSize - op_.UploadChunkSent));
        if (sent == TStarSocket::kFileEnd) {
            // The file ended early (it shrank): what was there is the upload, as a read would find.
            BytesTransferred -= op_.UploadChunkSize - op_.UploadChunkSent;
            UploadFinished();
            return;
        }
        if (sent == TStarSocket::kFileFailed) {
            if (ZeroCopyUnsupported(errno) && UploadFile->seek(op_.UploadOffset)) {
                // This file or connection cannot: the rest of the upload copies, from where it is.
                BytesTransferred -= op_.UploadChunkSize - op_.UploadChunkSent;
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
        op_.UploadOffset = qint64(offset);
        op_.UploadChunkSent += sent;
        TransferAlive();
        if (op_.UploadChunkSent == op_.UploadChunkSize) {
            UpdateElapsed();
            Info(ftpInfoProgress);
        }
    }
}
