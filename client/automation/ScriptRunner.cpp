/*
 * Runs automation commands from script files, typed input and pokes, carrying each one out through
 * TScriptHost, the DDE client and the dial-up object. Every source encodes its text first; a
 * script's encoded lines go into script_, and RunLoop feeds them one by one to ExecuteCommand,
 * which decodes them, keeps the readable text in current_ and dispatches in Execute. A command
 * that ends at once calls Done to ask for the next one. A command that ends later just returns;
 * the host, the delay timer or the dial-up callbacks then call ContinueScript. LOOP keeps a
 * counter at the head of script_ and replays the body by index, so loopIndex_ and the shape of the
 * list depend on each other.
 */
#include "client/automation/ScriptRunner.h"

#include "client/automation/ScriptReader.h"
#include "dialup/ScriptDial.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane::automation {

namespace {

// Commands that finish at once are taken in a loop; after this many in a row the loop lets the
// event loop run once, so a long loop of such commands never stops the window (or Stop Script).
constexpr int kStepsBeforeYield = 200;

// Maps a command code back to its keyword for CommandText; an unknown code gives an empty word.
QString WordOf(int code)
{
    static const std::pair<int, const char*> words[] = {
        {ccConnect, "CONNECT"}, {ccDisconnect, "DISCONNECT"}, {ccAbort, "ABORT"}, {ccHide, "HIDE"},
        {ccUnhide, "UNHIDE"}, {ccStatus, "STATUS"}, {ccHangup, "HANGUP"}, {ccScript, "SCRIPT"},
        {ccExit, "EXIT"}, {ccAscii, "ASCII"}, {ccBinary, "BINARY"}, {ccAuto, "AUTO"},
        {ccTransfer, "TRANSFER"}, {ccGet, "GET"}, {ccPut, "PUT"}, {ccDel, "DEL"}, {ccRename, "RENAME"},
        {ccChmod, "CHMOD"}, {ccQueue, "QUEUE"}, {ccRaw, "RAW"}, {ccCd, "CD"}, {ccMd, "MD"}, {ccRd, "RD"},
        {ccDir, "DIR"}, {ccPath, "PATH"}, {ccFilter, "FILTER"}, {ccDdeLink, "DDELINK"},
        {ccDdeOpen, "DDEOPEN"}, {ccDdeClose, "DDECLOSE"}, {ccLoadQueue, "LOADQUEUE"},
        {ccSaveQueue, "SAVEQUEUE"}, {ccClearQueue, "CLEARQUEUE"}, {ccLoop, "LOOP"}, {ccEndLoop, "ENDLOOP"},
        {ccDelay, "DELAY"}, {ccIfExist, "IFEXIST"}, {ccEndIf, "ENDIF"}, {ccDial, "DIAL"},
    };
    for (const auto& [c, word] : words)
        if (c == code)
            return QLatin1String(word);
    return QString();
}

// A '$' at index 3 of the encoded form marks a command that names a side, which decides whether
// CommandText adds -L or -R.
bool IsSided(const QString& encoded)
{
    return encoded.indexOf(QLatin1Char('$')) == 3;
}

TPaneSide SideOf(const TCommand& command)
{
    return command.Side == csLocal ? TPaneSide::Local : TPaneSide::Remote;
}

// "old:new" split at the first ":"; the second part empty when there is none.
std::pair<QString, QString> SplitPair(const QString& argument)
{
    // For example, "a.txt:b.txt" gives ("a.txt", "b.txt"), and "x:y:z" gives ("x", "y:z"), which
    // DDELINK splits again.
    const qsizetype colon = argument.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {argument, QString()};
    return {argument.left(colon), argument.mid(colon + 1)};
}

} // namespace

TScriptRunner::TScriptRunner(TScriptHost& host, TStatusLog& log, TPrompts& prompts, TDdeClient& dde,
                             TDialFactory makeDial, QObject* parent)
    : QObject(parent), host_(host), log_(log), prompts_(prompts), dde_(dde), makeDial_(std::move(makeDial))
{
    // Single-shot, so one DELAY arms it once. Its timeout continues the script only if the script
    // is still running.
    scriptTimer_.setSingleShot(true);
    connect(&scriptTimer_, &QTimer::timeout, this, [this] {
        scriptTimer_.stop();
        if (running_)
            ContinueScript();
    });
}

