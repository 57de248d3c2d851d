/*
 * Declares the prompts that show questions as message and input boxes, keeping a pointer to the
 * widget they appear over.
 */
#pragma once
// Message boxes of the setup window.
#include "platform/Prompts.h"

class QWidget;

class TDialogPrompts : public TPrompts {
public:
    explicit TDialogPrompts(QWidget* parent) : FParent(parent) {}
    TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                             TMessageButtons buttons) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;

private:
    QWidget* FParent;
};
