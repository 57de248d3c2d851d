#pragma once
// The prompts of a run without a window (a script from cron): nothing is ever asked. Every
// message goes to standard error as a line; a question takes its safe answer (No, Cancel: nothing
// changes), an input box and a password prompt are cancelled, "File Exists" never comes up
// (scripts overwrite).
#include "platform/Prompts.h"

namespace corvane::automation {

class THeadlessPrompts : public TPrompts {
public:
    TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                             TMessageButtons buttons) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
};

} // namespace corvane::automation
