#include "ftp/RawListing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <QSharedData>

#include <sys/mman.h>

namespace {
// The first block: a small folder's listing touches just the pages its lines need (and the last
// page or so, where the end offsets go).
constexpr std::size_t kFirstBlockBytes = 256 * 1024;
// The blocks after it, once a listing has shown it is large. Each is reserved whole, on its own
// 2 MiB boundary, and offered to the system as one huge page: taking a fresh 4 KiB page costs
// several microseconds on a virtual machine (two page tables to fill), so storing 7 MB of lines
// page by page cost more than everything else a listing does; one 2 MiB page costs about as much
// as a handful of small ones. Squeeze() gives back the unused end of the last one.
constexpr std::size_t kLargeBlockBytes = 2 * 1024 * 1024;
constexpr std::size_t kEndBytes = sizeof(std::uint32_t);

std::size_t RoundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

// A large block mapped on a 2 MiB boundary (a huge page can only back an aligned range) with
// its memory taken in one call, or nullptr when the system has no room or no such mapping.
char* MapLargeBlock()
{
#if defined(MADV_HUGEPAGE)
    void* area = mmap(nullptr, 2 * kLargeBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kLargeBlockBytes - 1) & ~std::uintptr_t(kLargeBlockBytes - 1);
    if (aligned > start)
        munmap(area, aligned - start);
    const std::uintptr_t end = start + 2 * kLargeBlockBytes;
    if (end > aligned + kLargeBlockBytes)
        munmap(reinterpret_cast<void*>(aligned + kLargeBlockBytes), end - aligned - kLargeBlockBytes);
    auto* block = reinterpret_cast<char*>(aligned);
    (void)madvise(block, kLargeBlockBytes, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    // Where no huge page is to be had, the small pages still come in one call rather than one
    // fault each as the lines arrive.
    (void)madvise(block, kLargeBlockBytes, MADV_POPULATE_WRITE);
#endif
    return block;
#else
    return nullptr;
#endif
}
} // namespace

struct TRawListing::Data : QSharedData {
    // Lines never straddle blocks. A block's lines lie from Bytes on; the end offset of its k-th
    // line (from Bytes) is Ends()[-1 - k].
    struct TBlock {
        char* Bytes = nullptr;
        std::uint32_t Capacity = 0;
        std::uint32_t Used = 0;
        std::uint32_t Count = 0;
        bool Mapped = false;
        qsizetype First = 0; // the listing's index of the block's first line

        std::uint32_t* Ends() const { return reinterpret_cast<std::uint32_t*>(Bytes + Capacity); }
        std::size_t Room() const { return std::size_t(Capacity) - Used - kEndBytes * Count; }
    };
    std::vector<TBlock> Blocks;
    qsizetype Size = 0;

    Data() = default;
    Data(const Data& other) : QSharedData(other), Size(other.Size)
    {
        Blocks.reserve(other.Blocks.size());
        for (const TBlock& block : other.Blocks)
            Blocks.push_back(ExactCopy(block));
    }
    Data& operator=(const Data&) = delete;
    ~Data()
    {
        for (const TBlock& block : Blocks)
            Release(block);
    }

    static void Release(const TBlock& block)
    {
        if (block.Mapped)
            munmap(block.Bytes, block.Capacity);
        else
            std::free(block.Bytes);
    }

    static TBlock Allocate(std::size_t capacity)
    {
        TBlock block;
        block.Bytes = static_cast<char*>(std::malloc(std::max(capacity, kEndBytes)));
        if (!block.Bytes)
            throw std::bad_alloc();
        block.Capacity = std::uint32_t(capacity);
        return block;
    }

    // The block's lines in a block of just their size.
    static TBlock ExactCopy(const TBlock& from)
    {
        const std::size_t endsBytes = kEndBytes * from.Count;
        TBlock block = Allocate(RoundUp(from.Used, kEndBytes) + endsBytes);
        std::memcpy(block.Bytes, from.Bytes, from.Used);
        std::memcpy(reinterpret_cast<char*>(block.Ends()) - endsBytes,
            reinterpret_cast<const char*>(from.Ends()) - endsBytes, endsBytes);
        block.Used = from.Used;
        block.Count = from.Count;
        block.First = from.First;
        return block;
    }

