#pragma once
// The rules a transfer follows for one file, as pure functions of the file and the options:
// rename extensions, the case of the stored name, ASCII or binary, the skip rules with their
// codes, what to do with a file that already exists, and where a server's name may be written.
#include "client/panes/QueueEntry.h"
#include "ftp/FtpTypes.h"
#include "platform/Prompts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

enum class TTransferDirection : std::uint8_t { Download, Upload };

// The transfer mode panel: "Auto", "ASCII" or "Binary".
enum TModePanel : std::uint8_t { tmpAuto, tmpAscii, tmpBinary };
TModePanel ModePanelFromText(const QString& text);

// The settings a batch follows ("corvane.ini"; the window fills them at start and after the
// preferences dialog).
struct TTransferOptions {
    int ResumeMode = 0;            // existing local file: 0 ask, 1 resume, 2 overwrite, 3 skip
    int UploadMode = 0;            // existing remote file: the same
    bool FreeSpace = true;
    bool SkipNull = false;
    bool SkipDir = false;
    bool SkipEnabled = false;      // [Skip] Enabled
    QStringList SkipList;          // masks
    QStringList AsciiExtensions;   // [Extensions], ".txt" already read as "*.txt"
    QStringList RenamePairs;       // [Rename]: ".html,.htm"
    int ForceLowerCase = 0;        // 0 keep, 1 upper, 2 lower
    bool PreserveDate = false;
    bool ReceiveRefresh = true;
    int TransferSound = 0;
    QString TransferWav;
};

// ---- Names ----

// The extension of the last component, from its last "." on (dot included); empty when none.
QString NameExtension(const QString& path);

// Maps the extension through the rename pairs: on upload a pair's left part is compared (case
// included) and replaced by its right part, on download the other way round. The first equal
// pair wins. Unchanged when `enabled` is off (the site's rename-extensions option), when no pair
// matches, and for a name without an extension.
QString ApplyRenameExtensions(const QString& name, TTransferDirection direction, const QStringList& pairs,
                              bool enabled);

// "ForceLowerCase": 1 upper case, 2 lower case, of the file name only. The folders of a local
// path are left as they are: on a case-sensitive file system other spellings are other folders.
QString ApplyForceCase(const QString& path, int forceLowerCase);

// ASCII or binary for a file name: the panel decides unless it shows "Auto"; then the first
// entry of the list that matches sets ASCII (entries with "*" through MatchMask, others compared
// with the extension ignoring case).
TTransferType ChooseTransferMode(const QString& fileName, TModePanel panel, const QStringList& asciiExtensions);

// True when the skip list is enabled and one of its masks matches the name.
bool MatchesSkipList(const QString& name, const TTransferOptions& options);

// The local path for a name a server gave, below a local folder (with its separator); nothing
// when the name could leave the folder or is not a file name (IsSafeLocalName).
std::optional<QString> LocalChildPath(const QString& localFolder, const QString& serverName);

// ---- What happens to one file ----

enum class TFileStep : std::uint8_t {
    Transfer,  // from the start (overwriting)
    Resume,    // download: from the local size; upload: append from the remote size
    Skip,      // SkipHeadEntry(code)
    Ask,       // the "File Exists" dialog
    EndBatch,  // the batch ends with the entry still queued
};

struct TFileDecision {
    TFileStep Step = TFileStep::Transfer;
    int SkipCode = -1;  // 0..7 with Skip
    bool operator==(const TFileDecision&) const = default;
};

// The skip codes.
enum TSkipCode : int {
    scDownloadRule = 0,       // 0 bytes with "SkipNull", or the skip list
    scDownloadSkipAll = 1,    // existing local file, Skip All answered before
    scDownloadDialog = 2,     // Skip or Skip All in the dialog
    scDownloadMode = 3,       // "ResumeMode" is skip
    scUploadRule = 4,
    scUploadSkipAll = 5,
    scUploadDialog = 6,
    scUploadMode = 7,
};

// The skips decided before the target is looked at. `size` is nothing when unknown: an unknown
// download size is never a 0-byte file, an unknown upload size counts as 0.
std::optional<TFileDecision> RuleSkip(TTransferDirection direction, const QString& name,
                                      std::optional<qint64> size, const TTransferOptions& options);

// What to do when the target exists. `runQueue`: an interrupted batch taken up again (until its
// first file completes); `siteResumes`: "Site R&esumes" is checked.
struct TExistingTarget {
    bool Exists = false;
    TBatchAnswer Batch = baNone;
    bool RunQueue = false;
    bool SiteResumes = false;
    int Mode = 0;               // "ResumeMode" or "UploadMode"
    bool ScriptRunning = false;
};
TFileDecision ExistingTargetDecision(TTransferDirection direction, const TExistingTarget& target);

// The answer of the "File Exists" dialog as a step; the batch answer it sets is in answer.Batch.
TFileDecision FileExistsDecision(TTransferDirection direction, const TFileExistsAnswer& answer);

// "FreeSpace": true when the question "not enough free space" must be asked.
bool FreeSpaceShort(bool check, qint64 freeBytes, std::optional<qint64> size);
