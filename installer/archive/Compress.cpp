/*
 * Walks an archive entry by entry and expands each selected one. ExpandArchive reads headers and
 * slices each entry's data. ExpandEntry confines the name, consults OnCheckFile, checks space and
 * opens a temporary file. ExpandData decodes into that file and verifies checksum and size, after
 * which ExpandEntry renames the file over the target. Each event is optional, and targetPath_ ends
 * in a slash so a relative name can be appended directly.
 */
#include "installer/archive/Compress.h"

#include "installer/archive/ArchiveErrors.h"
#include "installer/archive/Decoders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint16_t faReadOnly = 0x01;

// The percentage of an entry's compressed data read so far, kept within 32 bits for large entries.
int PercentRead(std::uint64_t bytesRead, std::uint32_t compressedSize)
{
    if (compressedSize == 0)
        return 100;
    // Large entries divide the size first: 125,000 bytes read of 250,000 gives 125000 / 2500 = 50.
    if (compressedSize > 100000)
        return int(bytesRead / (compressedSize / 100));
    return int(bytesRead * 100 / compressedSize);
}

bool SelectedByName(const QStringList* names, const QString& storedName)
{
    return names == nullptr || names->contains(storedName, Qt::CaseInsensitive);
}

}  // namespace

void TCompress::SetTargetPath(const QString& path)
{
    targetPath_ = path;
    if (!targetPath_.isEmpty() && !targetPath_.endsWith(u'/'))
        targetPath_ += u'/';
}

void TCompress::ExpandArchive(TBytes archive, QStringList* names)
{
    const TArchiveHeader header = ReadArchiveHeader(archive);
    QStringList written;
    // A span shorter than the header holds no entries, yet names, if given, is still replaced by
    // an empty list.
    if (archive.size() >= ArchiveHeaderSize) {
        // An unknown method name is accepted only when OnRecognize sets recognized. Without the
        // handler it raises.
        if (CompressMethodIndex(header.Method) < 0) {
            bool recognized = false;
            if (OnRecognize)
                OnRecognize(header.Method, recognized);
            if (!recognized)
                throw EUnrecognizedCompressionMethod(header.Method);
        }
        std::uint64_t offset = ArchiveHeaderSize;
        std::uint64_t done = 0;
        // Ends when the expanded sizes reach the header's total, when the next header does not
        // fit, or on Stop.
        while (done < header.TotalSize) {
            const std::optional<TEntryHeader> entry = ReadEntryHeader(archive, std::size_t(offset));
            if (!entry)
                break;
            const std::uint64_t dataOffset = offset + EntryHeaderSize + entry->NameLength;
            // ReadEntryHeader already ensured the name fits, so dataOffset is within the span.
            // Clipping makes a truncated last entry reach the decoder short and fail its size
            // check.
            const std::uint64_t available = std::min<std::uint64_t>(entry->CompressedSize, archive.size() - dataOffset);
            const TBytes data = archive.subspan(std::size_t(dataOffset), std::size_t(available));
            if (SelectedByName(names, entry->Name)) {
                QString target;
                const TEntryOutcome outcome = ExpandEntry(*entry, data, header.Method, target);
                if (outcome == TEntryOutcome::Stop)
                    break;
                if (outcome == TEntryOutcome::Written)
                    written.append(target);
            }
            // Unselected and skipped entries still advance the offset and the running total.
            done += entry->ExpandedSize;
            offset = dataOffset + entry->CompressedSize;
        }
    }
    if (names != nullptr)
        *names = written;
}

TCompress::TEntryOutcome TCompress::ExpandEntry(const TEntryHeader& entry, TBytes data, const QString& compressId,
                                                QString& target)
{
    // Unsafe names throw before OnCheckFile is called. The handler may still change the target
    // afterwards.
    const QString relative = SafeRelativePath(entry.Name);
    if (relative.isEmpty())
        throw EUnsafeEntryName(entry.Name);
    target = targetPath_ + relative;
    if (OnCheckFile)
        OnCheckFile(target, 1);
    if (target.isEmpty())
        return TEntryOutcome::Skipped;
    if (target == QLatin1String("*"))
        return TEntryOutcome::Stop;

    // Runs after OnCheckFile, so it measures the final target.
    if (CheckSpaceBeforeExpand)
        CheckFreeSpace(entry, target);
    const QFileInfo targetInfo(target);
    if (MakeDirectories)
        QDir().mkpath(targetInfo.absolutePath());

    // Written beside the target under a private name; moved over the target once complete.
    QTemporaryFile file(targetInfo.absolutePath() + QStringLiteral("/.corvinst-XXXXXX"));
    if (!file.open()) {
        if (ExceptionOnFileError)
            throw EFileError(target, file.errorString());
        return TEntryOutcome::Skipped;
    }
    // Any exception from decoding or an event leaves here, and the QTemporaryFile destructor
    // removes the partial file.
    ExpandData(entry, data, compressId, file);

    // Flushed before the time is set, so no later buffered write changes the modification time.
    if (!file.flush())
        throw EFileError(target, file.errorString());
    const QDateTime stamp = DosDateTimeToLocal(entry.DosDateTime);
    if (stamp.isValid())
        file.setFileTime(stamp, QFileDevice::FileModificationTime);
    QFile::Permissions permissions = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // The DOS read-only bit withholds owner write; read access is always given.
    if (!(entry.Attributes & faReadOnly))
        permissions |= QFile::WriteOwner;
    file.setPermissions(permissions);
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (ExceptionOnFileError)
            throw EFileError(target, reason);
        return TEntryOutcome::Skipped;
    }
    // After the rename the temporary name no longer exists, and turning auto-remove off keeps the
    // destructor from deleting it.
    file.setAutoRemove(false);
    return TEntryOutcome::Written;
}

