#pragma once
// TCollationKeys: the collation keys of many names in one buffer, ordered exactly like
// TSortLocale::NameKey (case-insensitive, locale-aware). Sorting a large folder compares keys in
// place, byte by byte: QCollatorSortKey allocates twice per key and scatters the keys over the
// heap, and a sort of 100,000 rows then spends most of its time waiting for memory.
//
// Locale collation comes from ICU configured as Qt's own collator is (secondary strength,
// normalisation on, punctuation not ignored, no numeric mode); the "C" locale's key is the
// case-folded text in UTF-8. Usable() is false when ICU cannot open the locale's collator; the
// caller then falls back to NameKey.
#include <QString>

#include <cstdint>
#include <vector>

struct TSortLocale;
struct UCollator;

class TCollationKeys {
public:
    explicit TCollationKeys(const TSortLocale& locale);
    ~TCollationKeys();
    TCollationKeys(const TCollationKeys&) = delete;
    TCollationKeys& operator=(const TCollationKeys&) = delete;

    bool Usable() const { return cLocale_ || collator_ != nullptr; }
    void Reserve(std::size_t count);
    void Add(const QString& text);
    std::size_t size() const { return starts_.size(); }
    // Negative, 0 or positive as key a orders before, with or after key b.
    int Compare(std::size_t a, std::size_t b) const;

private:
    bool cLocale_ = false;
    UCollator* collator_ = nullptr;
    std::vector<std::uint8_t> bytes_; // the keys, each ending in a 0 byte
    std::vector<std::uint32_t> starts_;
};
