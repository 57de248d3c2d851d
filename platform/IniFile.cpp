/*
 * Reads and writes INI files while keeping every line's original text, so comments, blank lines
 * and order survive a rewrite. TIniDocument parses bytes into lines and indexes sections and keys
 * case-insensitively, with the first occurrence of a name winning. TIniFile caches a parsed
 * snapshot and checks it against the file's stat stamp on each read, also comparing the bytes
 * while that stamp is too recent to rely on. Every write rereads, changes and replaces the whole
 * file under a lock file, through a temporary file. TIniSection is a read-only copy of one
 * section's pairs.
 */
#include "platform/IniFile.h"

#include <QDeadlineTimer>
#include <QFileDevice>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The message is kept twice: as a std::string for what(), and as a QString for callers working
// with Qt text.
TIniError::TIniError(const QString& message)
    : std::runtime_error(message.toStdString()), FMessage(message)
{
}

namespace {

// Only space and tab count as blanks; other whitespace stays part of names and values.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Trims only spaces and tabs at both ends, for example "\t a b \t" becomes "a b"; a string of
// blanks becomes empty.
QString TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

QString Fold(const QString& name) { return name.toCaseFolded(); }

// Values longer than IniMaxValueLength are cut to that many UTF-16 units. When the last kept unit
// is a high surrogate, it goes too, so the result is one unit shorter rather than holding half a
// pair.
QString CutToReadLength(const QString& value)
{
    if (value.size() <= IniMaxValueLength)
        return value;
    qsizetype n = IniMaxValueLength;
    if (value[n - 1].isHighSurrogate())
        --n;  // never leave half a character behind
    return value.left(n);
}

// Used only when the file as a whole is not valid UTF-8. Each line is tried as UTF-8 on its own
// and falls back to Latin-1, one character per byte, so a file that mixes UTF-8 lines with 8-bit
// lines keeps both readable.
QString DecodeLine(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Files of older versions were written in an 8-bit code page.
    return QString::fromLatin1(bytes.data(), bytes.size());
}

// Removes the carriage return of a CRLF line end; a bare LF line is left as it is.
void StripLineEnd(QByteArrayView& line)
{
    if (!line.isEmpty() && line.back() == '\r')
        line.chop(1);
}

}  // namespace

// Accepts "0x" with one to eight hex digits, or decimal with an optional sign and nothing else: no
// blanks and no trailing text. Any other text gives defaultValue. "0x" alone fails in the decimal
// branch at the 'x'. The running bound of 2147483648 lets "-2147483648" through, while
// "+2147483648" passes the loop and is rejected after it.
int IniParseInteger(const QString& text, int defaultValue)
{
    const qsizetype n = text.size();
    if (n > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        if (n - 2 > 8)
            return defaultValue;
        std::uint32_t v = 0;
        for (qsizetype i = 2; i < n; ++i) {
            const char16_t c = text[i].unicode();
            const int d = (c >= u'0' && c <= u'9')   ? c - u'0'
                          : (c >= u'a' && c <= u'f') ? c - u'a' + 10
                          : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                                                     : -1;
            if (d < 0)
                return defaultValue;
            v = v * 16 + std::uint32_t(d);
        }
        // For example "0xFFFFFFFF" gives -1 and "0x7FFFFFFF" gives 2147483647.
        return int(v);  // eight hex digits cover the whole 32-bit pattern, as stored by other writers
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == n)
        return defaultValue;
    long long v = 0;
    for (; i < n; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return defaultValue;
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > 2147483648LL)
            return defaultValue;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return defaultValue;
    return int(v);
}

// ---- TIniSection -------------------------------------------------------------------------------

QString TIniSection::Value(const QString& key, const QString& defaultValue) const
{
    // Linear, case-insensitive scan in the section's order, so the first pair with a matching key
    // decides. A key that is present with an empty value reads as missing and yields the default.
    for (const auto& [k, v] : FValues) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v.isEmpty() ? defaultValue : v;
    }
    return defaultValue;
}

// Both a missing value and one IniParseInteger rejects give defaultValue.
int TIniSection::Integer(const QString& key, int defaultValue) const
{
    const QString v = Value(key);
    return v.isEmpty() ? defaultValue : IniParseInteger(v, defaultValue);
}

