// The decoders as pure functions over bytes.
#include "ArchiveTestSupport.h"
#include "installer/archive/ArchiveErrors.h"
#include "installer/archive/Decoders.h"

#include <gtest/gtest.h>

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// MSB-first bit packing for hand-made LH5 streams.
class TBits {
public:
    void Put(int count, std::uint32_t value)
    {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = (acc_ << 1) | ((value >> i) & 1);
            if (++n_ == 8) {
                bytes_.append(char(acc_));
                acc_ = 0;
                n_ = 0;
            }
        }
    }
    QByteArray Done()
    {
        QByteArray out = bytes_;
        if (n_ > 0)
            out.append(char(acc_ << (8 - n_)));
        return out;
    }

private:
    QByteArray bytes_;
    std::uint32_t acc_ = 0;
    int n_ = 0;
};

}  // namespace

TEST(RleDecoder, ExpandsMarkersAndRuns)
{
    struct TCase {
        const char* what;
        QByteArray input;
        QByteArray expected;
    };
    const TCase cases[] = {
        {"plain bytes are copied", Bytes({1, 2, 3}), Bytes({1, 2, 3})},
        {"count 0 is one marker byte", Bytes({7, 148, 0, 9}), Bytes({7, 148, 9})},
        {"count c repeats the byte before c - 1 more times", Bytes({'A', 148, 4}), Bytes({'A', 'A', 'A', 'A'})},
        {"count 1 adds nothing", Bytes({'A', 148, 1, 'B'}), Bytes({'A', 'B'})},
        {"after a marker pair the previous byte is the marker", Bytes({'A', 148, 2, 148, 3}),
         Bytes({'A', 'A', 148, 148})},
        {"a marker at the very end reads its count as 0", Bytes({'x', 148}), Bytes({'x', 148})},
        {"a run at the start repeats byte 0", Bytes({148, 3}), Bytes({0, 0})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExpandRle(Span(c.input), std::uint32_t(c.expected.size())), c.expected);
    }
    // Never more than the expanded size, even when a run would go on.
    EXPECT_EQ(ExpandRle(Span(Bytes({'A', 148, 200})), 5), QByteArray(5, 'A'));
}

TEST(LzhDecoder, ExpandsWhatTheArchiveToolWrites)
{
    const QByteArray samples[] = {
        QByteArray(), QByteArray("Z"), SampleText(4096), SampleText(8192), SampleText(200000),
        QByteArray(100000, '\0'), RandomBytes(70000, 3),
        // Long runs and repeats just over the ring size reach every position code.
        SampleText(5000).repeated(3) + RandomBytes(4100, 4).repeated(2),
    };
    for (const QByteArray& sample : samples) {
        SCOPED_TRACE(sample.size());
        const QByteArray packed = CompressLzh(Span(sample));
        EXPECT_EQ(ExpandLzh(Span(packed), std::uint32_t(sample.size())), sample);
    }
}

TEST(LzhDecoder, StopsOnTruncatedDataAndNeverPassesTheSize)
{
    const QByteArray sample = SampleText(50000);
    const QByteArray packed = CompressLzh(Span(sample));
    // A short size stops the output there.
    EXPECT_EQ(ExpandLzh(Span(packed), 1000), sample.left(1000));
    // A size near 4 GiB with a cut stream stops soon after the data ends instead of making
    // gigabytes of output from zero bits.
    const QByteArray cut = packed.left(packed.size() / 2);
    const QByteArray out = ExpandLzh(Span(cut), 0xFFFFFFF0u);
    EXPECT_LT(out.size(), sample.size());
    EXPECT_TRUE(sample.startsWith(out.left(1000)));
}

TEST(Lh5Decoder, SingleSymbolBlocksSpendNoBits)
{
    // Block of 5 symbols; every table has one symbol: the code-length code, 'A', position 0.
    TBits bits;
    bits.Put(16, 5);
    bits.Put(5, 0), bits.Put(5, 0);   // NT: count 0, symbol 0
    bits.Put(9, 0), bits.Put(9, 'A');  // NC: count 0, symbol 'A'
    bits.Put(4, 0), bits.Put(4, 0);    // NP: count 0, symbol 0
    const QByteArray stream = bits.Done();
    EXPECT_EQ(ExpandLh5(Span(stream), 5), QByteArray("AAAAA"));
}

TEST(Lh5Decoder, RefusesTablesThatCannotBeBuilt)
{
    struct TCase {
        const char* what;
        std::function<void(TBits&)> write;
    };
    const TCase cases[] = {
        {"a code-length code that is not complete",
         [](TBits& b) {
             b.Put(16, 1);
             b.Put(5, 1);
             b.Put(3, 1);  // one symbol of length 1: half the code space is unused
         }},
        {"more code-length symbols than exist",
         [](TBits& b) {
             b.Put(16, 1);
             b.Put(5, 20);
         }},
        {"a single code-length symbol out of range",
         [](TBits& b) {
             b.Put(16, 1);
             b.Put(5, 0), b.Put(5, 19);
         }},
        {"a length past 16 bits",
         [](TBits& b) {
             b.Put(16, 1);
             b.Put(5, 1);
             b.Put(16, 0xFFFF);  // 7 and thirteen more 1 bits
         }},
        {"a single character symbol out of range",
         [](TBits& b) {
             b.Put(16, 1);
             b.Put(5, 0), b.Put(5, 0);
             b.Put(9, 0), b.Put(9, 510);
         }},
        {"a run of zero lengths past the last character",
         [](TBits& b) {
             b.Put(16, 1);
             b.Put(5, 0), b.Put(5, 2);  // every length code is "run of 20 + 9 bits"
             b.Put(9, 3);
             b.Put(9, 511);  // 531 zeros
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TBits bits;
        c.write(bits);
        const QByteArray stream = bits.Done() + QByteArray(8, '\0');
        try {
            ExpandLh5(Span(stream), 100);
            ADD_FAILURE() << "no error";
        } catch (const ELZHBadDecodeTable& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Bad decode table in archive!"));
        }
    }
}

TEST(Lh5Decoder, EmptyAndTruncatedInputEndWithoutOutputPastTheData)
{
    // Zero bits make blocks of one zero byte; a stream that has run out starts no new block.
    const QByteArray out = ExpandLh5(TBytes(), 0xFFFFFFFFu);
    EXPECT_LE(out.size(), 0x10000);
}
