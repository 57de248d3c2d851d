/*
 * Builds the fixed position-code tables at compile time, keeps the adaptive Huffman tree in
 * frequency order, and expands LZHUF entries. Each step walks the tree from the root, one input
 * bit per level, down to a leaf. It then counts that symbol in the tree, and either outputs a byte
 * or reads a position through the code tables and copies a match from a 4,096-byte ring. Every
 * decoded symbol reshapes the tree, so Update must run after each decode and before the next.
 */
#include "installer/archive/Lzhuf.h"

#include "installer/archive/Decoders.h"

#include <algorithm>
#include <cstring>

namespace lzhuf {

namespace {

constexpr int UpperLength(int upper)
{
    // Lengths per upper value are 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8.
    // These fill 32 + 48 + 64 + 48 + 48 + 16 = 256 byte values exactly.
    return upper == 0 ? 3 : upper < 4 ? 4 : upper < 12 ? 5 : upper < 24 ? 6 : upper < 48 ? 7 : 8;
}

constexpr std::array<TPositionCode, 64> MakePositionCodes()
{
    std::array<TPositionCode, 64> codes{};
    int next = 0;
    for (int upper = 0; upper < 64; ++upper) {
        const int length = UpperLength(upper);
        codes[std::size_t(upper)] = {std::uint8_t(length), std::uint8_t(next)};
        // Codes are consecutive and left-aligned in a byte: upper 0 starts at 0, upper 1 at 32,
        // upper 2 at 48.
        next += 256 >> length;
    }
    return codes;
}

constexpr std::array<TPositionCode, 64> Codes = MakePositionCodes();

constexpr std::array<std::uint8_t, 256> MakeUpper(bool lengths)
{
    std::array<std::uint8_t, 256> table{};
    for (int upper = 0; upper < 64; ++upper) {
        const int first = Codes[std::size_t(upper)].Bits;
        const int span = 256 >> Codes[std::size_t(upper)].Length;
        // Every byte that begins with an upper value's code maps to that value, so each of the 256
        // entries is set once.
        for (int i = first; i < first + span; ++i)
            table[std::size_t(i)] = std::uint8_t(lengths ? Codes[std::size_t(upper)].Length : upper);
    }
    return table;
}

}  // namespace

const std::array<TPositionCode, 64> PositionCodes = Codes;
const std::array<std::uint8_t, 256> PositionUpper = MakeUpper(false);
const std::array<std::uint8_t, 256> PositionLength = MakeUpper(true);

THuffmanTree::THuffmanTree()
{
    for (int i = 0; i < CharCount; ++i) {
        Freq[std::size_t(i)] = 1;
        Son[std::size_t(i)] = std::int16_t(i + TableSize);
        Parent[std::size_t(i + TableSize)] = std::int16_t(i);
    }
    for (int i = 0, j = CharCount; j <= Root; i += 2, ++j) {
        Freq[std::size_t(j)] = Freq[std::size_t(i)] + Freq[std::size_t(i + 1)];
        Son[std::size_t(j)] = std::int16_t(i);
        Parent[std::size_t(i)] = Parent[std::size_t(i + 1)] = std::int16_t(j);
    }
    // The sentinel is above any count, so it stops Update's scan at the last slot; Parent[Root] of
    // 0 ends Update's climb.
    Freq[TableSize] = 0xFFFF;
    Parent[Root] = 0;
}

// Halves every leaf's count and builds the inner nodes again in frequency order.
void THuffmanTree::Rebuild()
{
    int j = 0;
    for (int i = 0; i < TableSize; ++i) {
        if (Son[std::size_t(i)] >= TableSize) {
            // Leaves move to the front; rounding up keeps every count at least 1, so 3 becomes 2
            // and 1 stays 1.
            Freq[std::size_t(j)] = (Freq[std::size_t(i)] + 1) / 2;
            Son[std::size_t(j)] = Son[std::size_t(i)];
            ++j;
        }
    }
    for (int i = 0, node = CharCount; node < TableSize; i += 2, ++node) {
        const std::uint32_t f = Freq[std::size_t(i)] + Freq[std::size_t(i + 1)];
        // Each new inner node goes in after the last slot whose count is not above its own,
        // shifting the rest up to keep the slots sorted.
        int k = node - 1;
        while (f < Freq[std::size_t(k)])
            --k;
        ++k;
        const std::size_t moved = std::size_t(node - k);
        std::memmove(&Freq[std::size_t(k + 1)], &Freq[std::size_t(k)], moved * sizeof(Freq[0]));
        Freq[std::size_t(k)] = f;
        std::memmove(&Son[std::size_t(k + 1)], &Son[std::size_t(k)], moved * sizeof(Son[0]));
        Son[std::size_t(k)] = std::int16_t(i);
    }
    // Parents are rebuilt from scratch, because every slot may have moved.
    for (int i = 0; i < TableSize; ++i) {
        const int k = Son[std::size_t(i)];
        if (k >= TableSize)
            Parent[std::size_t(k)] = std::int16_t(i);
        else
            Parent[std::size_t(k)] = Parent[std::size_t(k + 1)] = std::int16_t(i);
    }
}

void THuffmanTree::Update(int symbol)
{
    // Halving at MaxFreq keeps the counts from growing past the root's limit.
    if (Freq[Root] == MaxFreq)
        Rebuild();
    int c = Parent[std::size_t(symbol + TableSize)];
    do {
        const std::uint32_t k = ++Freq[std::size_t(c)];
        // When the count passes the next slot's, the node swaps places with the last slot whose
        // count is still below it, so the slots stay in order.
        int l = c + 1;
        if (k > Freq[std::size_t(l)]) {
            while (k > Freq[std::size_t(++l)]) {
            }
            --l;
            Freq[std::size_t(c)] = Freq[std::size_t(l)];
            Freq[std::size_t(l)] = k;

            // Swaps the subtrees at slots c and l, pointing both pairs of children at their new
            // parent slots.
            const int i = Son[std::size_t(c)];
            Parent[std::size_t(i)] = std::int16_t(l);
            if (i < TableSize)
                Parent[std::size_t(i + 1)] = std::int16_t(l);

            const int j = Son[std::size_t(l)];
            Son[std::size_t(l)] = std::int16_t(i);
            Parent[std::size_t(j)] = std::int16_t(c);
            if (j < TableSize)
                Parent[std::size_t(j + 1)] = std::int16_t(c);
            Son[std::size_t(c)] = std::int16_t(j);
            c = l;
        }
        c = Parent[std::size_t(c)];
    } while (c != 0);
}

}  // namespace lzhuf

