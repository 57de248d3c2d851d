#pragma once
// The texts the panes show: cell texts of sizes, dates and attributes, and the count line.
// Everything follows the current default QLocale, so tests can pin a locale.
#include <QDateTime>
#include <QByteArrayView>
#include <QString>

// A byte count with the locale's thousands separator and no decimals ("1,234,567").
QString FormatByteCount(qint64 bytes);

// A listing's size text as a number: the whole text as an integer; failing that, only its
// digits; failing that too, 0.
qint64 SizeTextToNumber(const QString& text);

// A size cell back to a number: the locale's thousands separators removed; empty or not a
// number gives 0.
qint64 SizeCellToNumber(const QString& cell);

// The pane date format: the locale's short date format, a blank, the short time format.
QString PaneDateFormat();
// A local file time in that format; empty when the time is not valid.
QString FormatLocalDate(const QDateTime& time);

// The Attrib cell: the first blank-delimited token of the raw line when it is exactly ten
// characters long (a permission string such as drwxr-xr-x), else empty; for an MLSD line the
// same text made from its type and UNIX.mode facts (empty without a mode). The line is the
// server's bytes.
QString AttribFromListingLine(QByteArrayView line);

// "3 folder(s), 12 file(s) listed [*.*]"
QString ListedCountsText(int folders, int files, const QString& mask);
// "1 folder(s), 2 file(s) selected [1,024 bytes]"
QString SelectionSummaryText(int folders, int files, qint64 bytes);
