// The archive and entry header readers on any bytes, walked as the expansion walks them, with
// every entry's data run through its decoder in memory and every stored name checked.
#include "installer/archive/ArchiveErrors.h"
#include "installer/archive/ArchiveFormat.h"
#include "installer/archive/Decoders.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const TBytes archive(data, size);
    TArchiveHeader header;
    try {
        header = ReadArchiveHeader(archive);
    } catch (const ECompressError&) {
        return 0;
    }
    std::uint64_t offset = ArchiveHeaderSize;
    std::uint64_t done = 0;
    int entries = 0;
    while (size >= ArchiveHeaderSize && done < header.TotalSize) {
        const std::optional<TEntryHeader> entry = ReadEntryHeader(archive, std::size_t(offset));
        if (!entry)
            break;
        const std::uint64_t dataOffset = offset + EntryHeaderSize + entry->NameLength;
        if (dataOffset > size)
            std::abort();  // the reader promised the name is complete
        const std::uint64_t available = std::min<std::uint64_t>(entry->CompressedSize, size - dataOffset);
        const TBytes body = archive.subspan(std::size_t(dataOffset), std::size_t(available));

        const QString path = SafeRelativePath(entry->Name);
        if (!path.isEmpty() && (path.startsWith(u'/') || path.split(u'/').contains(QStringLiteral(".."))))
            std::abort();

        // Keep each run small: large sizes are the decoder targets' business.
        const std::uint32_t expanded = std::min<std::uint32_t>(entry->ExpandedSize, 1u << 14);
        try {
            QByteArray out;
            switch (entry->Method) {
            case cmRLE: out = ExpandRle(body, expanded); break;
            case cmLZH: out = ExpandLzh(body, expanded); break;
            case cmLH5: out = ExpandLh5(body, expanded); break;
            default: break;
            }
            if (std::uint32_t(out.size()) > expanded)
                std::abort();
        } catch (const ELZHBadDecodeTable&) {
        }
        (void)DosDateTimeToLocal(entry->DosDateTime);
        done += entry->ExpandedSize;
        offset = dataOffset + entry->CompressedSize;
        if (++entries > 100000)
            break;
    }
    return 0;
}
