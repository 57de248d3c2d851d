#pragma once
// "Site Manager" (TfrmSite) and "Add Site" / "Move Site" (TfrmSiteGroup): the windows over
// TSiteManager and the site database. The windows only show the model and forward the user's
// actions; every rule lives in TSiteManager.
#include "client/sites/SiteManager.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;

class TfrmSite : public QDialog {
    Q_OBJECT
public:
    TfrmSite(TSiteDatabase& sites, TPrompts& prompts, TSiteStatsSource* stats, bool autoSave, QWidget* parent = nullptr);

    TSiteManager& Manager() { return manager_; }
    // The site "C&onnect" chose, once the dialog closed with it.
    const QString& ConnectSite() const { return connectSite_; }
    // Opens on the group of that site with it loaded (Edit Current Site).
    void OpenOnSite(const QString& siteName);

    // Controls by the names the dialog's description gives them.
    QComboBox* GroupList = nullptr;
    QListWidget* SiteList = nullptr;
    QPushButton *btnAddSite = nullptr, *btnEdit = nullptr, *btnDeleteSite = nullptr;
    QPushButton *btnAddGroup = nullptr, *btnDeleteGroup = nullptr, *btnImportSite = nullptr;
    QPushButton *btnConnect = nullptr, *btnExit = nullptr, *btnSave = nullptr, *btnRevert = nullptr;
    QPushButton *btnRename = nullptr, *btnBrowseLocal = nullptr, *btnResetStats = nullptr;
    QStackedWidget* infoFrame = nullptr;
    QTabWidget* tabSiteInfo = nullptr;
    QLineEdit *txtSiteName = nullptr, *txtServer = nullptr, *txtPort = nullptr, *txtUsername = nullptr;
    QLineEdit *txtPassword = nullptr, *txtLocalPath = nullptr, *txtRemotePath = nullptr, *txtAccount = nullptr;
    QLineEdit *txtTimeout = nullptr, *txtRetry = nullptr, *txtLocalFilter = nullptr, *txtRemoteFilter = nullptr;
    QCheckBox *chkAnonymous = nullptr, *chkSavePass = nullptr;
    QCheckBox *chkAntiIdle = nullptr, *chkRestoreState = nullptr, *chkLog = nullptr, *chkRenameExt = nullptr,
              *chkShowhidden = nullptr;
    QPlainTextEdit* SiteMemo = nullptr;
    QComboBox* cboServerType = nullptr;
    QComboBox *cboSecurity = nullptr, *cboEncoding = nullptr;
    QLabel* lblTrustedCert = nullptr;
    QPushButton* btnForgetCert = nullptr;
    QRadioButton* grpTransMode[4] = {};
    QLabel *lblConnects = nullptr, *lblLastConnected = nullptr, *lblFilesUp = nullptr, *lblFilesDown = nullptr,
           *lblBytesUp = nullptr, *lblBytesDown = nullptr;

    // Shows the model in the controls (after every command).
    void ShowModel();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildGeneralPage();
    QWidget* BuildAdvancedPage();
    QWidget* BuildStatsPage();
    void ControlEdited();
    TSiteForm FormFromControls() const;
    void Run(void (TSiteManager::*command)());
    void ConnectClick();
    void ExitClick();
    void ShowSitePopup(const QPoint& pos);

    TSiteManager manager_;
    TSiteDatabase& sites_;
    QString connectSite_;
    bool showing_ = false;
    bool closedOnce_ = false;
};

// "Add Site", or "Move Site" without the name.
class TfrmSiteGroup : public QDialog {
    Q_OBJECT
public:
    // `sites` checks the name (not in "Move Site").
    TfrmSiteGroup(const QStringList& groups, TSiteDatabase* sites, bool moveSite, QWidget* parent = nullptr);

    QComboBox* txtSiteGroup = nullptr;
    QLineEdit* txtSiteName = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    QString Group() const;
    QString SiteName() const;

    void btnOKClick();

private:
    TSiteDatabase* sites_;
    bool moveSite_;
};
