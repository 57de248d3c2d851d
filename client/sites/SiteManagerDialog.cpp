/*
 * Lays out the Site Manager window and the Add Site / Move Site window in Qt widgets, and connects
 * them to a TSiteManager model. Each user action goes to one manager_ call, followed by ShowModel,
 * which copies the model's groups, sites, selection, button states, form and stats back into the
 * widgets. ShowModel raises showing_ while it writes, so the signals its own setters emit do not
 * come back as user edits or selection changes. Typed changes are gathered into a whole TSiteForm
 * by FormFromControls and passed to FormEdited. The move dialog is opened through the manager's
 * OnChooseGroup callback, and the add dialog checks a typed name against the site database.
 */
#include "client/sites/SiteManagerDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    // Auto-default is off so that a focused button does not take the Enter key; Enter goes to the
    // one default button, Exit.
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* Field(const char* name, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

QCheckBox* TriStateBox(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setTristate(true);
    return box;
}

// Grey is the program's setting (0), checked 1, unchecked 2.
int TriStateOf(const QCheckBox* box)
{
    // Any state other than partially checked or checked, which is only unchecked for a QCheckBox,
    // reads as Unchecked.
    switch (box->checkState()) {
    case Qt::PartiallyChecked: return TSiteForm::Grey;
    case Qt::Checked: return TSiteForm::Checked;
    default: return TSiteForm::Unchecked;
    }
}

void ShowTriState(QCheckBox* box, int value)
{
    // Any value other than Checked or Unchecked, including one out of range, is shown as the grey
    // partial state.
    box->setCheckState(value == TSiteForm::Checked     ? Qt::Checked
                       : value == TSiteForm::Unchecked ? Qt::Unchecked
                                                       : Qt::PartiallyChecked);
}

void SetText(QLineEdit* field, const QString& text)
{
    // A field that already shows the value is left alone, so that ShowModel, which runs after
    // every keystroke through ControlEdited, does not rewrite the field the user is typing in.
    if (field->text() != text)
        field->setText(text);
}

}  // namespace

// =============================================================================================
// Site Manager

TfrmSite::TfrmSite(TSiteDatabase& sites, TPrompts& prompts, TSiteStatsSource* stats, bool autoSave, QWidget* parent)
    : QDialog(parent), manager_(sites, prompts, stats, autoSave), sites_(sites)
{
    // The controls must exist before the model is opened, because ShowModel writes into every one
    // of them.
    setObjectName(QStringLiteral("frmSite"));
    setWindowTitle(QStringLiteral("Site Manager"));
    BuildControls();
    // The manager asks for a target group through this callback; it opens the dialog in move mode
    // with no database, since no name is checked, and answers nullopt when the user cancels.
    manager_.OnChooseGroup = [this](const QStringList& groups) -> std::optional<QString> {
        TfrmSiteGroup move(groups, nullptr, true, this);
        if (move.exec() != QDialog::Accepted)
            return std::nullopt;
        return move.Group();
    };
    // The model is opened first and shown afterwards, so the first view already holds the
    // manager's initial group, sites and form.
    manager_.Open();
    ShowModel();
}

void TfrmSite::OpenOnSite(const QString& siteName)
{
    manager_.OpenOnSite(siteName);
    ShowModel();
}

