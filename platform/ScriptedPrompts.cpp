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
    FQuestions.append({TQuestion::Message, kind, buttons, caption, text});
    if (!FAnswers.isEmpty())
        return FAnswers.dequeue();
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
