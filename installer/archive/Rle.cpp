/*
 * Expands run-length coded entries: byte 148 then 0 is a literal 148, byte 148 then n above 0
 * repeats the previous byte n - 1 more times, and any other byte is copied. Expansion stops at
 * expandedSize bytes or at the input's end; after any marker pair, the previous byte counts as
 * 148.
 */
#include "installer/archive/Decoders.h"

namespace {
constexpr std::uint8_t RleMarker = 148;
}

void ExpandRle(TEntryInput& input, std::uint32_t expandedSize, TEntryOutput& output)
{
    std::uint64_t left = expandedSize;
    std::uint8_t previous = 0;
    while (left > 0 && !input.AtEnd()) {
        const std::uint8_t byte = input.Byte();
        if (byte != RleMarker) {
            output.Put(byte);
            previous = byte;
            --left;
            continue;
        }
        const std::uint8_t count = input.Byte();
        if (count == 0) {
            output.Put(RleMarker);
            --left;
        } else {
            for (std::uint64_t n = std::min<std::uint64_t>(count - 1u, left); n > 0; --n, --left)
                output.Put(previous);
        }
        previous = RleMarker;
    }
}

QByteArray ExpandRle(TBytes data, std::uint32_t expandedSize)
{
    return ExpandWhole(data, expandedSize, ExpandRle);
}