void TCompress::ExpandData(const TEntryHeader& entry, TBytes data, const QString& compressId, QIODevice& file)
{
    // A locked compressed entry needs a nonzero Key. Stored entries are copied without one.
    if (entry.Locked >= 1 && entry.Method != cmNone && Key == 0)
        throw EInvalidKey();

    // The callback's result tells the input whether to keep reading, so a handler setting -1 ends
    // this entry's input.
    TEntryInput input(data, [this, &entry](std::uint64_t bytesRead) {
        int percentage = PercentRead(bytesRead, entry.CompressedSize);
        if (OnShowProgress)
            OnShowProgress(percentage);
        return percentage != -1;
    });
    TEntryOutput output([&file, &entry](TBytes block) {
        if (file.write(reinterpret_cast<const char*>(block.data()), qint64(block.size())) != qint64(block.size()))
            throw EFileError(entry.Name, file.errorString());
    });

    std::uint32_t checksum = 0;
    std::uint64_t size = 0;
    switch (entry.Method) {
    case cmNone:
        while (!input.AtEnd())
            output.Put(input.Byte());
        output.Flush();
        // Stored data has no checksum to test; a short copy is still a damaged file.
        if (output.Written() != entry.CompressedSize)
            throw EBadChecksum();
        return;
    case cmRLE:
        ExpandRle(input, entry.ExpandedSize, output);
        break;
    case cmLZH:
        ExpandLzh(input, entry.ExpandedSize, output);
        break;
    case cmLH5:
        try {
            ExpandLh5(input, entry.ExpandedSize, output);
        } catch (const ELZHBadDecodeTable&) {
            // For a locked entry, a table that cannot be built is reported as a wrong key.
            if (entry.Locked >= 1)
                throw EInvalidKey();
            throw;
        }
        break;
    case cmCustom: {
        QBuffer source;
        source.setData(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
        source.open(QIODevice::ReadOnly);
        // For the custom method, the checksum comes from the handler and the size from how far the
        // file position moved. Without OnExpand both stay 0.
        int custom = 0;
        const qint64 before = file.pos();
        if (OnExpand)
            OnExpand(file, source, int(entry.CompressedSize), int(entry.ExpandedSize), compressId, custom);
        checksum = std::uint32_t(custom);
        size = std::uint64_t(file.pos() - before);
        break;
    }
    default:
        break;  // an unknown method expands to nothing
    }
    if (entry.Method != cmCustom) {
        output.Flush();
        checksum = output.Checksum();
        size = output.Written();
    }

    // A locked entry stores the sum plus Key modulo 2^32, so a sum of 1000 with Key 5 must match
    // 1005.
    if (entry.Locked >= 1) {
        if (entry.Checksum != checksum + std::uint32_t(Key))
            throw EInvalidKey();
    } else if (entry.Checksum != checksum) {
        throw EBadChecksum();
    }
    // A stream that ran out before the size in its header is damaged even when the sum agrees.
    if (size != entry.ExpandedSize)
        throw EBadChecksum();
}

void TCompress::CheckFreeSpace(const TEntryHeader& entry, const QString& target) const
{
    // The nearest existing folder of the target tells the volume.
    QFileInfo folder(QFileInfo(target).absolutePath());
    // The target's folder may not exist yet, so this walks up to one that does.
    while (!folder.exists() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    const QStorageInfo volume(folder.absoluteFilePath());
    // When the volume cannot report free space, the check is skipped.
    if (!volume.isValid() || volume.bytesAvailable() < 0)
        return;
    const QFileInfo existing(target);
    // An existing file will be replaced, so its size counts as free: 10 MB free plus a 4 MB old
    // file admits a 12 MB entry.
    const qint64 reclaimed = existing.isFile() ? existing.size() : 0;
    if (volume.bytesAvailable() + reclaimed < qint64(entry.ExpandedSize))
        throw EInsufficientDiskSpace(target);
}

QByteArray OpenArchiveResource(const QString& ResourceName)
{
    const QResource resource(QStringLiteral(":/TCOMPRESS/") + ResourceName);
    // Only an uncompressed resource can be viewed in place; a compressed one gives empty.
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return {};
    // fromRawData keeps no copy, so the bytes are valid only while the resource data is.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
}