void TfrmSite::BuildControls()
{
    auto* top = new QHBoxLayout(this);

    // Left: groups, sites and their buttons.
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Group"), this));
    GroupList = new QComboBox(this);
    GroupList->setObjectName(QStringLiteral("GroupList"));
    left->addWidget(GroupList);
    left->addWidget(new QLabel(QStringLiteral("Sites"), this));
    SiteList = new QListWidget(this);
    SiteList->setObjectName(QStringLiteral("SiteList"));
    // Extended selection lets several sites be chosen at once for delete and move; Edit is enabled
    // from the model's own count.
    SiteList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SiteList->setUniformItemSizes(true);
    // Right clicks are routed to ShowSitePopup instead of a built-in menu.
    SiteList->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(SiteList, 1);
    auto* siteButtons = new QHBoxLayout;
    btnAddSite = Button("btnAddSite", QStringLiteral("&Add"), this);
    btnEdit = Button("btnEdit", QStringLiteral("&Edit"), this);
    btnDeleteSite = Button("btnDeleteSite", QStringLiteral("&Delete"), this);
    for (QPushButton* b : {btnAddSite, btnEdit, btnDeleteSite})
        siteButtons->addWidget(b);
    left->addLayout(siteButtons);
    auto* groupButtons = new QHBoxLayout;
    btnAddGroup = Button("btnAddGroup", QStringLiteral("A&dd Group"), this);
    btnDeleteGroup = Button("btnDeleteGroup", QStringLiteral("D&elete Group"), this);
    btnImportSite = Button("btnImportSite", QStringLiteral("&Import"), this);
    for (QPushButton* b : {btnAddGroup, btnDeleteGroup, btnImportSite})
        groupButtons->addWidget(b);
    left->addLayout(groupButtons);
    top->addLayout(left, 2);

    // Right: the site information and the dialog's buttons.
    auto* right = new QVBoxLayout;
    auto* frame = new QGroupBox(QStringLiteral("Site Information"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    infoFrame = new QStackedWidget(frame);
    // Page 0 of the stack is this label, shown while no site is loaded; ShowModel switches to page
    // 1, the tabs, when one is.
    auto* thanks = new QLabel(QStringLiteral("Thank you for using Corvane"), infoFrame);
    thanks->setAlignment(Qt::AlignCenter);
    infoFrame->addWidget(thanks);
    tabSiteInfo = new QTabWidget(infoFrame);
    tabSiteInfo->setObjectName(QStringLiteral("tabSiteInfo"));
    // The pages are built here, before the connections below, because those connections need the
    // fields the page builders create.
    tabSiteInfo->addTab(BuildGeneralPage(), QStringLiteral("General"));
    tabSiteInfo->addTab(BuildAdvancedPage(), QStringLiteral("Advanced"));
    tabSiteInfo->addTab(BuildStatsPage(), QStringLiteral("Site Stats"));
    infoFrame->addWidget(tabSiteInfo);
    frameLayout->addWidget(infoFrame);
    auto* saveButtons = new QHBoxLayout;
    saveButtons->addStretch();
    btnSave = Button("btnSave", QStringLiteral("&Save"), frame);
    btnRevert = Button("btnRevert", QStringLiteral("&Revert"), frame);
    saveButtons->addWidget(btnSave);
    saveButtons->addWidget(btnRevert);
    frameLayout->addLayout(saveButtons);
    right->addWidget(frame, 1);
    auto* dialogButtons = new QHBoxLayout;
    dialogButtons->addStretch();
    btnConnect = Button("btnConnect", QStringLiteral("C&onnect"), this);
    btnExit = Button("btnExit", QStringLiteral("E&xit"), this);
    // Exit is the one default button, so Enter and a plain accept go through ExitClick and its
    // offer to save.
    btnExit->setDefault(true);
    dialogButtons->addWidget(btnConnect);
    dialogButtons->addWidget(btnExit);
    right->addLayout(dialogButtons);
    top->addLayout(right, 5);

    // The list: a press offers to save before the selection moves; a click loads.
    SiteList->viewport()->installEventFilter(this);
    // activated fires only on a user choice, not when ShowModel sets the index, so a redraw does
    // not change the group again.
    connect(GroupList, &QComboBox::activated, this, [this](int index) {
        manager_.ChooseGroup(index);
        ShowModel();
    });
    connect(SiteList, &QListWidget::itemSelectionChanged, this, [this] {
        // ShowModel's setSelected calls emit this signal too; without the guard each redraw would
        // report its own selection back to the manager and loop.
        if (showing_)
            return;
        QStringList selected;
        for (const QListWidgetItem* item : SiteList->selectedItems())
            selected.append(item->text());
        manager_.SelectionChanged(selected);
        ShowModel();
    });
    connect(SiteList, &QListWidget::itemClicked, this, [this] {
        manager_.Click();
        ShowModel();
    });
    connect(SiteList, &QListWidget::itemDoubleClicked, this, [this] {
        manager_.DoubleClick();
        ShowModel();
    });
    connect(SiteList, &QWidget::customContextMenuRequested, this, &TfrmSite::ShowSitePopup);

    // Each of these buttons calls a manager command that takes no arguments, then redraws through
    // Run.
    connect(btnAddSite, &QPushButton::clicked, this, [this] { Run(&TSiteManager::AddSite); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { Run(&TSiteManager::Edit); });
    connect(btnDeleteSite, &QPushButton::clicked, this, [this] { Run(&TSiteManager::DeleteSites); });
    connect(btnAddGroup, &QPushButton::clicked, this, [this] { Run(&TSiteManager::AddGroup); });
    connect(btnDeleteGroup, &QPushButton::clicked, this, [this] { Run(&TSiteManager::DeleteGroup); });
    connect(btnImportSite, &QPushButton::clicked, this, [this] { Run(&TSiteManager::Import); });
    connect(btnSave, &QPushButton::clicked, this, [this] {
        manager_.Save();
        ShowModel();
    });
    connect(btnRevert, &QPushButton::clicked, this, [this] { Run(&TSiteManager::Revert); });
    connect(btnRename, &QPushButton::clicked, this, [this] {
        manager_.RenameSite();
        ShowModel();
    });
    connect(btnBrowseLocal, &QPushButton::clicked, this, [this] { Run(&TSiteManager::BrowseLocalPath); });
    connect(btnResetStats, &QPushButton::clicked, this, [this] { Run(&TSiteManager::ResetStats); });
    connect(btnConnect, &QPushButton::clicked, this, &TfrmSite::ConnectClick);
    connect(btnExit, &QPushButton::clicked, this, &TfrmSite::ExitClick);

    // Every change in a site page control.
    for (QLineEdit* f : {txtServer, txtPort, txtUsername, txtPassword, txtLocalPath, txtRemotePath, txtAccount,
                         txtTimeout, txtRetry, txtLocalFilter, txtRemoteFilter})
        connect(f, &QLineEdit::textChanged, this, &TfrmSite::ControlEdited);
    // chkRenameExt is two-state while the rest are tristate; all of them report through
    // stateChanged.
    for (QCheckBox* b : {chkAnonymous, chkSavePass, chkAntiIdle, chkRestoreState, chkLog, chkRenameExt, chkShowhidden})
        connect(b, &QCheckBox::stateChanged, this, &TfrmSite::ControlEdited);
    // toggled fires for the radio that turns off and for the one that turns on, so a mode change
    // reaches ControlEdited twice, each time with a whole form.
    for (QRadioButton* r : grpTransMode)
        connect(r, &QRadioButton::toggled, this, &TfrmSite::ControlEdited);
    connect(SiteMemo, &QPlainTextEdit::textChanged, this, &TfrmSite::ControlEdited);
    connect(cboServerType, &QComboBox::currentIndexChanged, this, &TfrmSite::ControlEdited);
    connect(cboSecurity, &QComboBox::currentIndexChanged, this, &TfrmSite::ControlEdited);
    connect(cboEncoding, &QComboBox::currentIndexChanged, this, &TfrmSite::ControlEdited);
    connect(btnForgetCert, &QPushButton::clicked, this, [this] { Run(&TSiteManager::ForgetCertificate); });
    // Each numeric field is paired with its range, so that, for example, text typed in txtPort is
    // checked against SitePortField.
    const std::pair<QLineEdit*, const TSiteNumberField*> numbers[] = {
        {txtPort, &SitePortField}, {txtTimeout, &SiteTimeoutField}, {txtRetry, &SiteRetryField}};
    for (const auto& [field, range] : numbers) {
        // textEdited fires only for typed text, not for ShowModel's setText, so only the user's
        // input is checked.
        connect(field, &QLineEdit::textEdited, this, [this, range](const QString& text) {
            manager_.CheckTyped(text, *range);
        });
    }
    resize(720, 460);
}

QWidget* TfrmSite::BuildGeneralPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    auto* nameRow = new QHBoxLayout;
    txtSiteName = Field("txtSiteName", page);
    // The name cannot be typed here; it changes only through btnRename and the manager's
    // RenameSite.
    txtSiteName->setReadOnly(true);
    btnRename = Button("btnRename", QStringLiteral("R"), page);
    btnRename->setToolTip(QStringLiteral("Rename Site"));
    btnRename->setFixedWidth(28);
    nameRow->addWidget(txtSiteName);
    nameRow->addWidget(btnRename);
    form->addRow(QStringLiteral("Site Name"), nameRow);
    txtServer = Field("txtServer", page);
    form->addRow(QStringLiteral("IP Address"), txtServer);
    txtPort = Field("txtPort", page);
    form->addRow(QStringLiteral("Port"), txtPort);
    auto* userRow = new QHBoxLayout;
    txtUsername = Field("txtUsername", page);
    chkAnonymous = new QCheckBox(QStringLiteral("Anonymous"), page);
    chkAnonymous->setObjectName(QStringLiteral("chkAnonymous"));
    userRow->addWidget(txtUsername);
    userRow->addWidget(chkAnonymous);
    form->addRow(QStringLiteral("Username"), userRow);
    auto* passRow = new QHBoxLayout;
    txtPassword = Field("txtPassword", page);
    // Password echo mode hides the characters on screen; the text itself still reaches the form
    // unchanged.
    txtPassword->setEchoMode(QLineEdit::Password);
    chkSavePass = new QCheckBox(QStringLiteral("Save Password"), page);
    chkSavePass->setObjectName(QStringLiteral("chkSavePass"));
    passRow->addWidget(txtPassword);
    passRow->addWidget(chkSavePass);
    form->addRow(QStringLiteral("Password"), passRow);
    auto* localRow = new QHBoxLayout;
    txtLocalPath = Field("txtLocalPath", page);
    btnBrowseLocal = Button("btnBrowseLocal", QStringLiteral("?"), page);
    btnBrowseLocal->setFixedWidth(28);
    localRow->addWidget(txtLocalPath);
    localRow->addWidget(btnBrowseLocal);
    form->addRow(QStringLiteral("Local Path"), localRow);
    txtRemotePath = Field("txtRemotePath", page);
    form->addRow(QStringLiteral("Remote Path"), txtRemotePath);
    SiteMemo = new QPlainTextEdit(page);
    SiteMemo->setObjectName(QStringLiteral("SiteMemo"));
    SiteMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SiteMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    // The notes get their own small menu; Clear empties the text, which emits textChanged and so
    // marks the form edited like typing does.
    connect(SiteMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("&Copy"), SiteMemo, &QPlainTextEdit::copy);
        menu.addAction(QStringLiteral("&Paste"), SiteMemo, &QPlainTextEdit::paste);
        menu.addAction(QStringLiteral("C&lear"), SiteMemo, &QPlainTextEdit::clear);
        menu.exec(SiteMemo->mapToGlobal(pos));
    });
    form->addRow(QStringLiteral("Notes"), SiteMemo);
    return page;
}

