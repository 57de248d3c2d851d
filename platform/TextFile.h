#pragma once
// Writing a text file the user asked for: whole or not at all.
#include <QString>
#include <QStringList>

// Writes `lines`, each followed by CR LF, as UTF-8 through a temporary file that replaces `path`
// only when every byte was written: a full disk or a refused folder leaves any earlier file as it
// was and no partial file behind. On failure returns false and sets `error` to the system's reason.
bool WriteTextLines(const QString& path, const QStringList& lines, QString* error);
