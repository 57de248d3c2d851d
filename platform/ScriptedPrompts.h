#pragma once
// Prompts answered from a queue, for tests and batch runs. Every question is recorded.
#include "platform/Prompts.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

class TScriptedPrompts : public TPrompts {
public:
    struct TQuestion {
        enum Kind : std::uint8_t { Message, Input, FileExists, Password, Browse } kind = Message;
        TMessageKind messageKind = TMessageKind::Information;
        TMessageButtons buttons = TMessageButtons::Ok;
        QString caption;
        QString text;  // message text, the input box's prompt, the first "File Exists" line, the
                       // user name offered for a password, or the folder browser's caption
    };

    // Answers used in order; when the queue is empty a message box answers with its first button
    // (OK or Yes) and an input box is cancelled.
    void QueueAnswer(TPromptResult answer) { FAnswers.enqueue(answer); }
    void QueueInput(const QString& value) { FInputs.enqueue({true, value}); }
    void QueueInputCancel() { FInputs.enqueue({false, QString()}); }
    // "File Exists": the answer, and for a rename the new name it puts into the question.
    void QueueFileExists(TFileExistsAnswer answer, const QString& renamedTo = QString())
    {
        FFileExists.enqueue({answer, renamedTo});
    }
    void QueuePassword(const QString& user, const QString& password) { FPasswords.enqueue({true, {user, password}}); }
    void QueuePasswordCancel() { FPasswords.enqueue({false, {}}); }
    void QueueDirectory(const QString& directory) { FDirectories.enqueue({true, directory}); }
    void QueueDirectoryCancel() { FDirectories.enqueue({false, QString()}); }

    const QList<TQuestion>& Questions() const { return FQuestions; }
    QStringList Texts() const;  // the text of every question so far
    void Clear() { FQuestions.clear(); }

    TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                             TMessageButtons buttons) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
    // Unanswered questions are cancelled.
    TFileExistsAnswer FileExists(TFileExistsQuestion& question) override;
    bool EnterPassword(QString& user, QString& password) override;
    bool BrowseDirectory(const QString& caption, const QString& initialDir, bool readOnly, QString& directory) override;

private:
    QList<TQuestion> FQuestions;
    QQueue<TPromptResult> FAnswers;
    QQueue<std::pair<bool, QString>> FInputs;
    QQueue<std::pair<TFileExistsAnswer, QString>> FFileExists;
    QQueue<std::pair<bool, std::pair<QString, QString>>> FPasswords;
    QQueue<std::pair<bool, QString>> FDirectories;
};
