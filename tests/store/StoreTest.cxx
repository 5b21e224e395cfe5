/*
 * Exercises SqliteStore against real database files: what survives reopening, how names and paths
 * are matched, how transactions nest and roll back, and what happens when the file is locked,
 * damaged, read-only or of another layout. The StoreTest fixture gives a test a fresh temporary
 * folder, and a test opens one or more stores on a path in it, two of them where one must watch
 * the other. States that the store's own interface does not bring about come from raw sqlite3
 * connections, rewritten file bytes or changed permissions. The last test checks the default store
 * path against the environment and needs no fixture.
 */
#include "store/SqliteStore.hxx"
#include "store/StoreLocation.hxx"
#include "support/Unprivileged.hxx"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

constexpr auto LM = Root::LocalMachine;
constexpr auto CR = Root::ClassesRoot;
constexpr const char* kTop = "SOFTWARE\\Mirelda\\Tessaril";
// Lies two levels below kTop, so a write here also creates kTop. A test that wants DeleteKey to
// remove kTop must not have written here, since a key with subkeys is kept.
constexpr const char* kJob1 = "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1";

// Takes a snapshot for comparing a file byte for byte. A file that cannot be opened gives an empty
// string, just as an empty file does; the read-only test relies on that for a -wal file that may
// or may not exist.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators pass on the raw bytes, whitespace and zero bytes included; the {} is
    // the end-of-stream iterator.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content, so nothing of a longer old file remains. The stream is flushed and
// closed on return, so the caller can open the file straight away.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Gives a test its own folder, so tests running side by side share no store. The fixture does not
// create the store file: that is left to the first OpenStore, which lets a test look at a path
// where nothing, or something else, exists.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "tessaril-store-XXXXXX").string();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // empty path_.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "store.db").string();
    }
    // The stores are locals of the test bodies, so their connections are closed before the folder
    // is removed.
    void TearDown() override { fs::remove_all(dir_); }

    // A failed open is recorded with its message but does not end the test, because the ASSERT
    // macros cannot be used in a function that returns a value. Callers therefore assert the
    // returned pointer before they use it. A second call on the same path gives a second,
    // independent connection.
    std::unique_ptr<SqliteStore> OpenStore(const std::string& path)
    {
        auto opened = SqliteStore::Open(path);
        EXPECT_TRUE(opened) << opened.error;
        return std::move(opened.store);
    }
    std::unique_ptr<SqliteStore> OpenStore() { return OpenStore(path_); }

    fs::path dir_;
    std::string path_;
};

// The first store is destroyed at the end of the inner block, so what is read afterwards comes
// from the file and not from anything held in memory.
TEST_F(StoreTest, KeepsEverythingAcrossClosingAndReopening)
{
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        store->WriteValue(LM, kTop, "logevents", "no");
        store->WriteValue(LM, kJob1, "jobname", "Morning show");
        // The empty name is a value in its own right, kept beside jobname under the same key.
        store->WriteValue(LM, kJob1, "", "default");
        store->WriteValue(CR, "Winamp.SkinZip\\shell\\install\\command", "", "\"C:\\x\"");
        store->CreateKey(LM, "SOFTWARE\\Empty\\Leaf");
        // The length is given because a string made from the literal alone would end at the first
        // zero byte and hold one byte instead of four.
        store->WriteRawValue(LM, kTop, "dword", kNumberValue, std::string("\x01\0\0\0", 4));
    }
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->ReadValue(LM, kTop, "logevents", "yes"), "no");
    EXPECT_EQ(store->ReadValue(LM, kJob1, "jobname", ""), "Morning show");
    EXPECT_EQ(store->ReadValue(LM, kJob1, "", ""), "default");
    EXPECT_EQ(store->ReadValue(CR, "Winamp.SkinZip\\shell\\install\\command", "", ""), "\"C:\\x\"");
    EXPECT_TRUE(store->KeyExists(LM, "SOFTWARE\\Empty\\Leaf"));
    EXPECT_TRUE(store->ValueNames(LM, "SOFTWARE\\Empty\\Leaf").empty());
    auto raw = store->ReadRawValue(LM, kTop, "dword");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, kNumberValue);
    EXPECT_EQ(raw->data, std::string("\x01\0\0\0", 4));
}

// Both connections stay open throughout, and one reads right after the other writes, so a store
// answering from a value it remembered would fail. For example, b first finds lowcpu missing, then
// must see the "yes" that a has just written.
TEST_F(StoreTest, TwoStoresOnOneFileSeeEachOthersWritesAtOnce)
{
    auto a = OpenStore();
    auto b = OpenStore();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->ReadValue(LM, kTop, "lowcpu", "no"), "no");
    a->WriteValue(LM, kTop, "lowcpu", "yes");
    EXPECT_EQ(b->ReadValue(LM, kTop, "lowcpu", "no"), "yes");
    b->WriteValue(LM, kTop, "lowcpu", "no");
    // The fallback "x" differs from the expected "no", so the result cannot come from the
    // fallback.
    EXPECT_EQ(a->ReadValue(LM, kTop, "lowcpu", "x"), "no");
    a->DeleteValue(LM, kTop, "lowcpu");
    EXPECT_EQ(b->ReadValue(LM, kTop, "lowcpu", "fallback"), "fallback");
    b->WriteValue(LM, kJob1, "jobname", "x");
    a->DeleteKey(LM, kJob1);
    EXPECT_FALSE(b->KeyExists(LM, kJob1));
}