QWidget* TfrmSite::BuildAdvancedPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* fields = new QFormLayout;
    cboServerType = new QComboBox(page);
    cboServerType->setObjectName(QStringLiteral("cboServerType"));
    // The position of each entry is the stored ServerType, since ShowModel and FormFromControls
    // use the combo index directly.
    for (const TServerTypeEntry& entry : ServerTypeList())
        cboServerType->addItem(QLatin1String(entry.Name));
    fields->addRow(QStringLiteral("Server Type"), cboServerType);
    cboSecurity = new QComboBox(page);
    cboSecurity->setObjectName(QStringLiteral("cboSecurity"));
    for (const TSecurityEntry& entry : SecurityList())
        cboSecurity->addItem(QLatin1String(entry.Name), int(entry.Mode));
    fields->addRow(QStringLiteral("Security"), cboSecurity);
    cboEncoding = new QComboBox(page);
    cboEncoding->setObjectName(QStringLiteral("cboEncoding"));
    for (const TEncodingEntry& entry : SiteEncodingList())
        cboEncoding->addItem(entry.Name, entry.Value);
    fields->addRow(QStringLiteral("Encoding"), cboEncoding);
    auto* certRow = new QHBoxLayout;
    lblTrustedCert = new QLabel(page);
    lblTrustedCert->setObjectName(QStringLiteral("lblTrustedCert"));
    lblTrustedCert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnForgetCert = Button("btnForgetCert", QStringLiteral("&Forget"), page);
    certRow->addWidget(lblTrustedCert, 1);
    certRow->addWidget(btnForgetCert);
    fields->addRow(QStringLiteral("Trusted certificate"), certRow);
    txtAccount = Field("txtAccount", page);
    fields->addRow(QStringLiteral("Account"), txtAccount);
    txtTimeout = Field("txtTimeout", page);
    fields->addRow(QStringLiteral("Timeout"), txtTimeout);
    txtRetry = Field("txtRetry", page);
    fields->addRow(QStringLiteral("Retry"), txtRetry);
    txtLocalFilter = Field("txtLocalFilter", page);
    fields->addRow(QStringLiteral("Local Filter"), txtLocalFilter);
    txtRemoteFilter = Field("txtRemoteFilter", page);
    fields->addRow(QStringLiteral("Remote Filter"), txtRemoteFilter);
    grid->addLayout(fields, 0, 0, 2, 1);

    auto* modes = new QGroupBox(QStringLiteral("Transfer Mode"), page);
    modes->setObjectName(QStringLiteral("grpTransMode"));
    auto* modeLayout = new QVBoxLayout(modes);
    // The radio index is the stored TransferMode: 0 is ASCII, 1 Binary, 2 Auto and 3 Use Default.
    // They share one parent box, so they are exclusive.
    const char* modeNames[] = {"ASCII", "Binary", "Auto", "Use Default"};
    for (int i = 0; i < 4; ++i) {
        grpTransMode[i] = new QRadioButton(QLatin1String(modeNames[i]), modes);
        modeLayout->addWidget(grpTransMode[i]);
    }
    grid->addWidget(modes, 0, 1);
    auto* boxes = new QVBoxLayout;
    chkAntiIdle = TriStateBox("chkAntiIdle", QStringLiteral("Anti-idle"), page);
    chkRestoreState = TriStateBox("chkRestoreState", QStringLiteral("Restore state"), page);
    chkLog = TriStateBox("chkLog", QStringLiteral("Log session"), page);
    // Rename extensions is a plain two-state box stored as a bool, unlike the tristate boxes
    // around it.
    chkRenameExt = new QCheckBox(QStringLiteral("Rename extensions"), page);
    chkRenameExt->setObjectName(QStringLiteral("chkRenameExt"));
    chkShowhidden = TriStateBox("chkShowhidden", QStringLiteral("Show hidden files"), page);
    for (QCheckBox* b : {chkAntiIdle, chkRestoreState, chkLog, chkRenameExt, chkShowhidden})
        boxes->addWidget(b);
    grid->addLayout(boxes, 1, 1);
    return page;
}

