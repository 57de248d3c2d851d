/*
 * Builds the nine-page preferences dialog, fills it from a TPreferencesForm and reads it back into
 * a copy of that form. The constructor creates each page, and each page builder stores its widgets
 * in members. Fill then sets those widgets from the form, and WireEnabling attaches the enable
 * rules and range checks, which read the filled values. OK gathers the form with Form and hands it
 * to the Save service, or to CheckPreferencesForm when there is none. A refusal names a page, a
 * field and a message, and the dialog stays open. Each service callback is checked before use.
 */
#include "client/dialogs/PreferencesDialog.h"

#include "client/dialogs/DialogButton.h"
#include "platform/Prompts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The captions are shown in this order, and the chosen index is stored as ConnectSound or
// TransferSound. The last item means a WAV file named in the field beside the list.
const QStringList SoundItems{QStringLiteral("(none)"),      QStringLiteral("Asterisk"), QStringLiteral("Beep"),
                             QStringLiteral("Exclamation"), QStringLiteral("Question"), QStringLiteral("Stop"),
                             QStringLiteral("<WAV File>")};
// Must equal the index of "<WAV File>" in SoundItems. WireEnabling enables the WAV field only at
// this index.
constexpr int WavFileSound = 6;
// One list serves both duplicate combos. The index is stored unchanged in ResumeMode for local
// files and UploadMode for remote ones.
const QStringList DuplicateItems{QStringLiteral("Ask"), QStringLiteral("Resume"), QStringLiteral("Overwrite"),
                                 QStringLiteral("Skip")};

// Sets the object name and returns the widget, so creating and naming fit in one expression.
// btnOKClick later finds a refused field by this name, so a field's name must match the one a
// refusal uses.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QCheckBox* Check(const char* name, const QString& caption, QWidget* parent)
{
    return Named(new QCheckBox(caption, parent), name);
}

QLineEdit* Edit(const char* name, QWidget* parent, bool readOnly = false)
{
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setReadOnly(readOnly);
    return edit;
}

QPushButton* SmallButton(const QString& text, const char* name, QWidget* parent)
{
    QPushButton* button = DialogButton(text, name, parent);
    // Single-character buttons such as "?" and "!" are narrowed to the width of "WW" plus 12
    // pixels. Longer captions keep the size DialogButton gives them.
    if (text.size() == 1)
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
    return button;
}

QComboBox* Combo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* combo = Named(new QComboBox(parent), name);
    combo->addItems(items);
    return combo;
}

// A frame of radio buttons, one per caption, numbered from 0 in the group; `columns` side by side.
QGroupBox* RadioFrame(const char* name, const QString& title, const QStringList& captions, QButtonGroup*& group,
                      QWidget* parent, int columns = 1)
{
    auto* frame = Named(new QGroupBox(title, parent), name);
    auto* grid = new QGridLayout(frame);
    // The group is a child of the frame and lives as long as the frame. Each radio's id is its
    // caption index, and Choose and Chosen work with that id.
    group = new QButtonGroup(frame);
    group->setObjectName(QString::fromLatin1(name));
    // Captions fill the grid column by column. For 4 captions in 2 columns, rows = (4 + 2 - 1) / 2
    // = 2, so caption i goes to row i % 2, column i / 2. With one column, every caption is in
    // column 0.
    const int rows = (int(captions.size()) + columns - 1) / columns;
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], frame);
        group->addButton(radio, i);
        grid->addWidget(radio, i % rows, i / rows);
    }
    return frame;
}

void Choose(QButtonGroup* group, int id)
{
    // An id the group lacks, such as an out-of-range stored setting, falls back to button 0, so a
    // non-empty group opens with one button checked.
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
    else if (QAbstractButton* first = group->button(0))
        first->setChecked(true);
}

// checkedId is -1 when nothing is checked, and that is read as choice 0.
int Chosen(QButtonGroup* group) { return std::max(0, group->checkedId()); }

// A negative or too large index selects the first item instead of leaving the combo showing
// nothing.
void SetIndex(QComboBox* combo, int index) { combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0); }