// The fallback is used when the key or the value is missing, and also when the value has another
// type than plain text; expandable text counts as another type here. An empty text is still a
// text: "empty" reads as "" although the fallback is "yes".
TEST_F(StoreTest, ReadValueFallsBackOnlyWhenThereIsNoText)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    store->WriteValue(LM, kTop, "empty", "");
    store->WriteValue(LM, kTop, "text", "value");
    store->WriteRawValue(LM, kTop, "binary", kBinaryValue, "abc");
    store->WriteRawValue(LM, kTop, "number", kNumberValue, std::string("\x05\0\0\0", 4));
    store->WriteRawValue(LM, kTop, "expand", kExpandTextValue, "%HOME%");

    static constexpr struct {
        const char* key;
        const char* name;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {kTop, "missing", "", ""},
        {kTop, "missing", "yes", "yes"},
        {"SOFTWARE\\Nowhere", "text", "", ""},
        {"SOFTWARE\\Nowhere", "text", "no", "no"},
        {kTop, "binary", "", ""},
        {kTop, "binary", "fb", "fb"},
        {kTop, "number", "0", "0"},
        {kTop, "expand", "x", "x"},
        {kTop, "empty", "yes", ""},
        {kTop, "text", "yes", "value"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store->ReadValue(LM, c.key, c.name, c.fallback), c.expected)
            << c.key << " / " << c.name << " / fallback \"" << c.fallback << "\"";
}

// The second write finds the existing key and value in spite of its different letter case. It
// changes the text to "second" but not the spelling, so the lists still show JobName, Job1 and
// SOFTWARE as first written.
TEST_F(StoreTest, NamesCompareWithoutAsciiCaseAndKeepTheirFirstSpelling)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    store->WriteValue(LM, kJob1, "JobName", "first");
    store->WriteValue(LM, "software\\MIRELDA\\tessaril\\JOBS\\job1", "JOBNAME", "second");
    EXPECT_EQ(store->ReadValue(LM, "Software\\Mirelda\\Tessaril\\Jobs\\JOB1", "jobname", ""),
              "second");
    EXPECT_EQ(store->ValueNames(LM, kJob1), std::vector<std::string>{"JobName"});
    EXPECT_EQ(store->SubkeyNames(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs"),
              std::vector<std::string>{"Job1"});
    // An empty path names the root itself, so this lists the top-level keys.
    EXPECT_EQ(store->SubkeyNames(LM, ""), std::vector<std::string>{"SOFTWARE"});

    // Case folding is ASCII only: other letters are different names.
    store->WriteValue(LM, kTop, "\xC3\xA9t\xC3\xA9", "lower"); // "été"
    // The T alone would match the t written above; the names stay apart because the bytes A9 and
    // 89 are compared as they are. In the literals, t and T also end the hex escapes, since
    // neither is a hex digit.
    store->WriteValue(LM, kTop, "\xC3\x89T\xC3\x89", "upper"); // "ÉTÉ"
    EXPECT_EQ(store->ReadValue(LM, kTop, "\xC3\xA9t\xC3\xA9", ""), "lower");
    EXPECT_EQ(store->ReadValue(LM, kTop, "\xC3\x89T\xC3\x89", ""), "upper");
}

// A path counts as the list of its non-empty parts, so the five spellings in the loop all reach
// the key A\B. The parts are still kept apart: neither A nor AB sees the value written to A\B.
TEST_F(StoreTest, KeyPathsIgnoreEmptyPartsAndRootsAreSeparate)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    store->WriteValue(LM, "A\\B", "v", "1");
    for (const char* path : {"A\\B", "\\A\\B", "A\\B\\", "A\\\\B", "\\\\A\\B\\\\"})
        EXPECT_EQ(store->ReadValue(LM, path, "v", "missing"), "1") << path;
    EXPECT_EQ(store->ReadValue(LM, "A", "v", "missing"), "missing");
    EXPECT_EQ(store->ReadValue(LM, "AB", "v", "missing"), "missing");
    EXPECT_EQ(store->ReadValue(CR, "A\\B", "v", "missing"), "missing");
    EXPECT_EQ(store->SubkeyNames(LM, "A"), std::vector<std::string>{"B"});

    // The root itself holds values too, and is never deleted.
    store->WriteValue(CR, "", "top", "t");
    // A lone backslash has no non-empty part, so it names the root just as "" does.
    store->DeleteKey(CR, "\\");
    EXPECT_EQ(store->ReadValue(CR, "", "top", ""), "t");
}

