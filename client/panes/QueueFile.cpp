/*
 * Reads and writes the transfer queue as a text file with one entry per line: the kind number,
 * source, size text and target, split by QueueFieldSeparator and ended by CRLF. Reading stops at
 * the first bad line and reports it with its line number. Writing leaves out the entries that a
 * line could not hold and counts them. A pending batch is such a file plus the site name under the
 * Queue section of the settings: SavePendingBatch writes both, and TakePendingBatch reads the file
 * back and clears the section.
 */
#include "client/panes/QueueFile.h"

#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QString kQueueSection = QStringLiteral("Queue");
const QString kSiteKey = QStringLiteral("Site");

// A line of fewer bytes cannot hold a kind, three separators and a usable path.
constexpr qsizetype kShortestLine = 7;

QString Shown(QByteArrayView bytes)
{
    // Enough of the offending text to recognise it, printable.
    QString text = QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 40)));
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    }
    return bytes.size() > 40 ? text + QStringLiteral("...") : text;
}

// The reader takes everything after the third separator as the target, so only the target may hold
// the separator. A CR or LF would split any field across lines.
bool Representable(const QString& field, bool allowSeparator)
{
    for (const QChar c : field) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return false;
        if (!allowSeparator && c.unicode() == QueueFieldSeparator)
            return false;
    }
    return true;
}

} // namespace

QString TQueueFileError::Text() const
{
    QString text = QStringLiteral("Cannot load the queue file \"%1\"").arg(File);
    if (Line > 0)
        text += QStringLiteral(", line %1").arg(Line);
    return text + QStringLiteral(": ") + Reason + QLatin1Char('.');
}

TQueueLine ParseQueueLine(QByteArrayView line)
{
    TQueueLine result;
    // A short line, a blank one included, yields neither an entry nor a reason, and ReadQueueFile
    // skips it.
    if (line.size() < kShortestLine)
        return result;
    const qsizetype first = line.indexOf(QueueFieldSeparator);
    const qsizetype second = first < 0 ? -1 : line.indexOf(QueueFieldSeparator, first + 1);
    const qsizetype third = second < 0 ? -1 : line.indexOf(QueueFieldSeparator, second + 1);
    if (third < 0) {
        result.Reason = QStringLiteral("the line \"%1\" does not hold four fields").arg(Shown(line));
        return result;
    }
    const QByteArrayView kindText = line.first(first);
    bool ok = !kindText.isEmpty();
    int kind = 0;
    for (const char c : kindText) {
        // The kind > 1000 guard keeps long digit runs from overflowing int; "12" parses to 12 and
        // is then refused as out of range.
        if (c < '0' || c > '9' || kind > 1000) {
            ok = false;
            break;
        }
        kind = kind * 10 + (c - '0');
    }
    if (!ok) {
        result.Reason = QStringLiteral("the kind \"%1\" is not a number").arg(Shown(kindText));
        return result;
    }
    if (kind >= QueueEntryKindCount) {
        result.Reason = QStringLiteral("the kind %1 is not one of 0 to 3").arg(kind);
        return result;
    }
    QueueEntry entry;
    entry.Kind = QueueEntryKind(kind);
    entry.Source = QString::fromUtf8(line.sliced(first + 1, second - first - 1));
    entry.SizeText = QString::fromUtf8(line.sliced(second + 1, third - second - 1));
    // The target runs to the end of the line, so it may contain further separators.
    entry.Target = QString::fromUtf8(line.sliced(third + 1));
    result.Entry = std::move(entry);
    return result;
}

TQueueFileRead ReadQueueFile(QIODevice& device, const QString& fileName)
{
    TQueueFileRead result;
    int lineNumber = 0;
    while (!device.atEnd()) {
        QByteArray line = device.readLine();
        ++lineNumber;
        // An empty read while data remains is taken as a read failure and reported with the
        // device's error text.
        if (line.isEmpty() && !device.atEnd()) {
            result.Error = TQueueFileError{fileName, lineNumber, device.errorString()};
            return result;
        }
        // Stripping LF and then CR accepts both CRLF and LF line ends.
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        TQueueLine parsed = ParseQueueLine(line);
        if (!parsed.Reason.isEmpty()) {
            // Entries read before the bad line stay in the result alongside the error.
            result.Error = TQueueFileError{fileName, lineNumber, parsed.Reason};
            return result;
        }
        if (parsed.Entry)
            result.Entries.push_back(std::move(*parsed.Entry));
    }
    return result;
}

TQueueFileRead ReadQueueFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TQueueFileRead result;
        result.Error = TQueueFileError{path, 0, file.errorString()};
        return result;
    }
    return ReadQueueFile(file, path);
}

QByteArray FormatQueueFile(const std::vector<QueueEntry>& entries, int* unwritable)
{
    QByteArray bytes;
    int left = 0;
    for (const QueueEntry& e : entries) {
        if (!Representable(e.Source, false) || !Representable(e.SizeText, false) || !Representable(e.Target, true)) {
            ++left;
            continue;
        }
        QByteArray line = QByteArray::number(int(e.Kind));
        line += QueueFieldSeparator;
        line += e.Source.toUtf8();
        line += QueueFieldSeparator;
        line += e.SizeText.toUtf8();
        line += QueueFieldSeparator;
        line += e.Target.toUtf8();
        // A reader passes over lines this short: such an entry would vanish without a word.
        if (line.size() < kShortestLine) {
            ++left;
            continue;
        }
        bytes += line;
        bytes += "\r\n";
    }
    if (unwritable)
        *unwritable = left;
    return bytes;
}

QString WriteQueueFile(const QString& path, const std::vector<QueueEntry>& entries)
{
    int unwritable = 0;
    const QByteArray bytes = FormatQueueFile(entries, &unwritable);
    QSaveFile file(path);
    // QSaveFile replaces the file only on commit, so a failed write leaves any earlier file at the
    // path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Cannot save the queue file \"%1\": %2.").arg(path, file.errorString());
    // The file has been saved by this point; the message only reports the entries that
    // FormatQueueFile left out.
    if (unwritable > 0)
        return QStringLiteral("%1 entries of the queue hold a line break or a field separator in a path "
                              "and were not saved to \"%2\".")
            .arg(unwritable)
            .arg(path);
    return QString();
}

bool SavePendingBatch(TIniFile& settings, const QString& path, const QString& siteName,
                      const std::vector<QueueEntry>& entries, QString* error)
{
    if (siteName.isEmpty() || entries.empty())
        return false;
    const QString failure = WriteQueueFile(path, entries);
    if (error)
        *error = failure;
    // A write failure still goes on to record the site when a file exists at the path, and the
    // caller's error keeps the write message.
    if (!failure.isEmpty() && !QFile::exists(path))
        return false;
    try {
        settings.WriteString(kQueueSection, kSiteKey, siteName);
    } catch (const TIniError& e) {
        if (error)
            *error = e.Message();
        return false;
    }
    return true;
}

QString PendingBatchSite(const TIniFile& settings)
{
    return settings.ReadString(kQueueSection, kSiteKey);
}

TQueueFileRead TakePendingBatch(TIniFile& settings, const QString& path)
{
    TQueueFileRead result;
    if (QFile::exists(path)) {
        result = ReadQueueFile(path);
        // Kept when any of it could not be read, so nothing after the bad line is thrown away.
        if (!result.Error)
            QFile::remove(path);
    }
    // The section is erased in every case, whether or not the file was found or read, so the site
    // is no longer pending even when a bad file is kept.
    settings.EraseSection(kQueueSection);
    return result;
}
