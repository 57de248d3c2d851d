#pragma once
// Every modal question goes through this interface: the main window answers with dialogs, tests
// and batch runs answer from a script.
#include <QString>

#include <cstdint>

enum class TMessageKind : std::uint8_t { Error, Warning, Information, Confirmation };

// The fixed button sets of message boxes.
enum class TMessageButtons : std::uint8_t { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

// The button that closed a box.
enum TPromptResult : int { prOk = 1, prCancel = 2, prRetry = 4, prYes = 6, prNo = 7 };

// "File Exists": what to do with a file that is already at the target.
enum TFileExistsResult : std::uint8_t { ferOverwrite, ferResume, ferSkip, ferOverwriteAll, ferCancel };

// The answer remembered for the rest of a transfer batch.
enum TBatchAnswer : std::uint8_t { baNone, baSkipAll, baOverwriteAll };

struct TFileExistsQuestion {
    QString Duplicate, Top, Bottom;  // the three lines, top to bottom
    bool RemoteExists = false;       // the existing file is the remote one (an upload)
    bool CanResume = false;          // the server is known to resume
    // The names "Rename" edits: RemoteFile on upload, LocalFile (a full path) on download.
    QString LocalFile, RemoteFile;
};

struct TFileExistsAnswer {
    TFileExistsResult Result = ferCancel;
    TBatchAnswer Batch = baNone;  // baNone: the batch answer stays as it was
};

class TPrompts {
public:
    virtual ~TPrompts() = default;

    // An empty caption means the application's title.
    virtual TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                     TMessageButtons buttons) = 0;

    // One line of text; true with the edited value on OK, false (value unchanged) on Cancel.
    virtual bool InputBox(const QString& caption, const QString& prompt, QString& value) = 0;

    // "File Exists". Rename edits question.LocalFile or question.RemoteFile and answers overwrite.
    // Without a way to ask, the answer is Cancel (the batch skips every further existing file).
    virtual TFileExistsAnswer FileExists(TFileExistsQuestion& question)
    {
        Q_UNUSED(question);
        return {ferCancel, baSkipAll};
    }

    // "Enter Password": true with both texts on OK; false (both unchanged) on Cancel.
    virtual bool EnterPassword(QString& user, QString& password)
    {
        Q_UNUSED(user);
        Q_UNUSED(password);
        return false;
    }

    // The folder browser: true with the chosen folder on OK; false and an empty `directory` on Cancel.
    virtual bool BrowseDirectory(const QString& caption, const QString& initialDir, bool readOnly, QString& directory)
    {
        Q_UNUSED(caption);
        Q_UNUSED(initialDir);
        Q_UNUSED(readOnly);
        directory.clear();
        return false;
    }

    // Shorthands for the boxes used most.
    void ShowError(const QString& text) { MessageBox(TMessageKind::Error, text, QString(), TMessageButtons::Ok); }
    void ShowInformation(const QString& text)
    {
        MessageBox(TMessageKind::Information, text, QString(), TMessageButtons::Ok);
    }
};