// Jobs is made on the way to Job7, so it must exist as a key while holding no values of its own.
// The assertion before the write makes sure that it was not there already.
TEST_F(StoreTest, WriteValueCreatesEveryMissingKeyOnThePath)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    ASSERT_FALSE(store->KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs"));
    store->WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job7", "jobname", "n");
    EXPECT_TRUE(store->KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs"));
    EXPECT_TRUE(store->KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job7"));
    EXPECT_TRUE(store->ValueNames(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs").empty());
    EXPECT_EQ(store->ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job7", "jobname", ""), "n");
}

// Reading as text ends at the first zero byte: the seven bytes of "abc\0def" read as "abc". A text
// that begins with a zero byte reads as "" and not as the fallback, because a text value is there.
TEST_F(StoreTest, StoredNulCutsTheTextOnReading)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    // The counts passed to std::string keep the zero bytes in the stored text; without them the
    // literal would be cut before it reached the store.
    static const struct {
        std::string stored;
        std::string read;
    } cases[] = {
        {std::string("abc\0def", 7), "abc"},
        {std::string("abc\0", 4), "abc"},
        {std::string("\0abc", 4), ""},
        {"line\r\nbreak \"quoted\" \\", "line\r\nbreak \"quoted\" \\"},
    };
    for (const auto& c : cases) {
        // The cases share one value name, so each write replaces the text of the case before it.
        store->WriteValue(LM, kTop, "v", c.stored);
        EXPECT_EQ(store->ReadValue(LM, kTop, "v", "fallback"), c.read);
        // What was written is kept whole; only reading as text cuts it.
        EXPECT_EQ(store->ReadRawValue(LM, kTop, "v")->data, c.stored);
    }
}

// Removes the values one at a time, the named one first and then the one with the empty name. The
// key has to outlast its last value, since a key exists apart from its values.
TEST_F(StoreTest, DeleteValueKeepsTheKeyAndOtherValues)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    store->WriteValue(LM, kJob1, "", "default");
    store->WriteValue(LM, kJob1, "jobname", "n");
    // Written as jobname and deleted as JOBNAME: deleting matches names without case, as reading
    // does.
    store->DeleteValue(LM, kJob1, "JOBNAME");
    EXPECT_EQ(store->ReadValue(LM, kJob1, "jobname", "gone"), "gone");
    EXPECT_EQ(store->ReadValue(LM, kJob1, "", ""), "default");
    store->DeleteValue(LM, kJob1, "");
    EXPECT_TRUE(store->KeyExists(LM, kJob1));
    EXPECT_TRUE(store->ValueNames(LM, kJob1).empty());
    // Deleting from a missing key creates nothing.
    store->DeleteValue(LM, "SOFTWARE\\Nowhere", "x");
    EXPECT_FALSE(store->KeyExists(LM, "SOFTWARE\\Nowhere"));
}

TEST_F(StoreTest, DeleteKeyRemovesOnlyAKeyWithoutSubkeys)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    store->WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs", "jobno", "1");
    store->WriteValue(LM, kJob1, "jobname", "n");

    // Job1 lies below this key, so the call must change nothing: the key's own jobno stays as well
    // as the subkey.
    store->DeleteKey(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs");
    EXPECT_EQ(store->ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs", "jobno", ""), "1");
    EXPECT_EQ(store->ReadValue(LM, kJob1, "jobname", ""), "n");

    // A key without subkeys goes together with its values, found here under another letter case.
    // Its parent Jobs stays, with an empty subkey list.
    store->DeleteKey(LM, "software\\mirelda\\tessaril\\jobs\\JOB1");
    EXPECT_FALSE(store->KeyExists(LM, kJob1));
    EXPECT_EQ(store->ReadValue(LM, kJob1, "jobname", "gone"), "gone");
    EXPECT_TRUE(store->SubkeyNames(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs").empty());

    // A new key of the same name starts empty.
    store->CreateKey(LM, kJob1);
    EXPECT_TRUE(store->ValueNames(LM, kJob1).empty());
}

// A second store looks on from outside while transactions nest on the first. An inner commit only
// hands its writes to the enclosing transaction, so "kept" reaches the other store with the outer
// commit. An inner transaction left without Commit undoes its own writes and deletions and leaves
// the outer one running.
TEST_F(StoreTest, NestedTransactionsLandOnlyWithTheOutermost)
{
    auto store = OpenStore();
    auto other = OpenStore();
    ASSERT_TRUE(store && other);
    {
        Transaction outer(*store);
        store->WriteValue(LM, kTop, "outer", "1");
        {
            Transaction kept(*store);
            store->WriteValue(LM, kTop, "kept", "1");
            kept.Commit();
        }
        {
            Transaction dropped(*store);
            store->WriteValue(LM, kTop, "dropped", "1");
            store->DeleteValue(LM, kTop, "outer");
            // Inside the transaction its own deletion already counts. After the block "outer"
            // reads "1" again, which shows that the rollback restores deleted values too.
            EXPECT_EQ(store->ReadValue(LM, kTop, "outer", "gone"), "gone");
        } // rolled back: not committed
        EXPECT_EQ(store->ReadValue(LM, kTop, "outer", ""), "1");
        EXPECT_EQ(store->ReadValue(LM, kTop, "dropped", "no"), "no");
        // Nothing is seen outside before the outermost commit.
        EXPECT_EQ(other->ReadValue(LM, kTop, "kept", "not yet"), "not yet");
        // Has to run before the block ends, because a Transaction destroyed without Commit rolls
        // back.
        outer.Commit();
    }
    EXPECT_EQ(other->ReadValue(LM, kTop, "outer", ""), "1");
    EXPECT_EQ(other->ReadValue(LM, kTop, "kept", ""), "1");
    EXPECT_EQ(other->ReadValue(LM, kTop, "dropped", "no"), "no");

    {
        Transaction outer(*store);
        store->WriteValue(LM, kTop, "later", "1");
        // Declared after outer in the same block, so it is destroyed first and the two end in
        // nesting order.
        Transaction inner(*store);
        store->DeleteKey(LM, kTop); // has no subkeys: goes with its values
        inner.Commit();
    } // outer rolled back: the inner commit goes with it
    EXPECT_EQ(other->ReadValue(LM, kTop, "later", "no"), "no");
    // This is the check that proves the inner deletion was undone: "kept" was there before this
    // transaction, while "later" would be missing in either case.
    EXPECT_EQ(other->ReadValue(LM, kTop, "kept", ""), "1");
}

// A raw connection holding the write lock stands for another process in the middle of a write.
class Locker
{
public:
    // BEGIN IMMEDIATE takes SQLite's write lock at once, where a plain BEGIN would take it at the
    // first write. The file must already exist, since the open flags do not allow creating it. A
    // constructor returns nothing, so a failure shows in Locked(), which the tests assert before
    // relying on the lock.
    explicit Locker(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Locker()
    {
        // Releases the lock with nothing written. The lock lasts as long as the object, so the
        // block around a Locker decides how long the file is held.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }
    bool Locked() const { return locked_; }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// The lock is held by the same thread that writes, so waiting cannot help and the writes must give
// up. That has to hold for single writes and for a transaction, whose checked commit reports
// false. Afterwards the old text is still there.
TEST_F(StoreTest, FailedWritesLeaveTheStoreAsItWas)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    store->WriteValue(LM, kTop, "v", "before");
    {
        Locker lock(path_);
        ASSERT_TRUE(lock.Locked());
        store->WriteValue(LM, "SOFTWARE\\New\\Key", "v", "x");
        store->WriteValue(LM, kTop, "v", "after");
        store->BeginTransaction();
        store->WriteValue(LM, kTop, "v", "in transaction");
        EXPECT_FALSE(store->CommitTransactionChecked());
    }
    EXPECT_EQ(store->ReadValue(LM, kTop, "v", ""), "before");
    // Asks for the parent and not the leaf: a failed write must not leave the first keys of its
    // path behind.
    EXPECT_FALSE(store->KeyExists(LM, "SOFTWARE\\New"));
    // The store works again once the other writer is done.
    store->WriteValue(LM, kTop, "v", "after");
    EXPECT_EQ(store->ReadValue(LM, kTop, "v", ""), "after");
}

// Reaches the store through ReadValue alone, so it reads several values the way a store without
// a batch read of its own does.
class OneByOneStore final : public Store
{
public:
    // Keeps a reference and does not own the store, so the wrapped store must outlive this object.
    explicit OneByOneStore(Store& inner) : inner_(inner) {}
    std::string ReadValue(Root root, std::string_view key, std::string_view name,
                          std::string_view fallback) override
    {
        return inner_.ReadValue(root, key, name, fallback);
    }
    // The overrides from here on do nothing or answer with an empty result, which is enough
    // because the test calls ReadValues alone on this class.
    void WriteValue(Root, std::string_view, std::string_view, std::string_view) override {}
    void DeleteValue(Root, std::string_view, std::string_view) override {}
    void DeleteKey(Root, std::string_view) override {}
    bool KeyExists(Root, std::string_view) override { return false; }
    std::vector<std::string> ValueNames(Root, std::string_view) override { return {}; }
    std::vector<std::string> SubkeyNames(Root, std::string_view) override { return {}; }
    void BeginTransaction() override {}
    void CommitTransaction() override {}
    void RollbackTransaction() override {}

private:
    Store& inner_;
};

// Runs each case twice, on SqliteStore and on OneByOneStore, which defines no ReadValues and so
// uses the inherited one; both must give the same list. The result has one entry per name, in the
// order asked, repeated names included. A name without a fallback of its own gets "": the names
// "missing" and "nothing" with the single fallback "fb" give "fb" and "".
TEST_F(StoreTest, ReadValuesReadsEachNameAsReadValueDoes)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    store->WriteValue(LM, kJob1, "jobdate", "d");
    store->WriteValue(LM, kJob1, "JobTime", "07:00:00");
    store->WriteValue(LM, kJob1, "empty", "");
    store->WriteValue(LM, kJob1, "cut", std::string("ab\0cd", 5));
    store->WriteRawValue(LM, kJob1, "binary", kBinaryValue, "abc");

    using Names = std::vector<std::string_view>;
    const struct {
        const char* what;
        const char* key;
        Names names;
        Names fallbacks;
        std::vector<std::string> expected;
    } cases[] = {
        {"found, in any letter case", kJob1, {"jobdate", "JOBTIME"}, {"x", "y"}, {"d", "07:00:00"}},
        {
            "missing, empty, not text, cut at NUL",
            kJob1,
            {"missing", "empty", "binary", "cut"},
            {"fb", "yes", "no", ""},
            {"fb", "", "no", "ab"},
        },
        {"the same name twice", kJob1, {"jobdate", "jobdate"}, {"", ""}, {"d", "d"}},
        {"fewer fallbacks than names", kJob1, {"missing", "nothing"}, {"fb"}, {"fb", ""}},
        {"a missing key", "SOFTWARE\\Nowhere", {"jobdate", "jobtime"}, {"a", "b"}, {"a", "b"}},
        {"a path with empty parts",
         "\\SOFTWARE\\\\Mirelda\\Tessaril\\Jobs\\job1\\",
         {"jobdate"},
         {""},
         {"d"}},
        {"no names", kJob1, {}, {}, {}},
    };
    OneByOneStore one_by_one(*store);
    for (const auto& c : cases) {
        EXPECT_EQ(store->ReadValues(LM, c.key, c.names, c.fallbacks), c.expected) << c.what;
        EXPECT_EQ(one_by_one.ReadValues(LM, c.key, c.names, c.fallbacks), c.expected) << c.what;
    }
    // Another root is another tree.
    EXPECT_EQ(store->ReadValues(CR, kJob1, Names{"jobdate"}, Names{"none"}),
              std::vector<std::string>{"none"});
}

// Looks at a read transaction in two situations: while another connection holds the write lock,
// and while another store commits a write between two reads.
TEST_F(StoreTest, AReadTransactionSeesOneMomentAndWaitsForNoWriter)
{
    auto store = OpenStore();
    auto other = OpenStore();
    ASSERT_TRUE(store && other);
    store->WriteValue(LM, kTop, "v", "before");
    {
        // Another process in the middle of a write: reading must not wait for it to finish.
        Locker lock(path_);
        ASSERT_TRUE(lock.Locked());
        // The time covers beginning the transaction, the read and the end of the transaction, so a
        // wait in any of the three would count.
        const auto start = std::chrono::steady_clock::now();
        {
            ReadTransaction read(*store);
            EXPECT_EQ(store->ReadValue(LM, kTop, "v", ""), "before");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
    {
        ReadTransaction read(*store);
        // Reading once before the other store writes makes sure the moment is settled by then,
        // whether it is fixed at the beginning of the transaction or at its first read.
        EXPECT_EQ(store->ReadValue(LM, kTop, "v", ""), "before");
        // An open read transaction does not block this write: the read after the block finds
        // "after".
        other->WriteValue(LM, kTop, "v", "after");
        // Everything read in one transaction comes from the same moment.
        EXPECT_EQ(store->ReadValue(LM, kTop, "v", ""), "before");
    }
    // Once it ends, the other store's write is read at once.
    EXPECT_EQ(store->ReadValue(LM, kTop, "v", ""), "after");
    // And it leaves the store free for writing.
    store->WriteValue(LM, kTop, "v", "mine");
    // Asked through the other store, so it also shows that the write was committed and not left in
    // a transaction still open on the first one.
    EXPECT_EQ(other->ReadValue(LM, kTop, "v", ""), "mine");
}

// A read transaction begun inside a write transaction on the same store joins it: it sees
// "pending" before the commit, and its end must neither commit nor roll back the write around it.
TEST_F(StoreTest, AReadTransactionInsideAWriteSeesItsWritesAndEndsNothing)
{
    auto store = OpenStore();
    auto other = OpenStore();
    ASSERT_TRUE(store && other);
    {
        Transaction write(*store);
        store->WriteValue(LM, kTop, "v", "pending");
        {
            ReadTransaction read(*store);
            EXPECT_EQ(store->ReadValue(LM, kTop, "v", ""), "pending");
        }
        store->WriteValue(LM, kTop, "w", "also");
        // Had the end of the read transaction committed the write, the other store would see
        // "pending" here; had it rolled back, the value would be missing after the commit below.
        EXPECT_EQ(other->ReadValue(LM, kTop, "v", "not yet"), "not yet");
        write.Commit();
    }
    EXPECT_EQ(other->ReadValue(LM, kTop, "v", ""), "pending");
    EXPECT_EQ(other->ReadValue(LM, kTop, "w", ""), "also");
}

// Each case makes a good store, closes it, stamps another version on it through a raw connection
// and then opens it again. The refusal must give the right reason and leave the file's bytes as
// they were.
TEST_F(StoreTest, AStoreOfAnotherLayoutVersionIsRefusedAndLeftAlone)
{
    // There are two kinds of refusal: 0 and 1 are named as unknown layouts, while 99 is put down
    // to a newer version. 0 is also what SQLite reports for a database whose user_version was
    // never set.
    static constexpr struct {
        int version;
        const char* says;
    } cases[] = {
        {0, "has an unknown layout (version 0)"},
        {1, "has an unknown layout (version 1)"},
        {99, "was written by a newer version"},
    };
    for (const auto& c : cases) {
        const fs::path path = dir_ / ("v" + std::to_string(c.version) + ".db");
        {
            auto store = OpenStore(path.string());
            ASSERT_TRUE(store);
            store->WriteValue(LM, kTop, "v", "1");
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string set = "PRAGMA user_version=" + std::to_string(c.version);
        EXPECT_EQ(sqlite3_exec(db, set.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // Taken after the raw connection is closed. When the last connection closes, SQLite moves
        // a write-ahead journal into the main file, so an earlier snapshot could miss the version
        // change.
        const std::string bytes = FileBytes(path);

        auto opened = SqliteStore::Open(path.string());
        EXPECT_FALSE(opened) << c.version;
        EXPECT_NE(opened.error.find(c.says), std::string::npos) << opened.error;
        EXPECT_EQ(FileBytes(path), bytes) << c.version;
    }
}

// Two folders on the path are missing, and opening the store must create both. The listing at the
// end takes names that begin with store.db, since rfind at position 0 can match nowhere else, so
// the journal files pass and a leftover under another name does not.
TEST_F(StoreTest, CreatesAPrivateFileAndFolders)
{
    std::string path = (dir_ / "config" / "tessaril" / "store.db").string();
    auto store = OpenStore(path);
    ASSERT_TRUE(store);
    store->WriteValue(LM, kTop, "v", "1"); // brings the -wal and -shm files
    // Checked while the store is open, because SQLite normally removes the -wal and -shm files
    // when the last connection closes.
    for (const auto& file : {path, path + "-wal", path + "-shm"}) {
        struct stat info {
        };
        ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
        // st_mode also holds the file type, so the mask keeps just the permission bits.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    for (const auto& folder : {dir_ / "config", dir_ / "config" / "tessaril"}) {
        struct stat info {
        };
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // Nothing of the creation is left beside the store.
    for (const auto& entry : fs::directory_iterator(dir_ / "config" / "tessaril"))
        EXPECT_EQ(entry.path().filename().string().rfind("store.db", 0), 0u) << entry.path();
}

// Makes a valid SQLite database with a table of its own, so the refusal must come from what is in
// it and not from the file format. Returns the bytes as they stand after closing, for the
// comparison after the refused open.
std::string ForeignDatabase(const fs::path& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('a');", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
    return FileBytes(path);
}

// A real store, large enough to span many pages, with one page in the middle overwritten.
std::string CorruptedStore(const fs::path& path)
{
    {
        auto opened = SqliteStore::Open(path.string());
        // One transaction around the 2000 writes makes them a single commit instead of 2000
        // separate ones.
        Transaction t(*opened.store);
        for (int i = 0; i < 2000; ++i)
            opened.store->WriteValue(LM, "SOFTWARE\\Jobs\\Job" + std::to_string(i), "jobname",
                                     std::string(40, 'x'));
        t.Commit();
    }
    // Read after the block has closed the store, so that the main file holds the data and not a
    // journal beside it.
    std::string bytes = FileBytes(path);
    const std::size_t page = 4096;
    // More than 20 pages means more than 81920 bytes, so the page overwritten below lies well
    // inside the file.
    EXPECT_GT(bytes.size(), 20 * page);
    // Overwrites bytes 40960 to 45055. The start of the file stays intact, so it still looks like
    // a store, and the damage has to be found further in.
    for (std::size_t i = 10 * page; i < 11 * page; ++i)
        bytes[i] = static_cast<char>(0xA5);
    WriteBytes(path, bytes);
    return bytes;
}

// Each maker leaves a file at the path and returns its bytes. The refusal must name both the path
// and the reason, must not change those bytes and must leave no -wal file behind.
TEST_F(StoreTest, AnExistingFileThatIsNoGoodStoreIsRefusedAndLeftAlone)
{
    struct Case {
        const char* what;
        // A plain function pointer, so a lambda in the table may capture nothing; the named
        // functions above fit in the same way.
        std::string (*make)(const fs::path&);
        const char* says;
    };
    const Case cases[] = {
        {"garbage",
         [](const fs::path& p) {
             std::string bytes = "this is not a database\n" + std::string(5000, '\x7f');
             WriteBytes(p, bytes);
             return bytes;
         },
         "is not a database"},
        {"empty file",
         [](const fs::path& p) {
             // SQLite takes a file of zero length for a valid, empty database, which is why the
             // expected message differs from the one for garbage.
             WriteBytes(p, "");
             return std::string();
         },
         "is not a Tessaril settings store"},
        {"other program's database", ForeignDatabase, "is not a Tessaril settings store"},
        {"corrupted page", CorruptedStore, "is damaged"},
    };
    for (const auto& c : cases) {
        fs::path path = dir_ / (std::string(c.what) + ".db");
        std::string bytes = c.make(path);
        auto opened = SqliteStore::Open(path.string());
        EXPECT_FALSE(opened) << c.what;
        EXPECT_NE(opened.error.find(path.string()), std::string::npos) << opened.error;
        EXPECT_NE(opened.error.find(c.says), std::string::npos) << opened.error;
        EXPECT_EQ(FileBytes(path), bytes) << c.what;
        EXPECT_FALSE(fs::exists(path.string() + "-wal")) << c.what;
    }
}

// A store that is only read-only, its file or its folder (which its journal lives in), is no
// damaged store: the program is told it cannot write it, and it can still be read.
TEST_F(StoreTest, AReadOnlyStoreIsReportedSoAndCanStillBeRead)
{
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        store->WriteValue(LM, kTop, "logevents", "no");
    }
    // In the first case the file itself cannot be written. In the second the file could be, but
    // mode 0555 on the folder keeps SQLite from creating a journal beside it.
    static constexpr struct {
        const char* what;
        fs::perms folder;
        fs::perms file;
    } cases[] = {
        {"the file", fs::perms::all, fs::perms(0444)},
        {"its folder", fs::perms(0555), fs::perms(0666)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_ / c.what;
        fs::create_directory(folder);
        const fs::path path = folder / "store.db";
        // Copying the main file alone is enough, because the block above has closed the store and
        // no journal holds part of its data.
        fs::copy_file(path_, path);
        const std::string bytes = FileBytes(path);
        // mkdtemp creates dir_ with mode 0700, which would keep another user from reaching the
        // folder inside it.
        fs::permissions(dir_, fs::perms(0755));
        fs::permissions(path, c.file);
        fs::permissions(folder, c.folder);
        // 1: not refused; 2: refused as something else; 3: cannot be read; 4: reads wrong.
        const int status = testing::RunUnprivileged([&] {
            // Permission bits do not hold back root, so the opens run inside RunUnprivileged, and
            // the outcome comes out as a number that is checked outside.
            auto opened = SqliteStore::Open(path.string());
            if (opened)
                return 1;
            if (opened.error.find("read-only") == std::string::npos ||
                opened.error.find("damaged") != std::string::npos)
                return 2;
            auto reading = SqliteStore::OpenReadOnly(path.string());
            if (!reading)
                return 3;
            return reading.store->ReadValue(LM, kTop, "logevents", "yes") == "no" ? 0 : 4;
        });
        // Removing a folder's entries needs write permission on the folder, so this must be undone
        // before TearDown.
        fs::permissions(folder, fs::perms::owner_all);
        fs::permissions(path, fs::perms(0600));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(FileBytes(path), bytes);
        // A reader may leave SQLite's empty journal beside the file, never anything in it.
        EXPECT_EQ(FileBytes(path.string() + "-wal"), "");
    }
}

// The fixture leaves path_ without a file, so a read-only open must fail, name the path, and still
// leave no file there.
TEST_F(StoreTest, OpeningAStoreOnlyToReadItCreatesNothing)
{
    auto opened = SqliteStore::OpenReadOnly(path_);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error.find(path_), std::string::npos) << opened.error;
    EXPECT_FALSE(fs::exists(path_));
}

// The store tool and the program write one file. A write that meets the other's transaction
// waits for it to end, well beyond the second an old version waited, instead of being lost.
TEST_F(StoreTest, AWriteWaitsForAnotherConnectionsTransaction)
{
    auto program = OpenStore();
    auto other = OpenStore();
    ASSERT_TRUE(program && other);
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex and set once the other store has written inside its transaction, so the
    // main thread does not start its own write too early.
    bool holding = false;
    std::thread writer([&] {
        other->BeginTransaction();
        other->WriteValue(LM, kTop, "from the other", "1");
        {
            std::lock_guard lock(mutex);
            holding = true;
        }
        changed.notify_all();
        // A long load by the tool: longer than the old bound of one second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        other->CommitTransaction();
    });
    {
        std::unique_lock lock(mutex);
        // The condition is tested before sleeping, so a notification sent before the main thread
        // gets here is not lost.
        changed.wait(lock, [&] { return holding; });
    }
    // The clock starts once the other transaction is known to be open. The writer sleeps for 1.5
    // seconds from about that moment, which leaves the lower bound of 1.0 roughly half a second of
    // slack for scheduling.
    const auto start = std::chrono::steady_clock::now();
    program->WriteValue(LM, kTop, "from the program", "2");
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The thread uses locals of this test by reference, so it must have ended before they go;
    // joining here also puts the other store's commit before the reads.
    writer.join();
    EXPECT_EQ(program->ReadValue(LM, kTop, "from the program", ""), "2");
    EXPECT_EQ(program->ReadValue(LM, kTop, "from the other", ""), "1");
    EXPECT_GE(waited, 1.0); // it did meet the other's transaction
    // A write that waited and then went through does not count as a busy failure.
    EXPECT_FALSE(program->LastFailureWasBusy());
}

// The registry keeps key names to 255 characters and keys to 512 levels; a path beyond either
// is refused at once, however long it is, and nothing of it is made.
TEST_F(StoreTest, KeyPathsBeyondTheRegistrysLimitsAreRefusedAtOnce)
{
    auto store = OpenStore();
    ASSERT_TRUE(store);
    // Puts the separator between the copies and not after the last, so the count equals the number
    // of levels: three times "k" gives k\k\k.
    auto repeat = [](const std::string& part, std::size_t times, const std::string& between) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out += (i > 0 ? between : "") + part;
        return out;
    };
    // Lengths count in UTF-16 units, not bytes: 255 of these take 510 bytes but 255 units and
    // pass, while 128 of the notes below take 256 units and are refused.
    const std::string e_acute = "\xC3\xA9";      // one character in two bytes
    const std::string note = "\xF0\x9F\x8E\xB5"; // two of the registry's characters
    // The accepted deep path is built from "k" and the refused ones from "r", so the final check
    // for "r" cannot be met by a key that was rightly made.
    const struct {
        const char* what;
        std::string key;
        bool written;
    } cases[] = {
        {"a name of 255 characters", "A\\" + std::string(255, 'n'), true},
        {"a name of 256 characters", "A\\" + std::string(256, 'n'), false},
        {"255 two-byte characters", "A\\" + repeat(e_acute, 255, ""), true},
        {"128 characters outside the BMP", "A\\" + repeat(note, 128, ""), false},
        {"512 levels", repeat("k", 512, "\\"), true},
        {"513 levels", repeat("r", 513, "\\"), false},
        {"a million levels", repeat("r", 1'000'000, "\\"), false},
        {"a name of ten million characters", std::string(10'000'000, 'n'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A null result means the path is within the limits. The limit check, the result of the
        // write and the existence of the key must agree in each case.
        EXPECT_EQ(SqliteStore::KeyPathBeyondLimits(c.key) == nullptr, c.written);
        EXPECT_EQ(store->WriteRawValue(LM, c.key, "v", kTextValue, "x"), c.written);
        EXPECT_EQ(store->KeyExists(LM, c.key), c.written);
    }
    // Nothing of a refused path was made.
    EXPECT_FALSE(store->KeyExists(LM, "r"));
}

// A folder takes up the store's path, so the open must fail with an error that names that path.
TEST_F(StoreTest, AFolderInPlaceOfTheStoreIsRefused)
{
    fs::create_directory(path_);
    auto opened = SqliteStore::Open(path_);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error.find(path_), std::string::npos) << opened.error;
}

// Restores an environment variable when the test is done with it.
class ScopedEnv
{
public:
    // Sets the variable, or removes it when value is null. The name is kept as a pointer and not
    // copied, so it must outlive the object; the literals used here do.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // Copied before the change, because setenv and unsetenv may invalidate the text that
        // getenv points to.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty old_ means the variable was not set before, so it is removed again and not left as
    // an empty string, which is a different state.
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// XDG_CONFIG_HOME counts only when it holds an absolute path, and a slash at its end is not
// doubled. Unset, empty and relative values lead to .config under HOME instead.
TEST(StoreLocationTest, FollowsXdgConfigHomeElseHome)
{
    static constexpr struct {
        const char* xdg;
        const char* expected;
    } cases[] = {
        {"/xdg/config", "/xdg/config/tessaril/store.db"},
        {"/xdg/config/", "/xdg/config/tessaril/store.db"},
        {nullptr, "/home/dj/.config/tessaril/store.db"},
        {"", "/home/dj/.config/tessaril/store.db"},
        {"relative/config", "/home/dj/.config/tessaril/store.db"},
    };
    ScopedEnv home("HOME", "/home/dj");
    for (const auto& c : cases) {
        // Lives for one round of the loop, so the variable is back to its earlier state before the
        // next case sets it; HOME stays the same for all cases.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(DefaultStorePath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

} // namespace
} // namespace tessaril
