#pragma once
// Shared by the decoder fuzz targets: the first 3 bytes of the input give the expanded size (at
// most 16 MiB), the rest is the compressed data. A decoder may raise only its own error, must
// never write more than the size, and gives the same bytes when run again.
#include "installer/archive/ArchiveErrors.h"
#include "installer/archive/Decoders.h"

#include <cstdlib>

inline void FuzzDecoder(const std::uint8_t* data, size_t size, QByteArray (*decode)(TBytes, std::uint32_t))
{
    if (size < 3)
        return;
    const std::uint32_t expanded = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16;
    const TBytes input(data + 3, size - 3);
    QByteArray first;
    try {
        first = decode(input, expanded);
    } catch (const ELZHBadDecodeTable&) {
        return;
    }
    if (std::uint32_t(first.size()) > expanded)
        std::abort();
    if (decode(input, expanded) != first)
        std::abort();
}
