// Pictures of the site windows for the manual: the Site Manager on a sample database with a site
// loaded, "Add Site", and the server browser logged in to a server.
//   site-pages manager OUT.png
//   site-pages addsite OUT.png
//   site-pages browser OUT.png HOST PORT USER PASSWORD DIRECTORY
#include "client/sites/BrowseServerWindow.h"
#include "client/sites/SiteManagerDialog.h"
#include "platform/ScriptedPrompts.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// This sample database is shown in the pictures. Build server has the most fields filled in and is
// the site the manager picture opens on.
const QByteArray Sample = "[_Groups_]\r\ng1=Personal\r\ng2=Work\r\nImport=1\r\n"
                          "[_Personal_]\r\ns1=Home NAS\r\ns2=Photo archive\r\n"
                          "[_Work_]\r\ns1=Build server\r\ns2=Mirror (Europe)\r\ns3=Release uploads\r\n"
                          "[Home NAS]\r\nIP=nas.local\r\n"
                          "[Photo archive]\r\nIP=photos.example.org\r\nUser=ann\r\n"
                          "[Build server]\r\nIP=build.example.com\r\nPort=2121\r\nUser=ci\r\nRemoteDir=/artifacts\r\n"
                          "LocalDir=/home/ann/builds\r\nOptions=1100000100\r\nn1=Nightly artifacts.\r\n"
                          "n2=Passive mode only.\r\n"
                          "[Mirror (Europe)]\r\nIP=ftp.eu.example.net\r\nRemoteDir=/pub\r\n"
                          "[Release uploads]\r\nIP=upload.example.com\r\nUser=release\r\n";

// Pending events are processed so layout and painting catch up before the grab. The result is
// false when the PNG cannot be written, which main turns into exit code 1.
bool Save(QWidget& w, const QString& out)
{
    QApplication::processEvents();
    return w.grab().save(out);
}

}  // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform is used unless the caller set one, so the pictures can be made
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A mode and an output path are required. Exit code 2 marks usage errors, and the final return
    // also gives 2 for an unknown mode or for browser with too few arguments.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: site-pages manager|addsite|browser OUT.png [HOST PORT USER PASSWORD DIR]\n");
        return 2;
    }
    // The sample is written into a temporary folder that is removed when main returns.
    QTemporaryDir dir;
    const QString db = dir.filePath("sites.ini");
    QFile f(db);
    f.open(QIODevice::WriteOnly);
    f.write(Sample);
    f.close();
    TScriptedPrompts prompts;
    TSiteDatabase sites(db, prompts);

    if (args[1] == "manager") {
        TfrmSite dialog(sites, prompts, nullptr, true);
        dialog.OpenOnSite("Build server");
        dialog.show();
        return Save(dialog, args[2]) ? 0 : 1;
    }
    if (args[1] == "addsite") {
        TfrmSiteGroup dialog(sites.ReadGroupNames(), &sites, false);
        dialog.txtSiteName->setText("Backup host");
        // The width is fixed at 320, and the height is whatever the dialog asks for.
        dialog.resize(320, dialog.sizeHint().height());
        dialog.show();
        return Save(dialog, args[2]) ? 0 : 1;
    }
    // Browser mode reads HOST, PORT, USER, PASSWORD and DIR from arguments 3 to 7, so it needs at
    // least eight arguments in all.
    if (args[1] == "browser" && args.size() >= 8) {
        auto* window = new TfrmBrowseServer(prompts);
        TBrowseSession session;
        session.Server = args[3];
        session.Port = quint16(args[4].toUInt());
        session.User = args[5];
        session.Password = args[6];
        session.InitialDirectory = args[7];
        window->Open(session, "Build server", true);
        // Events are processed for up to 20 seconds until the browser's status reads Ready. If
        // time runs out, the window is saved as it stands.
        QDeadlineTimer deadline(20000);
        while (window->Browser().Status != "Ready" && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return Save(*window, args[2]) ? 0 : 1;
    }
    return 2;
}
