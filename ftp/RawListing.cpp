#include "ftp/RawListing.h"

#include <cstdint>
#include <cstring>

#include <QSharedData>

#include <sys/mman.h>
#include <unistd.h>

namespace {
// Large enough that a listing needs few blocks, small enough that the unused tail of the last
// one does not matter; a longer line gets a block of its own size.
constexpr qsizetype kBlockBytes = 256 * 1024;

// A new block will be filled: its pages are mapped in one call rather than one page fault per
// 4 KiB as the lines arrive (on a virtual machine each fault costs several times the copy into
// the page). Where the system has no such call, the pages come one fault at a time as before.
void MapBlockAtOnce(QByteArray& block)
{
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block.data());
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + std::uintptr_t(block.capacity())) & ~(page - 1);
    if (end > first)
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)block;
#endif
}
} // namespace

struct TRawListing::Data : QSharedData {
    // Lines never straddle blocks. Line i is in block Block[i], from Start[i] to the next line's
    // start in the same block (or the block's end).
    std::vector<QByteArray> Blocks;
    std::vector<std::uint32_t> Block;
    std::vector<std::uint32_t> Start;

    QByteArrayView Line(std::size_t i) const
    {
        const QByteArray& block = Blocks[Block[i]];
        const std::uint32_t end =
            i + 1 < Block.size() && Block[i + 1] == Block[i] ? Start[i + 1] : std::uint32_t(block.size());
        return QByteArrayView(block.constData() + Start[i], end - Start[i]);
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
    if (data.Blocks.empty() || data.Blocks.back().size() + line.size() > data.Blocks.back().capacity()) {
        QByteArray block;
        block.reserve(std::max(kBlockBytes, line.size()));
        // Only once a listing has filled a block: a small folder's listing keeps touching just
        // the pages its lines need.
        if (!data.Blocks.empty())
            MapBlockAtOnce(block);
        data.Blocks.push_back(std::move(block));
    }
    QByteArray& block = data.Blocks.back();
    data.Block.push_back(std::uint32_t(data.Blocks.size() - 1));
    const qsizetype at = block.size();
    data.Start.push_back(std::uint32_t(at));
    // Within the block's reserved room: a plain copy (QByteArray::append goes through its
    // general insert, several times the cost of a 70-byte line's copy).
    block.resize(at + line.size());
    if (!line.isEmpty())
        std::memcpy(block.data() + at, line.data(), std::size_t(line.size()));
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

qsizetype TRawListing::size() const
{
    return qsizetype(d->Start.size());
}

QByteArrayView TRawListing::Bytes(qsizetype i) const
{
    if (i < 0 || i >= size())
        return {};
    return d->Line(std::size_t(i));
}

QString TRawListing::at(qsizetype i) const
{
    return QString::fromUtf8(Bytes(i));
}

QStringList TRawListing::ToStringList() const
{
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append(at(i));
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
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}
