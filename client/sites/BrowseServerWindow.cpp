/*
 * Shows one server browser's listing: a path box, a sorted file list and a console, with a
 * "&Browser" menu and a list popup whose commands all go to a TServerBrowser that does the work.
 * The browser's signals drive the window back: status text, busy state, console lines, a cleared
 * list when a listing starts and rebuilt rows and path items when it is done. Because the list
 * sorts its own rows, each list row is mapped back to the browser's row index by caption before
 * being handed over. Open sets the title and session and shows the window, which deletes itself
 * once closed.
 */
#include "client/sites/BrowseServerWindow.h"

#include "client/panes/FitColumns.h"
#include "client/panes/PathHelpers.h"
#include "controls/cXConsole.h"
#include "controls/corvview.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

TfrmBrowseServer::TfrmBrowseServer(TPrompts& prompts, QWidget* parent) : QMainWindow(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("frmBrowseServer"));
    // Closing destroys the window, so the browser is told in closeEvent before that happens.
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new TServerBrowser(prompts, this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    BrowsePathBox = new QComboBox(central);
    BrowsePathBox->setObjectName(QStringLiteral("BrowsePathBox"));
    layout->addWidget(BrowsePathBox);
    auto* splitter = new QSplitter(Qt::Vertical, central);
    Browse = new TCorvListView(splitter);
    Browse->setObjectName(QStringLiteral("Browse"));
    Browse->SetTag(10);
    Browse->AddColumn(QStringLiteral("Name"), 150);
    Browse->AddColumn(QStringLiteral("Size"), 85, Qt::AlignRight);
    Browse->AddColumn(QStringLiteral("Date"), 85);
    Browse->AddColumn(QStringLiteral("Attrib"), 80);
    Browse->SetViewStyle(vsReport);
    Browse->SetMultiSelect(true);
    Browse->AutoSort = true;
    QStyle* s = style();
    // Each row's Icon value in ShowRows indexes this list, so the order of these four icons
    // matters.
    const QList<QIcon> icons{s->standardIcon(QStyle::SP_FileDialogToParent), s->standardIcon(QStyle::SP_DirIcon),
                             s->standardIcon(QStyle::SP_FileLinkIcon), s->standardIcon(QStyle::SP_FileIcon)};
    Browse->SetImageLists(icons, icons);
    Memo1 = new TcXConsole(splitter);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->SetVerticalScrollBar(true);
    Memo1->URLRecognize = false;
    splitter->addWidget(Browse);
    splitter->addWidget(Memo1);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    StatusPanel = new QLabel(this);
    statusBar()->addWidget(StatusPanel, 1);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Browser"));
    menu->setObjectName(QStringLiteral("mnuBrowser"));
    auto add = [this](QMenu* m, const QString& text, auto handler, const QKeySequence& key = {}) {
        QAction* a = m->addAction(text, this, handler);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    // Each selected list row is turned into the browser's row index, in the order SelectedRows
    // gives them.
    auto queue = [this] {
        std::vector<int> rows;
        for (const int row : Browse->SelectedRows())
            rows.push_back(BrowserRow(row));
        browser_->Queue(rows);
    };
    auto edit = [this] { browser_->Edit(FirstSelected()); };
    auto view = [this] { browser_->View(FirstSelected()); };
    auto close = [this] { browser_->CloseClick(); };
    // The menu bar and the popup share these handlers, but only the menu bar entry gets the Ctrl+Q
    // shortcut.
    mnuQueue = add(menu, QStringLiteral("&Queue"), queue, QKeySequence(Qt::CTRL | Qt::Key_Q));
    mnuEdit = add(menu, QStringLiteral("&Edit"), edit);
    mnuView = add(menu, QStringLiteral("&View"), view);
    mnuChangeDir = add(menu, QStringLiteral("&Change Dir"), [this] { mnuChangeDirClick(); });
    mnuClose = add(menu, QStringLiteral("&Close"), close);
    connect(menu, &QMenu::aboutToShow, this, &TfrmBrowseServer::UpdateMenus);
    listMenu_ = new QMenu(this);
    add(listMenu_, QStringLiteral("&Queue"), queue);
    add(listMenu_, QStringLiteral("&Edit"), edit);
    add(listMenu_, QStringLiteral("&View"), view);
    add(listMenu_, QStringLiteral("&Change Dir"), [this] { mnuChangeDirClick(); });
    add(listMenu_, QStringLiteral("E&xit"), close);
    // The popup's actions are enabled by position, so this relies on the add order above: Queue,
    // Edit and View need a selection, Change Dir needs the browser idle, and Exit is always left
    // enabled.
    Browse->OnContextMenu = [this](TCorvListView&, const QPoint& globalPos) {
        const QList<QAction*> actions = listMenu_->actions();
        const bool any = Browse->SelectedCount() > 0;
        actions[0]->setEnabled(any);
        actions[1]->setEnabled(any);
        actions[2]->setEnabled(any);
        actions[3]->setEnabled(!browser_->Busy);
        listMenu_->exec(globalPos);
    };
    Browse->OnDblClick = [this](TCorvListView&, int row) {
        // Acts only when the click hit a row (row >= 0) and something is selected.
        if (row >= 0 && Browse->SelectedCount() > 0)
            browser_->DoubleClick(BrowserRow(row));
    };

    connect(BrowsePathBox, &QComboBox::activated, this, [this](int index) {
        browser_->ChangeDirectory(BrowsePathBox->itemText(index));
    });
    connect(browser_, &TServerBrowser::statusChanged, StatusPanel, &QLabel::setText);
    connect(browser_, &TServerBrowser::busyChanged, this, [this](bool busy) {
        BrowsePathBox->setEnabled(!busy);
        Browse->setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
    });
    connect(browser_, &TServerBrowser::consoleLine, this, [this](const QString& text, bool command) {
        // Commands and other console lines get two different colour values.
        Memo1->AddLine(text, command ? 0x008000u : 0x800000u);
    });
    connect(browser_, &TServerBrowser::listingStarted, this, [this] {
        // The rows are emptied as soon as a listing starts, so stale entries are not acted on
        // while it runs.
        Browse->BeginUpdate();
        Browse->Model().ClearRows();
        Browse->EndUpdate();
    });
    connect(browser_, &TServerBrowser::listingDone, this, &TfrmBrowseServer::ShowRows);
    connect(browser_, &TServerBrowser::closeRequested, this, &QWidget::close);
    resize(560, 460);
}

TfrmBrowseServer::~TfrmBrowseServer() = default;

void TfrmBrowseServer::Open(const TBrowseSession& session, const QString& sessionTitle, bool selectLine)
{
    Browse->SetRowSelect(selectLine);
    setWindowTitle(QStringLiteral("Browsing ") + sessionTitle);
    browser_->Open(session);
    show();
}

int TfrmBrowseServer::FirstSelected() const
{
    const std::vector<int> rows = Browse->SelectedRows();
    // The lowest list index is the topmost selected row in the current sort order; it gives -1
    // when nothing is selected.
    return rows.empty() ? -1 : BrowserRow(*std::min_element(rows.begin(), rows.end()));
}

int TfrmBrowseServer::BrowserRow(int listRow) const
{
    // The list sorts its rows; names are unique within one listing.
    const QString caption = Browse->Model().Caption(listRow);
    // This is a linear search by caption: if sorting shows "b.txt" at list row 0 while browser
    // Rows holds "a" then "b.txt", the result is 1, and it is -1 when no caption matches.
    for (std::size_t i = 0; i < browser_->Rows.size(); ++i) {
        if (browser_->Rows[i].Caption == caption)
            return int(i);
    }
    return -1;
}

void TfrmBrowseServer::ShowRows()
{
    Browse->BeginUpdate();
    TCorvListModel& model = Browse->Model();
    model.ClearRows();
    for (const TBrowseRow& r : browser_->Rows) {
        TListRow row;
        row.Caption = r.Caption;
        row.SubItems = {r.Size, r.Date, r.Attrib};
        row.ImageIndex = r.Icon;
        model.AddRow(row);
    }
    Browse->EndUpdate();
    // The rows are sorted on the name column only after EndUpdate, so the browser's own order is
    // replaced by the list's order.
    Browse->SortBy(0, true, false);
    FitColumns(*Browse);
    // QComboBox::activated fires only on a user choice, so refilling the box here does not start
    // another ChangeDirectory.
    BrowsePathBox->clear();
    BrowsePathBox->addItems(browser_->PathItems);
    BrowsePathBox->setCurrentIndex(0);
}

void TfrmBrowseServer::UpdateMenus()
{
    const bool any = Browse->SelectedCount() > 0;
    mnuQueue->setEnabled(any);
    mnuView->setEnabled(any);
    mnuEdit->setEnabled(any);
    // Queue, View and Edit need a selection, and Change Dir needs the browser to be idle, the same
    // rules the popup applies.
    mnuChangeDir->setEnabled(!browser_->Busy);
}

void TfrmBrowseServer::mnuChangeDirClick()
{
    // The prompt starts from the current directory; a cancelled prompt changes nothing.
    QString directory = browser_->BrowseDirectory;
    if (!prompts_.InputBox(QStringLiteral("Change Directory"), QStringLiteral("New Directory"), directory))
        return;
    browser_->ChangeDirectory(AddTrailingSeparator(directory));
}

void TfrmBrowseServer::closeEvent(QCloseEvent* event)
{
    // The browser is told first, and then the base class accepts the close.
    browser_->WindowClosing();
    QMainWindow::closeEvent(event);
}

void TfrmBrowseServer::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The columns are refit after the base resize so that they use the new width.
    FitColumns(*Browse);
}
