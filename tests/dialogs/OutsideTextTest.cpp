// Text that came from a server or the disk (file names, replies, messages) is shown as it is,
// never interpreted as markup, and a server's unsolicited messages share one window.
#include "client/dialogs/DialogPrompts.h"
#include "client/dialogs/FileExistsDialog.h"
#include "client/dialogs/ServerMessageWindow.h"
#include "platform/ScriptedPrompts.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kHostileName = QStringLiteral("<img src=\"/etc/hostname\"><b>report</b>.txt");

TEST(OutsideTextTest, FileExistsLinesShowFileNamesAsPlainText)
{
    TFileExistsQuestion question;
    question.Duplicate = kHostileName;
    question.Top = "Existing: " + kHostileName;
    question.Bottom = "New: " + kHostileName;
    TScriptedPrompts prompts;
    TfrmResume dialog(question, prompts);
    for (QLabel* label : {dialog.lblDuplicate(), dialog.lblTop(), dialog.lblBottom()}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        EXPECT_TRUE(label->text().contains(kHostileName));
    }
}

TEST(OutsideTextTest, MessageBoxesShowTheirTextAsPlainText)
{
    QWidget owner;
    TDialogPrompts prompts(std::make_unique<TScriptedPrompts>(), &owner);
    Qt::TextFormat shownAs = Qt::RichText;
    QString shownText;
    // The box is modal: look at it from the event loop it runs, then answer it.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                shownAs = box->textFormat();
                shownText = box->text();
                box->reject();
            }
        }
    });
    prompts.MessageBox(TMessageKind::Error, "550 " + kHostileName + ": No such file", QString(),
                       TMessageButtons::RetryCancel);
    EXPECT_EQ(shownAs, Qt::PlainText);
    EXPECT_EQ(shownText, "550 " + kHostileName + ": No such file");
}

TEST(OutsideTextTest, UnsolicitedServerTextGoesIntoTheOneOpenMessageWindow)
{
    QWidget owner;
    owner.show();
    QPointer<TfrmMessageWindow> handle;
    TfrmMessageWindow* first = ShowServerMessage(handle, &owner, "Server Message", {"220 Welcome"}, false);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ShowServerMessage(handle, &owner, "Server Message", {QStringLiteral("421-Line %1").arg(i)}, false),
                  first);
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        windows += qobject_cast<TfrmMessageWindow*>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(windows, 1);
    const QString text = first->Text()->toPlainText();
    EXPECT_TRUE(text.startsWith("220 Welcome\n\n421-Line 0"));
    EXPECT_TRUE(text.endsWith("421-Line 19"));

    // Once the user closed it, the next message opens a new one.
    first->OkButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(handle.isNull());
    TfrmMessageWindow* second = ShowServerMessage(handle, &owner, "Server Message", {"226 Later"}, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Text()->toPlainText(), "226 Later");
    second->close();
}

} // namespace