TScriptRunner::~TScriptRunner() = default;

// Rebuilds a readable command from its encoded form for the log. Text that does not decode comes
// back unchanged; otherwise the result passes through MaskCommandSecrets.
QString TScriptRunner::CommandText(const QString& encoded)
{
    const std::optional<TCommand> command = DecodeCommand(encoded);
    if (!command)
        return encoded;
    QString text = WordOf(command->Code);
    if (IsSided(encoded))
        text += command->Side == csLocal ? QStringLiteral("-L") : QStringLiteral("-R");
    if (!command->Argument.isEmpty())
        text += QLatin1Char(':') + command->Argument;
    return MaskCommandSecrets(text);
}

// ---------------------------------------------------------------------------------------------
// Sources

TEncodeResult TScriptRunner::Encode(const QString& text, int line)
{
    // A line above 0 means the text came from a script, which earns an error box. Typed and poked
    // commands pass -1, so for them only the DDE client, if open, hears of the error.
    const TEncodeResult result = EncodeCommand(text, line);
    if (!result.Ok()) {
        if (line > 0)
            prompts_.ShowError(ScriptLineErrorText(line, result.Error));
        if (dde_.IsOpen())
            dde_.SendToDdeClient(QStringLiteral("Corvane: Error in DDE command"));
    }
    return result;
}

bool TScriptRunner::RunScript(const QString& fileName)
{
    const TScriptReadResult read = ReadScriptFile(fileName);
    // A missing file only logs a line; a script already in progress is left as it was.
    if (read.Status == TScriptReadStatus::Missing) {
        log_.LogLine(CantOpenScriptText(), lkInfo);
        exitStatus_ = sxUnreadable;
        return false;
    }
    // Any earlier script is dropped before the new one is checked, so a bad file also ends the one
    // that was running.
    script_.clear();
    running_ = false;
    loopIndex_ = 0;
    if (!read.Ok()) {
        exitStatus_ = sxUnreadable;
        log_.LogLine(read.ErrorText() + QStringLiteral(" (") + fileName + QLatin1Char(')'), lkError);
        prompts_.ShowError(read.ErrorText());
        if (read.Status == TScriptReadStatus::EncodingError && dde_.IsOpen())
            dde_.SendToDdeClient(QStringLiteral("Corvane: Error in DDE command"));
        return false;
    }
    script_ = read.Commands;
    // A file with no commands, such as one starting with an empty line, runs nothing and returns
    // false.
    if (script_.isEmpty())
        return false;
    exitStatus_ = sxSucceeded;
    running_ = true;
    host_.ShowScriptRunning(true);
    // The first command runs now, inside RunScript.
    ContinueScript();
    return true;
}

void TScriptRunner::ExecuteTypedCommand(const QString& text)
{
    // Passing -1 as the line means a typed mistake gets no error box; it is only logged.
    const TEncodeResult result = Encode(text, -1);
    if (!result.Ok()) {
        log_.LogLine(QStringLiteral("Invalid command: \"") + text + QLatin1Char('"'), lkInfo);
        return;
    }
    ExecuteCommand(result.Encoded);
}