// Any nonzero number is true. Text that is not a number, such as "true", falls back to the
// default.
bool TIniSection::Boolean(const QString& key, bool defaultValue) const
{
    return Integer(key, defaultValue ? 1 : 0) != 0;
}

// Reads prefix1, prefix2 and so on, stopping at the first number that is missing or empty. With
// Item1, Item2 and Item4 present, the result is two items.
QStringList TIniSection::List(const QString& prefix) const
{
    QStringList items;
    for (int i = 1;; ++i) {
        const QString v = Value(prefix + QString::number(i));
        if (v.isEmpty())
            return items;
        items.append(v);
    }
}

// ---- TIniDocument ------------------------------------------------------------------------------

TIniDocument::TLine TIniDocument::ParseLine(const QString& text)
{
    // Every line keeps its full text, so lines of no kind are written back verbatim. A header name
    // runs from '[' to the first ']', is trimmed, and takes the rest of the line when there is no
    // ']'. A key line needs '=' after at least one character; the value is everything after the
    // first '=', trimmed, so "  Host = a=b " gives key "Host" and value "a=b".
    TLine line;
    line.text = text;
    qsizetype b = 0;
    while (b < text.size() && IsBlank(text[b]))
        ++b;
    if (b == text.size())
        return line;
    const QStringView rest = QStringView(text).mid(b);
    if (rest[0] == u'[') {
        const qsizetype close = rest.indexOf(u']');
        line.kind = TLine::Header;
        line.name = TrimBlanks(close < 0 ? rest.mid(1) : rest.mid(1, close - 1));
        return line;
    }
    if (rest[0] == u';')
        return line;  // comment
    const qsizetype eq = rest.indexOf(u'=');
    if (eq <= 0)
        return line;
    QString key = TrimBlanks(rest.left(eq));
    if (key.isEmpty())
        return line;
    line.kind = TLine::Key;
    line.name = std::move(key);
    line.value = TrimBlanks(rest.mid(eq + 1));
    return line;
}

// Leading byte-order marks are skipped, however many. The whole text is then tried as UTF-8. On
// any error the bytes are split and decoded line by line instead. In both paths a final newline
// adds no empty line, so Serialize, which ends every line with CRLF, gives back the same number of
// lines.
TIniDocument TIniDocument::Parse(const QByteArray& bytes)
{
    TIniDocument doc;
    QByteArrayView all(bytes);
    while (all.startsWith("\xEF\xBB\xBF"))  // byte-order marks written by some editors
        all = all.sliced(3);

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8(all);
    if (!utf8.hasError()) {
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype nl = text.indexOf(u'\n', start);
            if (nl < 0)
                nl = text.size();
            qsizetype end = nl;
            if (end > start && text[end - 1] == u'\r')
                --end;
            doc.FLines.append(ParseLine(text.mid(start, end - start)));
            start = nl + 1;
        }
    } else {
        qsizetype start = 0;
        while (start < all.size()) {
            qsizetype nl = all.indexOf('\n', start);
            if (nl < 0)
                nl = all.size();
            QByteArrayView line = all.sliced(start, nl - start);
            StripLineEnd(line);
            doc.FLines.append(ParseLine(DecodeLine(line)));
            start = nl + 1;
        }
    }
    doc.Reindex();
    return doc;
}

// Writes each line's text as UTF-8 followed by CRLF, so a file read as Latin-1 comes back as
// UTF-8. The reserve counts UTF-16 units plus an eighth for multi-byte characters; it is only a
// size hint.
QByteArray TIniDocument::Serialize() const
{
    QByteArray out;
    qsizetype size = 0;
    for (const TLine& line : FLines)
        size += line.text.size() + 2;
    out.reserve(size + size / 8);
    for (const TLine& line : FLines) {
        out += line.text.toUtf8();
        out += "\r\n";
    }
    return out;
}

