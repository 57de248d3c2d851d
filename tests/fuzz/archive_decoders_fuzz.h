#pragma once
// Shared by the decoder fuzz targets: the first 2 bytes of the input give the expanded size
// (modulo 16 KiB: past both dictionary sizes, small enough for fast runs; the limits of large
// sizes are unit-tested), the rest is the compressed data. A decoder may raise only its own
// error and must never write more than the size.
#include "installer/archive/ArchiveErrors.h"
#include "installer/archive/Decoders.h"

#include <cstdlib>

inline void FuzzDecoder(const std::uint8_t* data, size_t size, QByteArray (*decode)(TBytes, std::uint32_t))
{
    if (size < 2)
        return;
    const std::uint32_t expanded = (std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8) % 16384;
    const TBytes input(data + 2, size - 2);
    try {
        if (std::uint32_t(decode(input, expanded).size()) > expanded)
            std::abort();
    } catch (const ELZHBadDecodeTable&) {
    }
}
