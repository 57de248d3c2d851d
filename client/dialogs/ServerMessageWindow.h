#pragma once
// TfrmMessageWindow: a small window with read-only text that does not block the session (server
// welcome and directory messages, a raw listing). It stays above the program's other windows and
// frees itself when closed.
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class TfrmMessageWindow : public QWidget {
    Q_OBJECT
public:
    TfrmMessageWindow(const QString& caption, const QStringList& lines, QWidget* owner = nullptr);

    QPlainTextEdit* Text() const { return text_; }
    QPushButton* OkButton() const { return ok_; }

private:
    QPlainTextEdit* text_;
    QPushButton* ok_;
};

// Opens a message window over `owner` without making it modal. `activate` false shows it without
// taking the focus from whatever has it (the main window was not the active window).
TfrmMessageWindow* ShowMessageWindow(QWidget* owner, const QString& caption, const QStringList& lines,
                                     bool activate);
