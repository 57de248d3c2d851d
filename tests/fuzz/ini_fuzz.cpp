// INI reader: any bytes parse; reads, writes and a rewrite of the result agree with each other.
#include "platform/IniFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every section and key as read from a document.
QList<std::pair<QString, TIniValues>> Contents(const TIniDocument& doc)
{
    QList<std::pair<QString, TIniValues>> all;
    for (const QString& name : doc.SectionNames())
        all.append({name, doc.Section(name).Values()});
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TIniDocument doc = TIniDocument::Parse(bytes);

    // Writing the document out and reading it again gives the same sections, keys and values.
    const QByteArray written = doc.Serialize();
    const TIniDocument again = TIniDocument::Parse(written);
    Require(Contents(again) == Contents(doc));
    Require(again.Serialize() == written);

    // A value set through the model reads back as set, for names taken from the input.
    const QStringList sections = doc.SectionNames();
    const QString section = sections.isEmpty() ? QStringLiteral("S") : sections.front();
    QString key = QStringLiteral("Key");
    const TIniValues values = doc.Section(section).Values();
    if (!values.isEmpty())
        key = values.front().first;
    if (TIniDocument::CheckSectionName(section).isEmpty() && TIniDocument::CheckKeyName(key).isEmpty()) {
        const QString value = QString::fromLatin1(bytes.left(40)).remove(u'\r').remove(u'\n').remove(QChar(0))
                                  .remove(u' ').remove(u'\t');
        doc.SetValue(section, key, value);
        QString read;
        Require(doc.Find(section, key, &read) && read == value);
        Require(TIniDocument::Parse(doc.Serialize()).Section(section).Value(key) == value.left(IniMaxValueLength));
        doc.EraseSection(section);
        Require(!doc.SectionExists(section));
        Require(!TIniDocument::Parse(doc.Serialize()).SectionExists(section));
    }
    for (const auto& [k, v] : values)
        Require(v.size() <= IniMaxValueLength);
    (void)IniParseInteger(QString::fromLatin1(bytes.left(12)), 0);
    return 0;
}