QWidget* TfrmSite::BuildStatsPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // The stats labels start empty; ShowModel fills each one from the model's stats text.
    auto label = [page](const char* name) {
        auto* l = new QLabel(page);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblConnects = label("lblConnects");
    lblLastConnected = label("lblLastConnected");
    lblFilesUp = label("lblFilesUp");
    lblFilesDown = label("lblFilesDown");
    lblBytesUp = label("lblBytesUp");
    lblBytesDown = label("lblBytesDown");
    form->addRow(QStringLiteral("Total Connects:"), lblConnects);
    form->addRow(QStringLiteral("Last Connected:"), lblLastConnected);
    form->addRow(QStringLiteral("Files Uploaded:"), lblFilesUp);
    form->addRow(QStringLiteral("Files Downloaded:"), lblFilesDown);
    form->addRow(QStringLiteral("Bytes Uploaded:"), lblBytesUp);
    form->addRow(QStringLiteral("Bytes Downloaded:"), lblBytesDown);
    btnResetStats = Button("btnResetStats", QStringLiteral("&Reset"), page);
    form->addRow(QString(), btnResetStats);
    return page;
}

void TfrmSite::ShowModel()
{
    // While this is true, ControlEdited and the selection handler ignore the signals the setters
    // below emit.
    showing_ = true;
    const TSiteManager& m = manager_;

    QStringList shownGroups;
    for (int i = 0; i < GroupList->count(); ++i)
        shownGroups.append(GroupList->itemText(i));
    // The group combo is rebuilt only when its items differ, as clear and addItems would otherwise
    // run on every redraw.
    if (shownGroups != m.Groups) {
        GroupList->clear();
        GroupList->addItems(m.Groups);
    }
    GroupList->setCurrentIndex(m.GroupIndex);

    // Sites are compared in order, so the same names in a different order also rebuild the list.
    bool sameSites = SiteList->count() == m.Sites.size();
    for (int i = 0; sameSites && i < SiteList->count(); ++i)
        sameSites = SiteList->item(i)->text() == m.Sites[i];
    if (!sameSites) {
        SiteList->clear();
        SiteList->addItems(m.Sites);
    }
    // Selection is matched by item text; an item is touched only when its state differs from the
    // model's Selected list.
    for (int i = 0; i < SiteList->count(); ++i) {
        QListWidgetItem* item = SiteList->item(i);
        const bool selected = m.Selected.contains(item->text());
        if (item->isSelected() != selected)
            item->setSelected(selected);
    }

    // The Save and Revert buttons are hidden as well as the tabs while nothing is loaded.
    infoFrame->setCurrentIndex(m.Loaded ? 1 : 0);
    btnSave->setVisible(m.Loaded);
    btnRevert->setVisible(m.Loaded);
    btnSave->setEnabled(m.SaveEnabled);
    btnEdit->setEnabled(m.EditEnabled);
    btnDeleteSite->setEnabled(m.DeleteEnabled);
    btnConnect->setEnabled(m.ConnectEnabled);

    const TSiteForm& f = m.Form;
    SetText(txtSiteName, f.SiteName);
    SetText(txtServer, f.Server);
    SetText(txtPort, f.Port);
    SetText(txtUsername, f.Username);
    chkAnonymous->setChecked(f.Anonymous);
    SetText(txtPassword, f.Password);
    chkSavePass->setChecked(f.SavePassword);
    SetText(txtLocalPath, f.LocalPath);
    SetText(txtRemotePath, f.RemotePath);
    const QString notes = f.Notes.join(u'\n');
    if (SiteMemo->toPlainText() != notes)
        SiteMemo->setPlainText(notes);
    cboServerType->setCurrentIndex(f.ServerType);
    // A security mode missing from the list gives findData -1, which std::max turns into 0, the
    // first entry.
    cboSecurity->setCurrentIndex(std::max(0, cboSecurity->findData(int(f.Security))));
    // An encoding this list does not offer (written by hand or by another version) is shown as
    // it is stored, so that a save keeps it.
    int encoding = cboEncoding->findData(f.Encoding);
    // For example, a stored encoding that no entry carries as data is appended with its own text
    // as both label and data, and then selected.
    if (encoding < 0) {
        cboEncoding->addItem(f.Encoding, f.Encoding);
        encoding = cboEncoding->count() - 1;
    }
    cboEncoding->setCurrentIndex(encoding);
    // The fingerprint: its start in the page, the whole of it in the tip.
    lblTrustedCert->setText(f.TrustedCert.isEmpty() ? QStringLiteral("None") : f.TrustedCert.left(23) + QStringLiteral("..."));
    lblTrustedCert->setToolTip(f.TrustedCert.isEmpty() ? QString() : QStringLiteral("SHA-256: ") + f.TrustedCert);
    btnForgetCert->setEnabled(!f.TrustedCert.isEmpty());
    SetText(txtAccount, f.Account);
    SetText(txtTimeout, f.Timeout);
    SetText(txtRetry, f.Retry);
    SetText(txtLocalFilter, f.LocalFilter);
    SetText(txtRemoteFilter, f.RemoteFilter);
    // A TransferMode outside 0 to 3 leaves all four radios unchecked.
    for (int i = 0; i < 4; ++i)
        grpTransMode[i]->setChecked(f.TransferMode == i);
    ShowTriState(chkAntiIdle, f.AntiIdle);
    ShowTriState(chkRestoreState, f.RestoreState);
    ShowTriState(chkLog, f.LogSession);
    chkRenameExt->setChecked(f.RenameExtensions);
    ShowTriState(chkShowhidden, f.ShowHidden);

    lblConnects->setText(m.Stats.TotalConnects);
    lblLastConnected->setText(m.Stats.LastConnected);
    lblFilesUp->setText(m.Stats.FilesUploaded);
    lblFilesDown->setText(m.Stats.FilesDownloaded);
    lblBytesUp->setText(m.Stats.BytesUploaded);
    lblBytesDown->setText(m.Stats.BytesDownloaded);
    // Cleared only after the last setter, so that every signal raised above is ignored.
    showing_ = false;
}

