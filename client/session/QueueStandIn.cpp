/*
 * Serves the transfer-control interface by showing rows in the queue list and driving the status
 * bar's meter; batching and upload targets do nothing. Meter calls pass straight to the status bar
 * controller. Stopping the meter reads the local pane's width through the supplied callback at the
 * moment of the call.
 */
#include "client/session/QueueStandIn.h"

#include "client/common/PaneControl.h"
#include "client/session/MainActions.h"
#include "client/session/StatusBarController.h"
#include "client/session/TransferComplete.h"
#include "controls/corvview.h"

#include <QAction>

TQueueStandIn::TQueueStandIn(TCorvListView& queue, TStatusBarController& status, TTransferCompleteChoice& choice,
                             TMainActions& actions, const TSettings& settings, TPaneControl& panes,
                             std::function<int()> localPaneWidth)
    : queue_(queue), status_(status), choice_(choice), actions_(actions), settings_(settings), panes_(panes),
      localPaneWidth_(std::move(localPaneWidth))
{
}

int TQueueStandIn::QueueCount() const
{
    return queue_.RowCount();
}

void TQueueStandIn::AppendUrlDownload(const QString& remotePath)
{
    // A download entry: the file's name, size unknown, into the current local directory.
    const qsizetype last = std::max(remotePath.lastIndexOf(QLatin1Char('/')), remotePath.lastIndexOf(QLatin1Char('\\')));
    TListRow row;
    row.Caption = remotePath;
    row.ImageIndex = 3;
    // The first sub-item stays empty for the unknown size; the second is the local target, the
    // current local directory joined to the name with no separator added.
    row.SubItems << QString() << panes_.CurrentLocalDir() + remotePath.mid(last + 1);
    queue_.Model().AddRow(row);
}

bool TQueueStandIn::MeterShown() const
{
    return status_.MeterShown();
}

void TQueueStandIn::StopTransferMeter()
{
    status_.StopTransferMeter(localPaneWidth_());
}

void TQueueStandIn::StartMeterTimer()
{
    status_.StartMeterTimer();
}

void TQueueStandIn::ResetTransferMeter()
{
    status_.Panels().ResetTransferMeter();
}

void TQueueStandIn::ExpectedFileSize(const QString& sizeText)
{
    status_.Panels().Meter().SizeAnnounced(sizeText);
}

void TQueueStandIn::ResetCompletionAction(bool clearOnly)
{
    // The choice is reset from the saved transfer option first, then mirrored on the four menu
    // entries: entry i is checked only when the choice's value equals i, so an empty choice
    // unchecks all four.
    choice_.Reset(settings_.XferOption, clearOnly);
    const std::optional<TCompletionAction> choice = choice_.Choice();
    for (int i = 0; i < 4; ++i)
        actions_.CompletionEntry(i)->setChecked(choice && int(*choice) == i);
}
