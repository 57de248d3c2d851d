/*
 * Decodes and encodes the setup archive's byte layout: archive header, entry headers with their
 * names, the byte sum used as checksum, DOS packed timestamps and stored names. Readers check the
 * span's length before each read and return nothing or throw rather than read past its end.
 * Writers append the same fields in the same order, so WriteArchiveHeader and WriteEntry produce
 * what ReadArchiveHeader and ReadEntryHeader read back.
 */
#include "installer/archive/ArchiveFormat.h"

#include "installer/archive/ArchiveErrors.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <numeric>

namespace {

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

}  // namespace

// Field offsets: magic at 0 to 4, method letters at 5 to 7, total size at 8, archive type at 12,
// lock word at 17. Bytes 13 to 16 are not read.
TArchiveHeader ReadArchiveHeader(TBytes bytes)
{
    TArchiveHeader header;
    // A short span gives the default header. Its type is already multi-file and its total size is
    // 0, so no entries are walked.
    if (bytes.size() < ArchiveHeaderSize)
        return header;
    const std::uint8_t* p = bytes.data();
    if (!std::equal(ArchiveMagic.begin(), ArchiveMagic.end(), p))
        throw EInvalidHeader();
    header.Method = QString::fromLatin1(reinterpret_cast<const char*>(p + 5), 3);
    header.TotalSize = Le32(p + 8);
    header.ArchiveType = p[12];
    header.Locked = Le32(p + 17);
    if (header.ArchiveType != ArchiveTypeMulti)
        throw EInvalidHeaderArchiveType();
    return header;
}

std::optional<TEntryHeader> ReadEntryHeader(TBytes bytes, std::size_t offset)
{
    // Written as a subtraction so a large offset cannot wrap around. The name-length check below
    // likewise keeps the whole name inside the span.
    if (offset > bytes.size() || bytes.size() - offset < EntryHeaderSize)
        return std::nullopt;
    const std::uint8_t* p = bytes.data() + offset;
    TEntryHeader entry;
    entry.NameLength = Le16(p);
    if (bytes.size() - offset - EntryHeaderSize < entry.NameLength)
        return std::nullopt;
    entry.DosDateTime = Le32(p + 2);
    entry.Attributes = Le16(p + 6);
    entry.ExpandedSize = Le32(p + 8);
    entry.CompressedSize = Le32(p + 12);
    entry.Method = p[16];
    entry.Checksum = Le32(p + 17);
    entry.Locked = Le32(p + 21);
    entry.Name = QString::fromLatin1(reinterpret_cast<const char*>(p + EntryHeaderSize), entry.NameLength);
    return entry;
}

int CompressMethodIndex(const QString& name)
{
    for (std::size_t i = 0; i < CompressMethodNames.size(); ++i) {
        if (name == QLatin1String(CompressMethodNames[i]))
            return int(i);
    }
    return -1;
}

std::uint32_t ByteSum(TBytes bytes, std::uint32_t sum)
{
    // Eight lanes of 64-bit sums: no carry is lost and the compiler vectorises the loop.
    std::uint64_t lanes[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        for (int k = 0; k < 8; ++k)
            lanes[k] += bytes[i + k];
    }
    std::uint64_t total = sum;
    for (std::uint64_t lane : lanes)
        total += lane;
    // The at most seven bytes left when the size is not a multiple of eight.
    for (; i < bytes.size(); ++i)
        total += bytes[i];
    // Truncation gives the modulo: a starting sum of 0xFFFFFFFF plus bytes 0xFF and 0x01 is
    // 0x1000000FF, returned as 0xFF.
    return std::uint32_t(total);
}

QString SafeRelativePath(const QString& storedName)
{
    QString name = storedName;
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(u'/'))
        return {};
    if (name.size() >= 2 && name[1] == u':')  // a drive letter
        return {};
    // Empty components are dropped, so "a//b" becomes "a/b". A trailing slash is rejected because
    // it names a folder, not a file.
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || name.endsWith(u'/'))
        return {};
    for (const QString& part : parts) {
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.contains(QChar(0)))
            return {};
    }
    return parts.join(u'/');
}

QDateTime DosDateTimeToLocal(std::uint32_t dosDateTime)
{
    // Date bits: years since 1980 in 15-9, month in 8-5, day in 4-0. Time bits: hour in 15-11,
    // minute in 10-5, halved seconds in 4-0. A seconds field of 30 gives 60, which QTime rejects,
    // so the whole value is invalid.
    const int date = int(dosDateTime >> 16);
    const int time = int(dosDateTime & 0xFFFF);
    const QDate day(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime clock((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (!day.isValid() || !clock.isValid())
        return {};
    return QDateTime(day, clock);
}

std::uint32_t LocalToDosDateTime(const QDateTime& time)
{
    const QDate day = time.date();
    const QTime clock = time.time();
    // Seven year bits hold 0 to 127, so only years 1980 to 2107 fit.
    if (!day.isValid() || day.year() < 1980 || day.year() > 2107)
        return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    const std::uint32_t date = std::uint32_t((day.year() - 1980) << 9 | day.month() << 5 | day.day());
    // Seconds are halved, so 59 is stored as 29 and reads back as 58.
    const std::uint32_t packed = std::uint32_t(clock.hour() << 11 | clock.minute() << 5 | clock.second() / 2);
    return date << 16 | packed;
}

void AppendLe16(QByteArray& out, std::uint16_t value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void AppendLe32(QByteArray& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// Produces 21 bytes: 5 of magic, the method padded with spaces or cut to 3, 4 of size, 1 of type,
// 4 zero bytes and 4 of lock.
QByteArray WriteArchiveHeader(const TArchiveHeader& header)
{
    QByteArray out(reinterpret_cast<const char*>(ArchiveMagic.data()), ArchiveMagic.size());
    out.append(header.Method.toLatin1().leftJustified(3, ' ', true));
    AppendLe32(out, header.TotalSize);
    out.append(char(header.ArchiveType));
    AppendLe32(out, 0);
    AppendLe32(out, header.Locked);
    return out;
}

QByteArray WriteEntry(const TEntryHeader& header, const QByteArray& data)
{
    // The stored length comes from the Latin-1 name itself, not from header.NameLength. The fixed
    // part is 2+4+2+4+4+1+4+4 = 25 bytes.
    const QByteArray name = header.Name.toLatin1();
    QByteArray out;
    out.reserve(qsizetype(EntryHeaderSize) + name.size() + data.size());
    AppendLe16(out, std::uint16_t(name.size()));
    AppendLe32(out, header.DosDateTime);
    AppendLe16(out, header.Attributes);
    AppendLe32(out, header.ExpandedSize);
    AppendLe32(out, header.CompressedSize);
    out.append(char(header.Method));
    AppendLe32(out, header.Checksum);
    AppendLe32(out, header.Locked);
    out.append(name);
    out.append(data);
    return out;
}