void ExpandLzh(TEntryInput& input, std::uint32_t expandedSize, TEntryOutput& output)
{
    using namespace lzhuf;
    constexpr int RingMask = RingSize - 1;
    // The whole ring starts as spaces. A stream written by this method's encoders never reaches
    // the last 60 bytes before they are written; LHA's -lh1- writers may, and expect spaces.
    std::uint8_t ring[RingSize];
    std::memset(ring, ' ', sizeof ring);
    // Writing starts MaxMatch bytes before the ring's end, at 4,036.
    int r = RingSize - MaxMatch;

    THuffmanTree tree;
    TBitReader bits(input);
    std::uint64_t left = expandedSize;
    while (left > 0) {
        if (bits.Exhausted()) [[unlikely]]
            return;
        bits.Fill();
        int c = tree.Son[Root];
        // Bit 0 takes Son[c] and bit 1 takes Son[c] + 1; values at or above TableSize are leaves.
        while (c < TableSize)
            c = tree.Son[std::size_t(c + int(bits.Bit()))];
        c -= TableSize;
        tree.Update(c);

        if (c < 256) {
            output.Put(std::uint8_t(c));
            ring[r] = std::uint8_t(c);
            r = (r + 1) & RingMask;
            --left;
            continue;
        }
        // The position: the first byte's upper bits pick the code, the rest are plain bits.
        bits.Ensure(16);
        // Example: first byte 64 lies in upper 3's span of 64 to 79 with code length 4, so 10 bits
        // are taken and the position is 192 plus their low 6 bits.
        const std::uint32_t first = bits.Peek(8);
        const int length = PositionLength[first];
        const std::uint32_t code = bits.Get(length + 6);
        const int position = (PositionUpper[first] << 6) | int(code & 0x3F);

        int from = (r - position - 1) & RingMask;
        // Symbol 256 copies 3 bytes, and symbol 313 copies 60.
        std::uint64_t count = std::min<std::uint64_t>(std::uint64_t(c - 255 + Threshold), left);
        left -= count;
        while (count-- > 0) {
            const std::uint8_t byte = ring[from];
            from = (from + 1) & RingMask;
            output.Put(byte);
            ring[r] = byte;
            r = (r + 1) & RingMask;
        }
    }
}

QByteArray ExpandLzh(TBytes data, std::uint32_t expandedSize)
{
    return ExpandWhole(data, expandedSize, ExpandLzh);
}
