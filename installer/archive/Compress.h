#pragma once
// TCompress expands the entries of an archive (ArchiveFormat.h) into a target folder, restoring
// each file's date and attributes and verifying its checksum. Failures are the typed errors of
// ArchiveErrors.h.
//
// Every entry is written to a temporary file beside its target and moved over the target only
// when its size and checksum are right, so a damaged entry never leaves a file that looks
// complete, and a link at the target is replaced rather than followed. Stored names are confined
// to the target folder.
//
// The events are called on the thread that runs ExpandArchive; a handler that throws ends the
// expansion (the entry being written is removed) and the error reaches the caller.
#include "installer/archive/ArchiveFormat.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>

// filepath may be changed, set empty to skip the entry, or set to "*" to end the expansion;
// mode is 1 during expansion.
using TFilenameCheckEvent = std::function<void(QString& filepath, int mode)>;
// Set PercentageDone to -1 to end the input of the current entry.
using TShowProgressEvent = std::function<void(int& PercentageDone)>;
// Expands a CUS entry from source into dest and gives the checksum of what it wrote.
using TExpandEvent = std::function<void(QIODevice& dest, QIODevice& source, int Sourcesize, int Destsize,
                                        const QString& CompressID, int& checksum)>;
using TRecognizeEvent = std::function<void(const QString& CompressID, bool& recognized)>;

class TCompress {
public:
    QString TargetPath() const { return targetPath_; }
    void SetTargetPath(const QString& path);  // appends "/" when missing

    bool MakeDirectories = false;
    bool ExceptionOnFileError = true;
    bool CheckSpaceBeforeExpand = false;
    std::int32_t Key = 0;

    TFilenameCheckEvent OnCheckFile;
    TShowProgressEvent OnShowProgress;
    TExpandEvent OnExpand;
    TRecognizeEvent OnRecognize;

    // Expands the entries of `archive`. With `names`, only entries whose stored name equals one of
    // them (ignoring letter case) are expanded, and on return the list holds the full paths of the
    // files written. Without, every entry is expanded.
    void ExpandArchive(TBytes archive, QStringList* names = nullptr);
    void ExpandArchive(const QByteArray& archive, QStringList* names = nullptr)
    {
        ExpandArchive(TBytes(reinterpret_cast<const std::uint8_t*>(archive.constData()), std::size_t(archive.size())),
                      names);
    }

private:
    enum class TEntryOutcome { Written, Skipped, Stop };
    TEntryOutcome ExpandEntry(const TEntryHeader& entry, TBytes data, const QString& compressId, QString& target);
    void ExpandData(const TEntryHeader& entry, TBytes data, const QString& compressId, QIODevice& file);
    void CheckFreeSpace(const TEntryHeader& entry, const QString& target) const;

    QString targetPath_;
};

// The archive the running program carries: the Qt resource ":/TCOMPRESS/<ResourceName>", as bytes
// over the resource itself (no copy). Empty when there is none.
QByteArray OpenArchiveResource(const QString& ResourceName);
