// The quick-connect text and ftp:// addresses taken apart, and the login history.
#include "client/session/QuickConnect.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvane::session;

namespace {

struct SplitCase {
    const char* typed;
    const char* host;
    const char* user;
    const char* password;
    const char* port;
    const char* dir;  // nullptr: no start directory
};

class SplitQuickConnectTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitQuickConnectTest, FillsFieldsAndStartDirectory)
{
    const SplitCase& c = GetParam();
    // The fields hold something before, to see which ones the split leaves alone.
    TQuickConnectFields f{QString::fromUtf8(c.typed), QStringLiteral("olduser"), QStringLiteral("oldpass"),
                          QStringLiteral("21")};
    const std::optional<QString> dir = SplitQuickConnect(f);
    EXPECT_EQ(f.server, QString::fromUtf8(c.host)) << c.typed;
    EXPECT_EQ(f.user, QString::fromUtf8(c.user)) << c.typed;
    EXPECT_EQ(f.password, QString::fromUtf8(c.password)) << c.typed;
    EXPECT_EQ(f.port, QString::fromUtf8(c.port)) << c.typed;
    if (c.dir) {
        ASSERT_TRUE(dir.has_value()) << c.typed;
        EXPECT_EQ(*dir, QString::fromUtf8(c.dir)) << c.typed;
    } else {
        EXPECT_FALSE(dir.has_value()) << c.typed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SplitQuickConnectTest,
    ::testing::Values(
        SplitCase{"ftp.example.org", "ftp.example.org", "olduser", "oldpass", "21", nullptr},
        SplitCase{"10.0.0.5:bob:secret:2121", "10.0.0.5", "bob", "secret", "2121", nullptr},
        SplitCase{"10.0.0.5:21", "10.0.0.5", "olduser", "oldpass", "21", nullptr},
        SplitCase{"10.0.0.5:2100", "10.0.0.5", "olduser", "oldpass", "2100", nullptr},
        SplitCase{"10.0.0.5:bob:secret", "10.0.0.5", "bob", "secret", "21", nullptr},
        SplitCase{"10.0.0.5:a:b:c:d", "10.0.0.5", "olduser", "oldpass", "21", nullptr},
        SplitCase{"host|/pub/x", "host", "olduser", "oldpass", "21", "/pub/x"},
        SplitCase{"host/pub/x", "host", "olduser", "oldpass", "21", "/pub/x"},
        SplitCase{"host|pub dir/x", "host", "olduser", "oldpass", "21", "pub dir/x"},
        SplitCase{"host/pub/x:bob:pw:2121", "host", "bob", "pw", "2121", "/pub/x"},
        SplitCase{"host:bob::2121", "host", "bob", "", "2121", nullptr},
        // IPv6: in brackets when more follows, alone without.
        SplitCase{"[::1]:2121", "::1", "olduser", "oldpass", "2121", nullptr},
        SplitCase{"[::1]", "::1", "olduser", "oldpass", "21", nullptr},
        SplitCase{"::1", "::1", "olduser", "oldpass", "21", nullptr},
        SplitCase{"2001:db8::7", "2001:db8::7", "olduser", "oldpass", "21", nullptr},
        SplitCase{"fe80::1/pub", "fe80::1", "olduser", "oldpass", "21", "/pub"},
        SplitCase{"[2001:db8::7]:bob:pw:2121", "2001:db8::7", "bob", "pw", "2121", nullptr},
        SplitCase{"[::1]/pub/x:bob:pw:2121", "::1", "bob", "pw", "2121", "/pub/x"},
        SplitCase{"[::1]|pub:2100", "::1", "olduser", "oldpass", "2100", "pub"}));

TEST(SiteNameCandidate, StopsAtColonThenSlash)
{
    EXPECT_EQ(SiteNameCandidate(QStringLiteral("My Site")), QStringLiteral("My Site"));
    EXPECT_EQ(SiteNameCandidate(QStringLiteral("My Site:anything:else")), QStringLiteral("My Site"));
    EXPECT_EQ(SiteNameCandidate(QStringLiteral("mysite/pub:x")), QStringLiteral("mysite"));
}

struct AddressCase {
    const char* address;
    const char* host;
    const char* user;      // nullptr: none given
    const char* password;  // nullptr: none given
    const char* port;      // nullptr: none given
    const char* dir;       // nullptr: none given
    const char* file;      // nullptr: no file
};

class FtpAddressTest : public ::testing::TestWithParam<AddressCase> {};

void ExpectOptional(const std::optional<QString>& actual, const char* expected, const char* what, const char* address)
{
    if (expected) {
        ASSERT_TRUE(actual.has_value()) << what << " of " << address;
        EXPECT_EQ(*actual, QString::fromUtf8(expected)) << what << " of " << address;
    } else {
        EXPECT_FALSE(actual.has_value()) << what << " of " << address << " is " << actual->toStdString();
    }
}

TEST_P(FtpAddressTest, TakesTheAddressApart)
{
    const AddressCase& c = GetParam();
    ASSERT_TRUE(IsFtpAddress(QString::fromUtf8(c.address)));
    const TFtpAddress a = ParseFtpAddress(QString::fromUtf8(c.address));
    EXPECT_EQ(a.host, QString::fromUtf8(c.host)) << c.address;
    ExpectOptional(a.user, c.user, "user", c.address);
    ExpectOptional(a.password, c.password, "password", c.address);
    ExpectOptional(a.port, c.port, "port", c.address);
    ExpectOptional(a.initialDir, c.dir, "directory", c.address);
    ExpectOptional(a.filePath, c.file, "file", c.address);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FtpAddressTest,
    ::testing::Values(
        AddressCase{"ftp://ftp.example.org", "ftp.example.org", nullptr, nullptr, nullptr, nullptr, nullptr},
        AddressCase{"ftp://bob:secret@ftp.example.org:2121/pub/", "ftp.example.org", "bob", "secret", "2121", "/pub/",
                    nullptr},
        AddressCase{"FTP://host/pub/file.zip", "host", nullptr, nullptr, nullptr, "/pub/", "/pub/file.zip"},
        AddressCase{"ftp://bob@host/", "host", "bob", nullptr, nullptr, "/", nullptr},
        AddressCase{"Ftp://host:2100", "host", nullptr, nullptr, "2100", nullptr, nullptr},
        AddressCase{"ftp://host/dir\\file.txt", "host", nullptr, nullptr, nullptr, "/dir\\", "/dir\\file.txt"},
        AddressCase{"ftp://[::1]:2121/path/f.bin", "::1", nullptr, nullptr, "2121", "/path/", "/path/f.bin"},
        AddressCase{"ftp://bob:pw@[2001:db8::7]/", "2001:db8::7", "bob", "pw", nullptr, "/", nullptr},
        AddressCase{"ftp://[fe80::1%eth0]", "fe80::1%eth0", nullptr, nullptr, nullptr, nullptr, nullptr}));

TEST(FtpAddress, OnlyFtpSchemeCounts)
{
    EXPECT_TRUE(IsFtpAddress(QStringLiteral("fTp://x")));
    EXPECT_FALSE(IsFtpAddress(QStringLiteral("http://x")));
    EXPECT_FALSE(IsFtpAddress(QStringLiteral("ftp:/x")));
}

TEST(PortFromField, NonNumericOrOutOfRangeIs21)
{
    EXPECT_EQ(PortFromField(QStringLiteral("2121")), 2121);
    EXPECT_EQ(PortFromField(QStringLiteral("abc")), 21);
    EXPECT_EQ(PortFromField(QStringLiteral("")), 21);
    EXPECT_EQ(PortFromField(QStringLiteral("21x")), 21);
    EXPECT_EQ(PortFromField(QStringLiteral("70000")), 21);
}

TEST(LoginHistory, EntryLeavesOutAnonymousAndPort21)
{
    EXPECT_EQ(LoginHistoryEntry({QStringLiteral("h"), QString(), QString(), QStringLiteral("21")}), QStringLiteral("h"));
    EXPECT_EQ(LoginHistoryEntry({QStringLiteral("h"), QStringLiteral("anonymous"), QStringLiteral("a@b"), QString()}),
              QStringLiteral("h"));
    EXPECT_EQ(LoginHistoryEntry({QStringLiteral("h"), QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("2121")}),
              QStringLiteral("h:bob:pw:2121"));
    EXPECT_EQ(LoginHistoryEntry({QStringLiteral("h"), QString(), QString(), QStringLiteral("990")}),
              QStringLiteral("h:990"));
}

// An IPv6 host keeps its brackets in the history, so that choosing the entry splits it back into
// the same fields, and the password is found after the host's own colons.
TEST(LoginHistory, IPv6EntriesSplitBackIntoTheSameFields)
{
    const TQuickConnectFields typed{QStringLiteral("::1"), QStringLiteral("bob"), QStringLiteral("p:w"), QStringLiteral("2121")};
    const QString entry = LoginHistoryEntry(typed);
    EXPECT_EQ(entry, QStringLiteral("[::1]:bob:p:w:2121"));
    EXPECT_EQ(HistoryEntryPassword(entry), QStringLiteral("p:w"));
    EXPECT_EQ(HistoryEntryShown(entry), QStringLiteral("[::1]:bob::2121"));
    TQuickConnectFields chosen{HistoryEntryShown(entry), QString(), QString(), QString()};
    SplitQuickConnect(chosen);
    EXPECT_EQ(chosen.server, QStringLiteral("::1"));
    EXPECT_EQ(chosen.user, QStringLiteral("bob"));
    EXPECT_EQ(chosen.port, QStringLiteral("2121"));
    EXPECT_EQ(LoginHistoryEntry({QStringLiteral("::1"), QString(), QString(), QString()}), QStringLiteral("[::1]"));
    EXPECT_EQ(HistoryEntryPassword(QStringLiteral("[::1]")), QString());

    QStringList history{QStringLiteral("[::1]")};
    EXPECT_FALSE(AddLoginHistory(history, QStringLiteral("::1"), QStringLiteral("[::1]:2121")));
}

TEST(LoginHistory, SixteenthEntryPushesOutTheOldest)
{
    QStringList history;
    for (int i = 1; i <= 15; ++i)
        ASSERT_TRUE(AddLoginHistory(history, QStringLiteral("host%1").arg(i), QStringLiteral("host%1").arg(i)));
    ASSERT_EQ(history.size(), 15);
    EXPECT_EQ(history.first(), QStringLiteral("host15"));
    EXPECT_EQ(history.last(), QStringLiteral("host1"));

    ASSERT_TRUE(AddLoginHistory(history, QStringLiteral("host16"), QStringLiteral("host16")));
    EXPECT_EQ(history.size(), 15);
    EXPECT_EQ(history.first(), QStringLiteral("host16"));
    EXPECT_FALSE(history.contains(QStringLiteral("host1")));
    EXPECT_EQ(history.last(), QStringLiteral("host2"));
}

TEST(LoginHistory, KnownHostOrEntryIsNotAddedAgain)
{
    QStringList history{QStringLiteral("a"), QStringLiteral("b:bob:pw")};
    EXPECT_FALSE(AddLoginHistory(history, QStringLiteral("a"), QStringLiteral("a:joe:x")));
    EXPECT_FALSE(AddLoginHistory(history, QStringLiteral("b"), QStringLiteral("b:bob:pw")));
    EXPECT_TRUE(AddLoginHistory(history, QStringLiteral("b"), QStringLiteral("b:joe:x")));
    EXPECT_EQ(history.first(), QStringLiteral("b:joe:x"));
}

} // namespace

