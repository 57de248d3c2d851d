#pragma once
// The quick-connect bar above the panes: the site-list button, the server field with the login
// history, the user, password and port fields, and the transfer-mode panel. It is connection
// control's view of what the user typed, and of the session's menu entries (Connect, Disconnect,
// Anti-Idle, Site Resumes) through the window's actions.
#include "client/session/ConnectionParts.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
struct TMainActions;

class TQuickConnectBar : public QWidget, public corvane::session::TQuickConnectView {
    Q_OBJECT
public:
    TQuickConnectBar(TMainActions& actions, QWidget* parent = nullptr);

    // ---- TQuickConnectView ----
    corvane::session::TQuickConnectFields Fields() const override;
    void SetFields(const corvane::session::TQuickConnectFields& fields) override;
    QStringList& LoginHistory() override { return loginHistory_; }
    void LoginHistoryChanged() override;
    QString ChosenHistoryPassword() const override;
    void SetConnectEnabled(bool on) override;
    bool ConnectEnabled() const override;
    void SetDisconnectEnabled(bool on) override;
    int CurrentTransferMode() const override;
    void SetTransferModeDisplay(int mode) override;
    bool AntiIdleChecked() const override;
    void SetAntiIdleChecked(bool on) override;
    void SetSiteResumesChecked(bool on) override;

    // The transfer-mode panel's click: "Auto" -> "ASCII" -> "Binary" -> "Auto".
    void pnlTransferModeClick();

    QComboBox* ServerField() const { return txtFTPServer_; }
    QLineEdit* UserField() const { return txtUser_; }
    QLineEdit* PasswordField() const { return txtPassword_; }
    QLineEdit* PortField() const { return txtPort_; }
    QLabel* TransferModePanel() const { return pnlTransferMode_; }
    QWidget* PromptPanel() const { return pnlPrompts_; }
    QToolButton* SiteButton() const { return siteButton_; }

signals:
    // Enter in one of the four fields (the key is swallowed).
    void enterPressed();
    // The user typed into the server field or chose from its list.
    void serverFieldEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainActions& actions_;
    QStringList loginHistory_;
    QToolButton* siteButton_ = nullptr;
    QComboBox* txtFTPServer_ = nullptr;
    QWidget* pnlPrompts_ = nullptr;
    QLineEdit* txtUser_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QLineEdit* txtPort_ = nullptr;
    QLabel* pnlTransferMode_ = nullptr;
};
