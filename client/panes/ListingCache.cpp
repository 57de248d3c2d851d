#include "client/panes/ListingCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>

TListingCache::TListingCache() = default;

TListingCache::~TListingCache()
{
    Flush();
}

QString TListingCache::FindEntry(const QString& dir) const
{
    for (const Entry& entry : entries_) {
        if (entry.dir == dir)
            return entry.file->fileName();
    }
    return QString();
}

bool TListingCache::BeginCapture(const QString& dir)
{
    EndCapture();
    auto file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("ftpXXXXXX")));
    // QTemporaryFile creates the file exclusively with owner-only permissions; it stays open
    // for writing until the listing ends.
    if (!file->open())
        return false;
    capture_ = file.get();
    entries_.push_back(Entry{dir, std::move(file)});
    return true;
}

// Lines are gathered and written in pieces: a 100,000-line listing is captured while it arrives,
// and a write per line would cost more than the line's parse.
static constexpr qsizetype kCaptureWriteBytes = 64 * 1024;

void TListingCache::CaptureLine(QByteArrayView line)
{
    if (!capture_)
        return;
    pending_.append(line.data(), line.size());
    pending_.append('\n');
    if (pending_.size() >= kCaptureWriteBytes) {
        capture_->write(pending_);
        pending_.resize(0); // keeps its room for the next lines
    }
}

void TListingCache::EndCapture()
{
    if (capture_) {
        capture_->write(pending_);
        capture_->close();
        capture_ = nullptr;
    }
    pending_.clear();
}

void TListingCache::AbandonCapture()
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.file.get() == capture_; });
    capture_ = nullptr;
    pending_.clear();
    if (it == entries_.end())
        return;
    it->file->remove();
    entries_.erase(it);
}

void TListingCache::DiscardEntry(const QString& dir)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.dir == dir; });
    if (it == entries_.end())
        return;
    if (it->file.get() == capture_) {
        capture_ = nullptr;
        pending_.clear();
    }
    it->file->remove();
    entries_.erase(it);
}

void TListingCache::ForgetEntry(const QString& dir)
{
    DiscardEntry(dir); // removing a file that is already gone is harmless
}

void TListingCache::Flush()
{
    capture_ = nullptr;
    pending_.clear();
    for (Entry& entry : entries_)
        entry.file->remove();
    entries_.clear();
}

QStringList TListingCache::Directories() const
{
    QStringList dirs;
    for (const Entry& entry : entries_)
        dirs << entry.dir;
    return dirs;
}

TRawListing TListingCache::ReadListing(const QString& path, bool* ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    *ok = true;
    const QByteArray bytes = file.readAll();
    TRawListing lines;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line(bytes.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.Append(line);
        start = end + 1;
    }
    return lines;
}
