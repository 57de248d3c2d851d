#pragma once
// TRawListing: the raw lines of a directory listing, as received (UTF-8 bytes), kept compact.
//
// A listing of a large folder has hundreds of thousands of lines. Held as one string object per
// line it costs about three times its bytes and one allocation per line; here the bytes sit in
// blocks of 256 KiB with one 32-bit start offset per line. Copies are cheap: the pane keeps the
// component's listing without duplicating it (implicit sharing, detached on the next change).
#include <QByteArray>
#include <QByteArrayView>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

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
    struct Data;
    QSharedDataPointer<Data> d;
};