TSiteForm TfrmSite::FormFromControls() const
{
    // Starting from the model's form keeps fields no control edits here, such as SiteName and
    // TrustedCert, as they were.
    TSiteForm f = manager_.Form;
    f.Server = txtServer->text();
    f.Port = txtPort->text();
    f.Username = txtUsername->text();
    f.Anonymous = chkAnonymous->isChecked();
    f.Password = txtPassword->text();
    f.SavePassword = chkSavePass->isChecked();
    f.LocalPath = txtLocalPath->text();
    f.RemotePath = txtRemotePath->text();
    const QString notes = SiteMemo->toPlainText();
    // An empty memo gives an empty list; splitting an empty string would give one empty line.
    f.Notes = notes.isEmpty() ? QStringList() : notes.split(u'\n');
    // An empty combo reports index -1, which std::max clamps to 0.
    f.ServerType = std::max(0, cboServerType->currentIndex());
    // With no current item the data is invalid and toInt gives 0.
    f.Security = static_cast<TTlsMode>(cboSecurity->currentData().toInt());
    f.Encoding = cboEncoding->currentData().toString();
    f.Account = txtAccount->text();
    f.Timeout = txtTimeout->text();
    f.Retry = txtRetry->text();
    f.LocalFilter = txtLocalFilter->text();
    f.RemoteFilter = txtRemoteFilter->text();
    // If no radio is checked, the TransferMode copied from the model stays as it was.
    for (int i = 0; i < 4; ++i) {
        if (grpTransMode[i]->isChecked())
            f.TransferMode = i;
    }
    f.AntiIdle = TriStateOf(chkAntiIdle);
    f.RestoreState = TriStateOf(chkRestoreState);
    f.LogSession = TriStateOf(chkLog);
    f.RenameExtensions = chkRenameExt->isChecked();
    f.ShowHidden = TriStateOf(chkShowhidden);
    return f;
}

