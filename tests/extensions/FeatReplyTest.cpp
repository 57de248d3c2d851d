// FEAT replies of the loopback peers, as they answered, and of servers that answer otherwise.
#include "ftp/FeatReply.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Builds the reply lines that ParseFeatReply takes, one QByteArray per text line and in the given
// order, so that each case can write its whole reply as a brace list.
QList<QByteArray> Lines(std::initializer_list<const char*> Text)
{
    QList<QByteArray> Out;
    for (const char* L : Text)
        Out.append(QByteArray(L));
    return Out;
}

// Each case pairs one reply with the five flags and the MLST fact list the parse must yield. Facts
// come out lowercased, without their "*" marks and separating ";", and in the server's order, so "
// MLST modify*;UNIX.group*;" gives "modify", "unix.group".
TEST(FeatReply, RealServersTellWhatTheyOffer)
{
    struct Case {
        const char* Server;
        QList<QByteArray> Reply;
        bool Utf8, Epsv, Mlsd, AuthTls, RestStream;
        QStringList Facts;
    };
    // Mlsd() is expected true wherever MLST is listed, even with no MLSD line (pyftpdlib,
    // proftpd). Feature lines may also carry the "211-" code, use any case or start with a tab. A
    // one-line reply, a refusal and an empty list all give every flag false.
    const std::vector<Case> Cases = {
        {"pyftpdlib",
         Lines({"211-Features supported:", " EPRT", " EPSV", " MDTM", " MFMT",
                " MLST type*;perm*;size*;modify*;unique*;unix.mode;unix.uid;unix.gid;", " REST STREAM", " SIZE",
                " TVFS", " UTF8", "211 End FEAT."}),
         true, true, true, false, true,
         {"type", "perm", "size", "modify", "unique", "unix.mode", "unix.uid", "unix.gid"}},
        {"proftpd",
         Lines({"211-Features:", " CLNT", " CSID", " EPRT", " EPSV", " HOST", " LANG C.UTF-8*", " MDTM",
                " MFF modify;UNIX.group;UNIX.mode;", " MFMT",
                " MLST modify*;perm*;size*;type*;unique*;UNIX.group*;UNIX.groupname*;UNIX.mode*;UNIX.owner*;"
                "UNIX.ownername*;",
                " RANG STREAM", " REST STREAM", " SIZE", " TVFS", " UTF8", "211 End"}),
         true, true, true, false, true,
         {"modify", "perm", "size", "type", "unique", "unix.group", "unix.groupname", "unix.mode", "unix.owner",
          "unix.ownername"}},
        {"pure-ftpd",
         Lines({"211-Extensions supported:", " UTF8", " EPRT", " IDLE", " MDTM", " SIZE", " MFMT", " REST STREAM",
                " MLST type*;size*;sizd*;modify*;UNIX.mode*;UNIX.uid*;UNIX.gid*;unique*;", " MLSD", " PRET",
                " AUTH TLS", " PBSZ", " PROT", " TVFS", " ESTA", " PASV", " EPSV", " ESTP", "211 End."}),
         true, true, true, true, true,
         {"type", "size", "sizd", "modify", "unix.mode", "unix.uid", "unix.gid", "unique"}},
        {"vsftpd (no TLS configured)",
         Lines({"211-Features:", " EPRT", " EPSV", " MDTM", " PASV", " REST STREAM", " SIZE", " TVFS", "211 End"}),
         false, true, false, false, true, {}},
        {"AUTH listed once per mechanism",
         Lines({"211-Features:", " AUTH SSL", " AUTH TLS", " EPRT", " EPSV", " MDTM", " PASV", " PBSZ", " PROT",
                " REST STREAM", " SIZE", " TVFS", " UTF8", "211 End"}),
         true, true, false, true, true, {}},
        {"code on every line, arguments in another case, tabs",
         Lines({"211-Extensions:", "211-utf8", "211-Auth ssl;tls", "\tmlst Type*;Size*;", "211 END"}), true, false,
         true, true, false, {"type", "size"}},
        {"one line: no features", Lines({"211 No features"}), false, false, false, false, false, {}},
        {"refused", Lines({"500 FEAT not understood"}), false, false, false, false, false, {}},
        {"empty list", Lines({"211-Features:", "211 End"}), false, false, false, false, false, {}},
    };
    for (const Case& C : Cases) {
        // The trace labels each of the six checks below with the case, since one reply feeds them
        // all.
        SCOPED_TRACE(C.Server);
        // One parse per case; the same TFtpFeatures object answers every query that follows.
        const TFtpFeatures F = ParseFeatReply(C.Reply);
        EXPECT_EQ(F.Utf8(), C.Utf8);
        EXPECT_EQ(F.Epsv(), C.Epsv);
        EXPECT_EQ(F.Mlsd(), C.Mlsd);
        EXPECT_EQ(F.AuthTls(), C.AuthTls);
        EXPECT_EQ(F.RestStream(), C.RestStream);
        EXPECT_EQ(F.MlstFacts(), C.Facts);
    }
}

// Names split from arguments at the first blank, trailing blanks are trimmed and a blank-only line
// is dropped, so this five-line body yields exactly three features.
TEST(FeatReply, NamesArgumentsAndBounds)
{
    const TFtpFeatures F = ParseFeatReply(
        Lines({"211-Features:", " REST STREAM  ", " LANG EN*;FR", " SIZE", "  ", "211 End"}));
    ASSERT_EQ(F.All().size(), 3);
    EXPECT_EQ(F.All()[0].Name, QByteArray("REST"));
    EXPECT_EQ(F.All()[0].Arguments, QByteArray("STREAM"));
    // Lookup by name ignores case ("lang" finds LANG), but the arguments keep the case the server
    // sent.
    EXPECT_EQ(F.Arguments("lang"), QByteArray("EN*;FR"));
    EXPECT_TRUE(F.Has("size"));
    // A feature sent without arguments still counts for Has, with an empty Arguments.
    EXPECT_TRUE(F.Arguments("SIZE").isEmpty());
    // Names and arguments match only whole: "SIZ" does not find SIZE, and "STREA" does not find
    // REST's STREAM.
    EXPECT_FALSE(F.Has("SIZ"));
    EXPECT_FALSE(F.Has("REST", "STREA"));

    // A server listing features without end cannot make the client keep them all.
    QList<QByteArray> Flood{"211-Features:"};
    // 100000 distinct names, far beyond kMaxFeatures; the parse must keep exactly that many rather
    // than fail.
    for (int I = 0; I < 100000; ++I)
        Flood.append(" X" + QByteArray::number(I));
    // The closing line comes after the flood, so the cap must hold even for a properly ended
    // reply.
    Flood.append("211 End");
    EXPECT_EQ(ParseFeatReply(Flood).All().size(), kMaxFeatures);
}

} // namespace
