/*
 * Builds archives in memory for the installer tests. RandomBytes and SampleText make repeatable
 * content from fixed seeds. MakeEntry fills a header that describes the expanded bytes, and
 * LzhEntry pairs such a header with the compressed data. MakeArchive writes every entry after an
 * archive header whose TotalSize is the sum of their expanded sizes.
 */
#pragma once
// Archives made for the tests: entries of any method from given bytes, and a temporary folder
// to expand into.
#include "installer/archive/ArchiveFormat.h"
#include "installer/tools/LzhufEncoder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

inline TBytes Span(const QByteArray& bytes)
{
    // Views the QByteArray's chars as unsigned bytes, so Qt data can go to the archive functions.
    return TBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so a comparison fails instead of
    // throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

inline QByteArray SampleText(qsizetype size)
{
    // "\r\n" is one of the seven choices, so lines break at random places. Each call seeds the
    // generator with 7 again, so SampleText(9000) is the first 9000 bytes of SampleText(40000).
    static const char* words[] = {"remote ", "folder ", "listing ", "transfer ", "queue ", "server ", "\r\n"};
    QByteArray text;
    QRandomGenerator random(7);
    while (text.size() < size)
        text += words[random.bounded(7)];
    // The last word may go past `size`.
    text.truncate(size);
    return text;
}

// One entry: `data` is what is stored; the sizes and checksum describe `expanded`.
inline TEntryHeader MakeEntry(const QString& name, std::uint8_t method, const QByteArray& expanded, const QByteArray& data)
{
    TEntryHeader entry;
    entry.Name = name;
    entry.Method = method;
    // The high half is the DOS date: (2001-1980)<<9 | 2<<5 | 3 gives 2001-02-03. The low half is
    // the time: 4<<11 | 5<<5 | 3 two-second units gives 04:05:06, which the expansion test
    // expects.
    entry.DosDateTime = (std::uint32_t(((2001 - 1980) << 9) | (2 << 5) | 3) << 16) | ((4 << 11) | (5 << 5) | 3);
    // 0x20 is the DOS archive bit. Tests add 0x01 to mark an entry read-only.
    entry.Attributes = 0x20;
    entry.ExpandedSize = std::uint32_t(expanded.size());
    entry.CompressedSize = std::uint32_t(data.size());
    // The checksum covers the expanded bytes, not the stored data.
    entry.Checksum = ByteSum(Span(expanded));
    return entry;
}

struct TTestEntry {
    TEntryHeader Header;
    QByteArray Data;
};

inline QByteArray MakeArchive(const QList<TTestEntry>& entries, const QString& method = QStringLiteral("LZH"))
{
    TArchiveHeader header;
    header.Method = method;
    QByteArray body;
    for (const TTestEntry& e : entries) {
        header.TotalSize += e.Header.ExpandedSize;
        body += WriteEntry(e.Header, e.Data);
    }
    return WriteArchiveHeader(header) + body;
}

inline TTestEntry LzhEntry(const QString& name, const QByteArray& content)
{
    const QByteArray packed = CompressLzh(Span(content));
    return {MakeEntry(name, cmLZH, content, packed), packed};
}
