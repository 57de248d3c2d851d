// The Rle decoder on any bytes: no crash, no output past the size, the same result twice.
#include "archive_decoders_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzDecoder(data, size, [](TBytes input, std::uint32_t expanded) { return ExpandRle(input, expanded); });
    return 0;
}