// A field with its "?" (and more) button on one row.
QHBoxLayout* WithButtons(QWidget* field, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    // A stretch factor of 1 gives the field all the spare width, while the buttons keep their own
    // size.
    row->addWidget(field, 1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

QWidget* Page(QTabWidget* pages, const QString& caption, const char* name)
{
    // Tabs are appended in call order, so the page's tab index is its position among the
    // constructor's page calls.
    auto* page = Named(new QWidget(pages), name);
    pages->addTab(page, caption);
    return page;
}

}  // namespace

TfrmPref::TfrmPref(const TPreferencesForm& form, TPreferencesServices services, QWidget* parent)
    : QDialog(parent), initial_(form), services_(std::move(services))
{
    setObjectName(QStringLiteral("frmPref"));
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);
    pages_ = Named(new QTabWidget(this), "pgcPreferences");
    // All nine page tabs in view at once.
    pages_->setUsesScrollButtons(false);
    layout->addWidget(pages_, 1);
    // This order fixes the tab indexes that refusal->Page uses in btnOKClick: General is 0, and so
    // on up to Proxy at 8. Reordering these calls changes which page a refusal opens.
    GeneralPage();
    AdvancedPage();
    ViewPage();
    OptionsPage();
    TransferPage();
    SkipPage();
    EditorsPage();
    DDEPage();
    ProxyPage();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // OK goes through btnOKClick, which may keep the dialog open. Cancel rejects at once and
    // discards every edit, since the widgets are read back only on OK.
    QPushButton* ok = SmallButton(QStringLiteral("&OK"), "btnOK", this);
    QPushButton* cancel = SmallButton(QStringLiteral("Ca&ncel"), "btnCancel", this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmPref::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fill must run before WireEnabling, because the initial enabled states of the WAV fields, the
    // log file field and the list buttons are computed from the filled values.
    Fill(form);
    WireEnabling();
    resize(480, 440);
}

// ---------------------------------------------------------------------------------------------
// Pages

QWidget* TfrmPref::GeneralPage()
{
    QWidget* page = Page(pages_, QStringLiteral("General"), "tabGeneral");
    auto* form = new QFormLayout(page);
    txtEmail_ = Edit("txtEmail", page);
    form->addRow(QStringLiteral("E-mail address"), txtEmail_);
    // Read-only, so the path can change only through its "?" button.
    txtLocalPath_ = Edit("txtLocalPath", page, true);
    QPushButton* browsePath = SmallButton(QStringLiteral("?"), "btnBrowsePath", page);
    form->addRow(QStringLiteral("Default Local Path"), WithButtons(txtLocalPath_, {browsePath}));
    chkLog_ = Check("chkLog", QStringLiteral("Enable Logging"), page);
    form->addRow(chkLog_);
    // Read-only as well. Its "?" button picks a folder, and BrowseFolder appends a fixed log file
    // name to it.
    txtLogFile_ = Edit("txtLogFile", page, true);
    QPushButton* browseLog = SmallButton(QStringLiteral("?"), "btnBrowseLog", page);
    form->addRow(QStringLiteral("Log File"), WithButtons(txtLogFile_, {browseLog}));
    // The group makes the two radios exclusive. No pointer to it is kept, because Form reads
    // radDefault_ directly.
    auto* viewers = new QButtonGroup(page);
    radDefault_ = Named(new QRadioButton(QStringLiteral("Use default viewer"), page), "radDefault");
    radViewer_ = Named(new QRadioButton(QStringLiteral("Use viewer:"), page), "radViewer");
    viewers->addButton(radDefault_);
    viewers->addButton(radViewer_);
    form->addRow(radDefault_);
    form->addRow(radViewer_);
    txtViewer_ = Edit("txtViewer", page);
    QPushButton* browseViewer = SmallButton(QStringLiteral("?"), "btnBrowseViewer", page);
    form->addRow(QStringLiteral("File Viewer:"), WithButtons(txtViewer_, {browseViewer}));

    connect(browsePath, &QPushButton::clicked, this,
            [this] { BrowseFolder(txtLocalPath_, QStringLiteral("Select Default Local Path"), false); });
    // Passing true makes BrowseFolder append the log file name to the chosen folder.
    connect(browseLog, &QPushButton::clicked, this,
            [this] { BrowseFolder(txtLogFile_, QStringLiteral("Select Log File Directory"), true); });
    connect(browseViewer, &QPushButton::clicked, this,
            [this] { BrowseFile(txtViewer_, QStringLiteral("Select default viewer"), QString()); });
    return page;
}

QWidget* TfrmPref::AdvancedPage()
{
    QWidget* page = Page(pages_, QStringLiteral("Advanced"), "tabAdvanced");
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    txtTimeout_ = Edit("txtTimeout", page);
    txtRetry_ = Edit("txtRetry", page);
    txtRetryDelay_ = Edit("txtRetryDelay", page);
    // The item order is the stored value: DoubleClick 0 is Transfer and 3 is Queue.
    cboDoubleClick_ = Combo("cboDoubleClick", {QStringLiteral("Transfer"), QStringLiteral("View"),
                                                QStringLiteral("Edit"), QStringLiteral("Queue")}, page);
    form->addRow(QStringLiteral("Connect Timeout"), txtTimeout_);
    form->addRow(QStringLiteral("Retry Count"), txtRetry_);
    form->addRow(QStringLiteral("Retry Delay"), txtRetryDelay_);
    form->addRow(QStringLiteral("Double-Click Action"), cboDoubleClick_);
    layout->addLayout(form);

    auto* sounds = Named(new QGroupBox(QStringLiteral(" Sounds "), page), "grpSounds");
    auto* grid = new QFormLayout(sounds);
    // Builds one sound row: a list, its WAV field, and play and browse buttons. It writes the new
    // list and field into the members passed by reference.
    auto soundRow = [&](const char* listName, const QString& caption, QComboBox*& list, const char* wavName,
                        QLineEdit*& wav, const char* playName, const char* browseName) {
        list = Combo(listName, SoundItems, sounds);
        wav = Edit(wavName, sounds);
        QPushButton* play = SmallButton(QStringLiteral("!"), playName, sounds);
        QPushButton* browse = SmallButton(QStringLiteral("?"), browseName, sounds);
        grid->addRow(caption, list);
        grid->addRow(QStringLiteral("Wav file"), WithButtons(wav, {play, browse}));
        // The connections below capture these plain pointer copies, so they do not depend on
        // soundRow's reference parameters after it returns.
        QComboBox* l = list;
        QLineEdit* w = wav;
        connect(play, &QPushButton::clicked, this, [this, l, w] {
            // Play passes the list index and the trimmed WAV path. Without a PlaySound service the
            // button does nothing.
            if (services_.PlaySound)
                services_.PlaySound(l->currentIndex(), w->text().trimmed());
        });
        connect(browse, &QPushButton::clicked, this,
                [this, w] { BrowseFile(w, QStringLiteral("WAV file"), QStringLiteral("Wav files (*.wav)")); });
    };
    // The two calls fill cboConnectSound_/txtConnectWAV_ and cboTransferSound_/txtTransferWAV_,
    // which WireEnabling pairs up again.
    soundRow("cboConnectSound", QStringLiteral("On Connect"), cboConnectSound_, "txtConnectWAV", txtConnectWAV_,
             "btnPlayConnect", "btnBrowseConnect");
    soundRow("cboTransferSound", QStringLiteral("On Transfer Complete"), cboTransferSound_, "txtTransferWAV",
             txtTransferWAV_, "btnPlayTransfer", "btnBrowseTransfer");
    layout->addWidget(sounds);
    chkShowSiteManager_ = Check("chkShowSiteManager", QStringLiteral("Start with site manager"), page);
    layout->addWidget(chkShowSiteManager_);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmPref::ViewPage()
{
    QWidget* page = Page(pages_, QStringLiteral("View"), "tabView");
    auto* grid = new QGridLayout(page);
    // Auto-Sort spans two rows of the first column, beside Directory Listing and Local View in the
    // second. The radio index is stored as AutoSort, 0 by Name up to 4 None.
    grid->addWidget(RadioFrame("grpSortBy", QStringLiteral(" Auto-Sort "),
                               {QStringLiteral("by Name"), QStringLiteral("by Size"), QStringLiteral("by Date"),
                                QStringLiteral("by Extension"), QStringLiteral("None")},
                               grpSortBy_, page),
                    0, 0, 2, 1);
    grid->addWidget(RadioFrame("grpSortAlpha", QStringLiteral(" Directory Listing "),
                               {QStringLiteral("Directories on top"), QStringLiteral("Mix files/directories")},
                               grpSortAlpha_, page),
                    0, 1);
    // The check boxes are created on the page before their frame exists, so this helper reparents
    // each one into the new group box.
    auto frame = [page](const char* name, const QString& title, std::initializer_list<QCheckBox*> boxes) {
        auto* box = Named(new QGroupBox(title, page), name);
        auto* column = new QVBoxLayout(box);
        for (QCheckBox* check : boxes) {
            check->setParent(box);
            column->addWidget(check);
        }
        return box;
    };
    chkLocalRefresh_ = Check("chkLocalRefresh", QStringLiteral("Refresh after each file"), page);
    chkAutoSizeLocal_ = Check("chkAutoSizeLocal", QStringLiteral("Auto size columns"), page);
    chkRemoteRefresh_ = Check("chkRemoteRefresh", QStringLiteral("Auto-refresh"), page);
    chkAutoSizeRemote_ = Check("chkAutoSizeRemote", QStringLiteral("Auto size columns"), page);
    chkSelectLine_ = Check("chkSelectLine", QStringLiteral("Select entire line"), page);
    chkHideHeader_ = Check("chkHideHeader", QStringLiteral("Hide column headers"), page);
    grid->addWidget(frame("grpLocalView", QStringLiteral(" Local View "), {chkLocalRefresh_, chkAutoSizeLocal_}), 1, 1);
    grid->addWidget(frame("grpRemoteView", QStringLiteral(" Remote View "), {chkRemoteRefresh_, chkAutoSizeRemote_}), 2, 0);
    grid->addWidget(frame("grpOptions", QStringLiteral(" Options "), {chkSelectLine_, chkHideHeader_}), 2, 1);
    // The stretch on the empty row below keeps the frames packed at the top of the page.
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TfrmPref::OptionsPage()
{
    QWidget* page = Page(pages_, QStringLiteral("Options"), "tabOptions");
    auto* grid = new QGridLayout(page);
    auto* fontRow = new QHBoxLayout;
    QPushButton* fontButton = SmallButton(QStringLiteral("&Font"), "btnFont", page);
    // A sunken sample label. Fill and the font button set its font so it shows the current choice.
    pnlFont_ = Named(new QLabel(QStringLiteral("Corvane"), page), "pnlFont");
    pnlFont_->setFrameShape(QFrame::Panel);
    pnlFont_->setFrameShadow(QFrame::Sunken);
    pnlFont_->setAlignment(Qt::AlignCenter);
    pnlFont_->setMinimumHeight(32);
    fontRow->addWidget(fontButton);
    fontRow->addWidget(pnlFont_, 1);
    grid->addLayout(fontRow, 0, 0, 1, 2);

    auto* confirmations = Named(new QGroupBox(QStringLiteral(" Confirmations "), page), "grpConfirmations");
    auto* confirmColumn = new QVBoxLayout(confirmations);
    chkConfirmDelete_ = Check("chkConfirmDelete", QStringLiteral("Delete files"), confirmations);
    chkConfirmExit_ = Check("chkConfirmExit", QStringLiteral("Exit during transfer"), confirmations);
    chkConfirmQueue_ = Check("chkConfirmQueue", QStringLiteral("Exit with non-empty queue"), confirmations);
    chkConfirmMove_ = Check("chkConfirmMove", QStringLiteral("Move files"), confirmations);
    for (QCheckBox* c : {chkConfirmDelete_, chkConfirmExit_, chkConfirmQueue_, chkConfirmMove_})
        confirmColumn->addWidget(c);
    grid->addWidget(confirmations, 1, 0);

    auto* idle = Named(new QGroupBox(QStringLiteral("Anti-Idle"), page), "grpAntiIdle");
    auto* idleGrid = new QGridLayout(idle);
    chkIdle_ = Check("chkIdle", QStringLiteral("Enable anti-idle"), idle);
    txtIdleInterval_ = Edit("txtIdleInterval", idle);
    txtIdleInterval_->setMaximumWidth(60);
    idleGrid->addWidget(chkIdle_, 0, 0, 1, 3);
    idleGrid->addWidget(new QLabel(QStringLiteral("Interval"), idle), 1, 0);
    idleGrid->addWidget(txtIdleInterval_, 1, 1);
    idleGrid->addWidget(new QLabel(QStringLiteral("(seconds)"), idle), 1, 2);
    grid->addWidget(idle, 1, 1);

    auto* others = new QGridLayout;
    chkPreserveDate_ = Check("chkPreserveDate", QStringLiteral("Preserve server date"), page);
    chkHide_ = Check("chkHide", QStringLiteral("Hide on minimize"), page);
    chkShowHidden_ = Check("chkShowHidden", QStringLiteral("Show hidden files"), page);
    chkAutoSave_ = Check("chkAutoSave", QStringLiteral("Auto-save site entries"), page);
    chkShowMsg_ = Check("chkShowMsg", QStringLiteral("Show login message"), page);
    chkShowDirMsg_ = Check("chkShowDirMsg", QStringLiteral("Show directory messages"), page);
    chkFreeSpace_ = Check("chkFreeSpace", QStringLiteral("Check free space"), page);
    chkRestoreState_ = Check("chkRestoreState", QStringLiteral("Use external redialer"), page);
    // Eight boxes in two columns: box i goes to row i / 2, column i % 2. These fill row by row,
    // unlike RadioFrame, which fills column by column.
    const std::initializer_list<QCheckBox*> list{chkPreserveDate_, chkHide_,       chkShowHidden_, chkAutoSave_,
                                                 chkShowMsg_,      chkShowDirMsg_, chkFreeSpace_,  chkRestoreState_};
    int i = 0;
    for (QCheckBox* c : list) {
        others->addWidget(c, i / 2, i % 2);
        ++i;
    }
    grid->addLayout(others, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    // Cancelling the font dialog leaves font_ and fontChosen_ untouched.
    connect(fontButton, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font_, this, QStringLiteral("Font"));
        if (!ok)
            return;
        font_ = chosen;
        // The point size is clamped to 1..24. A pixel-sized font reports -1 and becomes 1.
        font_.setPointSize(std::clamp(chosen.pointSize(), 1, 24));
        // Form writes FontName and FontSize back only when a font was picked here. Otherwise the
        // stored values from the initial form stay.
        fontChosen_ = true;
        pnlFont_->setFont(font_);
    });
    return page;
}

QWidget* TfrmPref::TransferPage()
{
    QWidget* page = Page(pages_, QStringLiteral("Transfer"), "tabTransfer");
    auto* grid = new QGridLayout(page);
    // The radio index is stored in ForceLowerCase: 0 Ignore, 1 uppercase, 2 lowercase.
    grid->addWidget(RadioFrame("grpFileCase", QStringLiteral("Filename case"),
                               {QStringLiteral("Ignore"), QStringLiteral("Convert to UPPERCASE"),
                                QStringLiteral("Convert to lowercase")},
                               grpFileCase_, page),
                    0, 0);
    grid->addWidget(RadioFrame("grpTransferSpeed", QStringLiteral("Transfer Speed"),
                               {QStringLiteral("k/sec"), QStringLiteral("cps")}, grpTransferSpeed_, page),
                    0, 1);
    auto* form = new QFormLayout;
    cboDuplicateLocal_ = Combo("cboDuplicateLocal", DuplicateItems, page);
    cboDuplicateRemote_ = Combo("cboDuplicateRemote", DuplicateItems, page);
    // The item index is stored as XferOption, so the order of these four items is part of the
    // stored value.
    cboTransferOption_ = Combo("cboTransferOption",
                               {QStringLiteral("Idle"), QStringLiteral("Disconnect from server"),
                                QStringLiteral("Hangup ISP"), QStringLiteral("Quit Corvane")},
                               page);
    form->addRow(QStringLiteral("Duplicate local files"), cboDuplicateLocal_);
    form->addRow(QStringLiteral("Duplicate remote files"), cboDuplicateRemote_);
    form->addRow(QStringLiteral("On transfer complete"), cboTransferOption_);
    grid->addLayout(form, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    return page;
}

QWidget* TfrmPref::SkipPage()
{
    QWidget* page = Page(pages_, QStringLiteral("Skip List"), "tabSkipList");
    auto* layout = new QVBoxLayout(page);
    chkEnableSkip_ = Check("chkEnableSkip", QStringLiteral("Enable skip list"), page);
    chkSkipNullFile_ = Check("chkSkipNullFile", QStringLiteral("Skip null (0 byte) files"), page);
    chkSkipEmptyDir_ = Check("chkSkipEmptyDir", QStringLiteral("Skip empty directories"), page);
    for (QCheckBox* c : {chkEnableSkip_, chkSkipNullFile_, chkSkipEmptyDir_})
        layout->addWidget(c);
    auto* row = new QHBoxLayout;
    txtSkipName_ = Edit("txtSkipName", page);
    btnSkipAdd_ = SmallButton(QStringLiteral("&Add"), "btnSkipAdd", page);
    btnSkipDelete_ = SmallButton(QStringLiteral("&Delete"), "btnSkipDelete", page);
    row->addWidget(txtSkipName_, 1);
    row->addWidget(btnSkipAdd_);
    row->addWidget(btnSkipDelete_);
    layout->addLayout(row);
    SkipList_ = Named(new QListWidget(page), "SkipList");
    SkipList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(SkipList_, 1);
    // The name is added trimmed, and duplicates are accepted as further rows. Clearing the field
    // leaves Add disabled until new text is typed.
    connect(btnSkipAdd_, &QPushButton::clicked, this, [this] {
        if (txtSkipName_->text().trimmed().isEmpty())
            return;
        SkipList_->addItem(txtSkipName_->text().trimmed());
        txtSkipName_->clear();
        btnSkipAdd_->setEnabled(false);
    });
    connect(btnSkipDelete_, &QPushButton::clicked, this, [this] {
        // qDeleteAll destroys the selected items, which removes them from the list. Delete is
        // re-enabled by the next selection.
        qDeleteAll(SkipList_->selectedItems());
        btnSkipDelete_->setEnabled(false);
    });
    return page;
}

QWidget* TfrmPref::EditorsPage()
{
    QWidget* page = Page(pages_, QStringLiteral("Editors"), "tabEditors");
    auto* layout = new QVBoxLayout(page);
    auto* top = new QFormLayout;
    txtEditor_ = Edit("txtEditor", page, true);
    QPushButton* browseEditor = SmallButton(QStringLiteral("?"), "btnBrowseEditor", page);
    top->addRow(QStringLiteral("Default Local Editor"), WithButtons(txtEditor_, {browseEditor}));
    layout->addLayout(top);
    EditorList_ = Named(new QTreeWidget(page), "EditorList");
    EditorList_->setHeaderLabels({QStringLiteral("Extension"), QStringLiteral("Editor")});
    EditorList_->setRootIsDecorated(false);
    EditorList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    EditorList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The first column starts 120 pixels wide, for the extension masks.
    EditorList_->header()->resizeSection(0, 120);
    layout->addWidget(EditorList_, 1);
    auto* fields = new QGridLayout;
    txtEditExtension_ = Edit("txtEditExtension", page);
    // The placeholder and the label beside the field show the expected form: extensions separated
    // by ";".
    txtEditExtension_->setPlaceholderText(QStringLiteral("(.htm;.html)"));
    txtEditEditor_ = Edit("txtEditEditor", page);
    QPushButton* browseEditEditor = SmallButton(QStringLiteral("?"), "btnBrowseEditEditor", page);
    btnEditorAdd_ = SmallButton(QStringLiteral("&Add"), "btnEditorAdd", page);
    btnEditorDelete_ = SmallButton(QStringLiteral("&Delete"), "btnEditorDelete", page);
    fields->addWidget(new QLabel(QStringLiteral("Extension(s):"), page), 0, 0);
    fields->addWidget(txtEditExtension_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("(.htm;.html)"), page), 0, 2);
    fields->addWidget(new QLabel(QStringLiteral("Editor:"), page), 1, 0);
    fields->addLayout(WithButtons(txtEditEditor_, {browseEditEditor}), 1, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnEditorAdd_);
    buttons->addWidget(btnEditorDelete_);
    fields->addLayout(buttons, 2, 0, 1, 3);
    layout->addLayout(fields);

    // ";;" separates the two filter choices in Qt's file dialog syntax.
    const QString executables = QStringLiteral("Executable Files (*.exe);;All Files (*)");
    connect(browseEditor, &QPushButton::clicked, this,
            [this, executables] { BrowseFile(txtEditor_, QStringLiteral("Select editor"), executables); });
    connect(browseEditEditor, &QPushButton::clicked, this,
            [this, executables] { BrowseFile(txtEditEditor_, QStringLiteral("Select Editor"), executables); });
    connect(btnEditorAdd_, &QPushButton::clicked, this, [this] {
        const QString extensions = txtEditExtension_->text().trimmed();
        const QString editor = txtEditEditor_->text().trimmed();
        if (extensions.isEmpty() || editor.isEmpty())
            return;
        // The tree owns the new row. Form reads column 0 as the extensions and column 1 as the
        // editor.
        new QTreeWidgetItem(EditorList_, {extensions, editor});
        txtEditExtension_->clear();
        txtEditEditor_->clear();
        // Both fields are now empty, so Add stays disabled until both hold text again.
        btnEditorAdd_->setEnabled(false);
    });
    connect(btnEditorDelete_, &QPushButton::clicked, this, [this] {
        qDeleteAll(EditorList_->selectedItems());
        btnEditorDelete_->setEnabled(false);
    });
    return page;
}

QWidget* TfrmPref::DDEPage()
{
    QWidget* page = Page(pages_, QStringLiteral("DDE"), "tabDDE");
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    txtService_ = Edit("txtService", page);
    txtTopic_ = Edit("txtTopic", page);
    txtCommand_ = Edit("txtCommand", page);
    form->addRow(QStringLiteral("Service"), txtService_);
    form->addRow(QStringLiteral("Topic"), txtTopic_);
    form->addRow(QStringLiteral("Command"), txtCommand_);
    layout->addLayout(form);
    chkDDEPrompt_ = Check("chkDDEPrompt", QStringLiteral("Prompt for command"), page);
    chkDDEFilter_ = Check("chkDDEFilter", QStringLiteral("Filter commands"), page);
    chkDDEShow_ = Check("chkDDEShow", QStringLiteral("Show requests"), page);
    for (QCheckBox* c : {chkDDEPrompt_, chkDDEFilter_, chkDDEShow_})
        layout->addWidget(c);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmPref::ProxyPage()
{
    QWidget* page = Page(pages_, QStringLiteral("Proxy"), "tabProxy");
    auto* layout = new QVBoxLayout(page);
    chkPasvMode_ = Check("chkPasvMode", QStringLiteral("Use PASV mode"), page);
    chkEnableProxy_ = Check("chkEnableProxy", QStringLiteral("&Enable Proxy"), page);
    layout->addWidget(chkPasvMode_);
    layout->addWidget(chkEnableProxy_);
    auto* grid = new QGridLayout;
    txtProxyHost_ = Edit("txtProxyHost", page);
    txtProxyPort_ = Edit("txtProxyPort", page);
    txtProxyPort_->setMaximumWidth(70);
    txtProxyUser_ = Edit("txtProxyUser", page);
    txtProxyPass_ = Edit("txtProxyPass", page);
    // Masked like the password in the login dialog.
    txtProxyPass_->setEchoMode(QLineEdit::Password);
    auto label = [page](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, page);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("&Host"), txtProxyHost_), 0, 0);
    grid->addWidget(txtProxyHost_, 0, 1);
    grid->addWidget(label(QStringLiteral("&Port"), txtProxyPort_), 0, 2);
    grid->addWidget(txtProxyPort_, 0, 3);
    grid->addWidget(label(QStringLiteral("&Username"), txtProxyUser_), 1, 0);
    grid->addWidget(txtProxyUser_, 1, 1);
    grid->addWidget(label(QStringLiteral("Pass&word"), txtProxyPass_), 1, 2);
    grid->addWidget(txtProxyPass_, 1, 3);
    layout->addLayout(grid);
    // Four choices in two columns, two rows each. The radio index is stored as ProxyMode.
    layout->addWidget(RadioFrame("grpPasvMode", QString(),
                                 {QStringLiteral("USER user@host"), QStringLiteral("USER login"),
                                  QStringLiteral("SOCKS firewall"), QStringLiteral("SITE site")},
                                 grpPasvMode_, page, 2));
    layout->addWidget(new QLabel(QStringLiteral("Non-proxy hosts:"), page));
    MemoProxy_ = Named(new QPlainTextEdit(page), "MemoProxy");
    // One host per line: Fill joins ProxyLines with newlines, and Form splits the text back at
    // them.
    MemoProxy_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(MemoProxy_, 1);
    return page;
}

// ---------------------------------------------------------------------------------------------
// Filling and reading back

void TfrmPref::Fill(const TPreferencesForm& f)
{
    const TSettings& v = f.Values;
    // NumberTexts holds five numeric fields as text, in a fixed order shared with Form: timeout,
    // retry count, retry delay, idle interval, proxy port. A missing entry leaves its field empty.
    auto number = [&f](int i) { return i < f.NumberTexts.size() ? f.NumberTexts[i] : QString(); };
    txtEmail_->setText(v.Email);
    txtLocalPath_->setText(v.Path);
    chkLog_->setChecked(v.Log);
    txtLogFile_->setText(v.LogFile);
    (v.DefaultViewer ? radDefault_ : radViewer_)->setChecked(true);
    txtViewer_->setText(v.Viewer);

    txtTimeout_->setText(number(0));
    txtRetry_->setText(number(1));
    txtRetryDelay_->setText(number(2));
    // Out-of-range stored indexes show the first item, and Form reads that back, so saving turns
    // such a value into 0.
    SetIndex(cboDoubleClick_, v.DoubleClick);
    SetIndex(cboConnectSound_, v.ConnectSound);
    txtConnectWAV_->setText(v.ConnectWav);
    SetIndex(cboTransferSound_, v.TransferSound);
    txtTransferWAV_->setText(v.TransferWav);
    chkShowSiteManager_->setChecked(v.ShowSiteManager);

    Choose(grpSortBy_, v.AutoSort);
    // AlphaSort true checks the second radio, "Mix files/directories".
    Choose(grpSortAlpha_, v.AlphaSort ? 1 : 0);
    chkLocalRefresh_->setChecked(v.ReceiveRefresh);
    chkAutoSizeLocal_->setChecked(v.LocalAutoSize);
    chkRemoteRefresh_->setChecked(v.AutoRefresh);
    chkAutoSizeRemote_->setChecked(v.RemoteAutoSize);
    chkSelectLine_->setChecked(v.SelectLine);
    chkHideHeader_->setChecked(v.HideHeader);

    // The sample shows the font the services supply, not the stored name and size. font_ is also
    // the starting choice in the font dialog.
    font_ = services_.SampleFont;
    pnlFont_->setFont(font_);
    chkConfirmDelete_->setChecked(v.ConfirmDel);
    chkConfirmExit_->setChecked(v.ExitWarn);
    chkConfirmQueue_->setChecked(v.ConfirmQueue);
    chkConfirmMove_->setChecked(v.ConfirmMove);
    chkPreserveDate_->setChecked(v.PreserveDate);
    chkHide_->setChecked(v.Hide);
    chkShowHidden_->setChecked(v.ShowHidden);
    chkAutoSave_->setChecked(v.AutoSave);
    chkShowMsg_->setChecked(v.ShowMessages);
    chkShowDirMsg_->setChecked(v.MessageWin);
    chkIdle_->setChecked(v.Antiidle);
    txtIdleInterval_->setText(number(3));
    chkFreeSpace_->setChecked(v.FreeSpace);
    chkRestoreState_->setChecked(v.RestoreState);

    // ForceLowerCase is used as the radio index 0..2, not as a flag.
    Choose(grpFileCase_, v.ForceLowerCase);
    Choose(grpTransferSpeed_, v.ShowCps ? 1 : 0);
    SetIndex(cboDuplicateLocal_, v.ResumeMode);
    SetIndex(cboDuplicateRemote_, v.UploadMode);
    SetIndex(cboTransferOption_, v.XferOption);

    chkEnableSkip_->setChecked(v.SkipEnabled);
    chkSkipNullFile_->setChecked(v.SkipNull);
    chkSkipEmptyDir_->setChecked(v.SkipDir);
    // The lists are cleared first, so Fill replaces their content rather than adding to it.
    SkipList_->clear();
    SkipList_->addItems(v.SkipList);

    txtEditor_->setText(v.Editor);
    EditorList_->clear();
    for (const TEditorRow& row : f.Editors)
        new QTreeWidgetItem(EditorList_, {row.Extensions, row.Editor});

    txtService_->setText(v.DDEService);
    txtTopic_->setText(v.DDETopic);
    txtCommand_->setText(v.DDECommand);
    chkDDEPrompt_->setChecked(v.DDEPrompt);
    chkDDEFilter_->setChecked(v.DDEFilter);
    chkDDEShow_->setChecked(v.DDEShow);

    chkPasvMode_->setChecked(v.UsePasv);
    chkEnableProxy_->setChecked(v.EnableProxy);
    txtProxyHost_->setText(v.ProxyHost);
    txtProxyPort_->setText(number(4));
    txtProxyUser_->setText(v.ProxyUser);
    txtProxyPass_->setText(v.ProxyPass);
    Choose(grpPasvMode_, v.ProxyMode);
    // An empty ProxyLines gives an empty memo.
    MemoProxy_->setPlainText(f.ProxyLines.join(u'\n'));
}

TPreferencesForm TfrmPref::Form() const
{
    // Starts from the initial form, so values this dialog does not show keep what they had. Every
    // shown control then overwrites its own part.
    TPreferencesForm f = initial_;
    TSettings& v = f.Values;
    v.Email = txtEmail_->text();
    v.Path = txtLocalPath_->text();
    v.Log = chkLog_->isChecked();
    v.LogFile = txtLogFile_->text();
    v.DefaultViewer = radDefault_->isChecked();
    v.Viewer = txtViewer_->text();

    // The same order Fill reads: index 3 is the idle interval and 4 the proxy port. The texts are
    // kept as typed, and Save or CheckPreferencesForm judges them.
    f.NumberTexts = {txtTimeout_->text(), txtRetry_->text(), txtRetryDelay_->text(), txtIdleInterval_->text(),
                     txtProxyPort_->text()};
    // Every combo here holds fixed items, so currentIndex is always an item index from 0 up.
    v.DoubleClick = cboDoubleClick_->currentIndex();
    v.ConnectSound = cboConnectSound_->currentIndex();
    v.ConnectWav = txtConnectWAV_->text();
    v.TransferSound = cboTransferSound_->currentIndex();
    v.TransferWav = txtTransferWAV_->text();
    v.ShowSiteManager = chkShowSiteManager_->isChecked();

    // Chosen turns "nothing checked" into 0, so every group gives a valid index.
    v.AutoSort = Chosen(grpSortBy_);
    v.AlphaSort = Chosen(grpSortAlpha_) == 1;
    v.ReceiveRefresh = chkLocalRefresh_->isChecked();
    v.LocalAutoSize = chkAutoSizeLocal_->isChecked();
    v.AutoRefresh = chkRemoteRefresh_->isChecked();
    v.RemoteAutoSize = chkAutoSizeRemote_->isChecked();
    v.SelectLine = chkSelectLine_->isChecked();
    v.HideHeader = chkHideHeader_->isChecked();

    if (fontChosen_) {
        v.FontName = font_.family();
        v.FontSize = font_.pointSize();
    }
    v.ConfirmDel = chkConfirmDelete_->isChecked();
    v.ExitWarn = chkConfirmExit_->isChecked();
    v.ConfirmQueue = chkConfirmQueue_->isChecked();
    v.ConfirmMove = chkConfirmMove_->isChecked();
    v.PreserveDate = chkPreserveDate_->isChecked();
    v.Hide = chkHide_->isChecked();
    v.ShowHidden = chkShowHidden_->isChecked();
    v.AutoSave = chkAutoSave_->isChecked();
    v.ShowMessages = chkShowMsg_->isChecked();
    v.MessageWin = chkShowDirMsg_->isChecked();
    v.Antiidle = chkIdle_->isChecked();
    v.FreeSpace = chkFreeSpace_->isChecked();
    v.RestoreState = chkRestoreState_->isChecked();

    v.ForceLowerCase = Chosen(grpFileCase_);
    v.ShowCps = Chosen(grpTransferSpeed_) == 1;
    v.ResumeMode = cboDuplicateLocal_->currentIndex();
    v.UploadMode = cboDuplicateRemote_->currentIndex();
    v.XferOption = cboTransferOption_->currentIndex();

    v.SkipEnabled = chkEnableSkip_->isChecked();
    v.SkipNull = chkSkipNullFile_->isChecked();
    v.SkipDir = chkSkipEmptyDir_->isChecked();
    // Rebuilt from the widget in list order, so additions and deletions made on the page are what
    // gets saved.
    v.SkipList.clear();
    for (int i = 0; i < SkipList_->count(); ++i)
        v.SkipList.append(SkipList_->item(i)->text());

    v.Editor = txtEditor_->text();
    // Editor rows are rebuilt the same way from the tree's top-level items, in display order.
    f.Editors.clear();
    for (int i = 0; i < EditorList_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = EditorList_->topLevelItem(i);
        f.Editors.append({item->text(0), item->text(1)});
    }

    v.DDEService = txtService_->text();
    v.DDETopic = txtTopic_->text();
    v.DDECommand = txtCommand_->text();
    v.DDEPrompt = chkDDEPrompt_->isChecked();
    v.DDEFilter = chkDDEFilter_->isChecked();
    v.DDEShow = chkDDEShow_->isChecked();

    v.UsePasv = chkPasvMode_->isChecked();
    v.EnableProxy = chkEnableProxy_->isChecked();
    v.ProxyHost = txtProxyHost_->text();
    v.ProxyUser = txtProxyUser_->text();
    v.ProxyPass = txtProxyPass_->text();
    v.ProxyMode = Chosen(grpPasvMode_);
    // Splitting always yields at least one entry. An empty memo gives one empty line, and a
    // trailing newline adds a final empty line.
    f.ProxyLines = MemoProxy_->toPlainText().split(u'\n');
    return f;
}

// ---------------------------------------------------------------------------------------------
// Behaviour

void TfrmPref::WireEnabling()
{
    // A WAV field is enabled only while its list shows "<WAV File>".
    auto wavEnabled = [](QComboBox* list, QLineEdit* wav) {
        wav->setEnabled(list->currentIndex() == WavFileSound);
    };
    // Applies the rule now for both sound rows, then again on every later change of the list.
    for (const auto& row : {std::pair{cboConnectSound_, txtConnectWAV_}, std::pair{cboTransferSound_, txtTransferWAV_}}) {
        QComboBox* list = row.first;
        QLineEdit* wav = row.second;
        wavEnabled(list, wav);
        connect(list, &QComboBox::currentIndexChanged, this, [list, wav, wavEnabled] { wavEnabled(list, wav); });
    }
    // toggled fires only on changes, so the initial state is set here by hand.
    txtLogFile_->setEnabled(chkLog_->isChecked());
    connect(chkLog_, &QCheckBox::toggled, txtLogFile_, &QWidget::setEnabled);

    // Add and Delete start disabled. The text and selection signals below enable them once there
    // is text to add or something selected.
    btnSkipAdd_->setEnabled(false);
    btnSkipDelete_->setEnabled(false);
    connect(txtSkipName_, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnSkipAdd_->setEnabled(!text.trimmed().isEmpty()); });
    connect(SkipList_, &QListWidget::itemSelectionChanged, this,
            [this] { btnSkipDelete_->setEnabled(!SkipList_->selectedItems().isEmpty()); });

    btnEditorAdd_->setEnabled(false);
    btnEditorDelete_->setEnabled(false);
    // The editor Add button needs both fields to be non-blank. The same check runs when either
    // field changes.
    auto editorAdd = [this] {
        btnEditorAdd_->setEnabled(!txtEditExtension_->text().trimmed().isEmpty()
                                  && !txtEditEditor_->text().trimmed().isEmpty());
    };
    connect(txtEditExtension_, &QLineEdit::textChanged, this, editorAdd);
    connect(txtEditEditor_, &QLineEdit::textChanged, this, editorAdd);
    connect(EditorList_, &QTreeWidget::itemSelectionChanged, this,
            [this] { btnEditorDelete_->setEnabled(!EditorList_->selectedItems().isEmpty()); });

    // The port must be 1..65535 and the idle interval 0..255. Each is checked when its field loses
    // focus or Enter is pressed.
    CheckRangeOnLeave(txtProxyPort_, 1, 65535);
    CheckRangeOnLeave(txtIdleInterval_, 0, 255);
}

