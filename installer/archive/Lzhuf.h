#pragma once
// LZHUF (Okumura and Yoshizaki): LZSS over a 4,096-byte ring, matches of 3 to 60 bytes, the
// characters and match lengths coded by an adaptive Huffman tree over 314 symbols, match positions
// by a fixed code for their upper 6 bits followed by the lower 6 bits plain. The tree model and
// the position code are shared by the decoder here and the archive writer tool.
#include <array>
#include <cstdint>

namespace lzhuf {

constexpr int RingSize = 4096;
constexpr int MaxMatch = 60;
constexpr int Threshold = 2;                             // a match is longer than this
constexpr int CharCount = 256 - Threshold + MaxMatch;    // 314 symbols: bytes and lengths 3..60
constexpr int TableSize = CharCount * 2 - 1;             // 627 tree nodes
constexpr int Root = TableSize - 1;
constexpr std::uint32_t MaxFreq = 0x8000;                // the tree is rebuilt at this root count

// The adaptive Huffman tree. Nodes live in slots ordered by frequency; a node's children are the
// slots Son[n] (bit 0) and Son[n] + 1 (bit 1); a leaf's Son is its symbol + TableSize.
struct THuffmanTree {
    std::array<std::uint32_t, TableSize + 1> Freq;       // the last slot is a sentinel
    std::array<std::int16_t, TableSize + CharCount> Parent;  // leaves' parents at symbol + TableSize
    std::array<std::int16_t, TableSize> Son;

    THuffmanTree();
    void Update(int symbol);  // count one more use of symbol, keeping the slots ordered

private:
    void Rebuild();
};

// The code of a position's upper 6 bits: its length (3 to 8) and its bits, left-aligned in a byte.
struct TPositionCode {
    std::uint8_t Length;
    std::uint8_t Bits;
};
// For each upper 6-bit value.
extern const std::array<TPositionCode, 64> PositionCodes;
// For each first byte of input: the upper 6 bits it begins with and the code's length.
extern const std::array<std::uint8_t, 256> PositionUpper;
extern const std::array<std::uint8_t, 256> PositionLength;

}  // namespace lzhuf
