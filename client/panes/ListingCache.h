#pragma once
// The remote listing cache: for each directory already listed in this session, a temporary
// file with the raw listing lines that the parser accepted. Going back to a directory, and
// the directory walks of a download batch, read the file instead of asking the server again.
//
// Files are created in the system temporary folder with unique, private names that start with
// "ftp"; they are removed when an entry is discarded, when the cache is flushed (new
// connection, "Flush Cache") and when the cache is destroyed (the window closes).
#include "ftp/RawListing.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTemporaryFile;

class TListingCache {
public:
    TListingCache();
    ~TListingCache();
    TListingCache(const TListingCache&) = delete;
    TListingCache& operator=(const TListingCache&) = delete;

    // The temporary file of the first entry whose directory equals `dir` exactly (letter case
    // included), or an empty text when there is none.
    QString FindEntry(const QString& dir) const;
    bool HasEntry(const QString& dir) const { return !FindEntry(dir).isEmpty(); }

    // Creates a new temporary file, adds an entry for `dir` and opens the file for writing:
    // from now on CaptureLine() writes to it until EndCapture(). False when the file could not
    // be created (the listing then simply is not cached).
    bool BeginCapture(const QString& dir);
    bool Capturing() const { return capture_ != nullptr; }
    // One line as the server sent it (bytes); the file keeps them as they are.
    void CaptureLine(QByteArrayView line);
    void EndCapture();
    // Ends the capture and drops its entry and file: a listing that did not end well (the
    // connection was lost on the way) must not be offered again as the folder's contents.
    void AbandonCapture();

    // Removes the entry for `dir` and deletes its file; no entry, no effect.
    void DiscardEntry(const QString& dir);
    // Removes only the entry (its file is already gone).
    void ForgetEntry(const QString& dir);
    // Deletes every file and empties the cache.
    void Flush();

    int Count() const { return static_cast<int>(entries_.size()); }
    QStringList Directories() const;

    // The non-empty lines of a cached listing file.
    static TRawListing ReadListing(const QString& path, bool* ok);

private:
    struct Entry {
        QString dir;
        std::unique_ptr<QTemporaryFile> file;
    };
    std::vector<Entry> entries_;
    QTemporaryFile* capture_ = nullptr;
    QByteArray pending_; // captured lines not yet written: one write per few dozen KiB
};
