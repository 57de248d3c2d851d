// The certificate question in the window, answered through the prompts: "always trust this
// certificate for this site" stores its fingerprint with the site and the next connection
// trusts it without asking; "trust once" stores nothing; Cancel logs in with nothing sent.
// Against a vsftpd over TLS that the test starts, whose certificate names another host.
#include "ClientTestSupport.h"
#include "client/session/ConnectionControl.h"
#include "client/session/StatusBarController.h"
#include "platform/IniFile.h"
#include "support/QtPrinters.h"
#include "support/TlsVsftpd.h"

#include <gtest/gtest.h>

using namespace corvane::test;

namespace {

TEST(CertificateTrust, AlwaysTrustStoresTheFingerprintWithTheSiteTrustOnceAndCancelDoNot)
{
    TlsVsftpd server(QStringLiteral("DNS:ftp.example.test"));
    ASSERT_NE(server.Port, 0);
    TMainWindowFixture f;
    f.WriteFile("corvane.ini", "[Setup]\r\nEmail=me@example.org\r\n");
    f.WriteFile("sites.ini", QStringLiteral("[_Groups_]\r\ng1=Work\r\nImport=1\r\n[_Work_]\r\ns1=tlsbox\r\n"
                                            "[tlsbox]\r\nIP=127.0.0.1\r\nPort=%1\r\nSecurity=2\r\n")
                                 .arg(server.Port)
                                 .toUtf8());
    TRecordingMain& w = f.Open();
    TScriptedPrompts& prompts = f.Prompts();
    auto connect = [&] {
        prompts.Clear();
        w.Logged.clear();
        w.Bar().SetFields({QStringLiteral("tlsbox"), {}, {}, {}});
        w.Connection().btnConnectClick();
        return ::WaitUntil([&] { return w.Connection().State == ssReady || w.Connection().State == ssNotConnected; },
                         30000);
    };
    auto disconnect = [&] {
        w.Connection().btnDisconnectClick();
        w.Connection().CurrentSiteName.clear();
    };
    auto storedFingerprint = [&] { return TIniFile(f.Home() + "/sites.ini").ReadString("tlsbox", "TrustedCert"); };
    auto sentUser = [&] { return w.HasLineStartingWith(QStringLiteral("USER"), lkCommand); };

    // Trust once: asked with the three answers, logged in, nothing stored.
    prompts.QueueAnswer(prNo);
    ASSERT_TRUE(connect());
    EXPECT_EQ(w.Connection().State, ssReady);
    ASSERT_EQ(prompts.Questions().size(), 1);
    const auto question = prompts.Questions()[0];
    EXPECT_EQ(question.buttons, TMessageButtons::YesNoCancel);
    EXPECT_TRUE(question.text.contains("The certificate does not name 127.0.0.1.")) << question.text.toStdString();
    EXPECT_TRUE(question.text.contains("Yes: always trust this certificate for this site.")) << question.text.toStdString();
    const qsizetype at = question.text.indexOf(QStringLiteral("SHA-256: "));
    ASSERT_GE(at, 0);
    const QString fingerprint = question.text.mid(at + 9, 95);
    EXPECT_EQ(FingerprintFromText(fingerprint).size(), 32) << fingerprint.toStdString();
    EXPECT_TRUE(storedFingerprint().isEmpty());
    disconnect();

    // Cancel: not connected, and the login never started.
    prompts.QueueAnswer(prCancel);
    ASSERT_TRUE(connect());
    EXPECT_EQ(w.Connection().State, ssNotConnected);
    EXPECT_EQ(prompts.Questions().size(), 1);
    EXPECT_FALSE(sentUser());
    EXPECT_TRUE(storedFingerprint().isEmpty());
    disconnect();

    // Always trust: stored with the site. The status bar says the session is encrypted.
    prompts.QueueAnswer(prYes);
    ASSERT_TRUE(connect());
    EXPECT_EQ(w.Connection().State, ssReady);
    EXPECT_TRUE(w.Status().Panels().SecurityText().startsWith(QStringLiteral("Encrypted (TLSv1.")))
        << w.Status().Panels().SecurityText().toStdString();
    EXPECT_EQ(prompts.Questions().size(), 1);
    EXPECT_EQ(storedFingerprint(), fingerprint);
    disconnect();

    // The next connection trusts it without asking.
    ASSERT_TRUE(connect());
    EXPECT_EQ(w.Connection().State, ssReady);
    EXPECT_TRUE(prompts.Questions().isEmpty()) << prompts.Texts().join(" | ").toStdString();
    EXPECT_TRUE(sentUser());
    disconnect();
    EXPECT_EQ(w.Status().Panels().SecurityText(), QString());
}

} // namespace
