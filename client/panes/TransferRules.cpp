/*
 * Implements the per-file transfer rules as stateless functions of a name, a size and the options.
 * The name helpers find the last component through the last slash or backslash, so extension and
 * case changes touch only the file name. The decision functions turn options, earlier batch
 * answers and dialog results into a TFileDecision, with skip codes split by direction.
 */
#include "client/panes/TransferRules.h"

#include "client/panes/MatchMask.h"
#include "client/panes/PathHelpers.h"

TModePanel ModePanelFromText(const QString& text)
{
    // Exact, case-sensitive match; any other text, including empty, means Auto.
    if (text == QLatin1String("ASCII"))
        return tmpAscii;
    if (text == QLatin1String("Binary"))
        return tmpBinary;
    return tmpAuto;
}

static qsizetype NameStart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype backslash = path.lastIndexOf(QLatin1Char('\\'));
    // The later of the two separators counts; with neither, -1 plus 1 gives 0. For "a/b\c.txt" the
    // start is 4.
    return std::max(slash, backslash) + 1;
}

QString NameExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot inside a folder part lies before the start, so "d.x/file" has no extension; "a.tar.gz"
    // gives ".gz".
    return dot < NameStart(path) ? QString() : path.mid(dot);
}

QString ApplyRenameExtensions(const QString& name, TTransferDirection direction, const QStringList& pairs,
                              bool enabled)
{
    if (!enabled)
        return name;
    const QString extension = NameExtension(name);
    if (extension.isEmpty())
        return name;
    for (const QString& pair : pairs) {
        // Pairs without a comma are ignored, and only the first comma splits a pair.
        const qsizetype comma = pair.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        const QString local = pair.left(comma);
        const QString remote = pair.mid(comma + 1);
        const QString& from = direction == TTransferDirection::Upload ? local : remote;
        const QString& to = direction == TTransferDirection::Upload ? remote : local;
        // With the pair ".html,.htm", upload turns "index.html" into "index.htm" and download
        // turns "a.htm" into "a.html".
        if (extension == from)
            return name.left(name.size() - extension.size()) + to;
    }
    return name;
}

QString ApplyForceCase(const QString& path, int forceLowerCase)
{
    // Any value other than 1 or 2 leaves the path as given.
    if (forceLowerCase != 1 && forceLowerCase != 2)
        return path;
    const qsizetype start = NameStart(path);
    const QString name = path.mid(start);
    // With 2, "Dir/Read.Me" becomes "Dir/read.me".
    return path.left(start) + (forceLowerCase == 1 ? name.toUpper() : name.toLower());
}

TTransferType ChooseTransferMode(const QString& fileName, TModePanel panel, const QStringList& asciiExtensions)
{
    if (panel == tmpBinary)
        return BinaryTransfer;
    if (panel == tmpAscii)
        return AsciiTransfer;
    const QString extension = NameExtension(fileName);
    for (const QString& entry : asciiExtensions) {
        // A name without an extension can match only the masked entries.
        const bool hit = entry.contains(QLatin1Char('*'))
            ? MatchMask(fileName, entry)
            : !extension.isEmpty() && extension.compare(entry, Qt::CaseInsensitive) == 0;
        if (hit)
            return AsciiTransfer;
    }
    return BinaryTransfer;
}

bool MatchesSkipList(const QString& name, const TTransferOptions& options)
{
    if (!options.SkipEnabled)
        return false;
    for (const QString& mask : options.SkipList) {
        // Empty masks are passed over, so they never match.
        if (!mask.isEmpty() && MatchMask(name, mask))
            return true;
    }
    return false;
}

std::optional<QString> LocalChildPath(const QString& localFolder, const QString& serverName)
{
    // The folder is joined without adding a separator, so it must already end in one.
    if (!IsSafeLocalName(serverName))
        return std::nullopt;
    return localFolder + serverName;
}

std::optional<TFileDecision> RuleSkip(TTransferDirection direction, const QString& name,
                                      std::optional<qint64> size, const TTransferOptions& options)
{
    const bool download = direction == TTransferDirection::Download;
    const bool empty = download ? (size && *size == 0) : size.value_or(0) == 0;
    if ((options.SkipNull && empty) || MatchesSkipList(name, options))
        return TFileDecision{TFileStep::Skip, download ? scDownloadRule : scUploadRule};
    return std::nullopt;
}

TFileDecision ExistingTargetDecision(TTransferDirection direction, const TExistingTarget& target)
{
    const bool download = direction == TTransferDirection::Download;
    // Overwrite All outranks every other setting, the interrupted batch included.
    if (!target.Exists || target.Batch == baOverwriteAll)
        return {TFileStep::Transfer};
    // Uploads always append; downloads resume only when the site supports it and restart
    // otherwise.
    if (target.RunQueue) {
        // The file was cut off by the lost connection: take it up where it stopped.
        if (download)
            return {target.SiteResumes ? TFileStep::Resume : TFileStep::Transfer};
        return {TFileStep::Resume};
    }
    // A fixed mode of 1 to 3 wins over an earlier Skip All; only other values fall through to it
    // and to the dialog.
    switch (target.Mode) {
    case 1: return {TFileStep::Resume};
    case 2: return {TFileStep::Transfer};
    case 3: return {TFileStep::Skip, download ? scDownloadMode : scUploadMode};
    default: break;
    }
    if (target.Batch == baSkipAll)
        return {TFileStep::Skip, download ? scDownloadSkipAll : scUploadSkipAll};
    // A running script is never stopped by the dialog: the file is overwritten.
    if (target.ScriptRunning)
        return {TFileStep::Transfer};
    return {TFileStep::Ask};
}

TFileDecision FileExistsDecision(TTransferDirection direction, const TFileExistsAnswer& answer)
{
    switch (answer.Result) {
    case ferOverwrite:
    case ferOverwriteAll: return {TFileStep::Transfer};
    case ferResume: return {TFileStep::Resume};
    case ferSkip:
        return {TFileStep::Skip, direction == TTransferDirection::Download ? scDownloadDialog : scUploadDialog};
    case ferCancel: break;
    }
    // Cancel, or any value outside the cases, ends the batch with the entry still queued.
    return {TFileStep::EndBatch};
}

bool FreeSpaceShort(bool check, qint64 freeBytes, std::optional<qint64> size)
{
    // An unknown size is never short, and equal sizes are not: 100 free bytes for a 100-byte file
    // gives false.
    return check && size && freeBytes < *size;
}
