/*
 * Checks that the session is ready, asks for an argument when the template needs one, and expands
 * the template. It then hands the resulting commands to connection control as a queue, which
 * FTPRawCommand works through one reply at a time.
 */
#include "client/session/CustomCommandRun.h"

#include "client/common/StatusLog.h"
#include "client/dialogs/CustomCommands.h"
#include "client/session/ConnectionControl.h"
#include "ftp/FtpReply.h"
#include "platform/Prompts.h"

using corvane::session::TConnectionControl;

TCustomCommandRunner::TCustomCommandRunner(TConnectionControl& connection, TPrompts& prompts, TStatusLog& log,
                                           std::function<QStringList()> selectedRemoteFiles)
    : connection_(connection), prompts_(prompts), log_(log), selectedRemoteFiles_(std::move(selectedRemoteFiles))
{
}

void TCustomCommandRunner::RunCustomCommand(const QString& templ)
{
    if (connection_.State != ssReady || templ.isEmpty())
        return;
    QString argument;
    if (CustomCommandAsks(templ)) {
        if (!prompts_.InputBox(QStringLiteral("Custom Command"), QStringLiteral("Enter Argument"), argument))
            return;
        // The connection may have gone (or another command started) while the box was open.
        if (connection_.State != ssReady)
            return;
    }
    // The remote selection is read only for per-file templates; the others expand with no files.
    const QStringList files =
        CustomRunKind(templ) == TCustomRunKind::PerFile ? selectedRemoteFiles_() : QStringList();
    const QStringList commands = ExpandCustomCommand(templ, argument, files);
    // Every command is checked before any is queued, so a refusal never sends part of a batch.
    for (const QString& command : commands) {
        if (!IsSafeCommandText(command)) {
            const QString refusal =
                QStringLiteral("Custom command not sent: a file name or the argument holds a line break");
            log_.LogLine(refusal, lkError);
            prompts_.ShowError(refusal);
            return;
        }
    }
    // The state and the queue are set before FTPRawCommand, which reads them to pick the first
    // command.
    connection_.State = ssCustomCommands;
    connection_.CustomCommandQueue = commands;
    // An empty expansion is not marked busy; FTPRawCommand then finds nothing to send.
    if (!commands.isEmpty())
        connection_.SetBusy();
    // Sends the first command, or goes back to ready when there is none.
    connection_.FTPRawCommand();
}
