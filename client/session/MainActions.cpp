/*
 * Looks commands up in the struct: the four completion entries by position, and any command by its
 * member name through the same list that declares the members.
 */
#include "client/session/MainActions.h"

#include <QAction>

QAction* TMainActions::CompletionEntry(int index) const
{
    QAction* const entries[] = {mnuCompleteIdle, mnuCompleteDisconnect, mnuCompleteHangup, mnuCompleteQuit};
    return index >= 0 && index < 4 ? entries[index] : nullptr;
}

QAction* TMainActions::ByName(const QString& name) const
{
#define CORVANE_ACTION_BY_NAME(member)                                                             \
    if (name == QLatin1String(#member))                                                            \
        return member;
    // Expands to one name test per listed member, so every declared command can be found without a
    // second list.
    CORVANE_MAIN_ACTIONS(CORVANE_ACTION_BY_NAME)
#undef CORVANE_ACTION_BY_NAME
    return nullptr;
}
