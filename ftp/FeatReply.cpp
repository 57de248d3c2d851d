/*
 * Reads the lines of a FEAT reply into a bounded list of features and answers questions about that
 * list. ParseFeatReply skips the first and last lines, strips any repeated reply code and
 * surrounding blanks, and splits each line at its first blank into an upper-cased name and its
 * arguments. Add drops anything past kMaxFeatures. Has, Arguments and MlstFacts then search the
 * list by name in any letter case.
 */
#include "ftp/FeatReply.h"

namespace {

bool IsReplyLine(QByteArrayView Line)
{
    // Three digits with the first from 1 to 5, followed by a blank or a hyphen: "211-MDTM" and
    // "211 End" match, but " MDTM" does not.
    return Line.size() >= 4 && Line[0] >= '1' && Line[0] <= '5' && Line[1] >= '0' && Line[1] <= '9'
        && Line[2] >= '0' && Line[2] <= '9' && (Line[3] == ' ' || Line[3] == '-');
}

QByteArrayView Trimmed(QByteArrayView Text)
{
    while (!Text.isEmpty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text = Text.sliced(1);
    // A trailing carriage return is also cut, so "SIZE\r" gives "SIZE".
    while (!Text.isEmpty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r'))
        Text.chop(1);
    return Text;
}

} // namespace

bool TFtpFeatures::Has(QByteArrayView Name) const
{
    for (const Feature& F : features_)
        if (F.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TFtpFeatures::Has(QByteArrayView Name, QByteArrayView Argument) const
{
    for (const Feature& F : features_) {
        if (F.Name.compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        // Splitting at ";" and then at blanks reaches every word: " SSL;TLS" yields "SSL" and
        // "TLS". The empty pieces left by a trailing ";" or by doubled blanks are skipped.
        for (const QByteArray& Part : F.Arguments.split(';'))
            for (const QByteArray& Word : Part.split(' '))
                if (!Word.isEmpty() && Word.compare(Argument, Qt::CaseInsensitive) == 0)
                    return true;
    }
    return false;
}

QByteArray TFtpFeatures::Arguments(QByteArrayView Name) const
{
    for (const Feature& F : features_)
        if (F.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return F.Arguments;
    return QByteArray();
}

QStringList TFtpFeatures::MlstFacts() const
{
    QStringList Facts;
    for (const QByteArray& Fact : Arguments("MLST").split(';')) {
        QByteArray Name = Fact.trimmed().toLower();
        // For "type*;size;" the facts are "type" and "size"; the empty piece after the last ";" is
        // dropped.
        if (Name.endsWith('*'))
            Name.chop(1);
        if (!Name.isEmpty())
            Facts.append(QString::fromLatin1(Name));
    }
    return Facts;
}

void TFtpFeatures::Add(Feature F)
{
    if (features_.size() < kMaxFeatures)
        features_.append(std::move(F));
}

TFtpFeatures ParseFeatReply(const QList<QByteArray>& Lines)
{
    TFtpFeatures Features;
    // Only a multi-line 211 reply lists features; its first and last lines carry none.
    if (Lines.size() < 3 || !Lines.front().startsWith("211-"))
        return Features;
    for (qsizetype I = 1; I + 1 < Lines.size(); ++I) {
        QByteArrayView Line(Lines[I]);
        // Some servers repeat the code on every line ("211-MDTM"); the feature follows it.
        if (IsReplyLine(Line))
            Line = Line.sliced(4);
        Line = Trimmed(Line);
        if (Line.isEmpty())
            continue;
        const qsizetype Blank = Line.indexOf(' ');
        TFtpFeatures::Feature F;
        // Only the first blank splits the line: "REST STREAM" gives the name REST with the
        // arguments STREAM, and "UTF8" gives the name UTF8 with no arguments.
        F.Name = (Blank < 0 ? Line : Line.first(Blank)).toByteArray().toUpper();
        if (Blank >= 0)
            F.Arguments = Trimmed(Line.sliced(Blank + 1)).toByteArray();
        Features.Add(std::move(F));
    }
    return Features;
}
