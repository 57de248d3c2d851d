// Build tool: writes the archive the setup program carries.
//   corvpack OUT.arc NAME=FILE...
// Each FILE is stored as NAME with its modification time, compressed with LZHUF.
#include "installer/tools/LzhufEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

// Arguments from index 2 on are NAME=FILE pairs and argv[1] is the output, so the argc check above
// requires at least one pair.
int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: corvpack OUT NAME=FILE...\n");
        return 2;
    }
    QList<TArchiveFile> files;
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const qsizetype equals = argument.indexOf(u'=');
        // equals <= 0 rejects both a missing '=' (-1) and an empty NAME ("=file" gives 0); an
        // empty FILE part still reaches the open below and fails there.
        if (equals <= 0) {
            std::fprintf(stderr, "corvpack: expected NAME=FILE, got %s\n", argv[i]);
            return 2;
        }
        QFile input(argument.mid(equals + 1));
        if (!input.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "corvpack: %s: %s\n", qPrintable(input.fileName()), qPrintable(input.errorString()));
            return 1;
        }
        TArchiveFile file;
        file.Name = argument.left(equals);
        file.Data = input.readAll();
        file.DosDateTime = LocalToDosDateTime(QFileInfo(input).lastModified());
        files.append(file);
    }
    // QSaveFile replaces OUT only on commit, so a failed write or commit leaves any earlier
    // archive in place.
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(WriteLzhArchive(files)) < 0 || !out.commit()) {
        std::fprintf(stderr, "corvpack: %s: %s\n", argv[1], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
