#include "FileOpsRig.h"

#include "client/panes/PaneTypes.h"
#include "client/panes/PathHelpers.h"
#include "ftp/FtpCodes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

bool WaitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!done())
            QThread::msleep(1);
    }
    return done();
}

TFileOpsRig::TFileOpsRig()
{
    ftp = new TFtp(&owner);
    ftp->UsePasv = true;
    ftp->ServerDetect = true;
    ftp->FinalReplyWaitMs = 2000;
    source = std::make_unique<TFtpRemoteSource>(*ftp);
    local = std::make_unique<TLocalPaneController>(localView, *this, prompts, paneOptions);
    remote = std::make_unique<TRemotePaneController>(remoteView, *this, *source, paneOptions);
    for (TCorvListView* view : {&localView, &remoteView}) {
        view->SetMultiSelect(true);
        view->AddColumn(QStringLiteral("Name"), 100);
        view->AddColumn(QStringLiteral("Size"), 60);
        view->AddColumn(QStringLiteral("Date"), 60);
    }
    remoteView.AddColumn(QStringLiteral("Attrib"), 60);
    ops = std::make_unique<TFileOperations>(TFileOpsParts{
        *ftp, *this, *this, *this, prompts, *local, *remote, [this] { return remoteActive; }, settings,
        [this] { return editorValues; }, [](const QString&) { return BinaryTransfer; }, launcher, dialogs});
    Wire();
}

TFileOpsRig::~TFileOpsRig()
{
    ops.reset();
    remote.reset();
    local.reset();
    QObject::disconnect(ftp, nullptr, &owner, nullptr);
    ftp->Close();
    ftp->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TFileOpsRig::Wire()
{
    QObject::connect(ftp, &TFtp::OnFtpInfo, &owner, [this](TFtp*, int info, const QString& text) {
        if (info == ftpInfoListingLine)
            remote->AddRemoteListingLine(text);
    });
    QObject::connect(ftp, &TFtp::OnFtpError, &owner, [this](TFtp*, int, const QString& text) { errors << text; });
    QObject::connect(ftp, &TFtp::OnLoggedIn, &owner, [this] {
        state = ssLoggingIn;
        remote->RefreshRemoteListing();
    });
    QObject::connect(ftp, &TFtp::OnDirectoryChanged, &owner, [this] {
        remote->AddRemotePathToBox(AddTrailingSeparator(ftp->InitialDirectory));
        remote->DirectoryChangedBookkeeping();
        remote->RefreshRemoteListing();
    });
    QObject::connect(ftp, &TFtp::OnListingDone, &owner, [this] { remote->FinishRemoteListing(); });
    QObject::connect(ftp, &TFtp::OnFtpReady, &owner, [this] { SetReady(); });
    QObject::connect(ftp, &TFtp::OnRawCommand, &owner, [this] { SetReady(); });
    QObject::connect(ftp, &TFtp::OnFtpQuit, &owner, [this] { state = ssNotConnected; });
}

bool TFileOpsRig::Connect(const QString& host, quint16 port, const QString& user, const QString& password,
                          const QString& initialDir, int ms)
{
    ftp->SetFtpServer(host);
    ftp->FtpPort = port;
    ftp->UserName = user;
    ftp->UserPassword = password;
    ftp->InitialDirectory = initialDir;
    state = ssConnecting;
    readyCount = 0;
    ftp->Connect();
    return WaitFor([this] { return state == ssReady && readyCount > 0; }, ms);
}

bool TFileOpsRig::WaitReady(int ms)
{
    return WaitFor([this] { return state == ssReady && !ftp->Busy; }, ms);
}

bool TFileOpsRig::Enter(const QString& dir, int ms)
{
    readyCount = 0;
    state = ssCommand;
    ftp->ChangeDir(dir);
    return WaitFor([this] { return state == ssReady && readyCount > 0; }, ms);
}

void TFileOpsRig::SetReady()
{
    state = ssReady;
    ++readyCount;
    journal << QStringLiteral("ready");
}

void TFileOpsRig::RemoteListingFinished()
{
    if (!ops->ContinueAfterListing())
        SetReady();
}

void TFileOpsRig::SetStatusPanel(int panel, const QString& text)
{
    if (panel == 0)
        panel0 = text;
    if (panel == 1) {
        panel1 = text;
        panel1History << text;
    }
}

void TFileOpsRig::ShowLocal(const QString& dir)
{
    local->SetCurrentLocalDir(AddTrailingSeparator(dir));
    local->ReadLocalDirectory();
}

void TFileOpsRig::Select(TCorvListView& view, const QStringList& captions)
{
    view.ClearSelection();
    for (int i = 0; i < view.RowCount(); ++i)
        view.SetSelected(i, captions.contains(view.Model().Caption(i)));
}

QStringList TFileOpsRig::RemoteCaptions() const
{
    QStringList captions;
    for (int i = 0; i < remoteView.RowCount(); ++i)
        captions << remoteView.Model().Caption(i);
    return captions;
}
