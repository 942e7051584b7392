#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// Which slots of a metafile's object table hold an object. A Windows metafile's record that
// makes an object puts it in the lowest free slot; a file making tens of thousands of objects
// would cost the square of that if each search started at the table's first slot. The taken
// slots are bits, and a second row of bits tells which words of them are full: the lowest free
// slot is found in a step per 4,096 slots (one for a WMF's whole table, whose slots are 16-bit
// numbers), whatever was taken and freed before.
class MetafileSlots {
public:
    // `count` slots, all free.
    void Assign(size_t count)
    {
        size_ = count;
        words_.assign((count + 63) / 64, 0);
        full_.assign((words_.size() + 63) / 64, 0);
        // The bits past the last slot stand for taken ones, so that no search stops there.
        if (count % 64 != 0)
            words_.back() = ~uint64_t{0} << (count % 64);
        if (words_.size() % 64 != 0)
            full_.back() = ~uint64_t{0} << (words_.size() % 64);
        if (!words_.empty() && words_.back() == ~uint64_t{0})
            MarkFull(words_.size() - 1);
    }

    size_t Size() const { return size_; }

    bool Holds(size_t slot) const { return slot < size_ && (words_[slot / 64] >> (slot % 64) & 1) != 0; }

    // Takes the lowest free slot: its number, or Size() when every slot holds an object.
    size_t TakeLowestFree()
    {
        for (size_t f = 0; f < full_.size(); ++f) {
            if (full_[f] == ~uint64_t{0})
                continue;
            const size_t word = f * 64 + size_t(std::countr_one(full_[f]));
            const size_t slot = word * 64 + size_t(std::countr_one(words_[word]));
            Take(slot);
            return slot;
        }
        return size_;
    }

    void Take(size_t slot)
    {
        if (slot >= size_)
            return;
        uint64_t& word = words_[slot / 64];
        word |= uint64_t{1} << (slot % 64);
        if (word == ~uint64_t{0})
            MarkFull(slot / 64);
    }

    void Free(size_t slot)
    {
        if (slot >= size_)
            return;
        words_[slot / 64] &= ~(uint64_t{1} << (slot % 64));
        full_[slot / 4096] &= ~(uint64_t{1} << (slot / 64 % 64));
    }

private:
    void MarkFull(size_t word) { full_[word / 64] |= uint64_t{1} << (word % 64); }

    size_t size_ = 0;
    std::vector<uint64_t> words_; // a bit a slot: taken
    std::vector<uint64_t> full_;  // a bit a word of words_: every slot of it taken
};
