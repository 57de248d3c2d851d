// The built-in editor offscreen: load and re-upload (line ends kept), the abort question on every
// way of closing, find and find next, word wrap, the edit menu's enabling, and printing.
#include "client/dialogs/EditorWindow.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QByteArray Read(const QString& path)
{
    QFile f(path);
    // The "<missing>" marker makes a file that cannot be opened fail the comparisons instead of
    // matching empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The non-ASCII file name checks that the path and the window title both keep the
        // character.
        path = dir.filePath("notes é.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alpha beta\r\nbeta gamma\r\n");
    }
    QTemporaryDir dir;
    QString path;
    TScriptedPrompts prompts;
};

TEST_F(EditorWindow, ReUploadWritesTheTextWithItsLineEnds)
{
    TfrmEditor editor(path, prompts);
    ASSERT_TRUE(editor.Loaded());
    EXPECT_EQ(editor.windowTitle(), "Editing: notes é.txt");
    // The memo shows "\n" line ends, and re-upload writes them back as "\r\n".
    EXPECT_EQ(editor.Memo()->toPlainText(), "alpha beta\nbeta gamma\n");
    editor.Memo()->appendPlainText("delta");
    editor.mnuReUploadClick();
    EXPECT_TRUE(editor.ReUploaded());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // appendPlainText starts a new block after the empty last line, which leaves a blank line
    // before "delta"; the text is written back with CRLF and with nothing after "delta".
    EXPECT_EQ(Read(path), "alpha beta\r\nbeta gamma\r\n\r\ndelta");
    // A re-upload shows no prompts.
    EXPECT_TRUE(prompts.Texts().isEmpty());

    // Unchanged text is still written and still gives re-upload.
    TfrmEditor again(path, prompts);
    again.mnuReUploadClick();
    EXPECT_TRUE(again.ReUploaded());
}

TEST_F(EditorWindow, EveryCloseAsksAndNoKeepsTheEdits)
{
    TfrmEditor editor(path, prompts);
    editor.show();
    editor.Memo()->appendPlainText("unsaved");
    // Answering No to the abort question keeps the window open with its edits.
    prompts.QueueAnswer(prNo);
    editor.close();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(editor.Memo()->toPlainText().contains("unsaved"));
    prompts.QueueAnswer(prNo);
    editor.mnuAbortClick();
    EXPECT_TRUE(editor.isVisible());
    prompts.QueueAnswer(prYes);
    // reject() is the path Escape takes; Yes closes the window without writing the file.
    editor.reject(); // Escape
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(editor.ReUploaded());
    // Each of the three ways of closing asks the same question.
    EXPECT_EQ(prompts.Texts(), QStringList(3, "Are you sure you want to abort ?"));
    EXPECT_EQ(Read(path), "alpha beta\r\nbeta gamma\r\n") << "an aborted edit leaves the file alone";
}

TEST_F(EditorWindow, FindAndFindNext)
{
    TfrmEditor editor(path, prompts);
    editor.FindFirst("beta");
    // "alpha " is 6 characters, so the first "beta" starts at 6; the next starts at 11, because
    // the line end counts as one position.
    EXPECT_EQ(editor.Memo()->textCursor().selectionStart(), 6);
    editor.mnuFindNextClick();
    EXPECT_EQ(editor.Memo()->textCursor().selectionStart(), 11);
    // After the last one: the message, and the selection stays.
    editor.mnuFindNextClick();
    EXPECT_EQ(prompts.Texts(), QStringList({"Text Not found"}));
    EXPECT_EQ(editor.Memo()->textCursor().selectionStart(), 11);
    EXPECT_EQ(editor.Memo()->textCursor().selectedText(), "beta");
    editor.AskFindText = [](QString& text) {
        text = "Gamma";
        return true;
    };
    editor.mnuFindClick(); // case as typed
    // "Gamma" is searched with its capital G, which matches nothing in the text, so a second
    // message appears.
    EXPECT_EQ(prompts.Texts().size(), 2);
}

TEST_F(EditorWindow, EditMenuAndWordWrap)
{
    TfrmEditor editor(path, prompts);
    // EditMenuOpened sets which actions are enabled from the current selection; with nothing
    // selected, Copy is disabled.
    editor.EditMenuOpened();
    EXPECT_FALSE(editor.Action("mnuCopy")->isEnabled());
    editor.Memo()->selectAll();
    editor.EditMenuOpened();
    EXPECT_TRUE(editor.Action("mnuCut")->isEnabled() && editor.Action("mnuClear")->isEnabled());
    editor.Action("mnuClear")->trigger();
    EXPECT_TRUE(editor.Memo()->toPlainText().isEmpty());
    // Word wrap follows the widget width and turns the horizontal scroll bar off; triggering the
    // action again turns wrapping off.
    editor.Action("mnuWordWrap")->trigger();
    EXPECT_EQ(editor.Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(editor.Memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    editor.Action("mnuWordWrap")->trigger();
    EXPECT_EQ(editor.Memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(EditorWindow, PrintPrintsTheText)
{
    TfrmEditor editor(path, prompts);
    const QString pdf = dir.filePath("out.pdf");
    // ChoosePrinter stands in for the print dialog: it sends the output to a PDF file and returns
    // true so printing goes ahead.
    editor.ChoosePrinter = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    editor.Action("mnuPrint")->trigger();
    const QByteArray printed = Read(pdf);
    // The check needs the PDF header and more than 500 bytes of output.
    EXPECT_TRUE(printed.startsWith("%PDF")) << printed.left(20).toStdString();
    EXPECT_GT(printed.size(), 500);
}

} // namespace