void TIniDocument::Reindex()
{
    FSections.clear();
    FSectionByName.clear();
    for (int i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        if (line.kind == TLine::Header) {
            if (!FSections.isEmpty())
                FSections.last().end = i;
            TSectionIndex sec;
            sec.header = i;
            FSections.append(sec);
        } else if (line.kind == TLine::Key && !FSections.isEmpty()) {
            FSections.last().lastKey = i;
        }
    }
    if (!FSections.isEmpty())
        FSections.last().end = int(FLines.size());
    // The first section and the first key of a name are the ones that count: fill the indexes
    // backwards so that earlier entries overwrite later ones.
    for (int s = int(FSections.size()) - 1; s >= 0; --s) {
        TSectionIndex& sec = FSections[s];
        FSectionByName.insert(Fold(FLines[sec.header].name), s);
        for (int i = sec.end - 1; i > sec.header; --i) {
            if (FLines[i].kind == TLine::Key)
                sec.keys.insert(Fold(FLines[i].name), i);
        }
    }
}

// The pointer points into FSections and stays valid only until the next change to the sections.
const TIniDocument::TSectionIndex* TIniDocument::FindSection(const QString& section) const
{
    const auto it = FSectionByName.constFind(Fold(section));
    return it == FSectionByName.cend() ? nullptr : &FSections[*it];
}

bool TIniDocument::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

// Lists names in file order and drops case-insensitive duplicates, keeping the first spelling
// seen.
QStringList TIniDocument::SectionNames() const
{
    QStringList names;
    QHash<QString, bool> seen;
    for (const TSectionIndex& sec : FSections) {
        const QString& name = FLines[sec.header].name;
        if (!seen.contains(Fold(name))) {
            seen.insert(Fold(name), true);
            names.append(name);
        }
    }
    return names;
}

// Copies every key line of the first section with that name, in file order and including duplicate
// keys, with each value cut to the read length. A missing section gives an empty TIniSection.
TIniSection TIniDocument::Section(const QString& section) const
{
    TIniSection result;
    const TSectionIndex* sec = FindSection(section);
    if (!sec)
        return result;
    for (int i = sec->header + 1; i < sec->end; ++i) {
        if (FLines[i].kind == TLine::Key)
            result.Append(FLines[i].name, CutToReadLength(FLines[i].value));
    }
    return result;
}

// Looks up the first key of that name in the first matching section. The value is returned uncut,
// so ReadString does the cutting.
bool TIniDocument::Find(const QString& section, const QString& key, QString* value) const
{
    const TSectionIndex* sec = FindSection(section);
    if (!sec)
        return false;
    const auto it = sec->keys.constFind(Fold(key));
    if (it == sec->keys.cend())
        return false;
    if (value)
        *value = FLines[*it].value;
    return true;
}

// Returns an empty string when the name can be stored, otherwise a message. A ']' would end the
// name early when read back, line breaks would split the header line, and blanks at the ends would
// be trimmed away.
QString TIniDocument::CheckSectionName(const QString& section)
{
    if (section.isEmpty())
        return QStringLiteral("An empty section name cannot be stored in an INI file.");
    if (section.contains(u']') || section.contains(u'\r') || section.contains(u'\n') || section.contains(QChar(0))
        || IsBlank(section.front()) || IsBlank(section.back()))
        return QStringLiteral("The section name \"%1\" cannot be stored in an INI file.").arg(section);
    return {};
}

QString TIniDocument::CheckKeyName(const QString& key)
{
    if (key.isEmpty())
        return QStringLiteral("An empty key name cannot be stored in an INI file.");
    // '=' would split the key, a leading '[' would read as a header and a leading ';' as a
    // comment.
    if (key.contains(u'=') || key.contains(u'\r') || key.contains(u'\n') || key.contains(QChar(0))
        || key.front() == u'[' || key.front() == u';' || IsBlank(key.front()) || IsBlank(key.back()))
        return QStringLiteral("The key name \"%1\" cannot be stored in an INI file.").arg(key);
    return {};
}

