#pragma once
// INI files with private-profile semantics: every read and every write goes to the file.
//
// A read sees what is on disk at that moment. To keep reads cheap the parsed text is kept, but it is
// re-validated against the file on every access (device, inode, size, modification and change
// times); while the file's timestamps are too recent to tell a same-size rewrite within the same
// clock tick apart, the bytes themselves are compared. A write reads the current file, changes it
// and replaces it through a temporary file in the same folder, so a crash never leaves half a file;
// the read and the replace happen under a lock file beside it ("<file>.lock"), shared by every
// process that writes the file. Files are written readable by their owner only (they hold
// scrambled passwords).
//
// Section and key names ignore letter case. Values read are cut to 1,023 characters; an empty value
// reads like a missing key. Files are written as UTF-8 with CR LF line ends; LF alone and 8-bit
// (Latin-1) lines of older files are accepted on read.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

// Raised when a file cannot be written or a name or value cannot be represented in an INI file.
class TIniError : public std::runtime_error {
public:
    explicit TIniError(const QString& message);
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

using TIniValue = std::pair<QString, QString>;  // key, value
using TIniValues = QList<TIniValue>;

// The longest value a read returns.
constexpr int IniMaxValueLength = 1023;

// Reads an integer the way every INI reader here does: decimal with an optional sign, or
// hexadecimal after "0x"/"0X" (more than two characters); anything else gives the default.
int IniParseInteger(const QString& text, int defaultValue);

// One section's keys and values, in file order, read in one access.
class TIniSection {
public:
    bool IsEmpty() const { return FValues.isEmpty(); }
    const TIniValues& Values() const { return FValues; }
    // The first key of that name (any letter case); missing or empty gives the default.
    QString Value(const QString& key, const QString& defaultValue = QString()) const;
    int Integer(const QString& key, int defaultValue) const;
    bool Boolean(const QString& key, bool defaultValue) const;
    // Numbered list prefix1, prefix2, ... up to the first missing or empty key.
    QStringList List(const QString& prefix) const;

    void Append(const QString& key, const QString& value) { FValues.append({key, value}); }

private:
    TIniValues FValues;
};

// The parsed text of an INI file: the lines as they are, plus an index of sections and keys.
// Pure in-memory model; TIniFile puts it on disk.
class TIniDocument {
public:
    static TIniDocument Parse(const QByteArray& bytes);
    QByteArray Serialize() const;  // UTF-8, CR LF after every line

    bool SectionExists(const QString& section) const;
    QStringList SectionNames() const;                              // first spelling of each
    TIniSection Section(const QString& section) const;             // first section of that name
    bool Find(const QString& section, const QString& key, QString* value) const;  // raw, untrimmed length

    // Changes. Names are checked first (CheckSectionName / CheckKeyName / CheckValue).
    void SetValue(const QString& section, const QString& key, const QString& value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);  // every section of that name

    // Empty text when the name or value can be written and read back as the same name or value.
    static QString CheckSectionName(const QString& section);
    static QString CheckKeyName(const QString& key);
    static QString CheckValue(const QString& value);

private:
    struct TLine {
        enum Kind : std::uint8_t { Other, Header, Key } kind = Other;
        QString text;   // the whole line as it appears in the file
        QString name;   // section name (Header) or key (Key), trimmed
        QString value;  // trimmed value (Key)
    };
    struct TSectionIndex {
        int header = -1;                 // line of the header
        int end = 0;                     // one past the section's last line
        int lastKey = -1;                // line of the last key, or -1
        QHash<QString, int> keys;        // folded key -> first line
    };
    void Reindex();
    const TSectionIndex* FindSection(const QString& section) const;
    static TLine ParseLine(const QString& text);

    QList<TLine> FLines;
    QList<TSectionIndex> FSections;      // in file order
    QHash<QString, int> FSectionByName;  // folded name -> first in FSections
};

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    QString FileName() const { return FFileName; }
    bool FileExists() const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    bool SectionExists(const QString& section) const;
    QStringList ReadSections() const;
    TIniSection ReadSection(const QString& section) const;
    QStringList ReadList(const QString& section, const QString& prefix) const;

    // Every write below rewrites the file at once and raises TIniError "Unable to write to <path>"
    // when the file system refuses; the file then keeps its previous content.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    // Several keys in one rewrite: the same result as writing them one after the other.
    void WriteValues(const QString& section, const TIniValues& values);
    // Erase the section, then write the values: one rewrite, so no reader ever sees it half done.
    void ReplaceSection(const QString& section, const TIniValues& values);
    // Erase the section and write the list as prefix1 ... prefixN, densely.
    void WriteList(const QString& section, const QString& prefix, const QStringList& items);
    // Read, change and rewrite in one step that no other writer of the file (another instance of
    // the program among them) can come between: what `change` reads from the document is what is
    // on disk, so counts it adds to are never lost. Waits for another writer's step to end.
    void Update(const std::function<void(TIniDocument&)>& change);

private:
    struct TSnapshot;
    const TIniDocument& Current() const;

    QString FFileName;
    mutable std::unique_ptr<TSnapshot> FSnapshot;
};

// prefix1 = items[0], prefix2 = items[1], ...
TIniValues IniNumberedValues(const QString& prefix, const QStringList& items);