void TfrmPref::CheckRangeOnLeave(QLineEdit* field, int lowest, int highest)
{
    // The text stays as typed; "&OK" refuses it if it is still out of range. The box takes the
    // focus, which ends the editing once more: that second end is not checked again.
    auto showing = std::make_shared<bool>(false);
    connect(field, &QLineEdit::editingFinished, this, [this, field, lowest, highest, showing] {
        const QString text = field->text().trimmed();
        // Empty text, an in-range value, missing prompts or a box already open all skip the
        // message. For example, port "70000" shows the range message once.
        if (*showing || text.isEmpty() || InRange(text, lowest, highest) || !services_.Prompts)
            return;
        *showing = true;
        services_.Prompts->MessageBox(TMessageKind::Error, RangeMessage(lowest, highest), QString(),
                                      TMessageButtons::Ok);
        *showing = false;
    });
}

void TfrmPref::BrowseFolder(QLineEdit* field, const QString& title, bool logFile)
{
    if (!services_.Prompts)
        return;
    QString folder;
    // A cancelled or empty choice leaves the field as it was.
    if (!services_.Prompts->BrowseDirectory(title, field->text(), true, folder) || folder.isEmpty())
        return;
    // For the log file, a "/" is added if the folder lacks one, then a fixed file name. For
    // example, "/tmp" becomes "/tmp/" followed by that name.
    if (logFile) {
        if (!folder.endsWith(u'/'))
            folder += u'/';
        folder += QStringLiteral("corvane.log");
    }
    field->setText(folder);
}

