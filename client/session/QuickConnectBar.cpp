/*
 * Builds the bar's widgets and serves connection control through the view interface: field texts
 * go out and in as one struct, the connect, disconnect and menu states live on the window's
 * actions, and the transfer mode is kept only as the panel's text. One event filter on the fields
 * and the mode panel turns a plain Enter into the enterPressed signal and a mouse release on the
 * panel into a mode step. The server field's list mirrors the login history with the passwords
 * hidden and carried as item data.
 */
#include "client/session/QuickConnectBar.h"

#include "client/session/MainActions.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

using namespace corvane::session;

TQuickConnectBar::TQuickConnectBar(TMainActions& actions, QWidget* parent) : QWidget(parent), actions_(actions)
{
    setObjectName(QStringLiteral("QuickConnectBar"));
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);

    siteButton_ = new QToolButton(this);
    siteButton_->setObjectName(QStringLiteral("btnFTPServer"));
    siteButton_->setText(QStringLiteral("FTP Server"));
    siteButton_->setToolTip(QStringLiteral("Click for site list"));
    bar->addWidget(siteButton_);

    txtFTPServer_ = new QComboBox(this);
    txtFTPServer_->setObjectName(QStringLiteral("txtFTPServer"));
    txtFTPServer_->setEditable(true);
    // NoInsert keeps typed text out of the list, so the list holds only what LoginHistoryChanged
    // fills in.
    txtFTPServer_->setInsertPolicy(QComboBox::NoInsert);
    txtFTPServer_->setToolTip(QStringLiteral("IP:<user>:<pass>:<port>"));
    txtFTPServer_->setMinimumWidth(200);
    bar->addWidget(txtFTPServer_, 1);

    pnlPrompts_ = new QWidget(this);
    pnlPrompts_->setObjectName(QStringLiteral("pnlPrompts"));
    auto* prompts = new QHBoxLayout(pnlPrompts_);
    prompts->setContentsMargins(0, 0, 0, 0);
    prompts->setSpacing(4);
    txtUser_ = new QLineEdit(pnlPrompts_);
    txtUser_->setObjectName(QStringLiteral("txtUser"));
    txtUser_->setToolTip(QStringLiteral("Username (leave blank for anonymous)"));
    txtUser_->setPlaceholderText(QStringLiteral("User"));
    txtPassword_ = new QLineEdit(pnlPrompts_);
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->setToolTip(QStringLiteral("Password"));
    txtPassword_->setPlaceholderText(QStringLiteral("Password"));
    txtPort_ = new QLineEdit(pnlPrompts_);
    txtPort_->setObjectName(QStringLiteral("txtPort"));
    txtPort_->setToolTip(QStringLiteral("Port"));
    // The port field starts at 21, the same value PortFromField falls back to.
    txtPort_->setText(QStringLiteral("21"));
    txtPort_->setMaximumWidth(60);
    prompts->addWidget(txtUser_);
    prompts->addWidget(txtPassword_);
    prompts->addWidget(txtPort_);
    bar->addWidget(pnlPrompts_);

    pnlTransferMode_ = new QLabel(QStringLiteral("Auto"), this);
    pnlTransferMode_->setObjectName(QStringLiteral("pnlTransferMode"));
    pnlTransferMode_->setToolTip(QStringLiteral("Transfer Mode (click to change)"));
    pnlTransferMode_->setFrameShape(QFrame::Panel);
    pnlTransferMode_->setFrameShadow(QFrame::Raised);
    pnlTransferMode_->setAlignment(Qt::AlignCenter);
    pnlTransferMode_->setMinimumWidth(60);
    // A label has no click signal, so the event filter supplies one.
    pnlTransferMode_->installEventFilter(this);
    bar->addWidget(pnlTransferMode_);

    // While the user edits, key presses reach the editable box's inner line edit, so both the box
    // and that line edit get the filter.
    for (QWidget* field : {static_cast<QWidget*>(txtFTPServer_), static_cast<QWidget*>(txtFTPServer_->lineEdit()),
                           static_cast<QWidget*>(txtUser_), static_cast<QWidget*>(txtPassword_),
                           static_cast<QWidget*>(txtPort_)})
        field->installEventFilter(this);

    // Only the user's own edits count as editing (setting the field from code does not).
    connect(txtFTPServer_->lineEdit(), &QLineEdit::textEdited, this, &TQuickConnectBar::serverFieldEdited);
    // Choosing an item from the list counts as an edit too; activated comes only from the user's
    // choice.
    connect(txtFTPServer_, qOverload<int>(&QComboBox::activated), this, &TQuickConnectBar::serverFieldEdited);
}