bool TScriptRunner::ExecutePokedCommand(const QString& text)
{
    const TEncodeResult result = Encode(text, -1);
    if (!result.Ok())
        return false;
    ExecuteCommand(result.Encoded);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Running

void TScriptRunner::ContinueScript()
{
    // A transfer command is done when its batch has ended: entries left in the queue were not
    // transferred (the batch stopped at a refusal or an error).
    if (awaitingBatch_) {
        // Cleared first, so a later continue does not count the queue again.
        awaitingBatch_ = false;
        // For example, a batch of 5 that stopped after 3 leaves 2 entries and logs a failure, but
        // the script still goes on.
        if (const int left = host_.QueueCount(); left > 0)
            CommandFailed(QStringLiteral("%1 queue entries were not transferred").arg(left));
    }
    // Only marks that the next command is wanted. Called from inside RunLoop, by a command that
    // finished at once, the running loop picks it up, so the stack does not grow with each
    // command.
    continueWanted_ = true;
    if (!inLoop_)
        RunLoop();
}

void TScriptRunner::RunLoop()
{
    inLoop_ = true;
    int steps = 0;
    while (continueWanted_) {
        continueWanted_ = false;
        if (!running_)
            break;
        // After 200 commands in one pass, the rest is posted to the event loop. A run of 1000
        // quick commands thus goes in slices of 200, and Stop Script can act between them.
        if (++steps > kStepsBeforeYield) {
            continueWanted_ = true;
            QTimer::singleShot(0, this, [this] {
                // Does nothing if another RunLoop has already taken the pending continue.
                if (continueWanted_ && !inLoop_)
                    RunLoop();
            });
            break;
        }
        QString next;
        // A loopIndex_ of 1 or more means script_[0] is a loop counter and the next command is at
        // loopIndex_.
        if (loopIndex_ >= 1) {
            // Inside a loop the commands stay in the list: the body is taken again by index.
            if (loopIndex_ >= script_.size()) {
                EndScript();
                break;
            }
            next = script_.at(loopIndex_);
            ++loopIndex_;
        } else {
            if (script_.isEmpty()) {
                EndScript();
                break;
            }
            // Outside a loop, each command is removed from the list as it runs.
            next = script_.takeFirst();
        }
        ExecuteCommand(next);
    }
    inLoop_ = false;
}

// Called when the list runs out. It marks the script complete, clears the remote selection and
// calls OnScriptEnded.
void TScriptRunner::EndScript()
{
    running_ = false;
    loopIndex_ = 0;
    script_.clear();
    current_.clear();
    host_.ShowScriptRunning(false);
    log_.SetStatusPanel(1, QStringLiteral("Script Complete"));
    host_.ClearRemoteSelection();
    if (OnScriptEnded)
        OnScriptEnded();
}

// Unlike EndScript, it writes no status panel text and calls OnScriptEnded only if a script was
// running. Stopping the timer keeps a pending DELAY from resuming the script.
void TScriptRunner::StopScript()
{
    awaitingBatch_ = false;
    scriptTimer_.stop();
    loopIndex_ = 0;
    script_.clear();
    const bool wasRunning = running_;
    running_ = false;
    current_.clear();
    host_.ShowScriptRunning(false);
    if (wasRunning && OnScriptEnded)
        OnScriptEnded();
}

// The common end of a command that finished at once; for typed or poked commands nothing follows.
void TScriptRunner::Done()
{
    if (running_)
        ContinueScript();
}

void TScriptRunner::CommandFailed(const QString& reason)
{
    // Only the first failure changes the exit status; a status other than sxSucceeded is kept.
    if (exitStatus_ == sxSucceeded)
        exitStatus_ = sxCommandFailed;
    const QString command = current_.isEmpty() ? QStringLiteral("(none)") : current_;
    log_.LogLine(QStringLiteral("Script command failed: ") + command
                     + (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')),
                 lkError);
}

// ---------------------------------------------------------------------------------------------
// The executor

void TScriptRunner::ExecuteCommand(const QString& encoded)
{
    const std::optional<TCommand> command = DecodeCommand(encoded);
    if (!command)
        return;
    // current_ holds the readable text so that CommandFailed can name the command.
    current_ = CommandText(encoded);
    Execute(*command, encoded);
}

void TScriptRunner::Execute(const TCommand& c, const QString& encoded)
{
    Q_UNUSED(encoded);
    switch (c.Code) {
    case ccConnect:
        host_.Connect(c.Argument);
        return; // goes on when the login ended (ready or reset)
    case ccDisconnect:
        host_.Disconnect();
        return;
    case ccAbort:
        host_.Abort();
        break;
    case ccHide:
        host_.HideWindow();
        break;
    case ccUnhide:
        host_.UnhideWindow();
        break;
    case ccStatus:
        SendStatus();
        break;
    case ccHangup:
        HangUp();
        break;
    case ccScript:
        // Inside a running script it starts nothing; otherwise the script starts itself.
        if (!running_) {
            RunScript(c.Argument);
            return;
        }
        break;
    case ccExit:
        // The program ends: nothing after EXIT runs.
        scriptTimer_.stop();
        script_.clear();
        loopIndex_ = 0;
        running_ = false;
        host_.ShowScriptRunning(false);
        host_.ExitProgram();
        return;
    case ccAscii:
    case ccBinary:
    case ccAuto:
        // The mode is the distance from ccAscii, so ccBinary and ccAuto must follow ccAscii in
        // that order to give modes 1 and 2.
        host_.SetTransferMode(c.Code - ccAscii);
        break;
    case ccTransfer:
        // awaitingBatch_ makes ContinueScript check the queue once the batch ends. If nothing
        // starts, the command simply finishes.
        if (host_.TransferQueue()) {
            awaitingBatch_ = true;
            return; // goes on when the batch has ended
        }
        break;
    case ccGet:
    case ccPut:
        ExecuteTransfer(c);
        return;
    case ccQueue:
        // Entries are queued only when the mask matched at least one row; no match is not a
        // failure.
        if (host_.SelectMatching(SideOf(c), c.Argument) > 0)
            host_.QueueSelection(SideOf(c));
        break;
    case ccDel:
    case ccRename:
    case ccCd:
    case ccMd:
    case ccRd:
    case ccDir:
        // Local variants finish at once. Remote ones continue when the session is ready again, and
        // fall through to Done when they could not start.
        if (c.Side == csLocal) {
            ExecuteLocal(c);
            break;
        }
        if (ExecuteRemote(c))
            return;
        break;
    case ccChmod: {
        // CHMOD's argument is mode:mask; for example, "644:*.html" applies 644 to the matching
        // remote rows.
        const auto [mode, mask] = SplitPair(c.Argument);
        if (host_.SelectMatching(TPaneSide::Remote, mask) > 0 && host_.RemoteChmodSelection(mode))
            return;
        break;
    }
    case ccRaw:
        if (host_.Quote(c.Argument))
            return; // goes on with the reply
        CommandFailed(QStringLiteral("not connected"));
        break;
    case ccPath:
        // PATH only answers the DDE client; both paths end in "/".
        dde_.SendToDdeClient(c.Side == csLocal ? QStringLiteral("Local Path: ") + host_.CurrentLocalDir()
                                               : QStringLiteral("Remote Path: ") + host_.CurrentRemoteDir());
        break;
    case ccFilter:
        host_.SetFilter(SideOf(c), c.Argument);
        break;
    case ccDdeLink: {
        // DDELINK's argument is service:topic:text, split at the first two colons, so the text may
        // itself contain colons.
        const auto [service, rest] = SplitPair(c.Argument);
        const auto [topic, text] = SplitPair(rest);
        dde_.LinkTo(service, topic, text);
        break;
    }
    case ccDdeOpen:
        if (!dde_.IsOpen() && !dde_.OpenDdeClient())
            dde_.OpenDdeClient();
        break;
    case ccDdeClose:
        dde_.CloseDdeClient();
        break;
    case ccLoadQueue:
    case ccSaveQueue: {
        const QString error = c.Code == ccLoadQueue ? host_.LoadQueue(c.Argument) : host_.SaveQueue(c.Argument);
        if (!error.isEmpty()) {
            log_.LogLine(error, lkError);
            CommandFailed(error);
        }
        break;
    }
    case ccClearQueue:
        host_.ClearQueue();
        break;
    case ccLoop:
        StartLoop(c.Argument);
        break;
    case ccEndLoop:
        EndLoop();
        break;
    case ccDelay:
        StartDelay(c.Argument);
        return;
    // IFEXIST and ENDIF do nothing here; the script simply moves on.
    case ccIfExist:
    case ccEndIf:
        break;
    // DIAL continues through the dial-up callbacks: link up calls Done, and a failed dial stops
    // the script.
    case ccDial:
        Dial(c.Argument);
        return;
    default:
        break;
    }
    // Every case that breaks out of the switch has finished its command.
    Done();
}

void TScriptRunner::ExecuteTransfer(const TCommand& c)
{
    const bool get = c.Code == ccGet;
    const TPaneSide source = get ? TPaneSide::Remote : TPaneSide::Local;
    // GET and PUT need a ready session; otherwise they fail and the script moves on.
    if (host_.SessionState() != ssReady) {
        CommandFailed(QStringLiteral("the session is not ready"));
        Done();
        return;
    }
    // A mask with '*' selects the matching rows in the source pane and transfers them like the
    // menu command; a plain name becomes a single queue entry.
    if (c.Argument.contains(QLatin1Char('*'))) {
        if (host_.SelectMatching(source, c.Argument) == 0) {
            log_.LogLine(QStringLiteral("No files found matching: ") + c.Argument, lkInfo);
            Done();
            return;
        }
        host_.TransferSelection(source);
        awaitingBatch_ = true;
        return;
    }
    const auto [name, targetName] = SplitPair(c.Argument);
    if (get) {
        const QString remote = name.startsWith(QLatin1Char('/')) ? name : host_.CurrentRemoteDir() + name;
        const QString local = LocalPath(targetName.isEmpty() ? QFileInfo(name).fileName() : targetName);
        host_.AppendDownload(remote, local);
    } else {
        const QString local = LocalPath(name);
        // PUT without a target uses the local file's name; a relative target goes under the
        // current remote folder.
        const QString target = targetName.isEmpty() ? QFileInfo(local).fileName() : targetName;
        host_.AppendUpload(local, target.startsWith(QLatin1Char('/')) ? target : host_.CurrentRemoteDir() + target);
    }
    host_.FocusPane(source);
    if (!host_.TransferQueue()) {
        CommandFailed(QStringLiteral("the transfer did not start"));
        Done();
        return;
    }
    awaitingBatch_ = true;
}

QString TScriptRunner::LocalPath(const QString& name) const
{
    // Relative names are taken in the pane's folder, never the process's working directory.
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    // CurrentLocalDir ends in "/", so no separator is needed. For example, "/data/" + "../x"
    // cleans to "/x".
    return QDir::cleanPath(host_.CurrentLocalDir() + name);
}

void TScriptRunner::ExecuteLocal(const TCommand& c)
{
    const QString path = LocalPath(c.Argument);
    switch (c.Code) {
    case ccCd:
        // CD returns here without the refresh at the bottom; a failure leaves the pane where it
        // was.
        if (!QFileInfo(path).isDir()) {
            log_.LogLine(QStringLiteral("Cannot change to local directory: ") + path, lkError);
            CommandFailed(QStringLiteral("no such local directory"));
            return;
        }
        host_.ShowLocalDirectory(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
        return;
    case ccMd:
        // mkpath also creates missing parent folders and succeeds when the folder already exists.
        if (!QDir().mkpath(path)) {
            log_.LogLine(QStringLiteral("Cannot create local directory: ") + path, lkError);
            CommandFailed(QString());
        }
        break;
    case ccRd:
        if (!QDir().rmdir(path)) {
            log_.LogLine(QStringLiteral("Cannot remove local directory: ") + path, lkError);
            CommandFailed(QString());
        }
        break;
    case ccRename: {
        const auto [from, to] = SplitPair(c.Argument);
        // A rename without ":new" fails without touching the disk.
        if (to.isEmpty() || !QFile::rename(LocalPath(from), LocalPath(to))) {
            log_.LogLine(QStringLiteral("Cannot rename local file: ") + LocalPath(from), lkError);
            CommandFailed(QString());
        }
        break;
    }
    case ccDel: {
        // The rows of the local pane matching the mask, each moved to the desktop trash as the
        // local delete does.
        const QDir dir(host_.CurrentLocalDir());
        // The mask is matched against the names in the pane's current folder, hidden entries
        // included. Each failure is logged on its own, and the remaining entries are still tried.
        const QStringList names = dir.entryList({c.Argument}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot
                                                                  | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            if (!QFile::moveToTrash(dir.filePath(name))) {
                log_.LogLine(QStringLiteral("Cannot delete local file: ") + dir.filePath(name), lkError);
                CommandFailed(QString());
            }
        }
        break;
    }
    case ccDir:
    default:
        break;
    }
    // Every local command except CD ends by showing the pane's folder again, so the listing
    // reflects the change.
    host_.ShowLocalDirectory(host_.CurrentLocalDir());
}

bool TScriptRunner::ExecuteRemote(const TCommand& c)
{
    // DIR-R continues when the listing ends. Without a ready session only the DDE client is told,
    // and the script moves on.
    if (c.Code == ccDir) {
        if (host_.SessionState() != ssReady) {
            dde_.SendToDdeClient(QStringLiteral("Corvane: Cannot get remote directory."));
            return false;
        }
        host_.RefreshRemoteListing();
        return true;
    }
    // DEL-R with no matching rows is not a failure and does not wait.
    if (c.Code == ccDel)
        return host_.SelectMatching(TPaneSide::Remote, c.Argument) > 0 && host_.RemoteDeleteSelection();
    bool started = false;
    switch (c.Code) {
    case ccCd: started = host_.RemoteChangeDir(c.Argument); break;
    case ccMd: started = host_.RemoteMakeDir(c.Argument); break;
    case ccRd: started = host_.RemoteRemoveDir(c.Argument); break;
    case ccRename: {
        const auto [from, to] = SplitPair(c.Argument);
        // A rename without a new name is never sent and counts as a failed start.
        started = !to.isEmpty() && host_.RemoteRename(from, to);
        break;
    }
    default: break;
    }
    if (!started)
        CommandFailed(QStringLiteral("the session is not ready"));
    return started;
}

// ---------------------------------------------------------------------------------------------
// Loops, delay, status, dial-up

void TScriptRunner::StartLoop(const QString& argument)
{
    // With no valid count, the body runs once. For example, LOOP:3 stores "2"; each ENDLOOP lowers
    // it and replays the body, and at "0" the loop is removed, so the body runs three times.
    const long long count = LoopCount(argument).value_or(1);
    script_.prepend(QString::number(count - 1));
    loopIndex_ = 1;
}

void TScriptRunner::EndLoop()
{
    // Outside a loop the head of the list is the next command, not a counter.
    if (loopIndex_ < 1 || script_.isEmpty())
        return;
    bool ok = false;
    const long long counter = script_.first().toLongLong(&ok);
    if (!ok || counter <= 0) {
        // On the last pass, the counter and the body are removed, everything up to and including
        // ENDLOOP, so the commands after the loop head the list again.
        script_.remove(0, std::min<qsizetype>(loopIndex_, script_.size()));
        loopIndex_ = 0;
        return;
    }
    // Another pass: one fewer remains, and the body is taken again from index 1.
    script_[0] = QString::number(counter - 1);
    loopIndex_ = 1;
}

void TScriptRunner::StartDelay(const QString& argument)
{
    // A delay that does not parse gives 0 ms, which still continues through the event loop rather
    // than at once; 1.5 seconds becomes 1500 ms.
    const double seconds = DelaySeconds(argument).value_or(0);
    scriptTimer_.start(int(seconds * 1000));
}

void TScriptRunner::SendStatus()
{
    QString text;
    switch (host_.SessionState()) {
    case ssNotConnected: text = QStringLiteral("Corvane: Not connected"); break;
    case ssConnecting: text = QStringLiteral("Corvane: Connecting to server"); break;
    case ssReady: text = QStringLiteral("Corvane: Idle"); break;
    case ssDownloading: text = QStringLiteral("Corvane: Receiving file"); break;
    case ssUploading: text = QStringLiteral("Corvane: Sending file"); break;
    case ssCommand: text = QStringLiteral("Corvane: Session busy"); break;
    // Any other state sends nothing.
    default: return;
    }
    dde_.SendToDdeClient(text);
}

void TScriptRunner::EnsureDial()
{
    if (!dial_) {
        // The dial-up object is made on first use, from makeDial_ when given, and kept for later
        // DIAL and HANGUP.
        dial_ = makeDial_ ? makeDial_() : std::make_unique<dialup::TScriptDial>();
        dial_->OnLog = [this](const QString& text, bool error) { log_.LogLine(text, error ? lkError : lkInfo); };
        dial_->OnLinkUp = [this] { Done(); };
        dial_->OnDialFailed = [this](const QString& text) {
            CommandFailed(text);
            // A failed dial records the failure and then stops the rest of the script.
            StopScript();
        };
        dial_->OnLinkDown = [this](const QString& text) { log_.LogLine(text, lkInfo); };
    }
}

void TScriptRunner::Dial(const QString& entry)
{
    EnsureDial();
    dial_->Dial(entry);
}

void TScriptRunner::HangUp()
{
    EnsureDial();
    dial_->HangUp();
}

} // namespace corvane::automation
