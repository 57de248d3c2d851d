/*
 * Runs the session's side of a transfer batch for the tests, around a real transfer engine. The
 * constructor builds the engine over the shared FTP component, the queue, the rig itself as host
 * and the options, then wires the component's signals. Ready signals and finished listings go to
 * the engine first, and the rig becomes ready only when the engine does not take them. A
 * connection lost mid-transfer leads, on quit, either to a delayed reconnect or to the
 * not-connected state.
 */
#include "TransferRig.h"

#include "client/panes/PaneTypes.h"
#include "client/panes/PathHelpers.h"
#include "ftp/FtpCodes.h"

#include <QTimer>

TTransferRig::TTransferRig()
{
    // The engine keeps references to queue and options, which are declared before it and so are
    // already built.
    engine = std::make_unique<TTransferEngine>(*ftp, queue, *this, options);
    engine->RefreshDelayMs = 50;
    Wire();
}

TTransferRig::~TTransferRig()
{
    // Destroys the engine before the queue, the options and the base rig's component that it
    // refers to.
    engine.reset();
}

// The routing the main window does beyond the panes': the component's events to the engine and
// the session, as connection control does it.
void TTransferRig::Wire()
{
    // With owner as the context object, these handlers stop running once owner is destroyed.
    QObject::connect(ftp, &TFtp::OnFtpInfo, &owner, [this](TFtp*, int info, const QString&) {
        // Only a state that counts as transferring becomes ssConnectionLost; a not-connected
        // notice at any other time leaves the state as it is.
        if (info == ftpInfoNotConnected && IsTransferring(state))
            state = ssConnectionLost;
    });
    QObject::connect(ftp, &TFtp::OnFtpReady, &owner, [this] {
        if (!engine->FTPReady())
            SetReady();
    });
    QObject::connect(ftp, &TFtp::OnFtpQuit, &owner, [this] {
        // The counter is only raised when reconnecting is enabled and the connection was lost, and
        // it is raised before the comparison, so attempts 1 to 10 reconnect and the eleventh quit
        // ends in ssNotConnected.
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

bool TTransferRig::WaitReady(int ms)
{
    // Returns false if ms runs out before the state is ssReady with no batch running.
    return WaitUntil([this] { return state == ssReady && !engine->BatchRunning(); }, ms);
}

void TTransferRig::RemoteListingFinished()
{
    // Mirrors the ready handler: the engine may go on with the batch, otherwise the rig becomes
    // ready.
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
    // Only completionAction 1 quits and reports true; any other value leaves the session open.
    if (completionAction == 1) {
        ftp->Quit();
        return true;
    }
    return false;
}

std::vector<TPaneRowInfo> TTransferRig::Rows(const TCorvListView& view, bool selectedOnly)
{
    std::vector<TPaneRowInfo> rows;
    std::vector<int> positions;
    // Selected rows come in the order SelectedRows gives; otherwise every row from 0 to RowCount -
    // 1 is taken. Cells 1 and 2 fill the third and fourth fields, and the image index picks the
    // entry kind.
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