QString TIniDocument::CheckValue(const QString& value)
{
    if (value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0)))
        return QStringLiteral("A value with a line break cannot be stored in an INI file.");
    // A reader trims the blanks around a value and cuts it to its length limit: such a value
    // would come back as a different one.
    if (!value.isEmpty() && (IsBlank(value.front()) || IsBlank(value.back())))
        return QStringLiteral("A value that begins or ends with a blank cannot be stored in an INI file.");
    if (value.size() > IniMaxValueLength)
        return QStringLiteral("A value longer than %1 characters cannot be stored in an INI file.")
            .arg(IniMaxValueLength);
    return {};
}

// All three checks run before anything changes, so a rejected write throws with the document
// untouched. A new section is appended at the end of the file as a header plus the line, and its
// index is built directly. An existing key is replaced in place. A new key goes right after the
// section's last key, or after its header when it has none.
void TIniDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    for (const QString& problem : {CheckSectionName(section), CheckKeyName(key), CheckValue(value)}) {
        if (!problem.isEmpty())
            throw TIniError(problem);
    }
    TLine line;
    line.kind = TLine::Key;
    line.name = key;
    line.value = TrimBlanks(value);
    line.text = key + u'=' + value;

    const TSectionIndex* sec = FindSection(section);
    if (!sec) {
        TLine header;
        header.kind = TLine::Header;
        header.name = section;
        header.text = u'[' + section + u']';
        TSectionIndex added;
        added.header = int(FLines.size());
        added.lastKey = added.header + 1;
        added.end = added.header + 2;
        added.keys.insert(Fold(key), added.lastKey);
        FLines.append(header);
        FLines.append(line);
        FSections.append(added);
        FSectionByName.insert(Fold(section), int(FSections.size() - 1));  // no earlier one exists
        return;
    }
    const auto it = sec->keys.constFind(Fold(key));
    if (it != sec->keys.cend()) {
        FLines[*it] = line;  // same position: the index stays valid
        return;
    }
    const int at = sec->lastKey >= 0 ? sec->lastKey + 1 : sec->header + 1;
    FLines.insert(at, line);
    // Only the last section in FSections ends at the end of FLines, so an insert that lands on the
    // final line belongs to that section.
    if (at == FLines.size() - 1) {
        // Appended at the very end (the usual case while a section is being rebuilt): only this
        // section's index changes.
        TSectionIndex& last = FSections.last();
        last.keys.insert(Fold(key), at);
        last.lastKey = at;
        last.end = at + 1;
        return;
    }
    // The insert shifted every later line number, so all indexes are rebuilt.
    Reindex();
}

// A missing section or key changes nothing. Only the first line with that key goes, so a later
// duplicate becomes the visible one.
void TIniDocument::DeleteKey(const QString& section, const QString& key)
{
    const TSectionIndex* sec = FindSection(section);
    if (!sec)
        return;
    const auto it = sec->keys.constFind(Fold(key));
    if (it == sec->keys.cend())
        return;
    FLines.removeAt(*it);
    Reindex();
}

void TIniDocument::EraseSection(const QString& section)
{
    // Every section of that name goes, so no older duplicate comes to light afterwards.
    const QString folded = Fold(section);
    bool changed = false;
    // Walking from the last section backwards means removing a later range never shifts the line
    // numbers of the earlier sections still to be checked.
    for (int s = int(FSections.size()) - 1; s >= 0; --s) {
        const TSectionIndex& sec = FSections[s];
        if (Fold(FLines[sec.header].name) == folded) {
            FLines.remove(sec.header, sec.end - sec.header);
            changed = true;
        }
    }
    if (changed)
        Reindex();
}

// ---- TIniFile ----------------------------------------------------------------------------------

namespace {

// Device and inode change when the file is replaced by a rename, as Update does. Size,
// modification time and change time catch edits in place. A failed stat gives the all-default
// stamp with exists false.
struct TFileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    bool operator==(const TFileStamp&) const = default;
    // Change time also moves on metadata changes, so the later of the two times stands for the
    // file's last touch.
    std::int64_t Newest() const { return std::max(mtimeNs, ctimeNs); }
};

// File systems stamp times with a coarse clock (a few milliseconds on local disks, up to two
// seconds on some others). Until a file's timestamps are older than this, an in-place rewrite of
// the same size could keep the same stamp, so the bytes are compared as well.
constexpr std::int64_t RacyWindowNs = 2'000'000'000;

