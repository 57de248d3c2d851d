// Queue file reader: any bytes read without a crash; what was read writes back and reads again
// as the same entries; an error always names a line within the input.
#include "client/panes/QueueFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

TQueueFileRead Read(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadQueueFile(buffer, QStringLiteral("fuzz.cqf"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TQueueFileRead read = Read(bytes);
    if (read.Error) {
        Require(read.Error->Line >= 1 && read.Error->Line <= bytes.count('\n') + 1);
        Require(!read.Error->Reason.isEmpty());
    }
    for (const QueueEntry& e : read.Entries)
        Require(int(e.Kind) >= 0 && int(e.Kind) < QueueEntryKindCount);

    int unwritable = 0;
    const QByteArray written = FormatQueueFile(read.Entries, &unwritable);
    const TQueueFileRead again = Read(written);
    Require(!again.Error.has_value());
    Require(again.Entries.size() + std::size_t(unwritable) == read.Entries.size());
    if (unwritable == 0)
        Require(again.Entries == read.Entries);
    Require(FormatQueueFile(again.Entries) == written);
    return 0;
}
