/*
 * Builds the setup window and drives TSetupFlow from it. The welcome page leads to the destination
 * page, whose Continue has the flow accept the path and ask about the backup, then runs Expand on
 * a QThread while the frameless progress window shows the current file and the gauge. The
 * expansion's callbacks run on that worker and reach the widgets only through queued invocations.
 * Its outcome is left in FExpansionCancelled or FExpansionError for ExpansionDone, which runs
 * after the thread finishes and calls Finish or Abandon. The progress Cancel and the close box ask
 * the same question and share the atomic FCancelled flag that the flow polls.
 */
#include "installer/setup/SetupWindow.h"

#include "installer/archive/ArchiveErrors.h"
#include "installer/setup/DialogPrompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QThread>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A plain light grey page that fills its own background, so the shaded window behind does not show
// through it.
QWidget* MakePanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    panel->setPalette(palette);
    return panel;
}

QLabel* BoldLabel(const QString& text, int pointSize)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

}  // namespace

// A separate top-level window, frameless and kept on top, that still belongs to the setup window;
// its Cancel button is connected by TfrmSetup, not here.
TfrmProgress::TfrmProgress(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Corvane Setup - Extracting Files"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BoldLabel(QStringLiteral("Extracting Files"), 12));
    lblFile = new QLabel(this);
    layout->addWidget(lblFile);
    gauge = new QProgressBar(this);
    gauge->setRange(0, 100);
    layout->addWidget(gauge);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnCancel);
    layout->addLayout(row);
    setFixedSize(420, 150);
}

// The prompts must exist before the flow is made, because TSetupFlow keeps a reference to them;
// without a caller's prompts the window owns a dialog-based set.
TfrmSetup::TfrmSetup(TSetupPaths paths, QByteArray archive, TPrompts* prompts)
{
    if (prompts == nullptr) {
        FOwnPrompts = std::make_unique<TDialogPrompts>(this);
        prompts = FOwnPrompts.get();
    }
    FPrompts = prompts;
    FFlow = std::make_unique<TSetupFlow>(*FPrompts, std::move(paths), std::move(archive));

    setWindowTitle(QStringLiteral("Corvane Setup"));
    QApplication::setApplicationDisplayName(QStringLiteral("Setup"));
    resize(1024, 700);
    BuildWelcomePage();
    BuildDestinationPage();
    frmProgress = new TfrmProgress(this);
    connect(frmProgress->btnCancel, &QPushButton::clicked, this, &TfrmSetup::btnProgressCancelClick);
    pnlWelcome->show();
    pnlDestination->hide();
}

// The flag and wait stop a still-running expansion before FFlow is destroyed after this body, so
// the worker never uses a destroyed flow.
TfrmSetup::~TfrmSetup()
{
    if (FWorker) {
        FCancelled = true;
        FWorker->wait();
    }
}

