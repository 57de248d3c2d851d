#pragma once
// The queue list and the transfer meter as connection control reaches them, until the transfer
// engine and the queue are composed into the window: entries are shown, nothing is transferred.
#include "client/common/SettingsValues.h"
#include "client/common/TransferControl.h"

#include <functional>

class TCorvListView;
class TPaneControl;
class TStatusBarController;
class TTransferCompleteChoice;
struct TMainActions;

class TQueueStandIn : public TTransferControl {
public:
    TQueueStandIn(TCorvListView& queue, TStatusBarController& status, TTransferCompleteChoice& choice,
                  TMainActions& actions, const TSettings& settings, TPaneControl& panes,
                  std::function<int()> localPaneWidth);

    int QueueCount() const override;
    void AppendUrlDownload(const QString& remotePath) override;
    void BeginBatch() override {}
    void ChangeToUploadTarget() override {}
    bool MeterShown() const override;
    void StopTransferMeter() override;
    void StartMeterTimer() override;
    void ResetTransferMeter() override;
    void ExpectedFileSize(const QString& sizeText) override;
    void ResetCompletionAction(bool clearOnly) override;

private:
    TCorvListView& queue_;
    TStatusBarController& status_;
    TTransferCompleteChoice& choice_;
    TMainActions& actions_;
    const TSettings& settings_;
    TPaneControl& panes_;
    std::function<int()> localPaneWidth_;
};
