#pragma once
// "Preferences" (TfrmPref): the nine pages over a TPreferencesForm. The dialog fills its controls
// from the form, reads them back into one, and on "&OK" hands it to the caller's save step, which
// checks it, writes corvane.ini and applies it; a refusal keeps the dialog open on the page and
// field it names.
#include "client/dialogs/PreferencesForm.h"

#include <QDialog>
#include <QFont>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TPrompts;

struct TPreferencesServices {
    TPrompts* Prompts = nullptr;  // messages and the folder browser
    // The open-file dialog: title and filter; an empty answer is Cancel. Unset: Qt's own.
    std::function<QString(const QString& title, const QString& filter)> OpenFile;
    // "!" beside a sound list: the kind chosen and the wave file.
    std::function<void(int kind, const QString& file)> PlaySound;
    // "&OK": write and apply; a refusal keeps the dialog open.
    std::function<std::optional<TPreferenceRefusal>(TPreferencesForm& form)> Save;
    QFont SampleFont;             // the local file list's font
};

class TfrmPref : public QDialog {
    Q_OBJECT
public:
    TfrmPref(const TPreferencesForm& form, TPreferencesServices services, QWidget* parent = nullptr);

    // The form as the controls show it now (nothing trimmed or checked yet).
    TPreferencesForm Form() const;
    QTabWidget* Pages() const { return pages_; }

    void btnOKClick();

private:
    QWidget* GeneralPage();
    QWidget* AdvancedPage();
    QWidget* ViewPage();
    QWidget* OptionsPage();
    QWidget* TransferPage();
    QWidget* SkipPage();
    QWidget* EditorsPage();
    QWidget* DDEPage();
    QWidget* ProxyPage();
    void Fill(const TPreferencesForm& form);
    void WireEnabling();
    void BrowseFolder(QLineEdit* field, const QString& title, bool logFile);
    void BrowseFile(QLineEdit* field, const QString& title, const QString& filter);
    void CheckRangeOnLeave(QLineEdit* field, int lowest, int highest);

    TPreferencesForm initial_;
    TPreferencesServices services_;
    QTabWidget* pages_ = nullptr;
    QFont font_;
    bool fontChosen_ = false;

    // General
    QLineEdit *txtEmail_, *txtLocalPath_, *txtLogFile_, *txtViewer_;
    QCheckBox* chkLog_;
    QAbstractButton *radDefault_, *radViewer_;
    // Advanced
    QLineEdit *txtTimeout_, *txtRetry_, *txtRetryDelay_, *txtConnectWAV_, *txtTransferWAV_;
    QComboBox *cboDoubleClick_, *cboConnectSound_, *cboTransferSound_;
    QCheckBox* chkShowSiteManager_;
    // View
    QButtonGroup *grpSortBy_, *grpSortAlpha_;
    QCheckBox *chkLocalRefresh_, *chkAutoSizeLocal_, *chkRemoteRefresh_, *chkAutoSizeRemote_, *chkSelectLine_,
        *chkHideHeader_;
    // Options
    QLabel* pnlFont_;
    QCheckBox *chkConfirmDelete_, *chkConfirmExit_, *chkConfirmQueue_, *chkConfirmMove_, *chkPreserveDate_, *chkHide_,
        *chkShowHidden_, *chkAutoSave_, *chkShowMsg_, *chkShowDirMsg_, *chkIdle_, *chkFreeSpace_, *chkRestoreState_;
    QLineEdit* txtIdleInterval_;
    // Transfer
    QButtonGroup *grpFileCase_, *grpTransferSpeed_;
    QComboBox *cboDuplicateLocal_, *cboDuplicateRemote_, *cboTransferOption_;
    // Skip List
    QCheckBox *chkEnableSkip_, *chkSkipNullFile_, *chkSkipEmptyDir_;
    QListWidget* SkipList_;
    QLineEdit* txtSkipName_;
    QPushButton *btnSkipAdd_, *btnSkipDelete_;
    // Editors
    QLineEdit *txtEditor_, *txtEditExtension_, *txtEditEditor_;
    QTreeWidget* EditorList_;
    QPushButton *btnEditorAdd_, *btnEditorDelete_;
    // DDE
    QLineEdit *txtService_, *txtTopic_, *txtCommand_;
    QCheckBox *chkDDEPrompt_, *chkDDEFilter_, *chkDDEShow_;
    // Proxy
    QCheckBox *chkPasvMode_, *chkEnableProxy_;
    QLineEdit *txtProxyHost_, *txtProxyPort_, *txtProxyUser_, *txtProxyPass_;
    QButtonGroup* grpPasvMode_;
    QPlainTextEdit* MemoProxy_;
};