void TfrmSetup::BuildWelcomePage()
{
    pnlWelcome = MakePanel(this);
    auto* layout = new QVBoxLayout(pnlWelcome);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(pnlWelcome);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
    top->addWidget(icon);
    top->addWidget(BoldLabel(SetupTitle, 16));
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(BoldLabel(QStringLiteral("Welcome to Corvane Setup!"), 12));
    layout->addWidget(new QLabel(QStringLiteral("This program will install Corvane on your system."), pnlWelcome));
    layout->addWidget(new QLabel(QStringLiteral("Click Cancel to abort."), pnlWelcome));
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnWelcomeContinue = new QPushButton(QStringLiteral("Continue"), pnlWelcome);
    btnWelcomeCancel = new QPushButton(QStringLiteral("Cancel"), pnlWelcome);
    btnWelcomeContinue->setDefault(true);
    buttons->addWidget(btnWelcomeContinue);
    buttons->addWidget(btnWelcomeCancel);
    layout->addLayout(buttons);
    pnlWelcome->setFixedSize(460, 240);
    connect(btnWelcomeContinue, &QPushButton::clicked, this, &TfrmSetup::btnWelcomeContinueClick);
    connect(btnWelcomeCancel, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmSetup::BuildDestinationPage()
{
    pnlDestination = MakePanel(this);
    auto* layout = new QVBoxLayout(pnlDestination);
    layout->addWidget(new QLabel(QStringLiteral("Select a directory  for installation:"), pnlDestination));
    txtPath = new QLineEdit(pnlDestination);
    layout->addWidget(txtPath);
    cboDrive = new QComboBox(pnlDestination);
    // Only ready mounted volumes go into the drive list; roots under /proc and /sys are left out.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !volume.rootPath().startsWith(QLatin1String("/proc"))
            && !volume.rootPath().startsWith(QLatin1String("/sys")))
            cboDrive->addItem(volume.rootPath());
    }
    layout->addWidget(cboDrive);
    FFolders = new QFileSystemModel(this);
    // The folder model lists directories only, without the "." and ".." entries.
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    FFolders->setRootPath(QStringLiteral("/"));
    treFolders = new QTreeView(pnlDestination);
    treFolders->setModel(FFolders);
    // Every column but the first, the name, is hidden, so the tree shows bare folder names.
    for (int column = 1; column < FFolders->columnCount(); ++column)
        treFolders->hideColumn(column);
    treFolders->header()->hide();
    layout->addWidget(treFolders, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnDestinationContinue = new QPushButton(QStringLiteral("Continue"), pnlDestination);
    btnDestinationCancel = new QPushButton(QStringLiteral("Cancel"), pnlDestination);
    btnDestinationContinue->setDefault(true);
    buttons->addWidget(btnDestinationContinue);
    buttons->addWidget(btnDestinationCancel);
    layout->addLayout(buttons);
    pnlDestination->setFixedSize(460, 420);
    connect(btnDestinationContinue, &QPushButton::clicked, this, &TfrmSetup::btnDestinationContinueClick);
    connect(btnDestinationCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(treFolders->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmSetup::treFoldersChange);
    // FLastGoodDrive is the index that cboDriveChange puts back when a chosen root cannot be
    // opened; it is read from currentIndex rather than the signal's argument.
    connect(cboDrive, &QComboBox::activated, this, [this](int) { FLastGoodDrive = cboDrive->currentIndex(); });
    connect(cboDrive, &QComboBox::currentIndexChanged, this, &TfrmSetup::cboDriveChange);
    FLastGoodDrive = cboDrive->currentIndex();
}

// A folder the model gives no valid index for leaves the tree as it was.
void TfrmSetup::MoveTreeTo(const QString& folder)
{
    const QModelIndex index = FFolders->index(folder);
    if (!index.isValid())
        return;
    treFolders->setCurrentIndex(index);
    treFolders->scrollTo(index);
}

void TfrmSetup::btnWelcomeContinueClick()
{
    const QString destination = FFlow->InitialDestination();
    // For a default destination of /opt/corvane the tree moves to /opt, but only when /opt exists
    // as a folder.
    const QString parent = QFileInfo(destination).absolutePath();
    if (QFileInfo(parent).isDir())
        MoveTreeTo(parent);
    txtPath->setText(destination);  // after the tree, whose change also sets the field
    pnlWelcome->hide();
    pnlDestination->show();
    txtPath->setFocus();
}

// Turns the selected folder into a destination under it with exactly one slash: "/" gives
// "/corvane" and "/home/ann" gives "/home/ann/corvane".
void TfrmSetup::treFoldersChange()
{
    QString folder = FFolders->filePath(treFolders->currentIndex());
    // An empty path means no folder is selected, and the field is left as typed.
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    txtPath->setText(folder + QStringLiteral("corvane"));
}

// A negative index comes with an empty combo and is ignored.
void TfrmSetup::cboDriveChange(int index)
{
    if (index < 0)
        return;
    const QString root = cboDrive->itemText(index);
    if (QFileInfo(root).isDir() && QFileInfo(root).isReadable()) {
        MoveTreeTo(root);
        return;
    }
    // The box is shown first, then the old drive is restored; the blocker keeps that restore from
    // re-entering this handler.
    FPrompts->MessageBox(TMessageKind::Error, QStringLiteral("Unable to access ") + root, QString(), TMessageButtons::Ok);
    const QSignalBlocker block(cboDrive);
    cboDrive->setCurrentIndex(FLastGoodDrive);
}

// Runs the destination page's Continue: validation, the backup question, then the expansion on a
// worker thread.
void TfrmSetup::btnDestinationContinueClick()
{
    // A running expansion ignores a second Continue, so two workers never share one flow.
    if (FWorker)
        return;
    // When the flow rejects the path, the destination page stays open for another try.
    if (!FFlow->AcceptDestination(txtPath->text()))
        return;
    pnlDestination->hide();
    FFlow->AskBackup();

    // The progress window and the result fields are reset on each run, because an error sends the
    // user back to this page and the run can start again.
    frmProgress->lblFile->clear();
    frmProgress->gauge->setValue(0);
    // Centres the progress window over the setup window: its top left is the window's centre minus
    // half its own size.
    frmProgress->move(geometry().center() - QPoint(frmProgress->width() / 2, frmProgress->height() / 2));
    frmProgress->show();
    FCancelled = false;
    FExpansionError.clear();
    FExpansionCancelled = false;

    TExpansionEvents events;
    events.Cancelled = &FCancelled;
    // These callbacks run on the worker; each copies its argument into a lambda queued on
    // frmProgress, so the widgets change only on the GUI thread.
    events.FileStarted = [this](const QString& name) {
        QMetaObject::invokeMethod(frmProgress, [this, name] { frmProgress->lblFile->setText(QStringLiteral("Expanding: ") + name); },
                                  Qt::QueuedConnection);
    };
    events.Progress = [this](int gauge) {
        QMetaObject::invokeMethod(frmProgress, [this, gauge] { frmProgress->gauge->setValue(gauge); }, Qt::QueuedConnection);
    };
    // The worker records its outcome in members instead of touching widgets; ExpansionDone reads
    // them after the finished signal.
    FWorker = QThread::create([this, events] {
        try {
            FFlow->Expand(events);
        } catch (const ESetupCancelled&) {
            FExpansionCancelled = true;
        } catch (const ECompressError& error) {
            // The archive's own error is taken before the generic handler, so its Message()
            // becomes the text shown.
            FExpansionError = error.Message();
        } catch (const std::exception& error) {
            FExpansionError = QString::fromLocal8Bit(error.what());
        }
    });
    connect(FWorker, &QThread::finished, this, &TfrmSetup::ExpansionDone);
    FWorker->start();
}

// Yes only raises the flag; the expansion stops at its next check and ExpansionDone then handles
// the cancel.
void TfrmSetup::btnProgressCancelClick()
{
    if (!FWorker)
        return;
    if (FPrompts->MessageBox(TMessageKind::Warning, SetupCloseQuestion, QString(), TMessageButtons::YesNo) == prYes)
        FCancelled = true;
}

// Runs on the GUI thread once the worker has finished, and ends the run in one of three ways:
// cancelled, failed expansion or failed finish.
void TfrmSetup::ExpansionDone()
{
    // The thread object is deleted later rather than here, because this slot was called from its
    // own finished signal; clearing FWorker makes Running() false and keeps closeEvent from
    // waiting.
    FWorker->deleteLater();
    FWorker = nullptr;
    frmProgress->hide();
    if (FExpansionCancelled) {
        FFlow->Abandon();
        FCompleted = true;  // the user has already answered the close question
        emit setupFailed(QString());
        close();
        return;
    }
    // A failed expansion closes the log, shows the error and reopens the destination page, so the
    // user can choose another folder and continue again.
    if (!FExpansionError.isEmpty()) {
        FFlow->Abandon();
        FPrompts->ShowError(FExpansionError);
        pnlDestination->show();
        emit setupFailed(FExpansionError);
        return;
    }
    try {
        // Finish may still raise (for example while writing the uninstall entry or shortcuts); the
        // README opens through the desktop's handler for local files.
        FFlow->Finish([](const QString& readme) { QDesktopServices::openUrl(QUrl::fromLocalFile(readme)); });
    } catch (const std::exception& error) {
        FFlow->Abandon();
        FPrompts->ShowError(QString::fromLocal8Bit(error.what()));
        emit setupFailed(QString::fromLocal8Bit(error.what()));
        return;
    }
    // FCompleted is set before close() so closeEvent accepts without asking the close question.
    FCompleted = true;
    emit setupCompleted();
    close();
}

void TfrmSetup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A vertical gradient from pure blue at the top to black at the bottom.
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 255));
    shade.setColorAt(1, QColor(0, 0, 0));
    painter.fillRect(rect(), shade);

    QFont title = font();
    title.setPointSize(36);
    title.setBold(true);
    title.setItalic(true);
    painter.setFont(title);
    // The title is drawn twice, black shifted 4 pixels right and down and then white, which gives
    // it a drop shadow.
    painter.setPen(Qt::black);
    painter.drawText(QPoint(34, 74), SetupTitle);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(30, 70), SetupTitle);

    QFont by = font();
    by.setPointSize(14);
    by.setItalic(true);
    painter.setFont(by);
    // The byline uses the same shadow trick with a 2-pixel offset and a light yellow face.
    painter.setPen(Qt::black);
    painter.drawText(QPoint(42, 108), QStringLiteral("by: Halvex, Inc."));
    painter.setPen(QColor(0xFF, 0xFF, 0x80));
    painter.drawText(QPoint(40, 106), QStringLiteral("by: Halvex, Inc."));
}

// A 460 by 240 welcome page in a 1024 by 700 window goes to (282, 230).
void TfrmSetup::CentrePages()
{
    for (QWidget* page : {pnlWelcome, pnlDestination})
        page->move((width() - page->width()) / 2, (height() - page->height()) / 2);
}

void TfrmSetup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CentrePages();
}

void TfrmSetup::closeEvent(QCloseEvent* event)
{
    // A finished or already-confirmed run closes without asking.
    if (FCompleted) {
        event->accept();
        return;
    }
    // Any answer other than Yes keeps the window open and the run going.
    if (FPrompts->MessageBox(TMessageKind::Warning, SetupCloseQuestion, QString(), TMessageButtons::YesNo) != prYes) {
        event->ignore();
        return;
    }
    if (FWorker) {
        // The expansion stops at its next step and removes the file it was writing.
        FCancelled = true;
        // Waiting here blocks the GUI until the worker returns, so the window never closes while
        // the expansion still writes.
        FWorker->wait();
    }
    event->accept();
}
