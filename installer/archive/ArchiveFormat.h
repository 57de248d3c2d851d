#pragma once
// The archive carried by the setup program: a 21-byte archive header, then entries back to back,
// each a 25-byte entry header, the stored name and the compressed data. All numbers little-endian.
// These readers are pure functions over bytes; they never look past the span they are given.
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

using TBytes = std::span<const std::uint8_t>;

constexpr std::size_t ArchiveHeaderSize = 21;
constexpr std::size_t EntryHeaderSize = 25;
constexpr std::array<std::uint8_t, 5> ArchiveMagic{'S', 'P', 'I', 'S', 0x1A};
constexpr std::uint8_t ArchiveTypeMulti = 1;  // caMulti

// Method indexes of an entry; the archive header names its method with the same three letters.
enum TCompressMethod : std::uint8_t { cmNone = 0, cmRLE = 1, cmLZH = 2, cmCustom = 3, cmLH5 = 4 };
constexpr std::array<const char*, 5> CompressMethodNames{"NON", "RLE", "LZH", "CUS", "LH5"};

struct TArchiveHeader {
    QString Method;                // the three letters as stored
    std::uint32_t TotalSize = 0;   // all entries once expanded
    std::uint8_t ArchiveType = ArchiveTypeMulti;
    std::uint32_t Locked = 0;      // 0, or 2 when written with a key
};

struct TEntryHeader {
    std::uint16_t NameLength = 0;
    std::uint32_t DosDateTime = 0;   // date in the high 16 bits, time in the low 16 bits
    std::uint16_t Attributes = 0;    // DOS attribute bits
    std::uint32_t ExpandedSize = 0;
    std::uint32_t CompressedSize = 0;
    std::uint8_t Method = cmNone;
    std::uint32_t Checksum = 0;      // sum of the expanded bytes, modulo 2^32
    std::uint32_t Locked = 0;        // 0 open; 1 or 2 locked
    QString Name;                    // as stored (8-bit text)
};

// The archive header at the start of `bytes`. With 20 bytes or fewer there is none: an empty
// multi-file archive. Raises EInvalidHeader or EInvalidHeaderArchiveType; the method name is
// returned as stored and checked by the caller (a custom name may be accepted).
TArchiveHeader ReadArchiveHeader(TBytes bytes);

// The entry header and name at `offset`, or nothing when they cannot be read completely.
std::optional<TEntryHeader> ReadEntryHeader(TBytes bytes, std::size_t offset);

// Index of a method name ("NON" ... "LH5"), or -1.
int CompressMethodIndex(const QString& name);

// The sum of the bytes modulo 2^32, continuing from `sum`.
std::uint32_t ByteSum(TBytes bytes, std::uint32_t sum = 0);

// A stored name turned into a path below the target folder ("\" separators become "/"), or
// empty when the name is absolute, carries a drive, has a ".." component or names no file.
QString SafeRelativePath(const QString& storedName);

// The DOS packed date and time as a local time; invalid for an impossible date.
QDateTime DosDateTimeToLocal(std::uint32_t dosDateTime);
std::uint32_t LocalToDosDateTime(const QDateTime& time);

// Little-endian writers, shared by the archive writer tool and the tests.
void AppendLe16(QByteArray& out, std::uint16_t value);
void AppendLe32(QByteArray& out, std::uint32_t value);
QByteArray WriteArchiveHeader(const TArchiveHeader& header);
QByteArray WriteEntry(const TEntryHeader& header, const QByteArray& data);  // header, name, data
