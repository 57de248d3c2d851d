/*
 * Splits an MLSD or MLST entry line into facts and name, reads the facts it knows into a
 * TMlsdEntry, and turns such an entry into the ListEntry and ls-style attribute text a LIST line
 * would give. ParseMlstLine strips the leading space and hands the rest to ParseMlsdLine.
 * ParseMlsdLine passes single fact values to ReadType, Decimal, Octal and ParseMlsdTime; an
 * unreadable value gives a marker (no size, -1, an invalid time) rather than failing the line.
 * UnixAttributes and FillListEntry only read an entry already parsed.
 */
#include "ftp/MlsdParser.h"

#include "ftp/ListDateFormat.h"
#include "ftp/ListParser.h"
#include "ftp/NameCodec.h"

#include <limits>

namespace {

// Case-insensitive comparison with an ASCII literal, so "Type=FILE" and "type=file" read alike.
bool Equals(QByteArrayView A, const char* B)
{
    return A.compare(QByteArrayView(B), Qt::CaseInsensitive) == 0;
}

std::optional<qint64> Decimal(QByteArrayView Text)
{
    // The largest qint64 has 19 digits, so longer text is refused at once; a 19-digit value above
    // the maximum, such as 9999999999999999999, is caught by the check in the loop.
    if (Text.isEmpty() || Text.size() > 19)
        return std::nullopt;
    qint64 Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '9')
            return std::nullopt;
        const int Digit = C - '0';
        // Value * 10 + Digit must not pass the maximum; the room is divided first so that the test
        // itself cannot overflow.
        if (Value > (std::numeric_limits<qint64>::max() - Digit) / 10)
            return std::nullopt;
        Value = Value * 10 + Digit;
    }
    return Value;
}

int Octal(QByteArrayView Text)
{
    // Seven octal digits are at most 8^7 - 1 = 2097151, which fits an int; "0755", for example,
    // gives 493.
    if (Text.isEmpty() || Text.size() > 7)
        return -1;
    int Value = 0;
    for (const char C : Text) {
        if (C < '0' || C > '7')
            return -1;
        Value = Value * 8 + (C - '0');
    }
    return Value;
}

// No checks here: callers have already confirmed that every byte from From to From + Count - 1
// exists and is a digit.
int Digits(QByteArrayView Text, qsizetype From, qsizetype Count)
{
    int Value = 0;
    for (qsizetype I = From; I < From + Count; ++I)
        Value = Value * 10 + (Text[I] - '0');
    return Value;
}

// Every branch sets Type, so an unknown value gives mtOther rather than the default file type.
void ReadType(QByteArrayView Value, TMlsdEntry& Entry)
{
    if (Equals(Value, "file"))
        Entry.Type = TMlsdType::mtFile;
    else if (Equals(Value, "dir"))
        Entry.Type = TMlsdType::mtDir;
    else if (Equals(Value, "cdir"))
        Entry.Type = TMlsdType::mtCurrentDir;
    else if (Equals(Value, "pdir"))
        Entry.Type = TMlsdType::mtParentDir;
    else if (Value.size() >= 13 && Equals(Value.first(13), "OS.unix=slink")) {
        // "OS.unix=slink:/target" (proftpd); the target may be missing.
        Entry.Type = TMlsdType::mtLink;
        // "OS.unix=slink" fills indexes 0 to 12, the ':' sits at 13 and the target starts at 14;
        // "OS.unix=slink:" with nothing after it leaves LinkTarget empty.
        if (Value.size() > 14 && Value[13] == ':')
            Entry.LinkTarget = Value.sliced(14).toByteArray();
    } else if (Equals(Value, "OS.unix=symlink") || Equals(Value, "OS.unix=link"))
        Entry.Type = TMlsdType::mtLink;
    else
        Entry.Type = TMlsdType::mtOther;
}

} // namespace