    // A block with room for a line of lineBytes (and its end offset).
    TBlock& AddBlock(std::size_t lineBytes)
    {
        const std::size_t need = RoundUp(lineBytes, kEndBytes) + kEndBytes;
        if (need > UINT32_MAX)
            throw std::length_error("listing line too long");
        TBlock block;
        if (!Blocks.empty() && need <= kLargeBlockBytes) {
            if (char* bytes = MapLargeBlock()) {
                block.Bytes = bytes;
                block.Capacity = std::uint32_t(kLargeBlockBytes);
                block.Mapped = true;
            }
        }
        if (!block.Bytes)
            block = Allocate(std::max(need, Blocks.empty() ? kFirstBlockBytes : kLargeBlockBytes));
        block.First = Size;
        if (Blocks.empty())
            Blocks.reserve(8);
        Blocks.push_back(block);
        return Blocks.back();
    }

    const TBlock& BlockOf(qsizetype line) const
    {
        const auto after = std::upper_bound(Blocks.begin(), Blocks.end(), line,
            [](qsizetype i, const TBlock& block) { return i < block.First; });
        return *(after - 1);
    }
};

TRawListing::TRawListing() : d(new Data) {}
TRawListing::TRawListing(const TRawListing&) = default;
TRawListing::TRawListing(TRawListing&&) noexcept = default;
TRawListing& TRawListing::operator=(const TRawListing&) = default;
TRawListing& TRawListing::operator=(TRawListing&&) noexcept = default;
TRawListing::~TRawListing() = default;

void TRawListing::Append(QByteArrayView line)
{
    Data& data = *d;
    const std::size_t bytes = std::size_t(line.size());
    Data::TBlock* block = data.Blocks.empty() ? nullptr : &data.Blocks.back();
    if (!block || block->Room() < bytes + kEndBytes)
        block = &data.AddBlock(bytes);
    if (bytes > 0)
        std::memcpy(block->Bytes + block->Used, line.data(), bytes);
    block->Used += std::uint32_t(bytes);
    block->Ends()[-1 - std::ptrdiff_t(block->Count)] = block->Used;
    ++block->Count;
    ++data.Size;
}

void TRawListing::Append(QStringView line)
{
    Append(QByteArrayView(line.toUtf8()));
}

void TRawListing::clear()
{
    if (!isEmpty())
        d = new Data;
}

void TRawListing::Squeeze()
{
    // Not a change of the lines: done in the storage every copy shares rather than detaching
    // (which would copy the whole listing).
    Data& data = const_cast<Data&>(*d.constData());
    if (data.Blocks.empty())
        return;
    Data::TBlock& last = data.Blocks.back();
    if (last.Room() < 4096 + kEndBytes)
        return;
    const Data::TBlock exact = Data::ExactCopy(last);
    Data::Release(last);
    last = exact;
}

qsizetype TRawListing::size() const
{
    return d->Size;
}

qsizetype TRawListing::BlockCount() const
{
    return qsizetype(d->Blocks.size());
}

TRawListing::TRun TRawListing::Run(qsizetype block) const
{
    const Data::TBlock& b = d->Blocks[std::size_t(block)];
    return TRun{b.Bytes, b.Ends(), b.Count};
}

QByteArrayView TRawListing::Bytes(qsizetype i) const
{
    if (i < 0 || i >= size())
        return {};
    const Data::TBlock& block = d->BlockOf(i);
    const std::ptrdiff_t k = i - block.First;
    const std::uint32_t* ends = block.Ends();
    const std::uint32_t start = k == 0 ? 0 : ends[-k];
    return QByteArrayView(block.Bytes + start, qsizetype(ends[-1 - k] - start));
}

QString TRawListing::at(qsizetype i) const
{
    return QString::fromUtf8(Bytes(i));
}

QStringList TRawListing::ToStringList() const
{
    QStringList lines;
    lines.reserve(size());
    ForEachLine([&](QByteArrayView line) { lines.append(QString::fromUtf8(line)); });
    return lines;
}

QString TRawListing::join(QChar separator) const
{
    return ToStringList().join(separator);
}

bool operator==(const TRawListing& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    qsizetype i = 0;
    bool same = true;
    a.ForEachLine([&](QByteArrayView line) {
        same = same && QString::fromUtf8(line) == b.at(i);
        ++i;
    });
    return same;
}
