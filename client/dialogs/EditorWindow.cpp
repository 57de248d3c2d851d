/*
 * The constructor reads the file into the text box and builds the menus; each action is named so
 * Action can find it, and the Edit menu's enabled states are recomputed whenever it opens.
 * Re-Upload writes the text back, sets reUpload_ and accepts; every other close goes through
 * reject, which asks first. Find keeps its text in findText_ so Find Next can search on from the
 * current selection; the print and find dialogs sit behind ChoosePrinter and AskFindText.
 */
#include "client/dialogs/EditorWindow.h"

#include "platform/Prompts.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextCursor>
#include <QVBoxLayout>

int FindTextFrom(const QString& text, const QString& what, int from)
{
    // An empty search text or a start outside 0..size gives -1; FindTextFrom("abcabc", "bc", 2)
    // gives 4.
    if (what.isEmpty() || from < 0 || from > text.size())
        return -1;
    return int(text.indexOf(what, from, Qt::CaseSensitive));
}

TfrmEditor::TfrmEditor(const QString& path, TPrompts& prompts, QWidget* parent)
    : QDialog(parent), path_(path), prompts_(prompts)
{
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(QStringLiteral("Editing: ") + QFileInfo(path).fileName());
    setModal(true);
    resize(640, 480);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("memEditor"));
    // Lines start unwrapped with both scroll bars always shown; Word Wrap changes the wrap mode
    // and the horizontal bar.
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* bar = new QMenuBar(this);
    // Each action gets an object name for Action() and findChild; an empty key sequence leaves it
    // without a shortcut.
    auto add = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, "mnuReUpload", QStringLiteral("&Re-Upload"), {}, [this] { mnuReUploadClick(); });
    add(file, "mnuPrint", QStringLiteral("&Print"), {}, [this] { mnuPrintClick(); });
    add(file, "mnuAbort", QStringLiteral("&Abort"), {}, [this] { mnuAbortClick(); });
    editMenu_ = bar->addMenu(QStringLiteral("&Edit"));
    add(editMenu_, "mnuCut", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { memo_->cut(); });
    add(editMenu_, "mnuCopy", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { memo_->copy(); });
    add(editMenu_, "mnuPaste", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { memo_->paste(); });
    add(editMenu_, "mnuClear", QStringLiteral("C&lear"), QKeySequence(Qt::Key_Delete),
        [this] { memo_->textCursor().removeSelectedText(); });
    add(editMenu_, "mnuSelectAll", QStringLiteral("Select &All"), {}, [this] { memo_->selectAll(); });
    QAction* wrap = add(editMenu_, "mnuWordWrap", QStringLiteral("&Word Wrap"), {}, [this] { mnuWordWrapClick(); });
    // Checkable, so mnuWordWrapClick can read the toggled state.
    wrap->setCheckable(true);
    connect(editMenu_, &QMenu::aboutToShow, this, &TfrmEditor::EditMenuOpened);
    QMenu* search = bar->addMenu(QStringLiteral("&Search"));
    add(search, "mnuFind", QStringLiteral("&Find"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { mnuFindClick(); });
    add(search, "mnuFindNext", QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3), [this] { mnuFindNextClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(bar);
    layout->addWidget(memo_);

    ChoosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    // The field starts with the last search text. An empty answer returns false, and because
    // mnuFindClick passes a copy, findText_ keeps its old value.
    AskFindText = [this](QString& text) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Find what:"),
                                                     QLineEdit::Normal, text, &ok);
        if (ok)
            text = answer;
        return ok && !answer.isEmpty();
    };

    // On failure the dialog keeps its menus but has no text, and loaded_ stays false.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        loadError_ = in.errorString();
        return;
    }
    const QByteArray bytes = in.readAll();
    // The text is edited with plain line ends and written back with the ones it came with.
    crlf_ = bytes.contains("\r\n");
    QString text = QString::fromUtf8(bytes);
    if (crlf_)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo_->setPlainText(text);
    loaded_ = true;
}

QAction* TfrmEditor::Action(const QString& name) const
{
    return findChild<QAction*>(name);
}

void TfrmEditor::mnuReUploadClick()
{
    QString text = memo_->toPlainText();
    if (crlf_)
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // QSaveFile writes to a temporary file and replaces the original only on commit, so a failed
    // write leaves the file as it was.
    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        // Nothing is uploaded from a file that was not written; the edits stay on screen.
        prompts_.ShowError(QStringLiteral("Unable to write to %1: %2").arg(path_, out.errorString()));
        return;
    }
    reUpload_ = true;
    accept();
}

void TfrmEditor::mnuPrintClick()
{
    QPrinter printer;
    printer.setDocName(QFileInfo(path_).fileName());
    // Prints only when a chooser is set and it returns true.
    if (ChoosePrinter && ChoosePrinter(printer))
        memo_->print(&printer);
}

void TfrmEditor::mnuAbortClick()
{
    close();
}

void TfrmEditor::reject()
{
    // The close button, Escape and "&Abort" all end here: ask before the edits are dropped.
    if (!reUpload_
        && prompts_.MessageBox(TMessageKind::Confirmation, QStringLiteral("Are you sure you want to abort ?"), QString(),
                               TMessageButtons::YesNo)
            != prYes)
        return;
    QDialog::reject();
}

void TfrmEditor::mnuWordWrapClick()
{
    // QAction toggles its check before the slot runs, so this is the new state.
    const bool wrap = Action(QStringLiteral("mnuWordWrap"))->isChecked();
    memo_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Wrapped lines fit the width, so the horizontal bar is hidden.
    memo_->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void TfrmEditor::EditMenuOpened()
{
    // The clipboard may hold no data, hence the null check; Paste needs text.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    Action(QStringLiteral("mnuPaste"))->setEnabled(clip && clip->hasText());
    const bool selected = memo_->textCursor().hasSelection();
    for (const char* name : {"mnuCut", "mnuCopy", "mnuClear"})
        Action(QString::fromLatin1(name))->setEnabled(selected);
}

bool TfrmEditor::Select(int position, int length)
{
    QTextCursor cursor(memo_->document());
    // Anchor at position, cursor at position + length, which selects the match; Select(4, 2)
    // selects characters 4 and 5.
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    memo_->setTextCursor(cursor);
    return true;
}

void TfrmEditor::ShowFound(int position)
{
    if (position < 0) {
        prompts_.ShowInformation(QStringLiteral("Text Not found"));
        return;
    }
    Select(position, int(findText_.size()));
    // Brings the editor to the front after the search.
    raise();
    activateWindow();
}

void TfrmEditor::mnuFindClick()
{
    QString text = findText_;
    if (AskFindText && AskFindText(text))
        FindFirst(text);
}

void TfrmEditor::FindFirst(const QString& text)
{
    findText_ = text;
    ShowFound(FindTextFrom(memo_->toPlainText(), findText_, 0));
}

void TfrmEditor::mnuFindNextClick()
{
    // Searching from one past the selection start skips the match now selected: with "bc" selected
    // at 4 the search starts at 5. Without a selection the start is the cursor position.
    const int start = memo_->textCursor().selectionStart();
    ShowFound(FindTextFrom(memo_->toPlainText(), findText_, start + 1));
}
