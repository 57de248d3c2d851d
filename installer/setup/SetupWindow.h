#pragma once
// The setup program's window: the shaded background with the title, the welcome and destination
// pages centred on it, and the progress window. The steps themselves are TSetupFlow's; the
// expansion runs on a worker thread so the window keeps painting and Cancel is heard.
#include "installer/setup/SetupFlow.h"

#include <QWidget>

#include <atomic>
#include <memory>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTreeView;

class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget* owner);
    QLabel* lblFile;
    QProgressBar* gauge;
    QPushButton* btnCancel;
};

class TfrmSetup : public QWidget {
    Q_OBJECT
public:
    // With `prompts` given (tests), questions go there instead of message boxes.
    TfrmSetup(TSetupPaths paths, QByteArray archive, TPrompts* prompts = nullptr);
    ~TfrmSetup() override;

    TSetupFlow& Flow() { return *FFlow; }
    bool Running() const { return FWorker != nullptr; }

    QWidget* pnlWelcome;
    QWidget* pnlDestination;
    QPushButton* btnWelcomeContinue;
    QPushButton* btnWelcomeCancel;
    QLineEdit* txtPath;
    QComboBox* cboDrive;
    QTreeView* treFolders;
    QPushButton* btnDestinationContinue;
    QPushButton* btnDestinationCancel;
    TfrmProgress* frmProgress;

    void btnWelcomeContinueClick();
    void btnDestinationContinueClick();
    void treFoldersChange();
    void cboDriveChange(int index);
    void btnProgressCancelClick();

signals:
    // The run ended: completed, or ended by an error or a cancel (the message, empty on cancel).
    void setupCompleted();
    void setupFailed(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWelcomePage();
    void BuildDestinationPage();
    void CentrePages();
    void ExpansionDone();
    void MoveTreeTo(const QString& folder);

    std::unique_ptr<TPrompts> FOwnPrompts;
    TPrompts* FPrompts;
    std::unique_ptr<TSetupFlow> FFlow;
    QFileSystemModel* FFolders = nullptr;
    QThread* FWorker = nullptr;
    std::atomic<bool> FCancelled{false};
    QString FExpansionError;
    bool FExpansionCancelled = false;
    int FLastGoodDrive = 0;
    bool FCompleted = false;
};
