#pragma once
// Running a custom command: the template expanded (asking for "%d", one command per selected
// remote file for "%f") and the commands sent one after another, each after the reply to the one
// before, through connection control's raw-command reply handler.
#include <QString>
#include <QStringList>

#include <functional>

class TPrompts;
class TStatusLog;
namespace corvane::session { class TConnectionControl; }

class TCustomCommandRunner {
public:
    // `selectedRemoteFiles` gives the captions of the selected rows of the remote pane, in list order.
    TCustomCommandRunner(corvane::session::TConnectionControl& connection, TPrompts& prompts, TStatusLog& log,
                         std::function<QStringList()> selectedRemoteFiles);

    // Runs in ssReady only. Cancel on the argument box sends nothing. When a command would hold a
    // line break (a file name from a listing, or the typed argument) nothing is sent and the
    // refusal is logged and shown.
    void RunCustomCommand(const QString& templ);

private:
    corvane::session::TConnectionControl& connection_;
    TPrompts& prompts_;
    TStatusLog& log_;
    std::function<QStringList()> selectedRemoteFiles_;
};