// Fixed positions: year 0-3, month 4-5, day 6-7, hour 8-9, minute 10-11, second 12-13. Any
// malformed value gives a null QDateTime, never a partial time.
QDateTime ParseMlsdTime(QByteArrayView Value)
{
    if (Value.size() < 14)
        return QDateTime();
    for (qsizetype I = 0; I < 14; ++I)
        if (Value[I] < '0' || Value[I] > '9')
            return QDateTime();
    int Ms = 0;
    if (Value.size() > 14) {
        // ".sss": any number of fraction digits; milliseconds are kept.
        if (Value[14] != '.' || Value.size() == 15)
            return QDateTime();
        for (qsizetype I = 15; I < Value.size(); ++I) {
            if (Value[I] < '0' || Value[I] > '9')
                return QDateTime();
            // Only the first three fraction digits (indexes 15 to 17) count; later digits are
            // checked but dropped.
            if (I < 18)
                Ms = Ms * 10 + (Value[I] - '0');
        }
        // Scales a short fraction up to milliseconds: for ".5" the loop above leaves Ms at 5, and
        // two multiplications here make it 500.
        for (qsizetype I = qMin<qsizetype>(Value.size(), 18); I < 18; ++I)
            Ms *= 10;
    }
    // QDate checks the ranges itself: month 13 or 30 February give an invalid date, which is
    // caught below.
    const QDate Date(Digits(Value, 0, 4), Digits(Value, 4, 2), Digits(Value, 6, 2));
    // Second 60 is a leap second: it is shown as the last second of the minute.
    const int Second = qMin(Digits(Value, 12, 2), 59);
    const QTime Time(Digits(Value, 8, 2), Digits(Value, 10, 2), Second, Ms);
    if (!Date.isValid() || !Time.isValid())
        return QDateTime();
    // Marked as UTC; FillListEntry converts it to local time for display.
    return QDateTime(Date, Time, Qt::UTC);
}

std::optional<TMlsdEntry> ParseMlsdLine(QByteArrayView Line)
{
    // The line reader has cut CR LF already; a lone CR at the end is a server's LF-only habit
    // gone the other way.
    if (!Line.isEmpty() && Line.back() == '\r')
        Line.chop(1);
    // Facts end at the first space: fact values never hold one, names may.
    const qsizetype Space = Line.indexOf(' ');
    if (Space < 0)
        return std::nullopt;
    // The first space divides facts from name, so a name keeps any further leading spaces:
    // "type=file;  a" gives the name " a".
    const QByteArrayView Facts = Line.first(Space);
    const QByteArrayView Name = Line.sliced(Space + 1);
    if (Name.isEmpty() || Name.contains('\r') || Name.contains('\n') || Name.contains('\0'))
        return std::nullopt;
    // Facts are "name=value;" each; a facts part that is not (a space inside a name without
    // facts) makes the line something else.
    if (!Facts.isEmpty() && !Facts.endsWith(';'))
        return std::nullopt;
    // An empty facts part (a line that starts with a space) skips the loop and yields a file that
    // has only a name.
    TMlsdEntry Entry;
    Entry.Name = Name.toByteArray();
    bool TypeGiven = false;
    QByteArray OwnerId, GroupId;
    qsizetype At = 0;
    while (At < Facts.size()) {
        // Facts is known to end with ';', so a ';' is always found at or after At and End is never
        // -1 here.
        const qsizetype End = Facts.indexOf(';', At);
        const QByteArrayView Fact = Facts.sliced(At, End - At);
        At = End + 1;
        const qsizetype Eq = Fact.indexOf('=');
        // This also refuses an empty key ("=x;") and an empty fact between two semicolons.
        if (Eq <= 0)
            return std::nullopt; // not a fact: not an MLSD line
        const QByteArrayView Key = Fact.first(Eq);
        const QByteArrayView Value = Fact.sliced(Eq + 1);
        // When a fact appears twice, the later one wins, except that an unreadable later size
        // keeps the earlier one.
        if (Equals(Key, "type")) {
            ReadType(Value, Entry);
            TypeGiven = true;
        } else if (Equals(Key, "size") || Equals(Key, "sizd")) {
            // Size stays -1 when the value is not plain decimal digits or would overflow.
            if (const auto N = Decimal(Value))
                Entry.Size = *N;
        } else if (Equals(Key, "modify")) {
            Entry.Modified = ParseMlsdTime(Value);
        } else if (Equals(Key, "perm")) {
            Entry.Perm = Value.toByteArray();
        } else if (Equals(Key, "unique")) {
            Entry.Unique = Value.toByteArray();
        } else if (Equals(Key, "UNIX.mode")) {
            // An unreadable mode stores -1, the same as no mode, so UnixAttributes then returns
            // empty text.
            Entry.UnixMode = Octal(Value);
        } else if (Equals(Key, "UNIX.ownername")) {
            Entry.Owner = Value.toByteArray();
        } else if (Equals(Key, "UNIX.groupname")) {
            Entry.Group = Value.toByteArray();
        } else if (Equals(Key, "UNIX.owner") || Equals(Key, "UNIX.uid")) {
            OwnerId = Value.toByteArray();
        } else if (Equals(Key, "UNIX.group") || Equals(Key, "UNIX.gid")) {
            GroupId = Value.toByteArray();
        }
    }
    // Numeric ids are kept apart during the loop, so a name fact wins whichever order the facts
    // came in; an empty name value still falls back to the id.
    if (Entry.Owner.isEmpty())
        Entry.Owner = OwnerId;
    if (Entry.Group.isEmpty())
        Entry.Group = GroupId;
    // Without a stated type the entry is taken as a file, as RFC 3659 servers that omit the fact
    // mean it.
    if (!TypeGiven)
        Entry.Type = TMlsdType::mtFile;
    return Entry;
}

