// -lh5-: blocks of static Huffman codes. Each block starts with its symbol count, then three code
// tables: the code-length code, the character/length code (NC symbols) and the position code
// (NP symbols, positions in powers of two plus plain low bits).
#include "installer/archive/ArchiveErrors.h"
#include "installer/archive/Decoders.h"

#include <cstring>

namespace {

// Positions reach back at most 8,191 bytes; Run wraps each dictionary index with DictionarySize -
// 1, so the size must stay a power of two.
constexpr int DictionaryBits = 13;
constexpr int DictionarySize = 1 << DictionaryBits;
constexpr int MinMatch = 3;
// A symbol c of 256 or more is a match of c - 256 + MinMatch bytes: 256 copies 3, and 509 copies
// 256.
constexpr int NC = 255 + 256 + 2 - MinMatch;  // 510: bytes 0..255, then lengths 3..256
constexpr int CBIT = 9;
// Position symbol p of 2 or more stands for 2^(p-1) plus p - 1 plain bits, so symbol 13 covers
// 4,096 to 8,191.
constexpr int NP = DictionaryBits + 1;        // 14 position classes
constexpr int PBIT = 4;
constexpr int NT = 16 + 3;                    // 19 code-length symbols
constexpr int TBIT = 5;
// Codes up to this many bits are found by one table lookup; longer ones continue through Left and
// Right.
constexpr int CTableBits = 12;
constexpr int PTTableBits = 8;

// A canonical Huffman code as a lookup table of `TableBits` bits plus a tree for longer codes.
template <int Symbols, int TableBits>
struct TDecodeTable {
    std::uint8_t Length[Symbols];
    // Indexed by the next TableBits bits; an entry below Symbols is a symbol, and one at or above
    // it is a tree node index.
    std::uint16_t Table[1 << TableBits];
    // Inner nodes for codes longer than TableBits, numbered from Symbols up so they never clash
    // with symbol values.
    std::uint16_t Left[2 * Symbols];
    std::uint16_t Right[2 * Symbols];

    // Every symbol the same, with no bits spent (a block that uses one symbol only).
    void SetSingle(int symbol)
    {
        std::memset(Length, 0, sizeof Length);
        for (auto& entry : Table)
            entry = std::uint16_t(symbol);
    }

    // Builds the table from Length[]; the lengths must form a complete prefix code of at most 16 bits.
    void Build()
    {
        std::uint32_t count[17] = {};
        for (int i = 0; i < Symbols; ++i) {
            if (Length[i] > 16)
                throw ELZHBadDecodeTable();
            ++count[Length[i]];
        }
        // start[i] becomes the first left-aligned 16-bit code of length i, and the lengths must
        // fill the code space exactly. Lengths {1, 2, 2} give codes 0, 32768 and 49152 and a total
        // of 65536.
        std::uint32_t start[18] = {};
        for (int i = 1; i <= 16; ++i)
            start[i + 1] = start[i] + (count[i] << (16 - i));
        if (start[17] != (1u << 16))
            throw ELZHBadDecodeTable();

        // For lengths within the table, starts and weights are rescaled to table entries, and a
        // code of length i fills 2^(TableBits - i) entries. Longer codes keep 16-bit steps.
        constexpr int jut = 16 - TableBits;
        std::uint32_t weight[17] = {};
        for (int i = 1; i <= TableBits; ++i) {
            start[i] >>= jut;
            weight[i] = 1u << (TableBits - i);
        }
        for (int i = TableBits + 1; i <= 16; ++i)
            weight[i] = 1u << (16 - i);
        // Entries where long codes begin are cleared, so 0 marks a subtree not yet made.
        for (std::uint32_t i = start[TableBits + 1] >> jut; i < (1u << TableBits); ++i)
            Table[i] = 0;

        int avail = Symbols;
        // Selects the first bit below the table's bits; k shifts left at each level, so the same
        // mask reads each further bit.
        const std::uint32_t mask = 1u << (15 - TableBits);
        for (int symbol = 0; symbol < Symbols; ++symbol) {
            const int length = Length[symbol];
            if (length == 0)
                continue;
            const std::uint32_t next = start[length] + weight[length];
            if (length <= TableBits) {
                for (std::uint32_t i = start[length]; i < next; ++i)
                    Table[i] = std::uint16_t(symbol);
            } else {
                std::uint32_t k = start[length];
                std::uint16_t* node = &Table[k >> jut];
                for (int i = length - TableBits; i > 0; --i) {
                    if (*node == 0) {
                        if (avail >= 2 * Symbols)
                            throw ELZHBadDecodeTable();
                        Left[avail] = Right[avail] = 0;
                        *node = std::uint16_t(avail++);
                    }
                    node = (k & mask) ? &Right[*node] : &Left[*node];
                    k <<= 1;
                }
                *node = std::uint16_t(symbol);
            }
            // Symbols of equal length take consecutive codes in symbol order.
            start[length] = next;
        }
    }