void TfrmSite::ControlEdited()
{
    // Edits made while ShowModel writes, or while no site is loaded and the tabs are hidden, are
    // not user edits of a site and are dropped.
    if (showing_ || !manager_.Loaded)
        return;
    // The whole form is sent on each change, not just the control that moved, so the manager
    // always gets a complete form.
    manager_.FormEdited(FormFromControls());
    ShowModel();
}

void TfrmSite::Run(void (TSiteManager::*command)())
{
    (manager_.*command)();
    ShowModel();
}

void TfrmSite::ShowSitePopup(const QPoint& pos)
{
    QMenu menu(this);
    QAction* edit = menu.addAction(QStringLiteral("Edit"), this, [this] { Run(&TSiteManager::Edit); });
    QAction* move = menu.addAction(QStringLiteral("Move"), this, [this] { Run(&TSiteManager::MoveSites); });
    QAction* remove = menu.addAction(QStringLiteral("Delete"), this, [this] { Run(&TSiteManager::DeleteSites); });
    // Edit needs exactly one selected site; Move and Delete need at least one.
    edit->setEnabled(manager_.Selected.size() == 1);
    move->setEnabled(!manager_.Selected.isEmpty());
    remove->setEnabled(!manager_.Selected.isEmpty());
    // exec blocks until the menu closes; a chosen action runs its command through Run before it
    // returns.
    menu.exec(SiteList->viewport()->mapToGlobal(pos));
}