// ftps:// is TLS from the first byte (port 990 unless named), ftpes:// explicit TLS the login
// requires; both go through the same address rules as ftp://.
TEST(FtpAddress, TlsSchemesChooseTheSecurityAndImplicitTlsItsPort)
{
    const struct {
        const char* address;
        TTlsMode mode;
        const char* host;
        const char* port;
    } rows[] = {
        {"ftp://host", TTlsMode::tmPlain, "host", nullptr},
        {"ftps://host/pub/", TTlsMode::tmImplicit, "host", "990"},
        {"FTPS://bob@host:9990", TTlsMode::tmImplicit, "host", "9990"},
        {"ftpes://bob:pw@host/pub/file.zip", TTlsMode::tmExplicitRequired, "host", nullptr},
        {"FtpES://host:2121", TTlsMode::tmExplicitRequired, "host", "2121"},
    };
    for (const auto& row : rows) {
        const QString address = QString::fromLatin1(row.address);
        ASSERT_TRUE(IsFtpAddress(address)) << row.address;
        const TFtpAddress a = ParseFtpAddress(address);
        EXPECT_EQ(int(a.tlsMode), int(row.mode)) << row.address;
        EXPECT_EQ(a.host, QString::fromLatin1(row.host)) << row.address;
        ExpectOptional(a.port, row.port, "port", row.address);
    }
    EXPECT_FALSE(IsFtpAddress(QStringLiteral("ftpx://host")));
    EXPECT_FALSE(IsFtpAddress(QStringLiteral("sftp://host")));
}