    // The next symbol; `bits` holds at least 16 bits.
    int Decode(TBitReader& bits) const
    {
        // Each caller runs Ensure(32) first, so the 16-bit window is filled.
        const std::uint32_t window = bits.Peek(16);
        int symbol = Table[window >> (16 - TableBits)];
        if (symbol >= Symbols) {
            std::uint32_t mask = 1u << (15 - TableBits);
            do {
                symbol = (window & mask) ? Right[symbol] : Left[symbol];
                mask >>= 1;
            } while (symbol >= Symbols && mask != 0);
            if (symbol >= Symbols)
                throw ELZHBadDecodeTable();
        }
        bits.Skip(Length[symbol]);
        return symbol;
    }
};

class TLh5Decoder {
public:
    explicit TLh5Decoder(TEntryInput& input) : bits_(input) {}

    void Run(std::uint32_t expandedSize, TEntryOutput& output)
    {
        // Filled with spaces, so a match reaching before the first output byte copies spaces.
        std::uint8_t dictionary[DictionarySize];
        std::memset(dictionary, ' ', sizeof dictionary);
        constexpr int mask = DictionarySize - 1;
        int at = 0;
        std::uint64_t left = expandedSize;
        while (left > 0) {
            if (blockLeft_ == 0) {
                // When the bits run out at a block boundary, Run returns with fewer bytes written
                // than expandedSize.
                if (bits_.Exhausted())
                    return;
                ReadBlockHeader();
            }
            --blockLeft_;
            bits_.Ensure(32);
            const int c = codes_.Decode(bits_);
            if (c < 256) {
                output.Put(std::uint8_t(c));
                dictionary[at] = std::uint8_t(c);
                at = (at + 1) & mask;
                --left;
                continue;
            }
            // Position p means p + 1 bytes back, so with at at 10, position 0 reads 9. The copy
            // may read bytes it has just written.
            int from = (at - DecodePosition() - 1) & mask;
            // Capped at the bytes still owed, so output never exceeds expandedSize.
            std::uint64_t count = std::min<std::uint64_t>(std::uint64_t(c - 256 + MinMatch), left);
            left -= count;
            while (count-- > 0) {
                const std::uint8_t byte = dictionary[from];
                from = (from + 1) & mask;
                output.Put(byte);
                dictionary[at] = byte;
                at = (at + 1) & mask;
            }
        }
    }

private:
    int DecodePosition()
    {
        bits_.Ensure(32);
        const int p = positions_.Decode(bits_);
        // Symbols 0 and 1 are distances themselves; symbol 5 reads 4 more bits for 16 to 31.
        if (p <= 1)
            return p;
        return int((1u << (p - 1)) + bits_.Get(p - 1));
    }

    void ReadBlockHeader()
    {
        // Order matters: the character lengths are coded with the code-length code read just
        // before them.
        blockLeft_ = bits_.Get(16);
        ReadLengthsOfLengths(lengths_, NT, TBIT, 3);
        ReadCharLengths();
        ReadLengthsOfLengths(positions_, NP, PBIT, -1);
        if (blockLeft_ == 0)
            blockLeft_ = 0x10000;  // a count of 0 wraps to the largest block
    }

