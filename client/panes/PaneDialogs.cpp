/*
 * Implements the panes' dialogs with Qt widgets parented to the stored window, and prints plain
 * text lines. The find and print dialogs run modally and report whether the user went on, while
 * the message window opens without blocking. PrintLines lets QPrintDialog set up a fresh QPrinter
 * and then hands it to PrintTextLines, which paints the lines page by page with tabs expanded.
 */
#include "client/panes/PaneDialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

bool TQtPaneDialogs::FindText(QString& text)
{
    // Searches always run downwards and ignore case, so the dialog offers nothing but the text.
    QDialog dialog(parent_);
    dialog.setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), &dialog);
    auto* edit = new QLineEdit(text, &dialog);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // An accepted dialog with an empty field counts as a cancel, and `text` is then left as it
    // came in.
    if (dialog.exec() != QDialog::Accepted || edit->text().isEmpty())
        return false;
    text = edit->text();
    return true;
}

QString TQtPaneDialogs::SaveFileName(const QString& title, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent_, title, QString(), filter);
}

bool TQtPaneDialogs::PrintLines(const QStringList& lines, const QFont& font)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, parent_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return PrintTextLines(printer, lines, font);
}

void TQtPaneDialogs::ShowMessageWindow(const QString& caption, const QStringList& lines)
{
    auto* window = new QDialog(parent_);
    // Not modal: the call returns at once and the window frees itself when closed, so several can
    // be open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    auto* layout = new QVBoxLayout(window);
    auto* text = new QPlainTextEdit(window);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    // The Close button has the reject role, so rejected is the signal to close on.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    layout->addWidget(buttons);
    window->resize(640, 400);
    window->show();
}

static QString ExpandTabs(const QString& line)
{
    QString out;
    for (const QChar c : line) {
        // Pads to the next multiple of eight columns: with 3 characters written, a tab adds 5
        // spaces; with 8 written, a full 8.
        if (c == QLatin1Char('\t'))
            out += QString(8 - out.size() % 8, QLatin1Char(' '));
        else
            out += c;
    }
    return out;
}

bool PrintTextLines(QPrinter& printer, const QStringList& lines, const QFont& font)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(font);
    const QFontMetrics metrics(painter.font(), painter.device());
    const int lineHeight = metrics.lineSpacing();
    const QRect page = painter.viewport();
    int y = metrics.ascent();
    for (const QString& line : lines) {
        // The break is tested before each baseline and never at the top of a page, so a line
        // always prints even if taller than the page. Example: ascent 15, spacing 20, page height
        // 100 gives baselines 15, 35, 55, 75, 95; the next, 115, starts a new page.
        if (y > page.height() && y > metrics.ascent()) {
            printer.newPage();
            y = metrics.ascent();
        }
        painter.drawText(0, y, ExpandTabs(line));
        y += lineHeight;
    }
    return painter.end();
}