// Wall-clock time, because the file timestamps it is compared with are wall-clock times too.
std::int64_t NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Any stat failure, not only a missing file, reports the file as absent.
TFileStamp StatFile(const QByteArray& path)
{
    TFileStamp stamp;
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return stamp;
}

// Clears the output first, retries reads interrupted by signals, and returns false on any other
// read error, possibly leaving partial bytes behind. The size from fstat only reserves capacity;
// the loop reads until end of file.
bool ReadWholeFile(const QByteArray& path, QByteArray* bytes)
{
    bytes->clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes->reserve(qsizetype(st.st_size));
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes->append(buffer, n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

// One cached reading of the file: its stamp, the raw bytes compared while the stamp is untrusted,
// and the parsed document.
struct TIniFile::TSnapshot {
    TFileStamp stamp;
    QByteArray bytes;
    TIniDocument doc;
    bool trusted = false;     // stamp old enough to stand for the content
    bool readFailed = false;  // the file exists but could not be read
    QByteArray path;
};

// The path is encoded to the file system's encoding once here and reused by every stat and open.
TIniFile::TIniFile(const QString& fileName) : FFileName(fileName), FSnapshot(std::make_unique<TSnapshot>())
{
    FSnapshot->path = QFile::encodeName(fileName);
    FSnapshot->trusted = false;
    FSnapshot->stamp.exists = true;  // forces the first access to load
    // stat never reports a size of -1 for an existing file, and a missing file has exists false,
    // so the first comparison always fails.
    FSnapshot->stamp.size = -1;
}

TIniFile::~TIniFile() = default;

bool TIniFile::FileExists() const { return StatFile(FSnapshot->path).exists; }

// Fast path: when the stamp matches and the last read worked, a trusted or absent file returns the
// cache at once. An untrusted one is reread and compared first, and it becomes trusted once its
// newest time is two seconds old. A file changed at T and checked at T+0.5 s is compared again on
// later reads; at T+2.1 s it is trusted and the bytes are no longer read. The snapshot sits behind
// a pointer, so this const method can refresh it.
const TIniDocument& TIniFile::Current() const
{
    TSnapshot& snap = *FSnapshot;
    TFileStamp stamp = StatFile(snap.path);
    if (stamp == snap.stamp && !snap.readFailed) {
        if (snap.trusted || !stamp.exists)
            return snap.doc;
        // The time is taken before the read, so trust is judged by the earliest moment the bytes
        // could stand for.
        const std::int64_t now = NowNs();
        QByteArray bytes;
        if (ReadWholeFile(snap.path, &bytes) && bytes == snap.bytes && StatFile(snap.path) == stamp) {
            snap.trusted = now - stamp.Newest() >= RacyWindowNs;
            return snap.doc;
        }
    }
    // Load afresh; a write racing with the read shows as a changed stamp and is read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::int64_t now = NowNs();
        snap.stamp = stamp;
        snap.readFailed = false;
        if (!stamp.exists) {
            snap.bytes.clear();
            snap.doc = TIniDocument();
            snap.trusted = true;
            return snap.doc;
        }
        if (!ReadWholeFile(snap.path, &snap.bytes)) {
            // An unreadable file yields an empty document but is marked, so Update refuses to
            // write over it.
            snap.readFailed = true;
            snap.doc = TIniDocument();
            return snap.doc;
        }
        const TFileStamp after = StatFile(snap.path);
        snap.trusted = now - stamp.Newest() >= RacyWindowNs;
        if (after == stamp)
            break;
        stamp = after;
        snap.trusted = false;
    }
    snap.doc = TIniDocument::Parse(snap.bytes);
    return snap.doc;
}

// How long a write waits for another instance's write to the same file. Writes take
// milliseconds; a lock older than the stale time belongs to a process that died holding it.
constexpr int LockWaitMs = 10'000;
constexpr int StaleLockMs = 30'000;

// Throws TIniError with the file's absolute path when the lock is not had within LockWaitMs, when
// the content could not be read, or when any step of writing fails. Exceptions from change, such
// as SetValue's checks, leave the file untouched. QLockFile releases the lock when it goes out of
// scope on every path. The snapshot is replaced only after a successful commit.
void TIniFile::Update(const std::function<void(TIniDocument&)>& change)
{
    const QString failed = QStringLiteral("Unable to write to %1").arg(QFileInfo(FFileName).absoluteFilePath());
    // Another instance of the program may rewrite the same file at the same moment: the read, the
    // change and the replace happen under a lock file beside it, so neither loses the other's write.
    QLockFile lock(FFileName + QStringLiteral(".lock"));
    lock.setStaleLockTime(StaleLockMs);
    if (!lock.tryLock(LockWaitMs))
        throw TIniError(failed);

    // The document is a copy, so a change that throws halfway leaves the cached snapshot intact.
    TIniDocument doc = Current();
    if (FSnapshot->readFailed)
        throw TIniError(failed);  // never replace a file whose content we could not see
    change(doc);
    const QByteArray bytes = doc.Serialize();

    // Always through a temporary file and a rename: a crash or a full disk never leaves half a
    // file. A folder that refuses the temporary file refuses the write.
    QSaveFile file(FFileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw TIniError(failed);
    // Settings and site files hold scrambled passwords: readable by their owner only, also when
    // an older copy had wider rights.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw TIniError(failed);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw TIniError(failed);

    TSnapshot& snap = *FSnapshot;
    // After the rename the file has a new inode, so the stamp is taken afresh to let the next
    // Current match it.
    snap.stamp = StatFile(snap.path);
    snap.bytes = bytes;
    snap.doc = std::move(doc);
    snap.trusted = false;  // just written: the stamp is recent, compare bytes for a while
    snap.readFailed = false;
}

// A missing key or an empty value gives defaultValue; a stored value is cut to the read length.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QString value;
    if (!Current().Find(section, key, &value) || value.isEmpty())
        return defaultValue;
    return CutToReadLength(value);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    // A missing value or text that is not a number gives defaultValue.
    const QString value = ReadString(section, key);
    return value.isEmpty() ? defaultValue : IniParseInteger(value, defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any nonzero number is true; words like "true" are not numbers and give the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const { return Current().SectionExists(section); }

QStringList TIniFile::ReadSections() const { return Current().SectionNames(); }

TIniSection TIniFile::ReadSection(const QString& section) const { return Current().Section(section); }

// Reads the whole section once, then takes prefix1, prefix2 and so on until the first gap.
QStringList TIniFile::ReadList(const QString& section, const QString& prefix) const
{
    return ReadSection(section).List(prefix);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Each write call rereads and rewrites the whole file under the lock. WriteValues,
    // ReplaceSection and WriteList put many keys into one rewrite.
    Update([&](TIniDocument& doc) { doc.SetValue(section, key, value); });
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    Update([&](TIniDocument& doc) { doc.DeleteKey(section, key); });
}

void TIniFile::EraseSection(const QString& section)
{
    Update([&](TIniDocument& doc) { doc.EraseSection(section); });
}

void TIniFile::WriteValues(const QString& section, const TIniValues& values)
{
    Update([&](TIniDocument& doc) {
        for (const auto& [key, value] : values)
            doc.SetValue(section, key, value);
    });
}

// Every section of that name is removed and the new one is appended at the end of the file, so the
// section moves there. With no values, no header is written and the section simply disappears.
void TIniFile::ReplaceSection(const QString& section, const TIniValues& values)
{
    Update([&](TIniDocument& doc) {
        doc.EraseSection(section);
        for (const auto& [key, value] : values)
            doc.SetValue(section, key, value);
    });
}

void TIniFile::WriteList(const QString& section, const QString& prefix, const QStringList& items)
{
    // The items are numbered from 1, matching what ReadList reads back.
    ReplaceSection(section, IniNumberedValues(prefix, items));
}

// For example, prefix "Item" and items {"a", "b"} give Item1=a and Item2=b, in the list's order.
TIniValues IniNumberedValues(const QString& prefix, const QStringList& items)
{
    TIniValues values;
    values.reserve(items.size());
    for (int i = 0; i < items.size(); ++i)
        values.append({prefix + QString::number(i + 1), items[i]});
    return values;
}
