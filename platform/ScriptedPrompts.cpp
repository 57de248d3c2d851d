/*
 * Records each question it is asked, then answers from a queue kept for that kind of prompt, so
 * answers queued for one kind never feed another. An empty queue cancels input, password, folder
 * and "File Exists" prompts; message boxes answer Yes or OK, and retry boxes Cancel. The caller's
 * references change only on an OK answer, apart from the folder browser, which clears its result
 * first.
 */
#include "platform/ScriptedPrompts.h"

#include <QStringList>

QStringList TScriptedPrompts::Texts() const
{
    QStringList texts;
    for (const TQuestion& q : FQuestions)
        texts.append(q.text);
    return texts;
}

TPromptResult TScriptedPrompts::MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                           TMessageButtons buttons)
{
    // The question is recorded before the answer is chosen, so Questions() also lists the ones
    // left unanswered.
    FQuestions.append({TQuestion::Message, kind, buttons, caption, text});
    if (!FAnswers.isEmpty())
        return FAnswers.dequeue();
    if (buttons == TMessageButtons::RetryCancel)
        return prCancel;  // retrying unanswered would ask the same question for ever
    // Example: an unanswered YesNoCancel box gives prYes, an unanswered OkCancel box gives prOk.
    return (buttons == TMessageButtons::YesNo || buttons == TMessageButtons::YesNoCancel) ? prYes : prOk;
}

bool TScriptedPrompts::InputBox(const QString& caption, const QString& prompt, QString& value)
{
    FQuestions.append({TQuestion::Input, TMessageKind::Information, TMessageButtons::OkCancel, caption, prompt});
    if (FInputs.isEmpty())
        return false;
    const auto [ok, answer] = FInputs.dequeue();
    if (ok)
        value = answer;
    return ok;
}

TFileExistsAnswer TScriptedPrompts::FileExists(TFileExistsQuestion& question)
{
    FQuestions.append({TQuestion::FileExists, TMessageKind::Confirmation, TMessageButtons::Ok,
                       QStringLiteral("File Exists"), question.Duplicate});
    if (FFileExists.isEmpty())
        return {ferCancel, baSkipAll};
    const auto [answer, renamedTo] = FFileExists.dequeue();
    // A rename goes to the side that already exists: the remote name for an upload, the local path
    // for a download.
    if (!renamedTo.isEmpty()) {
        if (question.RemoteExists)
            question.RemoteFile = renamedTo;
        else
            question.LocalFile = renamedTo;
    }
    return answer;
}

bool TScriptedPrompts::EnterPassword(QString& user, QString& password)
{
    FQuestions.append({TQuestion::Password, TMessageKind::Information, TMessageButtons::OkCancel,
                       QStringLiteral("Enter Password"), user});
    if (FPasswords.isEmpty())
        return false;
    const auto [ok, answer] = FPasswords.dequeue();
    if (ok) {
        user = answer.first;
        password = answer.second;
    }
    return ok;
}

bool TScriptedPrompts::BrowseDirectory(const QString& caption, const QString& initialDir, bool readOnly,
                                       QString& directory)
{
    Q_UNUSED(initialDir);
    Q_UNUSED(readOnly);
    FQuestions.append({TQuestion::Browse, TMessageKind::Information, TMessageButtons::OkCancel,
                       QStringLiteral("Browse"), caption});
    // Cleared before the queue is checked, so a cancelled or unanswered browse always leaves it
    // empty.
    directory.clear();
    if (FDirectories.isEmpty())
        return false;
    const auto [ok, answer] = FDirectories.dequeue();
    if (ok)
        directory = answer;
    return ok;
}