void TfrmSite::ConnectClick()
{
    // Connect answers the chosen site's name, or nullopt when the dialog should stay open.
    const std::optional<QString> site = manager_.Connect();
    // The model is redrawn before any accept, so the window reflects what Connect changed.
    ShowModel();
    if (!site)
        return;
    // Kept for ConnectSite, which callers read after the dialog closes.
    connectSite_ = *site;
    accept();
}

void TfrmSite::ExitClick()
{
    // Exit answers whether the dialog may close; the window is redrawn either way.
    const bool leave = manager_.Exit();
    ShowModel();
    if (leave)
        accept();
}

void TfrmSite::done(int result)
{
    // Escape closes at once, without the offer to save; every way of closing rebuilds the menu.
    if (!closedOnce_) {
        // accept, reject, Escape and the window's close button all end here; the flag makes Closed
        // run at most once even if done is called again.
        closedOnce_ = true;
        manager_.Closed();
    }
    QDialog::done(result);
}

bool TfrmSite::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses on the list's viewport count; every event is still passed on to the base
    // filter, so the list handles the press as usual.
    if (watched == SiteList->viewport() && event->type() == QEvent::MouseButtonPress) {
        manager_.PressList();
        ShowModel();
    }
    return QDialog::eventFilter(watched, event);
}

