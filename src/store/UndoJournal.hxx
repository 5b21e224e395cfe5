// The transactions of a store whose medium has none of its own (memory, the registry): what the
// open levels changed, so that a rollback can take it back. Levels nest; rolling one back takes
// back only its own changes, as a savepoint does, and only the end of the outermost level
// forgets them. Nothing is recorded outside a transaction.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tessaril
{

template <typename Change> class UndoJournal
{
public:
    // Whether a transaction is open, so that a change is worth recording.
    bool Open() const { return !marks_.empty(); }

    void Begin() { marks_.push_back(changes_.size()); }

    void Record(Change change)
    {
        if (Open())
            changes_.push_back(std::move(change));
    }

    void Commit()
    {
        if (!Open())
            return;
        marks_.pop_back();
        if (!Open())
            changes_.clear();
    }

    // Ends the innermost level: each of its changes, the latest first, goes to take_back
    // (a callable taking Change&), which restores what it changed.
    template <typename TakeBack> void Rollback(TakeBack&& take_back)
    {
        if (!Open())
            return;
        const std::size_t mark = marks_.back();
        marks_.pop_back();
        while (changes_.size() > mark) {
            Change change = std::move(changes_.back());
            changes_.pop_back();
            take_back(change);
        }
    }

private:
    std::vector<Change> changes_;
    std::vector<std::size_t> marks_; // where each open level's changes begin in changes_
};

} // namespace tessaril
