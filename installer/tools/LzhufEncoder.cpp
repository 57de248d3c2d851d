/*
 * Compresses bytes into the LZHUF stream and packs files into an LZH archive. TLzhufEncoder slides
 * a ring, text_, over the input and keeps one binary search tree per first byte over the strings
 * that start in the ring, so each position finds its longest earlier match. A match no longer than
 * Threshold becomes a literal byte, and a longer one becomes a length symbol followed by a
 * position. Symbols are coded from the Huffman tree tree_ and positions from PositionCodes, and
 * TBitWriter packs every code most significant bit first. WriteLzhArchive compresses each file on
 * its own and puts the archive header in front of the entries.
 */
#include "installer/tools/LzhufEncoder.h"

#include "installer/archive/Lzhuf.h"

#include <cstring>
#include <memory>

namespace {

using namespace lzhuf;

// RingSize can serve as "no node" because every real node is a ring index, from 0 to RingSize - 1.
constexpr int Nil = RingSize;  // "no node" in the match trees
constexpr int RingMask = RingSize - 1;

class TBitWriter {
public:
    explicit TBitWriter(QByteArray& out) : out_(out) {}
    // The low `count` bits of value, most significant first (count at most 32).
    void Put(int count, std::uint32_t value)
    {
        // Put(3, 5) then Put(6, 63) gives bits_ = 383 and count_ = 9; the byte 0xBF goes out and
        // count_ drops to 1.
        bits_ = (bits_ << count) | (value & ((std::uint64_t(1) << count) - 1));
        count_ += count;
        while (count_ >= 8) {
            count_ -= 8;
            out_.append(char((bits_ >> count_) & 0xFF));
        }
    }
    void Finish()
    {
        // The leftover bits are shifted to the top of a last byte with zero padding: after the
        // example above, the single 1 bit becomes 0x80.
        if (count_ > 0)
            out_.append(char((bits_ << (8 - count_)) & 0xFF));
        count_ = 0;
    }

private:
    QByteArray& out_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// LZSS with binary search trees over the ring: for each position, the longest earlier match (the
// nearest one among equals).
class TLzhufEncoder {
public:
    explicit TLzhufEncoder(QByteArray& out) : bits_(out) {}

    void Encode(TBytes data)
    {
        if (data.empty())
            return;
        // The roots, at RingSize + 1 + byte, start empty, and every ring position starts outside
        // the trees; lson_ and rson_ of a node are set when InsertNode adds it.
        std::fill(std::begin(rson_) + RingSize + 1, std::end(rson_), Nil);
        std::fill(std::begin(dad_), std::end(dad_), Nil);
        // The ring is primed with spaces, so the first strings can match against them.
        std::memset(text_, ' ', sizeof text_);

        std::size_t pos = 0;
        int s = 0;
        // r is where the look-ahead of up to MaxMatch bytes starts, and len counts how many of
        // those bytes are real; s, at r + MaxMatch modulo the ring, is the oldest slot, which the
        // next input byte replaces.
        int r = RingSize - MaxMatch;
        int len = 0;
        for (; len < MaxMatch && pos < data.size(); ++len)
            text_[r + len] = data[pos++];
        // The MaxMatch all-space strings in front of r are put into the trees; the last insert, of
        // r itself, leaves matchLength_ and matchPosition_ for the first step.
        for (int i = 1; i <= MaxMatch; ++i)
            InsertNode(r - i);
        InsertNode(r);
        do {
            // A match cannot reach past the real bytes left in the look-ahead.
            if (matchLength_ > len)
                matchLength_ = len;
            // Short matches cost more than the bytes they cover, so one literal is sent and the
            // window moves by one.
            if (matchLength_ <= Threshold) {
                matchLength_ = 1;
                EncodeChar(text_[r]);
            } else {
                // Match symbols begin right after the byte values: a length of Threshold + 1 gives
                // symbol 256.
                EncodeChar(255 - Threshold + matchLength_);
                EncodePosition(matchPosition_);
            }
            const int last = matchLength_;
            int i = 0;
            for (; i < last && pos < data.size(); ++i) {
                const std::uint8_t c = data[pos++];
                // The string at s is removed before its slot is overwritten, so the trees hold
                // only strings still in the ring.
                DeleteNode(s);
                text_[s] = c;
                // The first MaxMatch - 1 slots are copied past the ring's end, so the comparisons
                // in InsertNode can read text_[p + i] without wrapping.
                if (s < MaxMatch - 1)
                    text_[s + RingSize] = c;
                s = (s + 1) & RingMask;
                r = (r + 1) & RingMask;
                InsertNode(r);
            }
            // Once the input is exhausted the window still moves on, but len shrinks, and
            // positions with no bytes left are not inserted; the loop ends when len reaches 0.
            for (; i < last; ++i) {
                DeleteNode(s);
                s = (s + 1) & RingMask;
                r = (r + 1) & RingMask;
                if (--len > 0)
                    InsertNode(r);
            }
        } while (len > 0);
        // Empty input returns earlier and writes nothing, not even a padding byte.
        bits_.Finish();
    }

private:
    void InsertNode(int r)
    {
        int cmp = 1;
        const std::uint8_t* key = &text_[r];
        // Each string starts at the root for its first byte, so the comparison below begins at its
        // second byte; cmp = 1 makes the first step go right from the root.
        int p = RingSize + 1 + key[0];
        rson_[r] = lson_[r] = Nil;
        // Each insert reports its own best match, so the count is reset here.
        matchLength_ = 0;
        for (;;) {
            if (cmp >= 0) {
                if (rson_[p] != Nil) {
                    p = rson_[p];
                } else {
                    rson_[p] = r;
                    dad_[r] = p;
                    return;
                }
            } else {
                if (lson_[p] != Nil) {
                    p = lson_[p];
                } else {
                    lson_[p] = r;
                    dad_[r] = p;
                    return;
                }
            }
            int i = 1;
            for (; i < MaxMatch; ++i) {
                cmp = int(key[i]) - int(text_[p + i]);
                if (cmp != 0)
                    break;
            }
            if (i > Threshold) {
                // The distance is stored minus one: a match that starts just before r gives 0.
                const int distance = ((r - p) & RingMask) - 1;
                if (i > matchLength_) {
                    matchPosition_ = distance;
                    matchLength_ = i;
                    if (matchLength_ >= MaxMatch)
                        break;
                } else if (i == matchLength_ && distance < matchPosition_) {
                    matchPosition_ = distance;
                }
            }
        }
        // A full-length match: r takes p's place in the tree.
        dad_[r] = dad_[p];
        lson_[r] = lson_[p];
        rson_[r] = rson_[p];
        dad_[lson_[p]] = r;
        dad_[rson_[p]] = r;
        if (rson_[dad_[p]] == p)
            rson_[dad_[p]] = r;
        else
            lson_[dad_[p]] = r;
        dad_[p] = Nil;
    }

