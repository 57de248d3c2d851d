// Connection control against small fakes of the concerns it is handed (no window): the answers
// of modal questions checked against the session afterwards, the clipboard watcher, the log of
// the engine's notes, a site's Retry and Timeout, and history entries without their password.
#include "ConnectionFakes.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvane::test;
using namespace corvane::session;

namespace {

// ---- The status bar's security panel --------------------------------------------------------

// Encrypted or not, from the handshake or the login on; cleared when the session ends, also when
// the server went away during a transfer (the reconnect that follows decides anew).
TEST(SecurityPanel, ShowsWhetherTheSessionIsEncryptedUntilItEnds)
{
    TConnectionRig r;
    r.control.State = ssLoggingIn;
    r.control.FTPLoggedIn();  // a plain session
    EXPECT_EQ(r.desktop.Security, QStringLiteral("Not encrypted"));
    r.control.ResetToDisconnected();
    EXPECT_EQ(r.desktop.Security, QString());

    r.control.State = ssLoggingIn;
    r.control.FTPInfo(ftpInfoTls, QStringLiteral("TLSv1.3, TLS_AES_256_GCM_SHA384"));
    EXPECT_EQ(r.desktop.Security, QStringLiteral("Encrypted (TLSv1.3)"));
    EXPECT_TRUE(r.log.Has(QStringLiteral("Encrypted session: TLSv1.3, TLS_AES_256_GCM_SHA384")));
    r.control.State = ssConnectionLost;
    r.control.FTPQuit();
    EXPECT_EQ(r.desktop.Security, QString());
    r.control.ResetToDisconnected();

    // A server that encrypts the login but refuses PROT P says so.
    EXPECT_EQ(SecurityStatusText(true, false, QStringLiteral("TLSv1.2")),
              QStringLiteral("Encrypted (TLSv1.2), data not encrypted"));
}

// ---- A modal question can outlive the session it was asked for ------------------------------

TEST(ModalAnswers, RawCommandIsDroppedWhenTheConnectionWentWhileAsking)
{
    TConnectionRig r;
    r.control.State = ssReady;
    r.prompts.QueueInput(QStringLiteral("DELE important.txt"));
    r.prompts.WhileAsking = [&] { r.control.ResetToDisconnected(); };
    r.control.mnuRawCommandClick();
    EXPECT_EQ(r.control.State, ssNotConnected);
    EXPECT_EQ(r.panes.Busy, 0);
}

TEST(ModalAnswers, RawCommandWithALineBreakIsRefused)
{
    TConnectionRig r;
    r.control.State = ssReady;
    r.prompts.QueueInput(QStringLiteral("NOOP\r\nDELE x"));
    r.control.mnuRawCommandClick();
    EXPECT_EQ(r.control.State, ssReady);
    EXPECT_TRUE(r.log.HasStarting(QStringLiteral("Not sent"), lkError));
}

TEST(ModalAnswers, HaltTransferAnswerIsIgnoredAfterTheBatchEnded)
{
    TConnectionRig r;
    r.control.State = ssDownloading;
    r.prompts.QueueAnswer(prYes);
    EXPECT_EQ(r.control.mnuHaltTransferClick(), std::optional<bool>(true));
    r.prompts.QueueAnswer(prYes);
    r.prompts.WhileAsking = [&] { r.control.SetReady(); };
    EXPECT_EQ(r.control.mnuHaltTransferClick(), std::nullopt);
}

class SiteRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSessionSite site;
        site.ip = QStringLiteral("127.0.0.1");
        site.user = QStringLiteral("bob");
        r.sites.Sites[QStringLiteral("work")] = site;
    }
    TConnectionRig r;
};

TEST_F(SiteRig, PasswordDialogAnswerIsDroppedWhenAnotherSessionStartedMeanwhile)
{
    r.bar.Current.server = QStringLiteral("work");
    r.prompts.QueuePassword(QStringLiteral("bob"), QStringLiteral("pw"));
    // While the dialog is open the user presses Enter on another host: that session goes first.
    r.prompts.WhileAsking = [&] { r.control.State = ssConnecting; };
    r.control.StartConnection();
    EXPECT_EQ(r.control.State, ssConnecting);
    EXPECT_TRUE(r.ftp->UserPassword.isEmpty());
}

