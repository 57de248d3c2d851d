/*
 * Builds the part every headless rig shares: the FTP component under `owner`, the remote source
 * over it, both pane controllers with the rig as their host, and the window's columns in both
 * views. WirePanes forwards the component's events to the remote controller, Connect starts a
 * login and runs the event loop until SetReady comes, and the destructor takes things down in an
 * order that keeps forwarded events off a reset controller.
 */
#include "support/PaneRig.h"

#include "client/panes/PathHelpers.h"
#include "ftp/FtpCodes.h"

TPaneRig::TPaneRig()
{
    // Made first because the remote source, and through it the remote controller, refer to this
    // component.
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
    WirePanes();
}

// A rig destroys its subject (engine, file operations) in its own destructor, before this runs.
TPaneRig::~TPaneRig()
{
    // The controllers go first, and the rig's connections are cut before Close, so no event that
    // Close emits reaches a lambda that calls the reset `remote`; the posted deletion then runs at
    // once.
    remote.reset();
    local.reset();
    QObject::disconnect(ftp, nullptr, &owner, nullptr);
    ftp->Close();
    ftp->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TPaneRig::WirePanes()
{
    QObject::connect(ftp, &TFtp::OnFtpInfo, &owner, [this](TFtp*, int info, const QString& text) {
        if (info == ftpInfoListingLine)
            remote->AddRemoteListingLine(text);
    });
    QObject::connect(ftp, &TFtp::OnFtpError, &owner, [this](TFtp*, int, const QString& text) { errors << text; });
    QObject::connect(ftp, &TFtp::OnLoggedIn, &owner, [this] {
        state = ssLoggingIn;
        // After a reconnect too, the session starts from a fresh listing of the initial directory.
        remote->RefreshRemoteListing();
    });
    QObject::connect(ftp, &TFtp::OnDirectoryChanged, &owner, [this] {
        remote->AddRemotePathToBox(AddTrailingSeparator(ftp->InitialDirectory));
        remote->DirectoryChangedBookkeeping();
        remote->RefreshRemoteListing();
    });
    QObject::connect(ftp, &TFtp::OnListingDone, &owner, [this] { remote->FinishRemoteListing(); });
}

bool TPaneRig::Connect(const QString& host, quint16 port, const QString& user, const QString& password,
                       const QString& initialDir, int ms)
{
    ftp->SetFtpServer(host);
    ftp->FtpPort = port;
    ftp->UserName = user;
    ftp->UserPassword = password;
    ftp->InitialDirectory = initialDir;
    // Both are reset so the wait needs a SetReady from this login: SetSessionState can set the
    // state to ready, but it leaves readyCount at zero.
    state = ssConnecting;
    readyCount = 0;
    ftp->Connect();
    return WaitUntil([this] { return state == ssReady && readyCount > 0; }, ms);
}

void TPaneRig::SetReady()
{
    state = ssReady;
    ++readyCount;
    journal << QStringLiteral("ready");
}

void TPaneRig::Select(TCorvListView& view, const QStringList& captions)
{
    view.ClearSelection();
    for (int i = 0; i < view.RowCount(); ++i)
        view.SetSelected(i, captions.contains(view.Model().Caption(i)));
}
