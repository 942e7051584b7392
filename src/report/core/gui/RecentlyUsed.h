#pragma once

// Things kept the most recently used first while their sizes together fit a budget: the one
// used last stays whatever its size, and those used longest ago go first. Each is filed under a
// key (a hash of what it is kept for, or its length) so that finding one looks only at those of
// its key. The one loop of the caches that keep decoded pictures and the bitmaps given to a
// device, the faces a print drew with and the faces read without their hinting programs.

#include <QtGlobal>

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

// What a cache holds: its entries and their sizes together (bytes), as tests count what a road
// gives back when it ends.
struct TrpKeptCount {
    qsizetype Entries = 0;
    qsizetype Bytes = 0;
    bool operator==(const TrpKeptCount&) const = default;
};

template <class Entry>
class TrpRecentlyUsed {
public:
    // `sizeOf` answers an entry's size in the budget's units.
    using SizeOf = qsizetype (*)(const Entry&);
    // `letGo`, when given, is told of each entry let go past the budget (not of those Clear
    // drops), under the key it was filed under, just before it goes.
    using LetGo = void (*)(size_t key, Entry&);
    TrpRecentlyUsed(qsizetype budget, SizeOf sizeOf, LetGo letGo = nullptr) : budget_(budget), sizeOf_(sizeOf), letGo_(letGo) {}
    TrpRecentlyUsed(const TrpRecentlyUsed&) = delete;
    TrpRecentlyUsed& operator=(const TrpRecentlyUsed&) = delete;

    // The first entry filed under `key` that `matches` accepts, made the most recent; null when
    // none does.
    template <class Matches>
    Entry* Find(size_t key, Matches&& matches)
    {
        const auto [from, to] = byKey_.equal_range(key);
        for (auto it = from; it != to; ++it) {
            if (matches(it->second->Value)) {
                entries_.splice(entries_.begin(), entries_, it->second);
                return &entries_.front().Value;
            }
        }
        return nullptr;
    }

    // `entry` kept under `key` as the most recent; the others past the budget let go, the
    // oldest first. The reference holds until the next Add or Clear.
    Entry& Add(size_t key, Entry entry)
    {
        const qsizetype size = sizeOf_(entry);
        entries_.push_front(Held{key, size, std::move(entry)});
        byKey_.emplace(key, entries_.begin());
        held_ += size;
        while (held_ > budget_ && entries_.size() > 1) {
            const auto last = std::prev(entries_.end());
            const auto [from, to] = byKey_.equal_range(last->Key);
            for (auto it = from; it != to; ++it) {
                if (it->second == last) {
                    byKey_.erase(it);
                    break;
                }
            }
            held_ -= last->Size;
            if (letGo_ != nullptr)
                letGo_(last->Key, last->Value);
            entries_.erase(last);
        }
        return entries_.front().Value;
    }

    // Lets go of every entry filed under `key` that `matches` accepts (not told to `letGo`).
    template <class Matches>
    void Remove(size_t key, Matches&& matches)
    {
        const auto [from, to] = byKey_.equal_range(key);
        for (auto it = from; it != to;) {
            if (matches(it->second->Value)) {
                held_ -= it->second->Size;
                entries_.erase(it->second);
                it = byKey_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Clear()
    {
        byKey_.clear();
        entries_.clear();
        held_ = 0;
    }
    bool IsEmpty() const { return entries_.empty(); }
    qsizetype Count() const { return static_cast<qsizetype>(entries_.size()); }
    // The entries' sizes together, in the budget's units.
    qsizetype HeldSize() const { return held_; }

private:
    struct Held {
        size_t Key;
        qsizetype Size;
        Entry Value;
    };
    using Iterator = typename std::list<Held>::iterator;

    std::list<Held> entries_;                        // the most recent first
    std::unordered_multimap<size_t, Iterator> byKey_; // every entry under its key
    qsizetype held_ = 0;                             // the entries' sizes together
    qsizetype budget_;
    SizeOf sizeOf_;
    LetGo letGo_;
};
