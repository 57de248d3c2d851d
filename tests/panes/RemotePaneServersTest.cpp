// The remote pane against the real servers on loopback: the home directory listed with the
// right kinds, sizes and dates; into a folder and back by "..".
#include "PaneFakes.h"
#include "client/panes/FtpRemoteSource.h"
#include "client/panes/PaneText.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/Panes.h"
#include "controls/corvview.h"
#include "platform/ScriptedPrompts.h"
#include "support/EventLoopWait.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <functional>

namespace {

// Gives WaitUntil a 20-second default for round trips to a real server. It returns false on
// timeout, which the ASSERTs then report.
bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    return WaitUntil(done, ms);
}

// The parameter is the server name, and each listed server gets its own test.
class RemotePaneOnServer : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        // The guard matters because a test skipped before `folder` is set would otherwise run on
        // QDir(""), which is the current directory.
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }

    QStringList Captions(TCorvListView& view)
    {
        QStringList captions;
        for (int i = 0; i < view.RowCount(); ++i)
            captions << view.Model().Caption(i);
        return captions;
    }

    QString folder;
};

TEST_P(RemotePaneOnServer, ListsHomeAndGoesIntoAFolderAndBack)
{
    CORVANE_REQUIRE_PEER(p, GetParam());
    ASSERT_FALSE(p.userRoot.isEmpty());
    // The process id in the name keeps concurrent runs from sharing a folder.
    const QString name = QStringLiteral("panes-%1").arg(QCoreApplication::applicationPid());
    folder = QDir(p.userRoot).filePath(name);
    ASSERT_TRUE(QDir().mkpath(folder + "/inner"));
    const QDateTime stamp(QDate(2001, 2, 10), QTime(12, 0));
    {
        QFile data(folder + "/data.bin");
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(QByteArray(12345, 'x'));
        data.close();
        // The file is reopened after writing so setFileTime acts on an open file, and no later
        // write moves the modification time again.
        ASSERT_TRUE(data.open(QIODevice::ReadWrite));
        ASSERT_TRUE(data.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    // Giving TFtp a QObject parent means it is deleted when ftpOwner leaves scope.
    QObject ftpOwner; // a TFtp lives under an owner
    TFtp& ftp = *new TFtp(&ftpOwner);
    ftp.SetFtpServer(p.host);
    ftp.FtpPort = p.port;
    ftp.UserName = p.user;
    ftp.UserPassword = p.password;
    ftp.UsePasv = true;
    ftp.ServerDetect = true;
    TFtpRemoteSource source(ftp);
    TFakeHost host;
    // Starts as connecting; the OnLoggedIn handler moves to ssLoggingIn before the first listing
    // is asked for.
    host.State = ssConnecting;
    TScriptedPrompts prompts;
    TFakeDialogs dialogs;
    TSettings settings;
    TPaneOptions options{settings};
    TPanes panes(host, source, prompts, dialogs, options);
    QStringList errors;
    QObject::connect(&ftp, &TFtp::OnFtpInfo, [&](TFtp*, int info, const QString& text) {
        // Only info code 15 is fed to the pane as a listing line.
        if (info == 15)
            panes.Remote().AddRemoteListingLine(text);
    });
    QObject::connect(&ftp, &TFtp::OnFtpError, [&](TFtp*, int error, const QString& text) { errors << QStringLiteral("%1 %2").arg(error).arg(text); });
    QObject::connect(&ftp, &TFtp::OnLoggedIn, [&](TFtp*) {
        host.State = ssLoggingIn;
        panes.Remote().RefreshRemoteListing();
    });
    QObject::connect(&ftp, &TFtp::OnDirectoryChanged, [&](TFtp*) { panes.Remote().FTPDirectoryChanged(); });
    QObject::connect(&ftp, &TFtp::OnListingDone, [&](TFtp*) { panes.Remote().FinishRemoteListing(); });

    ftp.Connect();
    // ListingsFinished is 1 after the login listing. Any error ends the wait early so its text is
    // printed.
    ASSERT_TRUE(WaitFor([&] { return host.ListingsFinished == 1 || !errors.isEmpty(); })) << "no listing";
    ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    TCorvListView& view = panes.Remote().View();
    const QString home = panes.CurrentRemoteDir();
    const int row = int(Captions(view).indexOf(name));
    ASSERT_GE(row, 0) << Captions(view).join(", ").toStdString();
    EXPECT_EQ(view.Model().ImageIndex(row), pekFolder);
    // Folder rows have an empty size cell.
    EXPECT_EQ(view.Model().Cell(row, 1), "");

    panes.Remote().RemoteDblClick(row);
    ASSERT_TRUE(WaitFor([&] { return host.ListingsFinished == 2 || !errors.isEmpty(); }));
    // `home` already ends in a separator, so name + "/" is the entered path.
    EXPECT_EQ(panes.CurrentRemoteDir(), home + name + "/");
    // Expected order: ".." first, then folders, then files.
    EXPECT_EQ(Captions(view), QStringList({"..", "inner", "data.bin"}));
    const int data = int(Captions(view).indexOf("data.bin"));
    ASSERT_GE(data, 0);
    EXPECT_EQ(view.Model().ImageIndex(data), pekFile);
    EXPECT_EQ(view.Model().Cell(data, 1), "12,345");
    // LIST shows an old file's day only; MLSD (the servers whose FEAT lists MLST) its exact time.
    const QDateTime shown = ftp.Features.Mlsd() ? stamp : QDateTime(QDate(2001, 2, 10), QTime(0, 0));
    EXPECT_EQ(view.Model().Cell(data, 2), QLocale().toString(shown, PaneDateFormat()));
    EXPECT_EQ(view.Model().ImageIndex(int(Captions(view).indexOf("inner"))), pekFolder);
    EXPECT_EQ(panes.Remote().CountText(), "1 folder(s), 1 file(s) listed [*.*]");

    // Row 0 is the ".." row shown in a subfolder.
    panes.Remote().RemoteDblClick(0); // ".."
    ASSERT_TRUE(WaitFor([&] { return host.ListingsFinished == 3 || !errors.isEmpty(); }));
    EXPECT_EQ(panes.CurrentRemoteDir(), home);
    EXPECT_GE(Captions(view).indexOf(name), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    ftp.Close();
}

// The name generator turns each server name into its test's name.
INSTANTIATE_TEST_SUITE_P(Servers, RemotePaneOnServer,
                         ::testing::Values(QStringLiteral("pyftpdlib"), QStringLiteral("vsftpd"),
                                           QStringLiteral("proftpd"), QStringLiteral("pureftpd")),
                         [](const ::testing::TestParamInfo<QString>& info) { return info.param.toStdString(); });

} // namespace
