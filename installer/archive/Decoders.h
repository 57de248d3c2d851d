#pragma once
// The built-in expansion methods. Each writes at most `expandedSize` bytes and stops early only
// when its input is exhausted (truncated data); the caller compares size and checksum.
#include "installer/archive/EntryStreams.h"

#include <QByteArray>

// RLE: a byte 148 and a count c; c = 0 is one byte 148, otherwise the byte before the marker
// c - 1 more times.
void ExpandRle(TEntryInput& input, std::uint32_t expandedSize, TEntryOutput& output);

// LZHUF: LZSS over a 4,096-byte ring with adaptive Huffman codes (see Lzhuf.h).
void ExpandLzh(TEntryInput& input, std::uint32_t expandedSize, TEntryOutput& output);

// -lh5-: LZSS over an 8,192-byte dictionary with static Huffman blocks. Raises
// ELZHBadDecodeTable for a code table that cannot be built.
void ExpandLh5(TEntryInput& input, std::uint32_t expandedSize, TEntryOutput& output);

// Runs a decoder over a whole span and returns what it wrote.
using TDecoder = void (*)(TEntryInput&, std::uint32_t, TEntryOutput&);
QByteArray ExpandWhole(TBytes data, std::uint32_t expandedSize, TDecoder decoder);

// The same over whole byte spans, for tests, fuzzing and benchmarks.
QByteArray ExpandRle(TBytes data, std::uint32_t expandedSize);
QByteArray ExpandLzh(TBytes data, std::uint32_t expandedSize);
QByteArray ExpandLh5(TBytes data, std::uint32_t expandedSize);
