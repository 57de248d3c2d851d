// The About box and its hyperlink labels; the server-message window.
#include "client/dialogs/AboutDialog.h"
#include "client/dialogs/ServerMessageWindow.h"
#include "client/dialogs/UrlLabel.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Builds a left-button mouse event at a point local to the widget, with the matching global
// position, and delivers it at once with sendEvent; a press carries the left button in its button
// state, while a release or any other type carries none.
void Mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The label texts are gathered into one list, so the checks do not depend on the order or layout
// of the labels.
TEST(AboutTest, ShowsNameVersionAndBothLinks)
{
    TfrmAbout about;
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("Corvane v2.50"));
    EXPECT_TRUE(texts.contains("File Transfer Protocol Client"));
    EXPECT_TRUE(texts.contains("WWW:"));
    EXPECT_TRUE(texts.contains("E-mail:"));
    EXPECT_EQ(about.lblWeb()->LinkTarget(), QUrl("https://corvane.example.org/"));
    EXPECT_EQ(about.lblEmail()->LinkTarget(), QUrl("mailto:support@corvane.example.org"));
    auto* ok = about.findChild<QPushButton*>("btnOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "&OK");
    // The dialog is shown before the click, and the result OK leaves is then read back.
    about.show();
    ok->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

// LinkTarget takes URL when it holds text other than blanks and otherwise falls back to the
// caption, so a URL of three spaces still gives the caption.
TEST(UrlLabelTest, LinkIsTheUrlOrElseTheCaption)
{
    TUrlLabel label("https://corvane.example.org/download");
    EXPECT_EQ(label.LinkTarget(), QUrl("https://corvane.example.org/download"));
    label.URL = "   ";
    EXPECT_EQ(label.LinkTarget(), QUrl("https://corvane.example.org/download"));
    label.URL = "mailto:someone@corvane.example.org";
    EXPECT_EQ(label.LinkTarget(), QUrl("mailto:someone@corvane.example.org"));
    // ActiveColor is the colour used while the button is held; TextColor is the colour shown now,
    // which is blue at rest.
    EXPECT_EQ(label.ActiveColor, QColor(0x80, 0x00, 0x80));  // 8388736
    EXPECT_EQ(label.TextColor(), QColor(Qt::blue));
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
}

TEST(UrlLabelTest, PressShowsActiveColourAndAClickOpensTheLink)
{
    TUrlLabel label("support@corvane.example.org");
    label.URL = "mailto:support@corvane.example.org";
    label.resize(200, 20);
    QList<QUrl> opened;
    // Replacing Opener keeps any real browser or mail program from starting; the lambda records
    // each URL and reports success.
    label.Opener = [&](const QUrl& url) { opened.append(url); return true; };

    // A press only changes the colour, and the link opens only when the button is released over
    // the label.
    Mouse(&label, QEvent::MouseButtonPress, {5, 5});
    EXPECT_EQ(label.TextColor(), label.ActiveColor);
    EXPECT_TRUE(opened.isEmpty());
    Mouse(&label, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(label.TextColor(), QColor(Qt::blue));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl("mailto:support@corvane.example.org"));

    // Released off the label: no click.
    Mouse(&label, QEvent::MouseButtonPress, {5, 5});
    // x = 500 lies outside the 200-pixel width set by resize, so this release opens nothing.
    Mouse(&label, QEvent::MouseButtonRelease, {500, 5});
    EXPECT_EQ(opened.size(), 1);
}

TEST(UrlLabelTest, CopyPutsTheCaptionOnTheClipboard)
{
    TUrlLabel label("support@corvane.example.org");
    label.URL = "mailto:support@corvane.example.org";
    ASSERT_EQ(label.ContextMenu()->actions().size(), 1);
    QAction* copy = label.ContextMenu()->actions().front();
    EXPECT_EQ(copy->text(), "Copy");
    copy->trigger();
    // Copy takes the caption, not the URL it opens.
    EXPECT_EQ(QApplication::clipboard()->text(), "support@corvane.example.org");
}

// The QPointer becomes null when the window is deleted, which is how this test shows that OK frees
// the window.
TEST(ServerMessageTest, ReadOnlyUnwrappedOnTopAndOkFreesIt)
{
    QWidget owner;
    owner.show();
    QPointer<TfrmMessageWindow> window =
        ShowMessageWindow(&owner, "Server Message", {"220 Welcome", "230-Please read /README"}, false);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Server Message");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->Text()->isReadOnly());
    EXPECT_EQ(window->Text()->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The lines are joined with a single newline, with none after the last line.
    EXPECT_EQ(window->Text()->toPlainText(), "220 Welcome\n230-Please read /README");
    EXPECT_EQ(window->OkButton()->text(), "&OK");
    window->OkButton()->click();
    // deleteLater only takes effect when deferred-delete events are processed, and no event loop
    // runs here, so they are flushed by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
