/*
 * Tracks the name order of items that arrive in batches through Add, and hands out one rank per
 * item through Ranks. While names arrive sorted, each new one is compared only with the last
 * in-order text, and the others are held back as stragglers. Past 64 stragglers, every item gets a
 * collation key, and each later batch is sorted and merged in. Ranks places any stragglers,
 * numbers the order so that equal names share a rank, and then frees everything.
 */
#include "controls/ArrivingNames.h"

#include "controls/CollationKeys.h"
#include "controls/ListViewCompare.h"

#include <algorithm>

namespace {
// More names out of place than this and the order is kept by collation keys instead: each one
// set in at the end costs a binary search and a move of the order.
constexpr std::size_t kMaxStragglers = 64;
} // namespace

TArrivingNameOrder::TArrivingNameOrder(const TSortLocale& locale) : locale_(locale) {}

TArrivingNameOrder::~TArrivingNameOrder() = default;

void TArrivingNameOrder::Add(int count, const TTextOf& textOf)
{
    // A count at or below size() adds nothing. Once the collator has failed, every call is
    // ignored.
    if (failed_ || count <= int(count_))
        return;
    if (keys_) {
        AddKeyed(count, textOf);
        return;
    }
    for (int i = int(count_); i < count; ++i) {
        QString text = textOf(i);
        // The first item compares as -1, so it always starts the order.
        const int compared = order_.empty() ? -1 : locale_.CompareNames(last_, text);
        if (compared <= 0) {
            order_.push_back(i);
            sameAsPrevious_.push_back(char(compared == 0));
            last_ = std::move(text);
        } else {
            // A straggler leaves last_ unchanged, so later items are still compared with the
            // highest text so far. With "a", "c", "b", "d", only "b" is held back.
            stragglers_.push_back(i);
        }
    }
    count_ = std::size_t(count);
    // The check runs after the whole batch, so count_ already includes it when the keys are
    // rebuilt.
    if (stragglers_.size() > kMaxStragglers)
        SwitchToKeys(textOf);
}

// From here on every item has a key; the order so far is rebuilt from them.
void TArrivingNameOrder::SwitchToKeys(const TTextOf& textOf)
{
    keys_ = std::make_unique<TCollationKeys>(locale_);
    sameAsPrevious_ = {};
    stragglers_ = {};
    last_ = QString();
    order_.clear();
    // Without a usable collator, failed_ makes Add stop and makes Ranks return nothing.
    if (!keys_->Usable()) {
        failed_ = true;
        keys_.reset();
        order_ = {};
        return;
    }
    const int count = int(count_);
    // With count_ at 0, AddKeyed keys every item from 0 again, so key i belongs to item i.
    count_ = 0;
    AddKeyed(count, textOf);
}

void TArrivingNameOrder::AddKeyed(int count, const TTextOf& textOf)
{
    const int from = int(count_);
    for (int i = from; i < count; ++i)
        keys_->Add(textOf(i));
    std::vector<int> batch(std::size_t(count - from));
    for (int i = from; i < count; ++i)
        batch[std::size_t(i - from)] = i;
    // Item numbers double as key indexes, which holds only because keys are added in item order.
    const auto before = [this](int a, int b) { return keys_->Compare(std::size_t(a), std::size_t(b)) < 0; };
    // A stable sort keeps equal names in arrival order within the batch.
    std::stable_sort(batch.begin(), batch.end(), before);
    // When the batch's smallest name does not precede the last one already ordered, a plain append
    // suffices. This is the usual case for a sorted listing.
    if (order_.empty() || !before(batch.front(), order_.back())) {
        order_.insert(order_.end(), batch.begin(), batch.end());
    } else {
        std::vector<int> merged;
        merged.reserve(order_.size() + batch.size());
        std::merge(order_.begin(), order_.end(), batch.begin(), batch.end(), std::back_inserter(merged), before);
        order_ = std::move(merged);
    }
    count_ = std::size_t(count);
}

// The items that arrived out of place go where they belong, each after the texts equal to it.
void TArrivingNameOrder::SetInStragglers(const TTextOf& textOf)
{
    for (int item : stragglers_) {
        const QString text = textOf(item);
        // upper_bound puts the straggler after every text equal to it. Each step reads the text
        // again through textOf.
        const auto at = std::upper_bound(order_.begin(), order_.end(), text, [&](const QString& t, int other) {
            return locale_.CompareNames(t, textOf(other)) < 0;
        });
        const std::size_t position = std::size_t(at - order_.begin());
        const bool same = position > 0 && locale_.CompareNames(textOf(order_[position - 1]), text) == 0;
        order_.insert(at, item);
        sameAsPrevious_.insert(sameAsPrevious_.begin() + qsizetype(position), char(same));
        // The entry after the insertion point gets a new left neighbour, so its equality flag is
        // worked out again.
        if (position + 1 < order_.size())
            sameAsPrevious_[position + 1] = char(locale_.CompareNames(text, textOf(order_[position + 1])) == 0);
    }
    stragglers_ = {};
}

// Ranks are dense: each new distinct name adds one. Texts "b", "a", "b" order as a, b, b and give
// the ranks 1, 0, 1.
std::vector<std::int32_t> TArrivingNameOrder::Ranks(const TTextOf& textOf)
{
    if (failed_)
        return {};
    if (!keys_)
        SetInStragglers(textOf);
    // Every taken item is in order_ by now, so every slot gets a rank.
    std::vector<std::int32_t> ranks(count_);
    std::int32_t rank = 0;
    for (std::size_t k = 0; k < order_.size(); ++k) {
        if (k > 0) {
            const bool same = keys_ ? keys_->Compare(std::size_t(order_[k - 1]), std::size_t(order_[k])) == 0
                                    : sameAsPrevious_[k] != 0;
            if (!same)
                ++rank;
        }
        ranks[std::size_t(order_[k])] = rank;
    }
    order_ = {};
    sameAsPrevious_ = {};
    keys_.reset();
    return ranks;
}