    // The code-length code (NT symbols) or the position code (NP symbols): a count, then each
    // length in 3 bits, 7 extended by a run of 1 bits; after the third, a 2-bit run of zeros.
    template <int Symbols, int TableBits>
    void ReadLengthsOfLengths(TDecodeTable<Symbols, TableBits>& table, int count, int countBits, int special)
    {
        // A count of 0 is followed by the one symbol that every code of the block decodes to.
        const int n = int(bits_.Get(countBits));
        if (n == 0) {
            const int symbol = int(bits_.Get(countBits));
            if (symbol >= count)
                throw ELZHBadDecodeTable();
            table.SetSingle(symbol);
            return;
        }
        if (n > count)
            throw ELZHBadDecodeTable();
        int i = 0;
        while (i < n) {
            bits_.Ensure(32);
            // Three bits give 0 to 6, and 7 grows by one per 1 bit after them, ended by a 0 bit.
            // Length 9 therefore takes 3 + 2 + 1 = 6 bits, which is length - 3.
            int length = int(bits_.Peek(3));
            if (length == 7) {
                std::uint32_t window = bits_.Peek(16);
                std::uint32_t bit = 1u << 12;
                while (window & bit) {
                    bit >>= 1;
                    ++length;
                }
                if (length > 16)
                    throw ELZHBadDecodeTable();
            }
            bits_.Skip(length < 7 ? 3 : length - 3);
            table.Length[i++] = std::uint8_t(length);
            if (i == special) {
                int zeros = int(bits_.Get(2));
                if (i + zeros > count)
                    throw ELZHBadDecodeTable();
                while (zeros-- > 0)
                    table.Length[i++] = 0;
            }
        }
        while (i < Symbols)
            table.Length[i++] = 0;
        table.Build();
    }

    void ReadCharLengths()
    {
        const int n = int(bits_.Get(CBIT));
        if (n == 0) {
            const int symbol = int(bits_.Get(CBIT));
            if (symbol >= NC)
                throw ELZHBadDecodeTable();
            codes_.SetSingle(symbol);
            return;
        }
        if (n > NC)
            throw ELZHBadDecodeTable();
        int i = 0;
        while (i < n) {
            bits_.Ensure(32);
            // Code-length symbols 0, 1 and 2 are runs of zero lengths (1, 3 to 18, 20 to 531). A
            // symbol c above 2 is a length of c - 2, so 5 gives 3.
            int c = lengths_.Decode(bits_);
            if (c <= 2) {
                int zeros = c == 0 ? 1 : c == 1 ? int(bits_.Get(4)) + 3 : int(bits_.Get(CBIT)) + 20;
                if (i + zeros > NC)
                    throw ELZHBadDecodeTable();
                while (zeros-- > 0)
                    codes_.Length[i++] = 0;
            } else {
                codes_.Length[i++] = std::uint8_t(c - 2);
            }
        }
        while (i < NC)
            codes_.Length[i++] = 0;
        codes_.Build();
    }

    TBitReader bits_;
    // Symbols still to decode with the current tables; 0 makes Run read the next block header.
    std::uint32_t blockLeft_ = 0;
    TDecodeTable<NT, PTTableBits> lengths_{};
    TDecodeTable<NC, CTableBits> codes_{};
    TDecodeTable<NP, PTTableBits> positions_{};
};

}  // namespace

// Decodes until expandedSize bytes are written or the input runs out at a block boundary; bad
// tables throw ELZHBadDecodeTable.
void ExpandLh5(TEntryInput& input, std::uint32_t expandedSize, TEntryOutput& output)
{
    TLh5Decoder decoder(input);
    decoder.Run(expandedSize, output);
}

QByteArray ExpandLh5(TBytes data, std::uint32_t expandedSize)
{
    return ExpandWhole(data, expandedSize, ExpandLh5);
}
