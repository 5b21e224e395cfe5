// The settings store: a tree of keys holding named text values, addressed by a root and a
// backslash-separated key path ("SOFTWARE\Mirelda\Tessaril\Jobs"). Key and value names compare
// without regard to ASCII case. The empty value name is the key's default value.
//
// No operation reports failure: a read that finds nothing returns the caller's fallback, a
// failed write or deletion leaves the store as it was. Nothing is cached, so a value written
// anywhere is read back at once everywhere. Called from the user-interface thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaril {

enum class Root { LocalMachine, ClassesRoot };

class Store {
public:
    virtual ~Store() = default;

    // The stored text, cut at its first NUL, or the fallback when the key or value is missing
    // or the value is not text. An existing empty text is returned as "".
    virtual std::string ReadValue(Root root, std::string_view key, std::string_view name,
                                  std::string_view fallback) = 0;
    // Stores the text, creating the key and every missing key above it.
    virtual void WriteValue(Root root, std::string_view key, std::string_view name,
                            std::string_view text) = 0;
    // Removes one value; the key stays.
    virtual void DeleteValue(Root root, std::string_view key, std::string_view name) = 0;
    // Removes a key that has no subkeys, with its values. A key with subkeys stays.
    virtual void DeleteKey(Root root, std::string_view key) = 0;

    // For the store tool and tests: what a key holds. Names as stored (their letter case).
    virtual bool KeyExists(Root root, std::string_view key) = 0;
    virtual std::vector<std::string> ValueNames(Root root, std::string_view key) = 0;
    virtual std::vector<std::string> SubkeyNames(Root root, std::string_view key) = 0;

    // Transactions nest; only the outermost one reaches the disk. Use Transaction below.
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
};

// One scope of writes that lands whole or not at all: a crash in the middle leaves the store as
// it was before. Leaving the scope without Commit() rolls the writes back.
class Transaction {
public:
    explicit Transaction(Store& store) : store_(store) { store_.BeginTransaction(); }
    ~Transaction()
    {
        if (!done_)
            store_.RollbackTransaction();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit()
    {
        if (!done_) {
            done_ = true;
            store_.CommitTransaction();
        }
    }

private:
    Store& store_;
    bool done_ = false;
};

} // namespace tessaril
