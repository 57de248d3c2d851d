/*
 * Runs one decoder over a whole span into a byte array, with no file or progress handler.
 */
#include "installer/archive/Decoders.h"

QByteArray ExpandWhole(TBytes data, std::uint32_t expandedSize, TDecoder decoder)
{
    QByteArray result;
    TEntryInput input(data);
    TEntryOutput output([&result](TBytes block) {
        result.append(reinterpret_cast<const char*>(block.data()), qsizetype(block.size()));
    });
    decoder(input, expandedSize, output);
    // Passes on bytes the output still holds, which the result would otherwise lack.
    output.Flush();
    return result;
}