std::optional<TMlsdEntry> ParseMlstLine(QByteArrayView Line)
{
    // Any line that does not start with a space is refused.
    if (Line.isEmpty() || Line.front() != ' ')
        return std::nullopt;
    return ParseMlsdLine(Line.sliced(1));
}

QString UnixAttributes(const TMlsdEntry& Entry)
{
    if (Entry.UnixMode < 0)
        return QString();
    QString Text(10, u'-');
    // Current and parent directory entries also get 'd', although IsDirectory() covers only mtDir.
    if (Entry.IsDirectory() || Entry.Type == TMlsdType::mtCurrentDir || Entry.Type == TMlsdType::mtParentDir)
        Text[0] = u'd';
    else if (Entry.Type == TMlsdType::mtLink)
        Text[0] = u'l';
    static constexpr char16_t Letters[] = u"rwxrwxrwx";
    // Bit 0 tests 0400 (owner read) and bit 8 tests 0001 (others execute); mode 0755 gives
    // "rwxr-xr-x".
    for (int Bit = 0; Bit < 9; ++Bit)
        if (Entry.UnixMode & (0400 >> Bit))
            Text[1 + Bit] = QChar(Letters[Bit]);
    // Set-user-id, set-group-id and sticky bits, as ls shows them.
    if (Entry.UnixMode & 04000)
        Text[3] = Text[3] == u'x' ? u's' : u'S';
    // Text[3], Text[6] and Text[9] are the three execute places; a lowercase letter means execute
    // is set as well. 04755 shows "-rwsr-xr-x", while 04644 shows "-rwSr--r--".
    if (Entry.UnixMode & 02000)
        Text[6] = Text[6] == u'x' ? u's' : u'S';
    // 01777 on a folder gives "drwxrwxrwt"; 01770 gives "drwxrwx--T".
    if (Entry.UnixMode & 01000)
        Text[9] = Text[9] == u'x' ? u't' : u'T';
    return Text;
}

void FillListEntry(const TMlsdEntry& Entry, const ListDateFormat& Format, ListEntry& Out)
{
    // The name is decoded without a TNameCodec, so no bytes are remembered for sending it back.
    Out.Name = DecodeUtf8OrLatin1(Entry.Name);
    // A missing size (-1) is shown as "0".
    Out.Size = Entry.Size >= 0 ? QString::number(Entry.Size) : QStringLiteral("0");
    // Cleared first: Out may hold an earlier value, and an entry without "modify" must show no
    // date.
    Out.Date.clear();
    if (Entry.Modified.isValid()) {
        const QDateTime Local = Entry.Modified.toLocalTime();
        // The local fields are copied into a ListDateTime, the type that Format takes, with
        // seconds kept.
        ListDateTime When;
        When.Year = Local.date().year();
        When.Month = Local.date().month();
        When.Day = Local.date().day();
        When.Hour = Local.time().hour();
        When.Minute = Local.time().minute();
        When.Second = Local.time().second();
        Format.Format(When, Out.Date);
    }
    // Owner and group are read as UTF-8 only, without the Latin-1 fallback that the name gets.
    Out.Owner = QString::fromUtf8(Entry.Owner);
    Out.Group = QString::fromUtf8(Entry.Group);
    // cdir and pdir count as folders here, unlike TMlsdEntry::IsDirectory(), which is true only
    // for mtDir.
    Out.IsDirectory = Entry.Type == TMlsdType::mtDir || Entry.Type == TMlsdType::mtCurrentDir
        || Entry.Type == TMlsdType::mtParentDir;
    Out.IsLink = Entry.Type == TMlsdType::mtLink;
}
