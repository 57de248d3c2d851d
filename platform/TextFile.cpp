#include "platform/TextFile.h"

#include <QSaveFile>

bool WriteTextLines(const QString& path, const QStringList& lines, QString* error)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    bool ok = file.open(QIODevice::WriteOnly);
    for (qsizetype i = 0; ok && i < lines.size(); ++i) {
        const QByteArray bytes = lines[i].toUtf8() + "\r\n";
        ok = file.write(bytes) == bytes.size();
    }
    // commit() flushes and syncs; a write refused on the way (a full disk) shows here too.
    if (ok && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}
