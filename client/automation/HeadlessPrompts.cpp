/*
 * Answers prompts without a user: each message box writes one labelled line to standard error and
 * returns an answer chosen only from the button set, and each input box reports that it was
 * cancelled.
 */
#include "client/automation/HeadlessPrompts.h"

#include <cstdio>

namespace corvane::automation {

TPromptResult THeadlessPrompts::MessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                           TMessageButtons buttons)
{
    Q_UNUSED(caption);
    const char* label = kind == TMessageKind::Error ? "error" : kind == TMessageKind::Warning ? "warning" : "message";
    std::fprintf(stderr, "corvane: %s: %s\n", label, qPrintable(text));
    std::fflush(stderr);
    // Ok answers prOk and YesNo answers prNo; any other button set answers prCancel.
    switch (buttons) {
    case TMessageButtons::Ok: return prOk;
    case TMessageButtons::YesNo: return prNo;
    default: return prCancel;
    }
}

bool THeadlessPrompts::InputBox(const QString& caption, const QString& prompt, QString& value)
{
    Q_UNUSED(caption);
    Q_UNUSED(prompt);
    Q_UNUSED(value);
    // Cancelled: the caller's value is left as it was.
    return false;
}

} // namespace corvane::automation
