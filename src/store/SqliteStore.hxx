// The settings store in one SQLite file: the Linux default.
//
// The file is opened once and kept open on one connection with prepared statements; every
// operation still reads and writes the file itself, so two stores on the same file (the program
// and the store tool) see each other's writes at once. WAL journal with full sync: a value that
// has been written survives a crash or a power cut, and a transaction lands whole or not at all.
//
// Key paths are backslash separated. Empty path components are ignored, so a leading, trailing
// or doubled backslash addresses the same key as the clean path ("\A\\B\" is "A\B"); the empty
// path is the root itself. Key and value names compare without regard to ASCII case and keep the
// letter case they were created with.
#pragma once

#include "store/Store.hxx"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tessaril
{

// Value types as the registry numbers them, so that a store can hold what a registry holds.
// Only kTextValue is text to ReadValue; any other type reads as missing.
enum ValueType : int {
    kTextValue = 1,
    kExpandTextValue = 2,
    kBinaryValue = 3,
    kNumberValue = 4,
    kMultiTextValue = 7,
};

struct RawValue {
    int type = kTextValue;
    std::string data; // the bytes as stored, NULs included
};

class SqliteStore;

// What Open gives: the store, or a clear one-line reason (with the path) why there is none.
struct OpenedStore {
    std::unique_ptr<SqliteStore> store;
    std::string error;
    explicit operator bool() const { return store != nullptr; }
};

class SqliteStore final : public Store
{
public:
    // How long a connection waits for another's write transaction (the store tool's, or the
    // program's) before its own write fails. The program's transactions are short; a load by
    // the tool holds the lock for no more than its writes take.
    static constexpr int kBusyTimeoutMs = 5000;
    // The registry's own limits on key paths, which the store keeps to as well: a key name of
    // at most 255 characters, at most 512 levels of keys below a root.
    static constexpr std::size_t kMaxKeyNameLength = 255;
    static constexpr std::size_t kMaxKeyLevels = 512;

    // Opens the store file. Only a path where nothing exists yet is created (with its folders,
    // mode 0700, and the file mode 0600). An existing file that cannot be opened, cannot be
    // written (it or its folder is read-only), is not a database, is not a settings store or
    // fails the integrity check is never written to: the error says which, and the caller must
    // not start.
    static OpenedStore Open(const std::string& path);
    // Opens an existing store only to read it: never creates or writes anything, and works
    // where the file or its folder is read-only. Writes through it fail.
    static OpenedStore OpenReadOnly(const std::string& path);

    // Why a key path cannot be written, or nullptr when it can: a name longer than the
    // registry allows, or more levels than it allows.
    static const char* KeyPathBeyondLimits(std::string_view key);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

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

    // For the store tool and tests: keys without values, and values of any type.
    // All return false (or nothing) on failure and then leave the store as it was.
    bool CreateKey(Root root, std::string_view key);
    std::optional<RawValue> ReadRawValue(Root root, std::string_view key, std::string_view name);
    bool WriteRawValue(Root root, std::string_view key, std::string_view name, int type,
                       std::string_view data);
    // True when the outermost transaction reached the disk (false: it was rolled back).
    bool CommitTransactionChecked();
    // Whether the last write that failed met another connection's write transaction for
    // longer than the busy timeout (rather than any other failure).
    bool LastFailureWasBusy() const;
    // How long this connection waits for another's write transaction (kBusyTimeoutMs from
    // Open); 0: not at all.
    void SetBusyTimeout(int ms);
    // BeginTransaction, and whether the level began: false when it could not (the outermost
    // level did not get the write lock; LastFailureWasBusy says whether another writer had it).
    // The level is open either way and is ended as any other.
    bool BeginTransactionChecked();

    const std::string& Path() const { return path_; }

private:
    struct Statements;
    SqliteStore(std::string path, sqlite3* db);
    void NoteFailure();

    std::string path_;
    sqlite3* db_;
    std::unique_ptr<Statements> statements_;
    int depth_ = 0;       // open transaction levels
    bool failed_ = false; // a write inside the open transactions failed
    int last_failure_ = 0;
    // The key the last write inside the open transactions went to, found or made.
    struct KeyCache {
        Root root;
        std::string lpath;
        long long id;
    };
    std::optional<KeyCache> key_cache_;
    // Lower-cased names of the current lookup, kept so that reads need not allocate.
    std::string path_buf_;
    std::string name_buf_;
    std::vector<std::string> names_buf_;
};

} // namespace tessaril
