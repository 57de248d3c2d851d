// Streams written by another implementation (the LHA library of libjlha-java, checked by lhasa):
// -lh1- is this archive's LZHUF method, -lh5- its LH5 method. tests/installer/vectors/make_vectors.sh
// makes them before these tests run.
#include "ArchiveTestSupport.h"
#include "installer/archive/Compress.h"
#include "installer/archive/Decoders.h"

#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// One line of vectors.txt: the method picks the decoder, and the name finds both the original file
// and its packed stream "<name>.<method>.raw" under data/.
struct TVector {
    QString Method;  // "lh1" or "lh5"
    QString Name;
};

// Reads vectors.txt one line at a time and keeps only lines that split on single spaces into
// exactly two fields. A list that is missing or cannot be opened gives an empty result. The first
// test then fails on its count check, and the second stops at its isEmpty assertion.
QList<TVector> Vectors()
{
    QList<TVector> vectors;
    QFile list(QStringLiteral(CORVANE_LHA_VECTORS "/vectors.txt"));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return vectors;
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(u' ');
        if (fields.size() == 2)
            vectors.append({fields[0], fields[1]});
    }
    return vectors;
}

QString DataPath(const QString& name) { return QStringLiteral(CORVANE_LHA_VECTORS "/data/") + name; }

}  // namespace

TEST(LhaVectors, DecodersExpandStreamsWrittenByAnotherImplementation)
{
    const QList<TVector> vectors = Vectors();
    // Sixteen vectors are expected; a smaller count means the generated list is missing or
    // incomplete, and the message names the script to run with the vectors folder.
    ASSERT_EQ(vectors.size(), 16) << "run tests/installer/vectors/make_vectors.sh " CORVANE_LHA_VECTORS;
    for (const TVector& v : vectors) {
        SCOPED_TRACE((v.Method + u' ' + v.Name).toStdString());
        const QByteArray original = ReadFile(DataPath(v.Name));
        const QByteArray raw = ReadFile(DataPath(v.Name + u'.' + v.Method + QStringLiteral(".raw")));
        // Any method other than "lh1" goes to the LH5 decoder. Each decoder is given the
        // original's size as the output size.
        const QByteArray expanded = v.Method == QLatin1String("lh1") ? ExpandLzh(Span(raw), std::uint32_t(original.size()))
                                                                     : ExpandLh5(Span(raw), std::uint32_t(original.size()));
        // The size is asserted first so that a wrong length stops this vector before the contents
        // are compared.
        ASSERT_EQ(expanded.size(), original.size());
        EXPECT_TRUE(expanded == original);
    }
}

TEST(LhaVectors, WrappedInArchiveEntriesTheyExpandToTheOriginalFiles)
{
    QTemporaryDir dir;
    QList<TTestEntry> entries;
    QList<QByteArray> originals;
    for (const TVector& v : Vectors()) {
        const QByteArray original = ReadFile(DataPath(v.Name));
        const QByteArray raw = ReadFile(DataPath(v.Name + u'.' + v.Method + QStringLiteral(".raw")));
        const std::uint8_t method = v.Method == QLatin1String("lh1") ? cmLZH : cmLH5;
        // Each entry is named "<method>/<name>", so the lh1 and lh5 streams of one file land in
        // different folders; this is why MakeDirectories is set below.
        entries.append({MakeEntry(v.Method + u'/' + v.Name, method, original, raw), raw});
        originals.append(original);
    }
    ASSERT_FALSE(entries.isEmpty());
    TCompress compress;
    compress.MakeDirectories = true;
    compress.SetTargetPath(dir.path());
    QStringList written;
    QStringList names;
    for (const TTestEntry& e : entries)
        names.append(e.Header.Name);
    // The names list is passed by pointer and must still hold one name per entry once expansion
    // returns.
    compress.ExpandArchive(MakeArchive(entries), &names);
    ASSERT_EQ(names.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        EXPECT_TRUE(ReadFile(dir.path() + u'/' + entries[i].Header.Name) == originals[i]) << entries[i].Header.Name.toStdString();
}
