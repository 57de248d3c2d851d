#pragma once
// The pane widgets: a path box above a TCorvListView and a count line below it. They show what
// their controller holds and forward mouse, key and focus events; the logic is in the
// controllers and TPanes.
#include <QStyledItemDelegate>
#include <QWidget>

class QComboBox;
class QLabel;
class TCorvListView;
class TLocalPaneController;
class TRemotePaneController;

class TPaneWidget : public QWidget {
    Q_OBJECT
public:
    TCorvListView& View() const { return *view_; }
    TCorvListView* List() const { return view_; }
    QComboBox* PathBox() const { return pathBox_; }
    QLabel* CountPanel() const { return countLine_; }
    // The count line takes the button-shadow colour while the pane has the focus.
    void SetCountLineFocused(bool focused);

signals:
    void activated();                         // a mouse press or the focus: this pane is active
    void contextMenuAt(const QPoint& globalPos);
    void buttonReleased();
    void focusLeft();
    void keyPressed(int key);

protected:
    TPaneWidget(int tag, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void WatchViews();

    TCorvListView* view_;
    QComboBox* pathBox_;
    QLabel* countLine_;
};

class TLocalPane : public TPaneWidget {
    Q_OBJECT
public:
    explicit TLocalPane(QWidget* parent = nullptr);
    void Attach(TLocalPaneController& controller);

private:
    void ShowPathBox();
    TLocalPaneController* controller_ = nullptr;
};

class TRemotePane : public TPaneWidget {
    Q_OBJECT
public:
    explicit TRemotePane(QWidget* parent = nullptr);
    void Attach(TRemotePaneController& controller);

private:
    void ShowPathBox();
    TRemotePaneController* controller_ = nullptr;
};

// Draws the local path box's items: the folder's name and icon, indented 8 pixels per level
// while the list is open; the current directory with the open-folder icon.
class TLocalPathBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int LevelRole = Qt::UserRole + 1;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The icons of the four row kinds (parent, folder, link, file), in kind order.
QList<QIcon> PaneKindIcons();
