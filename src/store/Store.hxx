// The settings store: a tree of keys holding named text values, addressed by a root and a
// backslash-separated key path ("SOFTWARE\Mirelda\Tessaril\Jobs"). Key and value names compare
// without regard to ASCII case. The empty value name is the key's default value.
//
// No operation reports failure: a read that finds nothing returns the caller's fallback, a
// failed write or deletion leaves the store as it was. Nothing is cached, so a value written
// anywhere is read back at once everywhere; only writes a store keeps while another program
// holds its file (WriteKeptChanges) reach other processes later. Called from the
// user-interface thread only.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{

enum class Root { LocalMachine, ClassesRoot };

class Store
{
public:
    virtual ~Store() = default;

    // The stored text, cut at its first NUL, or the fallback when the key or value is missing
    // or the value is not text. An existing empty text is returned as "".
    virtual std::string ReadValue(Root root, std::string_view key, std::string_view name,
                                  std::string_view fallback) = 0;
    // Several values of one key, as ReadValue reads each: result i is names[i]'s text or
    // fallbacks[i] ("" where fallbacks is shorter). A store that can fetch them at once does.
    virtual std::vector<std::string> ReadValues(Root root, std::string_view key,
                                                std::span<const std::string_view> names,
                                                std::span<const std::string_view> fallbacks)
    {
        std::vector<std::string> texts;
        texts.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            texts.push_back(
                ReadValue(root, key, names[i], i < fallbacks.size() ? fallbacks[i] : ""));
        return texts;
    }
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
    // A level that only reads: every read in it sees the store at one moment, and it takes no
    // write lock, so another process writing at the time does not hold it up. Ended by
    // CommitTransaction or RollbackTransaction like any level. Use ReadTransaction below.
    virtual void BeginReadTransaction() { BeginTransaction(); }

    // A store that keeps the writes it could not make at once (another program was writing its
    // file) writes them now, in order, if it can do so without waiting. True when none are
    // kept. Not inside a transaction: there it does nothing.
    virtual bool WriteKeptChanges() { return true; }
};

// One scope of writes that lands whole or not at all: a crash in the middle leaves the store as
// it was before. Leaving the scope without Commit() rolls the writes back.
class Transaction
{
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

// One scope of reads that see the store at one moment, and cost less together than each on its
// own. Writing inside it is not meant: a write may fail there when another process has written
// since the first read.
class ReadTransaction
{
public:
    explicit ReadTransaction(Store& store) : store_(store) { store_.BeginReadTransaction(); }
    ~ReadTransaction() { store_.CommitTransaction(); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Store& store_;
};

} // namespace tessaril
