// The session's rules and texts: reconnect ticks, the error table, status texts, site options.
#include "client/session/ConnectionControl.h"
#include "client/session/ReconnectRule.h"
#include "client/session/SessionTexts.h"
#include "client/session/WindowPlacement.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvane::session;

namespace {

// The tick on which the rule first says Reconnect, or 0 within `limit` ticks.
int FirstReconnectTick(int interval, bool dialUp, int limit = 100)
{
    for (int tick = 1; tick <= limit; ++tick)
        if (ReconnectTick(interval, tick, false, dialUp) == TReconnectStep::Reconnect)
            return tick;
    return 0;
}

TEST(ReconnectRule, FirstTickNeverDoesAnything)
{
    EXPECT_EQ(ReconnectTick(ReconnectSelfInterval, 1, true, true), TReconnectStep::Wait);
    EXPECT_EQ(ReconnectTick(ReconnectExternalInterval, 1, true, true), TReconnectStep::Wait);
}

TEST(ReconnectRule, SelfRedialReconnectsOnTheSeventhTick)
{
    EXPECT_EQ(FirstReconnectTick(ReconnectSelfInterval, false), 7);
}

TEST(ReconnectRule, ActiveDialUpReconnectsOnTheSecondTick)
{
    EXPECT_EQ(FirstReconnectTick(ReconnectSelfInterval, true), 2);
}

TEST(ReconnectRule, ExternalRedialerWaitsUntilTheFortyFirstTick)
{
    EXPECT_EQ(FirstReconnectTick(ReconnectExternalInterval, false), 41);
    EXPECT_EQ(FirstReconnectTick(ReconnectExternalInterval, true), 41);
}

TEST(ReconnectRule, SystemRedialWindowIsConfirmedInsteadOfReconnecting)
{
    EXPECT_EQ(ReconnectTick(ReconnectSelfInterval, 8, true, false), TReconnectStep::ConfirmRedialWindow);
}

struct ErrorCase {
    int code;
    const char* text;  // nullptr: nothing is logged
    TLogKind kind;
};

class ErrorTableTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTableTest, LogsTheTableLine)
{
    const ErrorCase& c = GetParam();
    const auto entry = FtpErrorLogLine(c.code, QStringLiteral("WSAECONNRESET"), ssReady);
    if (!c.text) {
        EXPECT_FALSE(entry.has_value()) << "code " << c.code;
        return;
    }
    ASSERT_TRUE(entry.has_value()) << "code " << c.code;
    EXPECT_EQ(entry->text, QString::fromUtf8(c.text)) << "code " << c.code;
    EXPECT_EQ(entry->kind, c.kind) << "code " << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorTableTest,
    ::testing::Values(
        ErrorCase{0, nullptr, lkInfo}, ErrorCase{1, "ERROR: Unable to initalize Winsock", lkError},
        ErrorCase{2, "ERROR: Network not found", lkError}, ErrorCase{3, "ERROR: Unable to resolve host", lkError},
        ErrorCase{4, nullptr, lkInfo}, ErrorCase{5, nullptr, lkInfo},
        ErrorCase{6, "ERROR: Premature Disconnect", lkError}, ErrorCase{7, "ERROR: Premature Disconnect", lkError},
        ErrorCase{8, nullptr, lkInfo}, ErrorCase{9, "ERROR: Out of Sockets", lkError},
        ErrorCase{10, "ERROR: Network not found", lkError}, ErrorCase{11, "ERROR: Network not found", lkError},
        ErrorCase{12, "ERROR: Connection Refused", lkError}, ErrorCase{13, "ERROR: Protocol Error", lkError},
        ErrorCase{14, "ERROR: Operation Cancelled", lkError}, ErrorCase{15, nullptr, lkInfo},
        ErrorCase{16, "ERROR: Unable to resolve host", lkError}, ErrorCase{17, "ERROR: Premature Disconnect", lkError},
        ErrorCase{18, "ERROR: Network not found", lkError}, ErrorCase{19, nullptr, lkInfo},
        ErrorCase{20, "ERROR: Local file does not exist.", lkError},
        ErrorCase{21, "ERROR: Cannot write to WSAECONNRESET", lkError},
        ErrorCase{22, "ERROR: Cannot read from WSAECONNRESET", lkError},
        ErrorCase{23, "ERROR: Local file does not exist.", lkError}, ErrorCase{24, nullptr, lkInfo},
        ErrorCase{25, nullptr, lkInfo}, ErrorCase{26, nullptr, lkInfo},
        ErrorCase{27, "ERROR: Data transfer error (WSAECONNRESET)", lkInfo}));

