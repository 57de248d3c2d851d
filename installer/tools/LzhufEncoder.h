#pragma once
// Writing archives is a build step, not part of the setup program: this LZHUF encoder and the
// archive writer are linked only into the build tool `corvpack` and the tests.
#include "installer/archive/ArchiveFormat.h"

#include <QByteArray>
#include <QList>

// The LZHUF stream of `data` (see installer/archive/Lzhuf.h), padded with zero bits to a byte.
QByteArray CompressLzh(TBytes data);

struct TArchiveFile {
    QString Name;                     // stored name
    QByteArray Data;
    std::uint32_t DosDateTime = 0;
    std::uint16_t Attributes = 0x20;  // archive bit
};

// A multi-file archive with method LZH; every entry compressed with LZHUF.
QByteArray WriteLzhArchive(const QList<TArchiveFile>& files);
