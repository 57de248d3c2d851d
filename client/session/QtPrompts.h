#pragma once
// The prompts answered by the user: Qt message boxes and input boxes over the main window.
#include "platform/Prompts.h"

class QWidget;

class TQtPrompts : public TPrompts {
public:
    explicit TQtPrompts(QWidget* owner = nullptr) : owner_(owner) {}
    void SetOwner(QWidget* owner) { owner_ = owner; }

    TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                             TMessageButtons buttons) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;

private:
    QWidget* owner_;
};
