/*
 * Builds the two pane widgets: a path box, a TCorvListView that takes the remaining height, and a
 * count line. The base class filters events on the list view's item views and turns focus, mouse
 * and key events into its own signals, which TPanes and the controllers receive. Attach stores the
 * controller, wires its signals to the widgets and the widgets' input to it, then fills the path
 * box; ShowPathBox reads the controller, so it needs Attach first. The local path box gets a
 * delegate that indents items by level.
 */
#include "client/panes/PaneWidgets.h"

#include "client/panes/FreeSpace.h"
#include "client/panes/LocalPaneController.h"
#include "client/panes/PaneTypes.h"
#include "client/panes/RemotePaneController.h"
#include "controls/PlainText.h"
#include "controls/corvview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

QList<QIcon> PaneKindIcons()
{
    QStyle* style = QApplication::style();
    // The order matches the PaneEntryKind values 0 to 3, because a row's kind is used as its icon
    // index.
    return {style->standardIcon(QStyle::SP_FileDialogToParent), style->standardIcon(QStyle::SP_DirIcon),
            style->standardIcon(QStyle::SP_FileLinkIcon), style->standardIcon(QStyle::SP_FileIcon)};
}

TPaneWidget::TPaneWidget(int tag, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    pathBox_ = new QComboBox(this);
    view_ = new TCorvListView(this);
    countLine_ = new QLabel(this);
    countLine_->setTextFormat(Qt::PlainText);
    countLine_->setAutoFillBackground(true);
    countLine_->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(pathBox_);
    layout->addWidget(view_, 1);
    layout->addWidget(countLine_);

    view_->SetTag(tag);
    view_->SetMultiSelect(true);
    view_->AutoSort = true;
    const QList<QIcon> icons = PaneKindIcons();
    view_->SetImageLists(icons, icons);
    // activated goes out before contextMenuAt, so this pane is already the active one when the
    // menu is built.
    view_->OnContextMenu = [this](TCorvListView&, const QPoint& pos) {
        emit activated();
        emit contextMenuAt(pos);
    };
    SetCountLineFocused(false);
    // Only item views that already exist under the list view at this point are watched.
    WatchViews();
}

void TPaneWidget::WatchViews()
{
    for (QAbstractItemView* v : view_->findChildren<QAbstractItemView*>()) {
        v->installEventFilter(this);
        // Both the view and its viewport: mouse presses and releases arrive at the viewport, focus
        // and keys at the view.
        v->viewport()->installEventFilter(this);
    }
}

bool TPaneWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        SetCountLineFocused(true);
        emit activated();
        break;
    case QEvent::FocusOut:
        SetCountLineFocused(false);
        emit focusLeft();
        break;
    case QEvent::MouseButtonPress:
        emit activated();
        break;
    case QEvent::MouseButtonRelease:
        emit buttonReleased();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // These three keys are consumed so the item view does not act on them; the controller
        // decides what they do. Every other event goes on to the view.
        if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit keyPressed(key);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TPaneWidget::SetCountLineFocused(bool focused)
{
    QPalette palette = countLine_->palette();
    // The label fills its background, so the Window role is the colour shown: the palette's Dark
    // while focused, Button otherwise.
    palette.setColor(QPalette::Window, palette.color(focused ? QPalette::Dark : QPalette::Button));
    countLine_->setPalette(palette);
}

// ---------------------------------------------------------------------------------------------

TLocalPane::TLocalPane(QWidget* parent) : TPaneWidget(LocalPaneTag, parent)
{
    view_->AddColumn(QStringLiteral("Name"), 100);
    view_->AddColumn(QStringLiteral("Size"), 65, Qt::AlignRight);
    view_->AddColumn(QStringLiteral("Date"), 100);
    // The delegate is owned by the path box and reads each item's LevelRole.
    pathBox_->setItemDelegate(new TLocalPathBoxDelegate(pathBox_));
}