TEST_F(SiteRig, ChangedLoginIsNotSavedWhenTheSessionMovedOnWhileAsking)
{
    r.control.CurrentSiteName = QStringLiteral("work");
    r.bar.Current = {QStringLiteral("127.0.0.1"), QStringLiteral("alice"), QStringLiteral("new"), QStringLiteral("21")};
    r.control.State = ssLoggingIn;
    r.prompts.QueueAnswer(prYes);
    r.prompts.WhileAsking = [&] { r.control.ResetToDisconnected(); };
    r.control.StartConnection();
    EXPECT_TRUE(r.sites.SavedLogins.isEmpty());

    // Without the interruption the same answer saves the login.
    r.control.State = ssLoggingIn;
    r.prompts.QueueAnswer(prYes);
    r.control.StartConnection();
    ASSERT_EQ(r.sites.SavedLogins.size(), 1);
    EXPECT_EQ(r.sites.SavedLogins[0], (QStringList{"work", "alice", "new"}));
}

// ---- A site's Retry and Timeout -------------------------------------------------------------

TEST_F(SiteRig, RetryAndTimeoutThatAreNotWholeNumbersAreReportedAndHugeOnesClamped)
{
    r.settings.Retry = 10;
    r.settings.Delay = 30;
    TSessionSite& site = r.sites.Sites[QStringLiteral("work")];
    site.pass = QStringLiteral("pw");
    site.retry = QStringLiteral("2.5");
    site.timeout = QStringLiteral("99999999999");
    r.bar.Current.server = QStringLiteral("work");
    r.control.StartConnection();
    EXPECT_EQ(r.ftp->Retry, 10);
    EXPECT_TRUE(r.log.Has(QStringLiteral("The site's Retry value \"2.5\" is not a whole number; using 10")));
    EXPECT_EQ(r.ftp->TimeOutConnect, MaxSiteTimeout);
}

// ---- The clipboard watcher --------------------------------------------------------------------

TEST(Clipboard, TextIsReadOnlyWhileNotConnected)
{
    TConnectionRig r;
    int reads = 0;
    const auto text = [&] {
        ++reads;
        return QStringLiteral("ftp://127.0.0.1:2997/");
    };
    for (TSessionState busy : {ssStarting, ssConnecting, ssReady, ssDownloading}) {
        r.control.State = busy;
        EXPECT_FALSE(r.control.ClipboardChanged(text));
    }
    EXPECT_EQ(reads, 0);
    r.control.State = ssNotConnected;
    EXPECT_TRUE(r.control.ClipboardChanged(text));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(r.ftp->FtpPort, 2997);
}

// ---- The engine's notes ----------------------------------------------------------------------

TEST(EngineNotes, ReplacedPassiveAddressReachesTheLog)
{
    TConnectionRig r;
    const QString note = QStringLiteral("PASV address 10.1.2.3 is not the server's; using 127.0.0.1");
    r.control.FTPInfo(ftpInfoNote, note);
    EXPECT_TRUE(r.log.Has(note));
}

// ---- The login history ------------------------------------------------------------------------

TEST(History, ChosenEntryConnectsWithThePasswordItCarries)
{
    TConnectionRig r;
    // The list shows "127.0.0.1:bob::2121"; the item carries the password.
    r.bar.Current.server = QStringLiteral("127.0.0.1:bob::2121");
    r.bar.HistoryPassword = QStringLiteral("hunter2");
    r.control.btnConnectClick();
    EXPECT_EQ(r.ftp->UserName, QStringLiteral("bob"));
    EXPECT_EQ(r.ftp->UserPassword, QStringLiteral("hunter2"));
    EXPECT_EQ(r.ftp->FtpPort, 2121);
}

} // namespace