    // Removes p from its tree; with two children, p is replaced by the rightmost node of its left
    // subtree, its in-order predecessor.
    void DeleteNode(int p)
    {
        // A position that was never inserted, or was replaced by a full match, has no parent and
        // nothing to remove.
        if (dad_[p] == Nil)
            return;
        int q;
        if (rson_[p] == Nil) {
            q = lson_[p];
        } else if (lson_[p] == Nil) {
            q = rson_[p];
        } else {
            q = lson_[p];
            if (rson_[q] != Nil) {
                do {
                    q = rson_[q];
                } while (rson_[q] != Nil);
                rson_[dad_[q]] = lson_[q];
                dad_[lson_[q]] = dad_[q];
                lson_[q] = lson_[p];
                dad_[lson_[p]] = q;
            }
            rson_[q] = rson_[p];
            dad_[rson_[p]] = q;
        }
        dad_[q] = dad_[p];
        if (rson_[dad_[p]] == p)
            rson_[dad_[p]] = q;
        else
            lson_[dad_[p]] = q;
        dad_[p] = Nil;
    }

    void EncodeChar(int symbol)
    {
        // From the leaf's slot up to the root: an odd slot is the 1 branch.
        std::uint64_t code = 0;
        int length = 0;
        // The walk starts at the parent of the symbol's leaf, TableSize slots after the start of
        // the leaves; bit 0 of code ends up as the step nearest the leaf, so writing code from its
        // top bit sends the path from the root down.
        int k = tree_.Parent[std::size_t(symbol + TableSize)];
        do {
            code |= std::uint64_t(k & 1) << length;
            ++length;
            k = tree_.Parent[std::size_t(k)];
        } while (k != Root);
        // Codes longer than 32 bits are sent in 32-bit pieces from the top, because Put takes at
        // most 32 bits.
        while (length > 32) {
            length -= 32;
            bits_.Put(32, std::uint32_t(code >> length));
        }
        bits_.Put(length, std::uint32_t(code));
        // The code is taken from the tree before Update changes it for this symbol.
        tree_.Update(symbol);
    }

    void EncodePosition(int position)
    {
        // Position 200 uses table entry 3 for its top bits, then the raw 6 low bits, 8.
        const TPositionCode& upper = PositionCodes[std::size_t(position >> 6)];
        // Bits keeps the code at the top of 8 bits, so the shift brings its Length bits down to
        // the bottom.
        bits_.Put(upper.Length, std::uint32_t(upper.Bits >> (8 - upper.Length)));
        bits_.Put(6, std::uint32_t(position & 0x3F));
    }

    TBitWriter bits_;
    THuffmanTree tree_;
    std::uint8_t text_[RingSize + MaxMatch - 1];
    int lson_[RingSize + 1];
    // The 256 extra slots past RingSize + 1 are the tree roots, one per possible first byte.
    int rson_[RingSize + 257];
    int dad_[RingSize + 1];
    int matchPosition_ = 0;
    int matchLength_ = 0;
};

}  // namespace

QByteArray CompressLzh(TBytes data)
{
    QByteArray out;
    // Half the input plus 16 bytes is only a starting capacity; the array grows as needed.
    out.reserve(qsizetype(data.size() / 2 + 16));
    // The encoder goes on the heap because its ring and tree arrays are sized by RingSize.
    auto encoder = std::make_unique<TLzhufEncoder>(out);
    encoder->Encode(data);
    return out;
}

QByteArray WriteLzhArchive(const QList<TArchiveFile>& files)
{
    TArchiveHeader header;
    header.Method = QStringLiteral("LZH");
    QByteArray entries;
    std::uint64_t total = 0;
    for (const TArchiveFile& file : files) {
        const TBytes data(reinterpret_cast<const std::uint8_t*>(file.Data.constData()), std::size_t(file.Data.size()));
        const QByteArray packed = CompressLzh(data);
        TEntryHeader entry;
        entry.Name = file.Name;
        entry.DosDateTime = file.DosDateTime;
        entry.Attributes = file.Attributes;
        entry.ExpandedSize = std::uint32_t(file.Data.size());
        entry.CompressedSize = std::uint32_t(packed.size());
        entry.Method = cmLZH;
        // The checksum is taken over the expanded bytes, not the packed stream.
        entry.Checksum = ByteSum(data);
        entries.append(WriteEntry(entry, packed));
        total += std::uint64_t(file.Data.size());
    }
    // The header's total is the sum of expanded sizes, cut to 32 bits.
    header.TotalSize = std::uint32_t(total);
    return WriteArchiveHeader(header) + entries;
}
