#include "TransferRig.h"

#include "client/panes/PaneTypes.h"
#include "client/panes/PathHelpers.h"
#include "ftp/FtpCodes.h"

#include <QTimer>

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

TTransferRig::TTransferRig()
{
    ftp = new TFtp(&owner);
    ftp->UsePasv = true;
    ftp->ServerDetect = true;
    ftp->FinalReplyWaitMs = 2000;
    source = std::make_unique<TFtpRemoteSource>(*ftp);
    local = std::make_unique<TLocalPaneController>(localView, *this, prompts, paneOptions);
    remote = std::make_unique<TRemotePaneController>(remoteView, *this, *source, paneOptions);
    localView.SetMultiSelect(true);
    remoteView.SetMultiSelect(true);
    localView.AddColumn(QStringLiteral("Name"), 100);
    localView.AddColumn(QStringLiteral("Size"), 60);
    localView.AddColumn(QStringLiteral("Date"), 60);
    remoteView.AddColumn(QStringLiteral("Name"), 100);
    remoteView.AddColumn(QStringLiteral("Size"), 60);
    remoteView.AddColumn(QStringLiteral("Date"), 60);
    remoteView.AddColumn(QStringLiteral("Attrib"), 60);
    engine = std::make_unique<TTransferEngine>(*ftp, queue, *this, options);
    engine->RefreshDelayMs = 50;
    Wire();
}

TTransferRig::~TTransferRig()
{
    engine.reset();
    remote.reset();
    local.reset();
    QObject::disconnect(ftp, nullptr, &owner, nullptr);
    ftp->Close();
    ftp->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The routing the main window does: the component's events to the panes, the engine and the
// session, as connection control does it.
void TTransferRig::Wire()
{
    QObject::connect(ftp, &TFtp::OnFtpInfo, &owner, [this](TFtp*, int info, const QString& text) {
        if (info == ftpInfoListingLine)
            remote->AddRemoteListingLine(text);
        else if (info == ftpInfoNotConnected && IsTransferring(state))
            state = ssConnectionLost;
    });
    QObject::connect(ftp, &TFtp::OnFtpError, &owner, [this](TFtp*, int, const QString& text) { errors << text; });
    QObject::connect(ftp, &TFtp::OnLoggedIn, &owner, [this] {
        state = ssLoggingIn;
        // The interrupted batch starts from a fresh listing of the initial directory.
        remote->RefreshRemoteListing();
    });
    QObject::connect(ftp, &TFtp::OnDirectoryChanged, &owner, [this] {
        remote->AddRemotePathToBox(AddTrailingSeparator(ftp->InitialDirectory));
        remote->DirectoryChangedBookkeeping();
        remote->RefreshRemoteListing();
    });
    QObject::connect(ftp, &TFtp::OnListingDone, &owner, [this] { remote->FinishRemoteListing(); });
    QObject::connect(ftp, &TFtp::OnFtpReady, &owner, [this] {
        if (!engine->FTPReady())
            SetReady();
    });
    QObject::connect(ftp, &TFtp::OnFtpQuit, &owner, [this] {
        if (state == ssConnectionLost && reconnect && ++reconnects <= 10) {
            journal << QStringLiteral("reconnecting");
            pending = paRunQueue;
            remote->FlushListingCache();
            ftp->Close();
            // As the session does: wait a second, so a server still closing the cut session
            // can take the new one.
            QTimer::singleShot(1000, ftp, [this] { ftp->Connect(); });
            return;
        }
        state = ssNotConnected;
    });
}

bool TTransferRig::Connect(const QString& host, quint16 port, const QString& user, const QString& password,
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

bool TTransferRig::WaitReady(int ms)
{
    return WaitFor([this] { return state == ssReady && !engine->BatchRunning(); }, ms);
}

void TTransferRig::SetReady()
{
    state = ssReady;
    ++readyCount;
    journal << QStringLiteral("ready");
}

void TTransferRig::RemoteListingFinished()
{
    if (!engine->ContinueAfterListing())
        SetReady();
}

void TTransferRig::ShowLocal(const QString& dir)
{
    local->SetCurrentLocalDir(dir);
    ReadLocalDirectory();
}

void TTransferRig::ReadLocalDirectory()
{
    ++localReads;
    local->ReadLocalDirectory();
}

bool TTransferRig::ApplyTransferComplete()
{
    ++batchesEnded;
    journal << QStringLiteral("end of batch");
    if (completionAction == 1) {
        ftp->Quit();
        return true;
    }
    return false;
}

void TTransferRig::Select(TCorvListView& view, const QStringList& captions)
{
    view.ClearSelection();
    for (int i = 0; i < view.RowCount(); ++i)
        view.SetSelected(i, captions.contains(view.Model().Caption(i)));
}

std::vector<TPaneRowInfo> TTransferRig::Rows(const TCorvListView& view, bool selectedOnly)
{
    std::vector<TPaneRowInfo> rows;
    std::vector<int> positions;
    if (selectedOnly) {
        positions = view.SelectedRows();
    } else {
        for (int i = 0; i < view.RowCount(); ++i)
            positions.push_back(i);
    }
    for (const int i : positions) {
        const TCorvListModel& m = view.Model();
        rows.push_back({m.Caption(i), PaneEntryKind(m.ImageIndex(i)), m.Cell(i, 1), m.Cell(i, 2)});
    }
    return rows;
}