bool TQuickConnectBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlTransferMode_) {
        // Only the release counts and is consumed; other panel events pass through.
        if (event->type() == QEvent::MouseButtonRelease) {
            pnlTransferModeClick();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Return or keypad Enter with no modifier other than the keypad flag; Shift+Enter and the like
    // pass on.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    emit enterPressed();
    return true; // swallowed
}

TQuickConnectFields TQuickConnectBar::Fields() const
{
    return TQuickConnectFields{txtFTPServer_->currentText(), txtUser_->text(), txtPassword_->text(), txtPort_->text()};
}

void TQuickConnectBar::SetFields(const TQuickConnectFields& fields)
{
    // Setting the same text again is skipped, so the line edit stays untouched when nothing
    // changed.
    if (txtFTPServer_->currentText() != fields.server)
        txtFTPServer_->setEditText(fields.server);
    txtUser_->setText(fields.user);
    txtPassword_->setText(fields.password);
    txtPort_->setText(fields.port);
}

void TQuickConnectBar::LoginHistoryChanged()
{
    const QString text = txtFTPServer_->currentText();
    // The blocker keeps the box's own signals quiet while the list is rebuilt, and the text is put
    // back afterwards because clear empties it.
    QSignalBlocker block(txtFTPServer_);
    txtFTPServer_->clear();
    for (const QString& entry : loginHistory_)
        // The password rides on the item (its user data), never in the text the list shows.
        txtFTPServer_->addItem(HistoryEntryShown(entry), HistoryEntryPassword(entry));
    txtFTPServer_->setEditText(text);
}

QString TQuickConnectBar::ChosenHistoryPassword() const
{
    const QString text = txtFTPServer_->currentText();
    // An exact, case-sensitive match of the current text against a shown entry finds the password
    // stored with it; text matching no entry gives an empty password.
    const int index = txtFTPServer_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return index < 0 ? QString() : txtFTPServer_->itemData(index, Qt::UserRole).toString();
}

void TQuickConnectBar::SetConnectEnabled(bool on)
{
    // The state is read and written on the window's action, not on a widget of the bar.
    actions_.btnConnect->setEnabled(on);
}

bool TQuickConnectBar::ConnectEnabled() const
{
    return actions_.btnConnect->isEnabled();
}

void TQuickConnectBar::SetDisconnectEnabled(bool on)
{
    actions_.btnDisconnect->setEnabled(on);
}

int TQuickConnectBar::CurrentTransferMode() const
{
    // The mode is read back from the panel text: ASCII is 0, Binary 1, anything else (Auto) 2.
    const QString text = pnlTransferMode_->text();
    if (text == QLatin1String("ASCII"))
        return 0;
    if (text == QLatin1String("Binary"))
        return 1;
    return 2;
}

void TQuickConnectBar::SetTransferModeDisplay(int mode)
{
    // Any value other than 0 or 1 shows Auto.
    pnlTransferMode_->setText(mode == 0 ? QStringLiteral("ASCII") : mode == 1 ? QStringLiteral("Binary")
                                                                              : QStringLiteral("Auto"));
}

void TQuickConnectBar::pnlTransferModeClick()
{
    // From 2 goes to 0, from 0 to 1, from 1 to 2, the Auto, ASCII, Binary cycle.
    SetTransferModeDisplay(CurrentTransferMode() == 2 ? 0 : CurrentTransferMode() == 0 ? 1 : 2);
}

bool TQuickConnectBar::AntiIdleChecked() const
{
    return actions_.mnuAntiIdle->isChecked();
}

void TQuickConnectBar::SetAntiIdleChecked(bool on)
{
    actions_.mnuAntiIdle->setChecked(on);
}

void TQuickConnectBar::SetSiteResumesChecked(bool on)
{
    actions_.mnuSiteResumes->setChecked(on);
}
