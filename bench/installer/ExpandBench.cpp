// Expands one raw LZHUF (-lh1-) or LH5 stream the way the setup program does (8 KiB blocks in,
// 8 KiB blocks out with the running checksum) and writes the result to standard output.
//   bench_expand lh1|lh5 RAW_FILE EXPANDED_SIZE > out
#include "installer/archive/Decoders.h"

#include <QFile>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_expand lh1|lh5 RAW_FILE EXPANDED_SIZE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_expand: cannot read %s\n", argv[2]);
        return 1;
    }
    const QByteArray raw = file.readAll();
    const auto size = std::uint32_t(std::strtoul(argv[3], nullptr, 10));
    TEntryInput input(TBytes(reinterpret_cast<const std::uint8_t*>(raw.constData()), std::size_t(raw.size())));
    TEntryOutput output([](TBytes block) {
        std::size_t done = 0;
        while (done < block.size()) {
            const ssize_t n = ::write(1, block.data() + done, block.size() - done);
            if (n <= 0)
                std::exit(1);
            done += std::size_t(n);
        }
    });
    if (std::strcmp(argv[1], "lh1") == 0)
        ExpandLzh(input, size, output);
    else
        ExpandLh5(input, size, output);
    output.Flush();
    std::fprintf(stderr, "checksum %08x\n", output.Checksum());
    return output.Written() == size ? 0 : 1;
}
