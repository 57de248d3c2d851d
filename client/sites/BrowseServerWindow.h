#pragma once
// The server browser's window (TfrmBrowseServer): path box, file list, console and status bar over
// TServerBrowser. Not modal, a top-level window of its own; it deletes itself when closed.
#include "client/sites/ServerBrowser.h"

#include <QMainWindow>

class QComboBox;
class QLabel;
class QMenu;
class TCorvListView;
class TcXConsole;

class TfrmBrowseServer : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmBrowseServer(TPrompts& prompts, QWidget* parent = nullptr);
    ~TfrmBrowseServer() override;

    TServerBrowser& Browser() { return *browser_; }

    // "SelectLine": whole rows selected; `sessionTitle` names the session in the caption.
    void Open(const TBrowseSession& session, const QString& sessionTitle, bool selectLine);

    QComboBox* BrowsePathBox = nullptr;
    TCorvListView* Browse = nullptr;
    TcXConsole* Memo1 = nullptr;
    QLabel* StatusPanel = nullptr;
    QAction *mnuQueue = nullptr, *mnuEdit = nullptr, *mnuView = nullptr, *mnuChangeDir = nullptr, *mnuClose = nullptr;

    void mnuChangeDirClick();
    void UpdateMenus();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowRows();
    int FirstSelected() const;
    int BrowserRow(int listRow) const;

    TServerBrowser* browser_ = nullptr;
    TPrompts& prompts_;
    QMenu* listMenu_ = nullptr;
};
