#pragma once
// The input and output of one entry's expansion. Input is the entry's compressed data, handed out
// in 8,192-byte blocks (a progress report after each block may end it); past its end every byte
// reads as 0. Output goes through an 8,192-byte buffer that keeps the running checksum and is
// handed to a sink whenever it is full and at the end.
#include "installer/archive/ArchiveFormat.h"

#include <cstdint>
#include <functional>

constexpr std::size_t ExpandBlockSize = 8192;

class TEntryInput {
public:
    // Called after each block is read with the bytes read so far; false ends the input.
    using TProgress = std::function<bool(std::uint64_t bytesRead)>;

    explicit TEntryInput(TBytes data, TProgress progress = {})
        : data_(data), next_(data.data()), blockEnd_(data.data()), progress_(std::move(progress))
    {
    }

    std::uint8_t Byte()
    {
        if (next_ != blockEnd_) [[likely]]
            return *next_++;
        return NextBlock();
    }

    // True when no byte of the data is left (or the input was ended).
    bool AtEnd() const { return next_ == blockEnd_ && (ended_ || blockEnd_ == data_.data() + data_.size()); }

    // Zero bytes handed out past the end (some of them may only sit in a reader's look-ahead).
    std::uint64_t ZerosPastEnd() const { return zerosPastEnd_; }

    std::uint64_t BytesRead() const { return std::uint64_t(next_ - data_.data()); }

private:
    std::uint8_t NextBlock()
    {
        const std::uint8_t* end = data_.data() + data_.size();
        if (ended_ || blockEnd_ == end) {
            ++zerosPastEnd_;
            return 0;
        }
        blockEnd_ += std::min<std::size_t>(ExpandBlockSize, std::size_t(end - blockEnd_));
        if (progress_ && !progress_(std::uint64_t(blockEnd_ - data_.data())))
            ended_ = true;
        return *next_++;
    }

    TBytes data_;
    const std::uint8_t* next_;
    const std::uint8_t* blockEnd_;
    TProgress progress_;
    bool ended_ = false;
    std::uint64_t zerosPastEnd_ = 0;
};

class TEntryOutput {
public:
    using TSink = std::function<void(TBytes block)>;

    explicit TEntryOutput(TSink sink = {}) : sink_(std::move(sink)) {}

    void Put(std::uint8_t byte)
    {
        buffer_[count_++] = byte;
        if (count_ == ExpandBlockSize) [[unlikely]]
            Flush();
    }

    void Put(TBytes bytes)
    {
        for (std::uint8_t byte : bytes)
            Put(byte);
    }

    void Flush()
    {
        const TBytes block(buffer_, count_);
        checksum_ = ByteSum(block, checksum_);
        written_ += count_;
        count_ = 0;
        if (sink_)
            sink_(block);
    }

    std::uint64_t Written() const { return written_ + count_; }
    std::uint32_t Checksum() const { return checksum_; }  // of what was flushed

private:
    TSink sink_;
    std::uint8_t buffer_[ExpandBlockSize];
    std::size_t count_ = 0;
    std::uint64_t written_ = 0;
    std::uint32_t checksum_ = 0;
};

// Bits of an entry's input, most significant first, kept left-aligned in 64 bits.
class TBitReader {
public:
    explicit TBitReader(TEntryInput& input) : input_(input) {}

    // Makes at least 57 bits available.
    void Fill()
    {
        while (count_ <= 56) {
            bits_ |= std::uint64_t(input_.Byte()) << (56 - count_);
            count_ += 8;
        }
    }
    void Ensure(int n)
    {
        if (count_ < n)
            Fill();
    }
    // The next n bits (1 to 32) without taking them; Ensure(n) first.
    std::uint32_t Peek(int n) const { return std::uint32_t(bits_ >> (64 - n)); }
    void Skip(int n)
    {
        bits_ <<= n;
        count_ -= n;
    }
    std::uint32_t Get(int n)
    {
        if (n == 0)
            return 0;
        Ensure(n);
        const std::uint32_t value = Peek(n);
        Skip(n);
        return value;
    }
    // True once more than 32 bits past the end of the data have been taken: no valid stream's
    // last code reaches that far, so the data is truncated and decoding more only makes garbage.
    bool Exhausted() const { return std::int64_t(input_.ZerosPastEnd() * 8) - count_ > 32; }

    std::uint32_t Bit()
    {
        if (count_ == 0) [[unlikely]]
            Fill();
        const std::uint32_t value = std::uint32_t(bits_ >> 63);
        bits_ <<= 1;
        --count_;
        return value;
    }

private:
    TEntryInput& input_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};