void TfrmPref::BrowseFile(QLineEdit* field, const QString& title, const QString& filter)
{
    // An OpenFile service replaces the platform dialog and gets only the title and filter. The
    // platform dialog also starts at the field's current text.
    const QString file = services_.OpenFile ? services_.OpenFile(title, filter)
                                            : QFileDialog::getOpenFileName(this, title, field->text(), filter);
    // An empty result means the choice was cancelled, and the field is left unchanged.
    if (!file.isEmpty())
        field->setText(file);
}

void TfrmPref::btnOKClick()
{
    TPreferencesForm form = Form();
    std::optional<TPreferenceRefusal> refusal;
    // With a Save service its result decides; otherwise only CheckPreferencesForm judges the form.
    // An empty optional from either closes the dialog as accepted.
    if (services_.Save)
        refusal = services_.Save(form);
    else
        refusal = CheckPreferencesForm(form);
    if (!refusal) {
        accept();
        return;
    }
    // A refusal opens its page by tab index, then focuses the field found by the object name that
    // Named set. An empty or unknown name focuses nothing.
    pages_->setCurrentIndex(refusal->Page);
    if (QWidget* field = refusal->Field.isEmpty() ? nullptr : findChild<QWidget*>(refusal->Field))
        field->setFocus();
    // The message comes last, so the refused page and field are in view behind the box.
    if (services_.Prompts)
        services_.Prompts->MessageBox(TMessageKind::Error, refusal->Message, QString(), TMessageButtons::Ok);
}
