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
        enum Kind : std::uint8_t { Message, Input } kind = Message;
        TMessageKind messageKind = TMessageKind::Information;
        TMessageButtons buttons = TMessageButtons::Ok;
        QString caption;
        QString text;  // message text, or the input box's prompt
    };

    // Answers used in order; when the queue is empty a message box answers with its first button
    // (OK or Yes) and an input box is cancelled.
    void QueueAnswer(TPromptResult answer) { FAnswers.enqueue(answer); }
    void QueueInput(const QString& value) { FInputs.enqueue({true, value}); }
    void QueueInputCancel() { FInputs.enqueue({false, QString()}); }

    const QList<TQuestion>& Questions() const { return FQuestions; }
    QStringList Texts() const;  // the text of every question so far
    void Clear() { FQuestions.clear(); }

    TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                             TMessageButtons buttons) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;

private:
    QList<TQuestion> FQuestions;
    QQueue<TPromptResult> FAnswers;
    QQueue<std::pair<bool, QString>> FInputs;
};