void TLocalPane::Attach(TLocalPaneController& controller)
{
    controller_ = &controller;
    connect(&controller, &TLocalPaneController::pathBoxChanged, this, &TLocalPane::ShowPathBox);
    connect(&TFreeSpace::Instance(), &TFreeSpace::known, this, [this] {
        // A free-space figure that arrives later is shown by rebuilding the whole list, which is
        // skipped while the popup list is visible.
        if (!pathBox_->view()->isVisible())  // never rebuild the list under the user's pointer
            ShowPathBox();
    });
    connect(&controller, &TLocalPaneController::countTextChanged, countLine_, &QLabel::setText);
    connect(&controller, &TLocalPaneController::focusRequested, this, [this] { view_->setFocus(); });
    connect(pathBox_, &QComboBox::activated, &controller, &TLocalPaneController::LocalPathBoxChange);
    view_->OnDblClick = [&controller](TCorvListView&, int row) { controller.LocalDblClick(row); };
    // Only Backspace, Return and Enter are emitted as keyPressed, so any key that is not Backspace
    // is an Enter.
    connect(this, &TPaneWidget::keyPressed, &controller, [&controller](int key) {
        if (key == Qt::Key_Backspace)
            controller.BackspaceKey();
        else
            controller.EnterKey();
    });
    ShowPathBox();
}

void TLocalPane::ShowPathBox()
{
    QStyle* style = QApplication::style();
    const QIcon drive = style->standardIcon(QStyle::SP_DriveHDIcon);
    const QIcon closed = style->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
    // Clearing and refilling the box emit no signals while the blocker lives.
    const QSignalBlocker blocker(pathBox_);
    pathBox_->clear();
    for (const TPathBoxItem& item : controller_->PathBoxItems()) {
        QString name;
        QIcon icon;
        if (item.Level == 1) {
            // Level 1 items are roots with the trailing separator cut off unless the path is one
            // character: "C:/" shows as "C:" plus the free-space suffix, "/" stays "/".
            name = QDir::toNativeSeparators(item.Path.size() > 1 ? item.Path.chopped(1) : item.Path)
                + TFreeSpace::Instance().Suffix(item.Path);
            icon = item.Current ? open : drive;
        } else {
            // Deeper paths end in "/", so the folder name is the second section from the end:
            // "/usr/lib/" gives "lib".
            name = item.Path.section(QLatin1Char('/'), -2, -2);
            icon = item.Current ? open : closed;
        }
        // The item's data is item.Text(), the full path is its tooltip, and the level goes into
        // LevelRole for the delegate.
        pathBox_->addItem(icon, name, item.Text());
        pathBox_->setItemData(pathBox_->count() - 1, item.Level, TLocalPathBoxDelegate::LevelRole);
        pathBox_->setItemData(pathBox_->count() - 1, PlainToolTip(item.Path), Qt::ToolTipRole);
    }
    pathBox_->setCurrentIndex(controller_->PathBoxIndex());
}

// ---------------------------------------------------------------------------------------------

TRemotePane::TRemotePane(QWidget* parent) : TPaneWidget(RemotePaneTag, parent)
{
    view_->AddColumn(QStringLiteral("Name"), 100);
    view_->AddColumn(QStringLiteral("Size"), 65, Qt::AlignRight);
    view_->AddColumn(QStringLiteral("Date"), 90);
    view_->AddColumn(QStringLiteral("Attrib"), 50);
    // Stays disabled until ShowPathBox applies the controller's PathBoxEnabled.
    pathBox_->setEnabled(false);
}

void TRemotePane::Attach(TRemotePaneController& controller)
{
    controller_ = &controller;
    connect(&controller, &TRemotePaneController::pathBoxChanged, this, &TRemotePane::ShowPathBox);
    connect(&controller, &TRemotePaneController::countTextChanged, countLine_, &QLabel::setText);
    connect(pathBox_, &QComboBox::activated, &controller, &TRemotePaneController::RemotePathBoxChange);
    view_->OnDblClick = [&controller](TCorvListView&, int row) { controller.RemoteDblClick(row); };
    connect(this, &TPaneWidget::keyPressed, &controller, [&controller](int key) {
        if (key == Qt::Key_Backspace)
            controller.BackspaceKey();
        else
            controller.EnterKey();
    });
    ShowPathBox();
}

void TRemotePane::ShowPathBox()
{
    const QSignalBlocker blocker(pathBox_);
    pathBox_->clear();
    pathBox_->addItems(controller_->PathBoxItems());
    pathBox_->setCurrentIndex(controller_->PathBoxIndex());
    pathBox_->setEnabled(controller_->PathBoxEnabled());
}

// ---------------------------------------------------------------------------------------------

void TLocalPathBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem indented = option;
    const int level = index.data(LevelRole).toInt();
    // Levels 0 and 1 are not indented and each further level adds 8 pixels: level 3 starts 16
    // pixels in. An item without LevelRole reads as 0.
    indented.rect.adjust(8 * std::max(0, level - 1), 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
}

QSize TLocalPathBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Widened by the same indent so the shifted text still fits.
    size.rwidth() += 8 * std::max(0, index.data(LevelRole).toInt() - 1);
    return size;
}
