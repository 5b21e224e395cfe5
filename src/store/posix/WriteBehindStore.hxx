// The program's way to its SQLite store: a write never holds the user-interface thread up for
// long when another program (the store tool, an sqlite3 shell left in a transaction) holds the
// file's write lock.
//
// A write, deletion or transaction that cannot get the lock within kShortWaitMs is kept in
// memory, in order, and written later (WriteKeptChanges, which the program calls once a
// second, and before any later write): each kept transaction lands whole, in one transaction of
// its own. Meanwhile every read here sees the kept changes as if they had landed: a value with
// a kept write reads as that text, a kept deletion as missing, and the key lists include them.
// Other processes see them only once they are written.
//
// Reads never wait on another writer: the store is in WAL mode, where readers and a writer do
// not block each other.
//
// A write that fails for any other reason (a key path beyond the limits, a full disk) leaves
// the store as it was, as SqliteStore's writes do. User-interface thread only.
#pragma once

#include "store/SqliteStore.hxx"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaril
{

class WriteBehindStore final : public Store
{
public:
    // How long a write waits for another program's write lock before it is kept for later:
    // a short transaction of the store tool is waited for, a held lock is not.
    static constexpr int kShortWaitMs = 100;

    // Sets file's busy timeout to kShortWaitMs; file must outlive this.
    explicit WriteBehindStore(SqliteStore& file);
    // Kept changes that were never written are lost here: call WriteKeptChangesWithin first.
    ~WriteBehindStore() override;
    WriteBehindStore(const WriteBehindStore&) = delete;
    WriteBehindStore& operator=(const WriteBehindStore&) = delete;

    std::string ReadValue(Root root, std::string_view key, std::string_view name,
                          std::string_view fallback) override;
    std::vector<std::string> ReadValues(Root root, std::string_view key,
                                        std::span<const std::string_view> names,
                                        std::span<const std::string_view> fallbacks) override;
    void WriteValue(Root root, std::string_view key, std::string_view name,
                    std::string_view text) override;
    void DeleteValue(Root root, std::string_view key, std::string_view name) override;
    void DeleteKey(Root root, std::string_view key) override;

    bool KeyExists(Root root, std::string_view key) override;
    std::vector<std::string> ValueNames(Root root, std::string_view key) override;
    std::vector<std::string> SubkeyNames(Root root, std::string_view key) override;

    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    void BeginReadTransaction() override;

    bool WriteKeptChanges() override;
    // For the end of the program: writes the kept changes, waiting up to wait_ms in all for the
    // lock. True when none are left.
    bool WriteKeptChangesWithin(int wait_ms);
    // How many changes are kept: a transaction counts as one.
    std::size_t KeptChanges() const { return group_ends_.size(); }
    // For a clean end: writes the kept changes, waiting up to wait_ms (the store's usual busy
    // timeout); "" when all are written, else one line that says how many could not be.
    std::string WriteKeptChangesAtExit(int wait_ms = SqliteStore::kBusyTimeoutMs);

private:
    enum class Kind { Write, DeleteValue, DeleteKey };
    struct Edit {
        Kind kind;
        Root root;
        std::string key;  // as given
        std::string name; // as given
        std::string text;
        std::string key_id; // the root and the folded path
        std::string lname;  // the folded name
    };
    // What the kept changes say of one value.
    enum class Kept { Untouched, Written, Deleted };

    void Record(Kind kind, Root root, std::string_view key, std::string_view name,
                std::string_view text);
    void Keep(Edit edit);
    void WriteToFile(const Edit& edit);
    bool WriteKept(int wait_ms);
    void Truncate(std::size_t size);
    void Index(std::size_t at);
    void Reindex();
    Kept Lookup(const std::string& key_id, const std::string& lname, std::string& text) const;
    bool Overlaid() const { return !changes_.empty(); }

    SqliteStore& file_;
    // The kept changes in order; group_ends_[i] is where the i-th whole change ends. Those past
    // the last end belong to the transaction being recorded.
    std::vector<Edit> changes_;
    std::vector<std::size_t> group_ends_;
    int depth_ = 0;
    // The open transaction is kept rather than written: it began while the file was locked or
    // changes were kept.
    bool recording_ = false;
    bool recording_failed_ = false;
    std::size_t recording_begin_ = 0;
    std::vector<std::size_t> marks_; // where each inner level of the recorded one began

    // The latest kept change of each value, key deletion and key written to (a write makes its
    // key and every key above it), by position in changes_.
    std::map<std::pair<std::string, std::string>, std::size_t> values_;
    std::map<std::string, std::size_t> deleted_keys_;
    std::map<std::string, std::size_t> written_keys_;
};

} // namespace tessaril
