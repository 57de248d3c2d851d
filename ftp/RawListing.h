#pragma once
// TRawListing: the raw lines of a directory listing, as received (UTF-8 bytes), kept compact.
//
// A listing of a large folder has hundreds of thousands of lines. Held as one string object per
// line it costs about three times its bytes and one allocation per line; here the lines sit one
// after the other in a few large blocks, and each block keeps its lines' 32-bit end offsets at
// its own far end, growing toward the lines: 4 bytes per line beside the text, one room check
// and one copy per appended line, nothing to grow or move. Copies are cheap: the pane keeps the
// component's listing without duplicating it (implicit sharing, detached on the next change).
#include <QByteArray>
#include <QByteArrayView>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class TRawListing {
public:
    TRawListing();
    TRawListing(const TRawListing&);
    TRawListing(TRawListing&&) noexcept;
    TRawListing& operator=(const TRawListing&);
    TRawListing& operator=(TRawListing&&) noexcept;
    ~TRawListing();

    // Adds one line (without its line end). Bytes are kept as they are; text is stored as UTF-8.
    void Append(QByteArrayView line);
    void Append(QStringView line);
    void clear();

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // Line i as text (decoded as UTF-8) and as the bytes received.
    QString at(qsizetype i) const;
    QString operator[](qsizetype i) const { return at(i); }
    QByteArrayView Bytes(qsizetype i) const;

    // Every line in order, as the bytes received: the cheapest way through a whole listing.
    template <typename Fn>
    void ForEachLine(Fn&& fn) const
    {
        for (qsizetype b = 0, blocks = BlockCount(); b < blocks; ++b) {
            const TRun run = Run(b);
            std::uint32_t start = 0;
            for (std::uint32_t k = 0; k < run.Count; ++k) {
                const std::uint32_t end = run.Ends[-1 - std::ptrdiff_t(k)];
                fn(QByteArrayView(run.Bytes + start, qsizetype(end - start)));
                start = end;
            }
        }
    }

    // Gives back the room the last block did not take (a large listing's blocks are reserved
    // whole). No line changes, so copies sharing this storage keep reading the same lines, but a
    // view from Bytes() into the last block ends here. For a listing that is complete.
    void Squeeze();

    QStringList ToStringList() const;
    QString join(QChar separator) const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QString;
        const_iterator(const TRawListing* listing, qsizetype i) : listing_(listing), i_(i) {}
        QString operator*() const { return listing_->at(i_); }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }
        bool operator!=(const const_iterator& other) const { return i_ != other.i_; }

    private:
        const TRawListing* listing_;
        qsizetype i_;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    friend bool operator==(const TRawListing& a, const QStringList& b);
    friend bool operator==(const QStringList& a, const TRawListing& b) { return b == a; }

private:
    // One block's lines: their bytes from Bytes on, their end offsets stored backwards before Ends.
    struct TRun {
        const char* Bytes;
        const std::uint32_t* Ends;
        std::uint32_t Count;
    };
    qsizetype BlockCount() const;
    TRun Run(qsizetype block) const;

    struct Data;
    QSharedDataPointer<Data> d;
};
