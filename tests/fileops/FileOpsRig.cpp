/*
 * Builds the headless rig around TFileOperations: the constructor passes the rig itself as
 * session, status and script control, along with the panes, prompts, settings, launcher and
 * dialogs, and lambdas that read remoteActive and editorValues at call time so tests can change
 * them afterwards. Wire then routes the FTP component's ready, raw-command and quit signals to the
 * session state. WaitReady and Enter poll that state.
 */
#include "FileOpsRig.h"

#include "client/panes/PathHelpers.h"

TFileOpsRig::TFileOpsRig()
{
    ops = std::make_unique<TFileOperations>(TFileOpsParts{
        *ftp, *this, *this, *this, prompts, *local, *remote, [this] { return remoteActive; }, settings,
        [this] { return editorValues; }, [](const QString&) { return BinaryTransfer; }, launcher, dialogs});
    Wire();
}

TFileOpsRig::~TFileOpsRig()
{
    // ops holds references into the rig; resetting it here ends it before any member or base part
    // is torn down.
    ops.reset();
}

// Beyond the panes' routing: what connection control does with the ready and raw-command replies
// and the end of the session.
void TFileOpsRig::Wire()
{
    QObject::connect(ftp, &TFtp::OnFtpReady, &owner, [this] { SetReady(); });
    QObject::connect(ftp, &TFtp::OnRawCommand, &owner, [this] { SetReady(); });
    QObject::connect(ftp, &TFtp::OnFtpQuit, &owner, [this] { state = ssNotConnected; });
}

bool TFileOpsRig::WaitReady(int ms)
{
    return WaitUntil([this] { return state == ssReady && !ftp->Busy; }, ms);
}

bool TFileOpsRig::Enter(const QString& dir, int ms)
{
    // Starting from zero means only a ready signal that follows this ChangeDir can satisfy the
    // wait.
    readyCount = 0;
    state = ssCommand;
    ftp->ChangeDir(dir);
    return WaitUntil([this] { return state == ssReady && readyCount > 0; }, ms);
}

void TFileOpsRig::RemoteListingFinished()
{
    // The session is marked ready only when the operations take no further step after the listing.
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

QStringList TFileOpsRig::RemoteCaptions() const
{
    QStringList captions;
    for (int i = 0; i < remoteView.RowCount(); ++i)
        captions << remoteView.Model().Caption(i);
    return captions;
}
