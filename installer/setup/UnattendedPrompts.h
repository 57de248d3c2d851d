#pragma once
// The answers of `corvinst --unattended DIR`: Yes to creating the folder, to the backup and to the
// shortcuts, No to the README. Every box is printed; an error box is kept as the run's failure.
#include "platform/Prompts.h"

#include <QString>

#include <cstdio>

class TUnattendedPrompts : public TPrompts {
public:
    TPromptResult MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                             TMessageButtons buttons) override
    {
        Q_UNUSED(caption);
        if (kind == TMessageKind::Error) {
            FError = text;
            std::fprintf(stderr, "corvinst: %s\n", qPrintable(text));
            return prOk;
        }
        if (buttons != TMessageButtons::YesNo) {
            std::printf("%s\n", qPrintable(text));
            return prOk;
        }
        // The README question is the one asked with the information icon.
        const TPromptResult answer = kind == TMessageKind::Information ? prNo : prYes;
        std::printf("%s %s\n", qPrintable(text), answer == prYes ? "Yes" : "No");
        return answer;
    }

    bool InputBox(const QString&, const QString&, QString&) override { return false; }

    QString Error() const { return FError; }

private:
    QString FError;
};
