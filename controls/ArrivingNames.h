#pragma once
// TArrivingNameOrder: the name order of a list that grows row by row (a long listing arriving
// from a server), kept up to date batch by batch so that sorting the finished list by name only
// reads the ranks off instead of ordering 100,000 names at once.
//
// Names usually arrive in order (most servers sort them): then each name costs one comparison
// with the one before, and the few that arrive out of place are set in at the end. Once more
// than a few are out of place the order switches to collation keys (TCollationKeys): each batch
// is sorted on its own and merged into the rows before it.
//
// The ranks are those of BuildSortKeys for the name rule: the position of every text in
// collation order (case-insensitive, locale-aware), equal texts sharing one rank.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCollationKeys;
struct TSortLocale;

class TArrivingNameOrder {
public:
    using TTextOf = std::function<QString(int)>;

    // `locale` must outlive this object.
    explicit TArrivingNameOrder(const TSortLocale& locale);
    ~TArrivingNameOrder();
    TArrivingNameOrder(const TArrivingNameOrder&) = delete;
    TArrivingNameOrder& operator=(const TArrivingNameOrder&) = delete;

    // Items taken so far (0 .. size()-1).
    std::size_t size() const { return count_; }
    // Takes items size() .. count-1, whose texts textOf(i) gives.
    void Add(int count, const TTextOf& textOf);
    // The rank of every item taken, or nothing when the locale's collator cannot be used (the
    // caller then ranks the texts itself). Ends the gathering: the object is spent afterwards.
    std::vector<std::int32_t> Ranks(const TTextOf& textOf);

private:
    void SwitchToKeys(const TTextOf& textOf);
    void AddKeyed(int count, const TTextOf& textOf);
    void SetInStragglers(const TTextOf& textOf);

    const TSortLocale& locale_;
    std::size_t count_ = 0;
    std::vector<int> order_;             // the items in name order
    // In-order mode: whether each item of order_ equals the one before it, the items that came
    // out of place, and the text of the last in-order item.
    std::vector<char> sameAsPrevious_;
    std::vector<int> stragglers_;
    QString last_;
    std::unique_ptr<TCollationKeys> keys_; // keyed mode: the key of every item
    bool failed_ = false;                  // keyed mode was needed and the collator is unusable
};
