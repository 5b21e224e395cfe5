// A settings store held in memory: the private copy a rehearsal of the day runs on. It behaves
// as the stores on disk do where the program can tell (key and value names compare without
// regard to ASCII case and keep the case they were created with, empty path components are
// ignored, a key with subkeys is not deleted, a transaction that is rolled back leaves nothing
// behind), but nothing it holds outlives it and nothing it does reaches a disk.
//
// Only text values are kept, since only text is ever read. One thread at a time.
#pragma once

#include "store/Store.hxx"
#include "store/UndoJournal.hxx"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

class MemoryStore final : public Store
{
public:
    MemoryStore();
    ~MemoryStore() override;
    MemoryStore(const MemoryStore&) = delete;
    MemoryStore& operator=(const MemoryStore&) = delete;

    std::string ReadValue(Root root, std::string_view key, std::string_view name,
                          std::string_view fallback) override;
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

    // A key without values, as a registry or the SQLite store can hold one.
    void CreateKey(Root root, std::string_view key);

    struct Node;
    struct Undo;

private:
    Node* Find(Root root, std::string_view key);
    Node* Make(Root root, std::string_view key);
    void TakeBack(Undo& undo);

    std::unique_ptr<Node> roots_[2];
    // What the open transactions changed, to be undone in reverse on a rollback.
    UndoJournal<Undo> undo_;
};

// Copies the key `key` of `from`, its text values and all its subkeys, into `to` (a read of
// `from` at one moment where it offers that). Values that are not text are left out: the
// program reads them as missing in either store.
void CopyTree(Store& from, Store& to, Root root, std::string_view key);

} // namespace tessaril
