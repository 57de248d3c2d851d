#pragma once
// TfrmMessageWindow: a small window with read-only text that does not block the session (server
// welcome and directory messages, a raw listing). It stays above the program's other windows and
// frees itself when closed.
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class TfrmMessageWindow : public QWidget {
    Q_OBJECT
public:
    TfrmMessageWindow(const QString& caption, const QStringList& lines, QWidget* owner = nullptr);

    QPlainTextEdit* Text() const { return text_; }
    // More text below what the window shows, after an empty line, scrolled into view.
    void AppendLines(const QStringList& lines);
    QPushButton* OkButton() const { return ok_; }

private:
    QPlainTextEdit* text_;
    QPushButton* ok_;
};

// Opens a message window over `owner` without making it modal. `activate` false shows it without
// taking the focus from whatever has it (the main window was not the active window).
TfrmMessageWindow* ShowMessageWindow(QWidget* owner, const QString& caption, const QStringList& lines,
                                     bool activate);

// The server's own messages (welcome texts, unsolicited replies while idle) share one window: the
// first opens it, later ones are added to it while it is open, so a talkative or hostile server
// cannot pile windows on the screen. `window` is the caller's handle to it.
TfrmMessageWindow* ShowServerMessage(QPointer<TfrmMessageWindow>& window, QWidget* owner, const QString& caption,
                                     const QStringList& lines, bool activate);
