#pragma once
// TfrmEditor: the built-in text editor on a local copy of a remote file. "&Re-Upload" writes the
// text back to the file and closes with the result re-upload; "&Abort" and every other close ask
// first and give the result aborted. Fetching and uploading are the file operations' work.
#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class TPrompts;

// Where the text `what` is found in `text` from position `from` on (case as typed); -1 if not.
int FindTextFrom(const QString& text, const QString& what, int from);

class TfrmEditor : public QDialog {
    Q_OBJECT
public:
    TfrmEditor(const QString& path, TPrompts& prompts, QWidget* parent = nullptr);

    // True when the file could be read (otherwise the opener reports why and does not show it).
    bool Loaded() const { return loaded_; }
    QString LoadError() const { return loadError_; }
    bool ReUploaded() const { return reUpload_; }
    QPlainTextEdit* Memo() const { return memo_; }

    // ---- The menu's commands ----
    void mnuReUploadClick();
    void mnuPrintClick();
    void mnuAbortClick();
    void mnuWordWrapClick();
    void EditMenuOpened();
    void FindFirst(const QString& text);  // the find dialog's Find button
    void mnuFindNextClick();
    void mnuFindClick();

    // The print dialog; tests give a printer of their own. False: cancelled.
    std::function<bool(QPrinter&)> ChoosePrinter;
    // The find dialog; tests answer it. False: closed without Find.
    std::function<bool(QString&)> AskFindText;

    QAction* Action(const QString& name) const;

public slots:
    void reject() override;

private:
    bool Select(int position, int length);
    void ShowFound(int position);

    QString path_;
    TPrompts& prompts_;
    QPlainTextEdit* memo_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QString findText_;
    bool crlf_ = false;
    bool loaded_ = false;
    bool reUpload_ = false;
    QString loadError_;
};