// =============================================================================================
// Add Site / Move Site

TfrmSiteGroup::TfrmSiteGroup(const QStringList& groups, TSiteDatabase* sites, bool moveSite, QWidget* parent)
    : QDialog(parent), sites_(sites), moveSite_(moveSite)
{
    setObjectName(QStringLiteral("frmSiteGroup"));
    setWindowTitle(moveSite ? QStringLiteral("Move Site") : QStringLiteral("Add Site"));
    auto* layout = new QFormLayout(this);
    txtSiteGroup = new QComboBox(this);
    txtSiteGroup->setObjectName(QStringLiteral("txtSiteGroup"));
    txtSiteGroup->addItems(groups);
    // With no groups nothing is selected, so Group returns empty text, which btnOKClick refuses in
    // add mode.
    txtSiteGroup->setCurrentIndex(groups.isEmpty() ? -1 : 0);
    layout->addRow(QStringLiteral("Site Group"), txtSiteGroup);
    txtSiteName = new QLineEdit(this);
    txtSiteName->setObjectName(QStringLiteral("txtSiteName"));
    layout->addRow(QStringLiteral("Site Name"), txtSiteName);
    // Move mode hides the name row, both its label and its field, since it only chooses a group.
    if (moveSite)
        layout->setRowVisible(txtSiteName, false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Ca&ncel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addRow(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSiteGroup::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // In add mode the name is the first thing typed.
    if (!moveSite)
        txtSiteName->setFocus();
}

// The chosen group's text, empty when the combo has no items.
QString TfrmSiteGroup::Group() const { return txtSiteGroup->currentText(); }

QString TfrmSiteGroup::SiteName() const { return txtSiteName->text(); }

// In move mode OK accepts at once; in add mode it accepts only a name the database approves and a
// group that is not empty.
void TfrmSiteGroup::btnOKClick()
{
    if (!moveSite_) {
        // The trimmed name is written back, so SiteName returns the same text that was checked.
        const QString name = txtSiteName->text().trimmed();
        txtSiteName->setText(name);
        // With no database to check against, or a name CheckSiteName rejects, the dialog stays
        // open.
        if (!sites_ || !sites_->CheckSiteName(name))
            return;
        if (Group().isEmpty())
            return;
    }
    accept();
}