TEST(ErrorTable, DataErrorWhileConnectionLostLogsNothing)
{
    EXPECT_FALSE(FtpErrorLogLine(27, QStringLiteral("x"), ssConnectionLost).has_value());
    EXPECT_TRUE(FtpErrorLogLine(12, QStringLiteral("x"), ssConnectionLost).has_value());
}

TEST(StatusTexts, EveryCode)
{
    const TStatusContext ctx{QStringLiteral("ftp.example.org"), 2121, QStringLiteral("3")};
    const std::pair<int, const char*> table[] = {
        {0, "Not connected"},
        {1, "Resolving ftp.example.org"},
        {2, "Connecting to ftp.example.org:2121 (#3)"},
        {3, "Connected to ftp.example.org:2121"},
        {4, "Logging in"},
        {5, "Refreshing directory"},
        {6, "Changing directory"},
        {7, "Deleting file(s)"},
        {8, "Connection attempt timed out"},
        {9, "Disconnected from server"},
        {10, "Connecting to proxy"},
        {11, "Proxy connected: Waiting for server login"},
        {12, ""},
        {13, "Idle (00:00)"},
        {14, "Server disconnected."},
        {15, "Connection lost.  Waiting 45 secs for external resync"},
        {16, "Server disconnected.  Attempting reconnect..."},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(ConnectionStatusText(code, ctx), QString::fromUtf8(text)) << "code " << code;
}

TEST(StatusTexts, IdleCounterShowsMinutesOfTheHourAndSeconds)
{
    EXPECT_EQ(IdleStatusText(0), QStringLiteral("Idle (00:00)"));
    EXPECT_EQ(IdleStatusText(65), QStringLiteral("Idle (01:05)"));
    EXPECT_EQ(IdleStatusText(3599), QStringLiteral("Idle (59:59)"));
    EXPECT_EQ(IdleStatusText(3600 + 61), QStringLiteral("Idle (01:01)"));
}

TEST(TransferDoneLine, RateInKilobytesOrCps)
{
    EXPECT_EQ(TransferDoneLine(QStringLiteral("Transfer done:"), 10000, 2000, false),
              QStringLiteral("Transfer done: 10000 bytes in 2.000 secs (5.00 k/sec)"));
    EXPECT_EQ(TransferDoneLine(QStringLiteral("Transfer done:"), 10000, 2000, true),
              QStringLiteral("Transfer done: 10000 bytes in 2.000 secs (5000.00 cps)"));
    // No time measured counts as one millisecond, never a division by zero.
    EXPECT_EQ(TransferDoneLine(QStringLiteral("Transfer done:"), 500, 0, false),
              QStringLiteral("Transfer done: 500 bytes in 0.001 secs (500.00 k/sec)"));
}

TEST(SiteOptions, ShortStringsChangeNothing)
{
    const TSiteOptionEffects e = ParseSiteOptions(QStringLiteral("1111"));
    EXPECT_FALSE(e.transferMode.has_value());
    EXPECT_FALSE(e.antiIdle.has_value());
    EXPECT_FALSE(e.renameExtensions);
}

TEST(SiteOptions, FivePositionsOfAnOlderString)
{
    const TSiteOptionEffects e = ParseSiteOptions(QStringLiteral("31201"));
    EXPECT_EQ(e.transferMode, 2);  // "Use Default" is applied as Auto
    EXPECT_EQ(e.antiIdle, true);
    EXPECT_EQ(e.restoreState, false);
    EXPECT_FALSE(e.logSession.has_value());
    EXPECT_TRUE(e.renameExtensions);
    EXPECT_FALSE(e.showHidden.has_value());
    EXPECT_FALSE(e.serverType.has_value());
}

TEST(SiteOptions, TenPositionsCarryHiddenFilesAndServerType)
{
    const TSiteOptionEffects e = ParseSiteOptions(QStringLiteral("0000010200"));
    EXPECT_EQ(e.transferMode, 0);
    EXPECT_EQ(e.showHidden, true);
    EXPECT_EQ(e.serverType, 3);  // index 02 "Unix (clone)" is ftpstRedhat
    EXPECT_EQ(ParseSiteOptions(QStringLiteral("3000000000")).serverType, 1);  // Auto-Detect
}

TEST(WindowState, ValuesAtStart)
{
    EXPECT_FALSE(WindowStateOnStart(0).useSavedRect);
    EXPECT_FALSE(WindowStateOnStart(0).maximize);
    EXPECT_TRUE(WindowStateOnStart(1).useSavedRect);
    EXPECT_FALSE(WindowStateOnStart(1).maximize);
    EXPECT_TRUE(WindowStateOnStart(2).maximize);
    EXPECT_TRUE(WindowStateOnStart(3).maximize);
}

// What "&New Session" puts on the new process's command line, and what it hands over apart.
// A password is never part of the argument, wherever the user typed it.
TEST(NewSession, ArgumentNeverCarriesThePassword)
{
    struct Case {
        const char* site;
        TQuickConnectFields fields;
        const char* argument;
        const char* password;
    };
    const Case cases[] = {
        {"My Site", {"ignored", "u", "p", "21"}, "My Site", ""},
        {"", {"h", "u", "", "21"}, "h:u::21", ""},
        {"", {"h", "u", "secret", "2121"}, "h:u::2121", "secret"},
        {"", {"h", "", "", ""}, "h", ""},
        // Typed into the server field and never connected: split before it is handed on.
        {"", {"h:bob:hunter2:2121", "", "", "21"}, "h:bob::2121", "hunter2"},
        {"", {"h:bob:hunter2", "", "", ""}, "h:bob:", "hunter2"},
        {"", {"h/pub/x", "", "", ""}, "h|/pub/x", ""},
        {"", {"ftp://bob:hunter2@h:2121/pub/", "", "", ""}, "h|/pub/:bob::2121", "hunter2"},
        // An IPv6 host goes on in brackets.
        {"", {"::1", "u", "secret", "2121"}, "[::1]:u::2121", "secret"},
        {"", {"ftp://bob:hunter2@[::1]:2121/pub/", "", "", ""}, "[::1]|/pub/:bob::2121", "hunter2"},
    };
    for (const Case& c : cases) {
        const TNewSessionStart start = NewSessionStart(QString::fromUtf8(c.site), c.fields);
        EXPECT_EQ(start.argument, QString::fromUtf8(c.argument)) << c.fields.server.toStdString();
        EXPECT_EQ(start.password, QString::fromUtf8(c.password)) << c.fields.server.toStdString();
        if (!start.password.isEmpty()) {
            EXPECT_FALSE(start.argument.contains(start.password));
        }
        // The argument is read back by the new process's quick-connect bar into the same login.
        if (!*c.site) {
            TQuickConnectFields back{start.argument, {}, {}, {}};
            SplitQuickConnect(back);
            TQuickConnectFields expected = c.fields;
            if (IsFtpAddress(expected.server)) {
                const TFtpAddress address = ParseFtpAddress(expected.server);
                expected = {address.host, address.user.value_or(QString()), {}, address.port.value_or(QString())};
            } else {
                SplitQuickConnect(expected);
            }
            EXPECT_EQ(back.server, expected.server) << c.argument;
            EXPECT_EQ(back.user, expected.user) << c.argument;
            EXPECT_TRUE(back.password.isEmpty()) << c.argument;
        }
    }
}

TEST(LoginHistory, EntriesAreShownWithoutTheirPassword)
{
    struct Case {
        const char* entry;
        const char* shown;
        const char* password;
    };
    const Case cases[] = {
        {"h", "h", ""},
        {"h:2121", "h:2121", ""},
        {"h:bob:hunter2", "h:bob:", "hunter2"},
        {"h:bob:hunter2:2121", "h:bob::2121", "hunter2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryEntryShown(QString::fromUtf8(c.entry)), QString::fromUtf8(c.shown)) << c.entry;
        EXPECT_EQ(HistoryEntryPassword(QString::fromUtf8(c.entry)), QString::fromUtf8(c.password)) << c.entry;
        // Chosen from the list, the shown text splits into the entry's host, user and port.
        TQuickConnectFields shown{QString::fromUtf8(c.shown), {}, {}, {}};
        TQuickConnectFields full{QString::fromUtf8(c.entry), {}, {}, {}};
        SplitQuickConnect(shown);
        SplitQuickConnect(full);
        EXPECT_EQ(shown.server, full.server) << c.entry;
        EXPECT_EQ(shown.user, full.user) << c.entry;
        EXPECT_EQ(shown.port, full.port) << c.entry;
    }
}

// A site's Retry and Timeout as a hand-edited sites.ini may hold them.
TEST(SiteNumbers, WholeNumbersTakenHugeOnesClampedOthersRefused)
{
    EXPECT_EQ(SiteNumber(QStringLiteral("5"), MaxSiteRetry), 5);
    EXPECT_EQ(SiteNumber(QStringLiteral(" 7 "), MaxSiteRetry), 7);
    EXPECT_EQ(SiteNumber(QStringLiteral("40000"), MaxSiteRetry), MaxSiteRetry);
    EXPECT_EQ(SiteNumber(QStringLiteral("99999999999999999999999"), MaxSiteTimeout), MaxSiteTimeout);
    for (const char* bad : {"", "2.5", "ten", "-3", "0x10", "5s"})
        EXPECT_EQ(SiteNumber(QString::fromUtf8(bad), MaxSiteRetry), std::nullopt) << bad;
}

} // namespace
