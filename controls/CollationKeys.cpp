/*
 * Builds the sort keys of many names into one byte buffer. Each key ends in a 0 byte, and starts_
 * holds its offset, so key i is the i-th text added. The "C" locale gets lower-cased ASCII or
 * case-folded UTF-8, and other locales get ICU sort keys. Compare is a strcmp of two keys.
 */
#include "controls/CollationKeys.h"

#include "controls/ListViewCompare.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

TCollationKeys::TCollationKeys(const TSortLocale& locale)
{
    // The "C" locale needs no ICU collator, and Usable stays true through cLocale_.
    if (locale.Locale.language() == QLocale::C) {
        cLocale_ = true;
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    // ICU locale IDs use underscores, so "de-CH" becomes "de_CH".
    const QByteArray name = locale.Locale.bcp47Name().replace('-', '_').toLatin1();
    collator_ = ucol_open(name.constData(), &status);
    // A fallback locale is only a warning in ICU and passes here. A real failure leaves collator_
    // null, and Usable turns false.
    if (U_FAILURE(status)) {
        collator_ = nullptr;
        return;
    }
    ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator_, UCOL_STRENGTH, UCOL_SECONDARY, &status); // letter case ignored
    ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    // The status carries through all four calls, so a failure in any of them closes the collator.
    if (U_FAILURE(status)) {
        ucol_close(collator_);
        collator_ = nullptr;
    }
}

TCollationKeys::~TCollationKeys()
{
    if (collator_)
        ucol_close(collator_);
}

void TCollationKeys::Reserve(std::size_t count)
{
    starts_.reserve(count);
    bytes_.reserve(count * 24);
}

void TCollationKeys::Add(const QString& text)
{
    const std::size_t start = bytes_.size();
    // The offset is taken before any bytes are written, so it marks the start of this key.
    starts_.push_back(std::uint32_t(start));
    if (cLocale_) {
        // Most names are ASCII: folding them is lowering A to Z, written straight into the key.
        const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype size = text.size();
        // The fast path takes only code units 1..127. Example: "ReadMe.TXT" is stored as
        // "readme.txt" plus the 0 byte.
        if (std::all_of(units, units + size, [](char16_t unit) { return unit != 0 && unit < 128; })) {
            bytes_.resize(start + std::size_t(size) + 1);
            std::uint8_t* out = bytes_.data() + start;
            for (qsizetype i = 0; i < size; ++i)
                out[i] = std::uint8_t(units[i] >= u'A' && units[i] <= u'Z' ? units[i] + 32 : units[i]);
            out[size] = 0;
            return;
        }
        // Other texts are case-folded and compared as UTF-8 bytes, which keeps code point order.
        const QByteArray folded = text.toCaseFolded().toUtf8();
        bytes_.insert(bytes_.end(), folded.begin(), folded.end());
        bytes_.push_back(0);
        return;
    }
    // A secondary-strength key takes a few bytes per character; a longer one is written again
    // with the length ucol_getSortKey reports.
    const auto* units = reinterpret_cast<const UChar*>(text.utf16());
    std::size_t room = std::size_t(text.size()) * 6 + 32;
    for (;;) {
        bytes_.resize(start + room);
        const int32_t length = ucol_getSortKey(collator_, units, int32_t(text.size()), bytes_.data() + start, int32_t(room));
        // ICU reports a length of 0 when it writes no key.
        if (length <= 0) { // no key (ICU failed): the text orders like an empty one
            bytes_.resize(start);
            bytes_.push_back(0);
            return;
        }
        // A reported length larger than room means the key was cut short. The loop grows room to
        // that length and writes the key again, usually on a second pass.
        if (std::size_t(length) <= room) {
            bytes_.resize(start + std::size_t(length)); // the length includes the final 0 byte
            return;
        }
        room = std::size_t(length);
    }
}

int TCollationKeys::Compare(std::size_t a, std::size_t b) const
{
    // strcmp relies on each key ending at its own 0 byte, with no zero byte inside it.
    return std::strcmp(reinterpret_cast<const char*>(bytes_.data() + starts_[a]),
                       reinterpret_cast<const char*>(bytes_.data() + starts_[b]));
}
