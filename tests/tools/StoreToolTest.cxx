/*
 * Drives the command-line store tool and checks its exit status, its two output streams and what
 * is left in the database file. Most tests call RunStoreTool in the test process through the
 * fixture's Tool helper, which puts a database in a fresh temporary folder on the command line;
 * the last test runs the built program through a shell. Each call starts anew, so state passes
 * between calls only through that file, and the order of calls within a test matters. Some tests
 * open the same file with SqliteStore to prepare, lock or compare contents without going through
 * the tool. Status 0 means done, 1 that the store lacks the item or refuses, and 2 that the
 * command line or input was rejected.
 */
#include "StoreTool.hxx"

#include "store/SqliteStore.hxx"
#include "support/Unprivileged.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

constexpr auto LM = Root::LocalMachine;
constexpr auto CR = Root::ClassesRoot;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// it shows up only in the comparison the caller makes.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content. The stream is flushed and closed when it goes out of scope, so the
// tool can read the full file as soon as this returns.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Filled by position in brace initialisers, so the order status, out, err must stay.
struct Result {
    int status;
    std::string out;
    std::string err;
};

class StoreToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tessaril-tool-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, which is why it gets a mutable buffer and
        // why dir_ is taken from it only afterwards. A failure here ends SetUp and the test body
        // is not run.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Only the name is fixed here. No file exists until a test makes one, and the tests on
        // absent stores depend on that.
        db_ = (dir_ / "store.db").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Works on its own copy of the arguments, so the option can go in front: {"get", "K", "v"}
    // becomes {"--db", db, "get", "K", "v"}. The streams are new for each call, so no output
    // carries over from the one before.
    Result Tool(std::vector<std::string> args, const std::string& db)
    {
        args.insert(args.begin(), {"--db", db});
        std::ostringstream out, err;
        int status = RunStoreTool(args, out, err);
        return {status, out.str(), err.str()};
    }
    Result Tool(std::vector<std::string> args) { return Tool(std::move(args), db_); }

    fs::path dir_;
    std::string db_;
};

TEST_F(StoreToolTest, SetGetDeleteAndList)
{
    EXPECT_EQ(Tool({"set", "SOFTWARE\\Mirelda\\Tessaril", "logevents", "no"}).status, 0);
    // Key path and value name are both given in another letter case than they were written in, and
    // must still match.
    auto got = Tool({"get", "software\\mirelda\\tessaril", "LOGEVENTS"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "no\n");

    // An empty name addresses the key's default value. This write also brings the keys Jobs and
    // Job1 into being, which the listing and the deletions below rely on.
    EXPECT_EQ(Tool({"set", "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "", "default"}).status, 0);
    EXPECT_EQ(Tool({"get", "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", ""}).out, "default\n");
    // The short and the long root name must lead to the same key. A path without a root name is
    // looked up under the local machine root, so the bare path finds nothing.
    EXPECT_EQ(Tool({"set", "HKCR\\Winamp.SkinZip", "", "cmd"}).status, 0);
    EXPECT_EQ(Tool({"get", "HKEY_CLASSES_ROOT\\Winamp.SkinZip", ""}).out, "cmd\n");
    EXPECT_EQ(Tool({"get", "Winamp.SkinZip", ""}).status, 1); // that is the other root

    auto listed = Tool({"list", "SOFTWARE\\Mirelda\\Tessaril"});
    EXPECT_EQ(listed.status, 0);
    // Values come first, then the direct subkeys marked by a trailing backslash. Job1 lies one
    // level deeper and must not appear.
    EXPECT_EQ(listed.out, "\"logevents\"=\"no\"\nJobs\\\n");
    EXPECT_EQ(Tool({"list"}).out, "HKEY_CLASSES_ROOT\\\nHKEY_LOCAL_MACHINE\\\n");
    EXPECT_EQ(Tool({"list", "SOFTWARE\\Nowhere"}).status, 1);

    // A missing value prints nothing.
    for (auto args : std::vector<std::vector<std::string>>{
             {"get", "SOFTWARE\\Mirelda\\Tessaril", "missing"},
             {"get", "SOFTWARE\\Nowhere", "logevents"},
         }) {
        auto missing = Tool(args);
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.out, "");
    }

    // A key with subkeys stays; a value and then a leaf key go.
    auto refused = Tool({"delete", "SOFTWARE\\Mirelda\\Tessaril\\Jobs"});
    // Jobs still holds Job1 at this point, so the key cannot go yet.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("subkeys"), std::string::npos);
    EXPECT_EQ(Tool({"delete", "SOFTWARE\\Mirelda\\Tessaril", "logevents"}).status, 0);
    EXPECT_EQ(Tool({"get", "SOFTWARE\\Mirelda\\Tessaril", "logevents"}).status, 1);
    // The same deletion a second time finds nothing and has to say so with status 1.
    EXPECT_EQ(Tool({"delete", "SOFTWARE\\Mirelda\\Tessaril", "logevents"}).status, 1);
    EXPECT_EQ(Tool({"delete", "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1"}).status, 0);
    // Deleting the leaf leaves its parent behind, now with nothing to list.
    EXPECT_EQ(Tool({"list", "SOFTWARE\\Mirelda\\Tessaril\\Jobs"}).out, "");
}

TEST_F(StoreToolTest, GetReadsAsTheProgramReads)
{
    {
        auto opened = SqliteStore::Open(db_);
        ASSERT_TRUE(opened) << opened.error;
        // The length is given because a plain literal would end at the NUL: 6 characters, the NUL
        // and 5 more make 12. Reading stops at that NUL, so only "before" is printed.
        opened.store->WriteValue(LM, "K", "cut", std::string("before\0after", 12));
        // Readable bytes under a binary type: the type and not the content must make get answer as
        // if there were no text.
        opened.store->WriteRawValue(LM, "K", "binary", kBinaryValue, "abc");
        opened.store->WriteValue(LM, "K", "empty", "");
    }
    EXPECT_EQ(Tool({"get", "K", "cut"}).out, "before\n");
    auto binary = Tool({"get", "K", "binary"});
    EXPECT_EQ(binary.status, 1);
    EXPECT_EQ(binary.out, "");
    // An empty value exists, so it gives status 0 and a bare line end. That is how a caller tells
    // it from a missing value, which prints nothing at all.
    auto empty = Tool({"get", "K", "empty"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "\n");
}

TEST_F(StoreToolTest, ReadingOrDeletingInAStoreThatIsNotThereCreatesNothing)
{
    EXPECT_EQ(Tool({"get", "K", "v"}).status, 1);
    EXPECT_EQ(Tool({"list", "K"}).status, 1);
    // A store that is absent dumps like an empty one: the header line alone.
    EXPECT_EQ(Tool({"dump"}).out, "Tessaril store dump 1\n");
    // With a name the tool looks for a value, without one for a key, and the message says which of
    // the two was not found.
    auto value = Tool({"delete", "K", "v"});
    EXPECT_EQ(value.status, 1);
    EXPECT_EQ(value.err, "tessaril-store: no such value\n");
    auto key = Tool({"delete", "K"});
    EXPECT_EQ(key.status, 1);
    EXPECT_EQ(key.err, "tessaril-store: no such key\n");
    EXPECT_FALSE(fs::exists(db_));
    // SQLite may keep a write-ahead log beside the database, so a stray log would also betray that
    // a store had been opened for writing.
    EXPECT_FALSE(fs::exists(dir_ / "store.db-wal"));
}

// A store that can be read but not written (its file, or its folder, read-only to the user)
// is read as any other, and a change to it is refused as a change to a read-only store.
TEST_F(StoreToolTest, AReadOnlyStoreIsReadAndReportedAsReadOnly)
{
    ASSERT_EQ(Tool({"set", "SOFTWARE\\Mirelda\\Tessaril", "logevents", "no"}).status, 0);
    // Taken while everything is still writable, as the measure for the dump made under restricted
    // rights.
    const std::string dumped = Tool({"dump"}).out;
    // In the second case the file itself may be written, but SQLite cannot create its journal
    // files in the folder, so a change must fail there as well.
    static constexpr struct {
        const char* what;
        fs::perms folder;
        fs::perms file;
    } cases[] = {
        {"file", fs::perms::all, fs::perms(0444)},
        {"folder", fs::perms(0555), fs::perms(0666)},
    };
    // mkdtemp gives the folder mode 0700, which would keep other accounts from reaching anything
    // in it. The results folder is open to all because the unprivileged code writes there.
    fs::permissions(dir_, fs::perms(0755));
    const fs::path results = dir_ / "results";
    fs::create_directory(results);
    fs::permissions(results, fs::perms::all);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("read-only ") + c.what);
        const fs::path folder = dir_ / c.what;
        fs::create_directory(folder);
        const std::string db = (folder / "store.db").string();
        fs::copy_file(db_, db);
        // Read before the rights are narrowed, so the last check of the loop can show that no
        // command altered a byte.
        const std::string bytes = FileBytes(db);
        fs::permissions(db, c.file);
        fs::permissions(folder, c.folder);
        // The checks below refer to these by position: 0 to 2 read, 3 and 4 change. A new command
        // in the middle shifts them.
        static const std::vector<std::vector<std::string>> commands = {
            {"get", "SOFTWARE\\Mirelda\\Tessaril", "logevents"},
            {"list", "SOFTWARE\\Mirelda\\Tessaril"},
            {"dump"},
            {"set", "SOFTWARE\\Mirelda\\Tessaril", "logevents", "yes"},
            {"delete", "SOFTWARE\\Mirelda\\Tessaril", "logevents"},
        };
        // Each command's status, output and errors, as the user saw them.
        const int ran = testing::RunUnprivileged([&] {
            for (std::size_t i = 0; i < commands.size(); ++i) {
                auto args = commands[i];
                args.insert(args.begin(), {"--db", db});
                std::ostringstream out, err;
                const int status = RunStoreTool(args, out, err);
                // One file per command, named by its position, carries the outcome out of the
                // callback, so nothing depends on captured variables being shared with the test.
                // The layout is the status, a line end, the output, the byte 0x1F and the errors.
                WriteBytes(results / std::to_string(i),
                           std::to_string(status) + "\n" + out.str() + "\x1f" + err.str());
            }
            return 0;
        });
        // Rights are given back before the first assertion that can leave the test, since TearDown
        // could not empty a folder it may not write to.
        fs::permissions(folder, fs::perms::owner_all);
        fs::permissions(db, fs::perms(0600));
        ASSERT_EQ(ran, 0);
        // Takes the file apart again. For "0\nno\n\x1f" the line end is at 1 and the separator at
        // 5, so the output is the 3 characters from 2, "no\n", and the errors are empty. This
        // holds as long as the output itself has no 0x1F.
        auto result = [&](std::size_t i) {
            const std::string text = FileBytes(results / std::to_string(i));
            const auto line = text.find('\n');
            const auto cut = text.find('\x1f');
            return Result{std::atoi(text.c_str()), text.substr(line + 1, cut - line - 1),
                          text.substr(cut + 1)};
        };
        EXPECT_EQ(result(0).status, 0) << result(0).err;
        EXPECT_EQ(result(0).out, "no\n");
        EXPECT_EQ(result(1).out, "\"logevents\"=\"no\"\n") << result(1).err;
        EXPECT_EQ(result(2).out, dumped) << result(2).err;
        for (std::size_t change : {3u, 4u}) {
            EXPECT_EQ(result(change).status, 1);
            EXPECT_NE(result(change).err.find("cannot be written to (it is read-only)"),
                      std::string::npos)
                << result(change).err;
        }
        EXPECT_EQ(FileBytes(db), bytes);
    }
}

// The program and the tool share one file. A change by the tool that meets the program's
// write waits for it; one that still cannot be made says why.
TEST_F(StoreToolTest, AChangeWaitsForAnotherWriterAndSaysWhenTheStoreStaysBusy)
{
    ASSERT_EQ(Tool({"set", "K", "v", "before"}).status, 0);
    auto other = SqliteStore::Open(db_);
    ASSERT_TRUE(other) << other.error;
    // The order counts: the text stored by the first case is what the second must find unchanged
    // after its own write was refused.
    struct {
        const char* what;
        bool released; // the other writer ends its transaction while the tool waits
    } const cases[] = {{"a writer that finishes", true}, {"a writer that does not", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        other.store->BeginTransaction();
        // With an uncommitted write the other connection holds SQLite's single write lock, so the
        // tool's set cannot go through until that transaction ends.
        other.store->WriteValue(LM, "K", "other", c.what);
        // Longer than the second an old version waited; far shorter than it waits now.
        std::thread ending;
        if (c.released)
            ending = std::thread([&] {
                // Commits from a second thread because this one is blocked inside Tool meanwhile.
                // Until the join, only that thread touches the other store.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                other.store->CommitTransaction();
            });
        auto result = Tool({"set", "K", "v", c.what});
        if (c.released) {
            // A thread that is still joinable when destroyed ends the process, so the join comes
            // before anything else.
            ending.join();
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(Tool({"get", "K", "v"}).out, std::string(c.what) + "\n");
        } else {
            // By now the tool has given up waiting. The rollback frees the lock and drops the
            // uncommitted value before the next read.
            other.store->RollbackTransaction();
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err,
                      "tessaril-store: the store is busy (another program is writing it)\n");
            EXPECT_EQ(Tool({"get", "K", "v"}).out, "a writer that finishes\n");
        }
    }
}

// Key paths a registry cannot hold are refused before the store is touched, however long.
TEST_F(StoreToolTest, KeyPathsBeyondTheRegistrysLimitsAreRefusedAtOnce)
{
    // One level past the limit of 512. The first name gets no separator, so the path is 513 names
    // joined by 512 backslashes.
    std::string deep;
    for (int i = 0; i < 513; ++i)
        deep += (i > 0 ? "\\" : "") + std::string("k");
    // Far past the limit, 399,999 characters in all, so handling that works level by level before
    // checking the depth would show as a long run or an exhausted stack.
    std::string huge;
    for (int i = 0; i < 200'000; ++i)
        huge += (i > 0 ? "\\" : "") + std::string("k");
    const struct {
        const char* what;
        std::vector<std::string> args;
        // Only the part of the message that names the broken limit is compared.
        const char* says;
    } cases[] = {
        {"a long name", {"set", "K\\" + std::string(256, 'n'), "v", "x"}, "255 characters"},
        {"513 levels", {"set", deep, "v", "x"}, "512 levels"},
        {"200000 levels", {"set", huge, "v", "x"}, "512 levels"},
        {"deleting under a long name", {"delete", "K\\" + std::string(300, 'n')}, "255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = Tool(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists(db_));

    for (const std::string& key : {deep, huge, "K\\" + std::string(256, 'n')}) {
        WriteBytes(dir_ / "dump.txt",
                   "Tessaril store dump 1\n[HKEY_LOCAL_MACHINE\\" + key + "]\n\"v\"=\"x\"\n");
        auto result = Tool({"load", (dir_ / "dump.txt").string()});
        EXPECT_EQ(result.status, 2);
        // The error may quote a very long key, so a failure report shows just its first 200
        // characters.
        EXPECT_NE(result.err.find("line 2"), std::string::npos) << result.err.substr(0, 200);
    }
    EXPECT_FALSE(fs::exists(db_));
}

// Every kind of name and text a store can hold.
void FillAwkwardStore(SqliteStore& store)
{
    // The round-trip test counts the values it compares, 11 in all. A value added or removed here
    // must be matched there.
    store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril", "logevents", "yes");
    store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril", "", "");
    store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "jobname",
                     "  blanks, \"quotes\", back\\slash\\\\, tab\t, CR LF\r\nline 2\n");
    store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "with\0nul",
                     std::string("a\0b\x01\x7f", 5));
    // UTF-8 of two, three and four bytes, and a name containing the quote and equals signs that
    // separate name from text in a dump line.
    store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "M\xC3\xBAsica \"=\" @",
                     "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5");
    // These bytes are not valid UTF-8, so they survive only if the dump escapes them or writes
    // them as plain bytes.
    store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "invalid utf8", "\xff\xfe\xc3");
    // A value really named @ must not be confused with the default value, whose name is empty.
    store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "@", "not the default");
    // The explicit length keeps the three zero bytes; as a plain literal the data would be one
    // byte long.
    store.WriteRawValue(LM, "SOFTWARE\\Types", "dword", kNumberValue, std::string("\x2a\0\0\0", 4));
    // A value with no data still exists and has a type, and both facts must come through.
    store.WriteRawValue(LM, "SOFTWARE\\Types", "nothing", kBinaryValue, "");
    // Keys without any value are lost if a dump writes keys only where it has values to show.
    store.CreateKey(LM, "SOFTWARE\\Empty\\Keys\\Only");
    // Brackets, percent signs, quotes and line breaks all mean something in a dump's key line, so
    // each needs escaping there.
    store.CreateKey(LM, "SOFTWARE\\[odd] %key% \"name\"\r\n=");
    store.WriteValue(CR, "Winamp.SkinZip\\shell\\install\\command", "",
                     "\"C:\\Program Files\\Winamp\\winamp.exe\" \"%1\"");
    // An empty key path puts the value directly on the root.
    store.WriteValue(CR, "", "at the root", "r");
}

TEST_F(StoreToolTest, DumpAndLoadRoundTripEveryValueExactly)
{
    {
        auto opened = SqliteStore::Open(db_);
        ASSERT_TRUE(opened) << opened.error;
        FillAwkwardStore(*opened.store);
    }
    auto dumped = Tool({"dump"});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    fs::path file = dir_ / "dump.txt";
    WriteBytes(file, dumped.out);

    // Loading into a second database means that nothing found there can be left over from the
    // first.
    std::string copy = (dir_ / "copy.db").string();
    auto loaded = Tool({"load", file.string()}, copy);
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(Tool({"dump"}, copy).out, dumped.out);

    // Compared value by value too, so that a fault shared by dump and load cannot hide.
    auto a = SqliteStore::Open(db_);
    auto b = SqliteStore::Open(copy);
    ASSERT_TRUE(a && b);
    std::size_t compared = 0;
    // A std::function, since the lambda has to call itself by name. A failed ASSERT leaves only
    // the current call, so the walk goes on with the sibling keys.
    std::function<void(Root, const std::string&)> compare = [&](Root root, const std::string& key) {
        ASSERT_TRUE(b.store->KeyExists(root, key)) << key;
        EXPECT_EQ(a.store->ValueNames(root, key), b.store->ValueNames(root, key)) << key;
        EXPECT_EQ(a.store->SubkeyNames(root, key), b.store->SubkeyNames(root, key)) << key;
        for (const auto& name : a.store->ValueNames(root, key)) {
            // Read raw, because the type has to match as well as the bytes, and values that are
            // not text must be covered.
            auto va = a.store->ReadRawValue(root, key, name);
            auto vb = b.store->ReadRawValue(root, key, name);
            ASSERT_TRUE(va && vb) << key << " " << name;
            EXPECT_EQ(va->type, vb->type) << key << " " << name;
            EXPECT_EQ(va->data, vb->data) << key << " " << name;
            ++compared;
        }
        // Children of a root are named without a leading backslash; deeper ones are joined to
        // their parent's path.
        for (const auto& sub : a.store->SubkeyNames(root, key))
            compare(root, key.empty() ? sub : key + "\\" + sub);
    };
    compare(LM, "");
    compare(CR, "");
    // Without this, a walk that visited nothing would pass. There are 9 values under the local
    // machine root and 2 under the classes root.
    EXPECT_EQ(compared, 11u);
    EXPECT_TRUE(b.store->KeyExists(LM, "SOFTWARE\\Empty\\Keys\\Only"));
}

TEST_F(StoreToolTest, TheCommandLineAsCommandLineProgramsHaveIt)
{
    ASSERT_EQ(Tool({"set", "K", "v", "before"}).status, 0);
    const std::string before = Tool({"dump"}).out;
    static const struct {
        std::vector<std::string> args;
        int status;
        // An empty string is the beginning of any text, so such an entry puts no demand on that
        // stream.
        const char* out; // how standard output begins
        const char* err; // how standard error begins
    } cases[] = {
        {{"--help"}, 0, "usage: tessaril-store [--db PATH] get KEY NAME | ", ""},
        {{"--version"}, 0, "tessaril-store 2.1.0\n", ""},
        {{"--verbose", "get", "K", "v"},
         2,
         "",
         "tessaril-store: unknown option --verbose\nusage: tessaril-store [--db PATH] get "},
        {{}, 2, "", "tessaril-store: no command given\nusage: tessaril-store [--db PATH] get "},
    };
    for (const auto& c : cases) {
        const auto result = Tool(c.args);
        SCOPED_TRACE(c.err);
        EXPECT_EQ(result.status, c.status);
        // rfind with position 0 can match only at the start, which makes this a test for a prefix.
        EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << result.out;
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    }
    EXPECT_EQ(Tool({"dump"}).out, before);
}

TEST_F(StoreToolTest, BadInputIsRefusedWithOneLineAndChangesNothing)
{
    ASSERT_EQ(Tool({"set", "K", "v", "before"}).status, 0);
    std::string before = Tool({"dump"}).out;

    static const struct {
        const char* what;
        std::vector<std::string> args;
    } commands[] = {
        {"unknown command", {"frobnicate"}},
        {"get without name", {"get", "K"}},
        {"set without text", {"set", "K", "v"}},
        {"set with too much", {"set", "K", "v", "x", "y"}},
        {"delete without key", {"delete"}},
        {"dump with an argument", {"dump", "x"}},
        {"load without file", {"load"}},
        {"load of a missing file", {"load", "/nonexistent/dump.txt"}},
        {"deleting a root", {"delete", "HKLM"}},
        // What the error quotes cannot break it into lines.
        {"unknown command with a line break", {"frob\nnicate"}},
        {"load of a missing file with a line break", {"load", "/nonexistent/a\nb.txt"}},
    };
    // Each message ends in the only line break it may contain. For the last two commands this
    // means that the break inside the quoted argument was written some other way.
    for (const auto& c : commands) {
        auto result = Tool(c.args);
        EXPECT_EQ(result.status, 2) << c.what;
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.what;
    }
    std::ostringstream out, err;
    // Tool supplies a path after --db every time, so the option without one has to be passed
    // directly.
    EXPECT_EQ(RunStoreTool({"--db"}, out, err), 2);

    // Each dump is good up to its fault, so a load that took the lines before it would show.
    const std::string good = "Tessaril store dump 1\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"after\"\n"
                             "[HKEY_LOCAL_MACHINE\\New]\n\"n\"=\"1\"\n";
    static const struct {
        const char* what;
        const char* tail;
    } dumps[] = {
        {"unterminated quote", "\"x\"=\"open\n"},
        {"unknown escape", "\"x\"=\"\\q\"\n"},
        {"short \\x", "\"x\"=\"\\x4\"\n"},
        {"no equals", "\"x\" \"y\"\n"},
        {"text after the value", "\"x\"=\"y\" z\n"},
        {"bad hex byte", "\"x\"=hex(3):0g\n"},
        {"hex without type", "\"x\"=hex():00\n"},
        {"trailing comma", "\"x\"=hex(3):00,\n"},
        {"unknown root", "[HKEY_CURRENT_USER\\X]\n"},
        {"empty key name", "[HKEY_LOCAL_MACHINE\\A\\\\B]\n"},
        {"bad percent", "[HKEY_LOCAL_MACHINE\\A%4]\n"},
        {"unclosed key", "[HKEY_LOCAL_MACHINE\\A\n"},
        {"NUL in a name", "\"a\\0b\"=\"x\"\n"},
        {"empty quoted name", "\"\"=\"x\"\n"},
        {"unknown root with an escaped line break", "[HKEY_%0A\\X]\n"},
        {"unknown escape of a carriage return", "\"x\"=\"\\\r\"\n"},
    };
    for (const auto& d : dumps) {
        fs::path file = dir_ / "bad.txt";
        WriteBytes(file, good + d.tail);
        auto result = Tool({"load", file.string()});
        EXPECT_EQ(result.status, 2) << d.what;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << d.what;
        EXPECT_NE(result.err.find("line 6"), std::string::npos) << d.what << ": " << result.err;
        // A raw carriage return would let the quoted input overwrite the message on a terminal, so
        // it may not appear as such.
        EXPECT_EQ(result.err.find('\r'), std::string::npos) << d.what;
    }
    // None of these starts with the header line, and the empty file counts as lacking it too.
    for (const char* whole : {"", "[HKEY_LOCAL_MACHINE\\K]\n", "\"v\"=\"x\"\n"}) {
        WriteBytes(dir_ / "bad.txt", whole);
        EXPECT_EQ(Tool({"load", (dir_ / "bad.txt").string()}).status, 2) << whole;
    }
    // The header is right here, but the value comes before any key line, so it belongs to no key.
    WriteBytes(dir_ / "bad.txt", "Tessaril store dump 1\n\"v\"=\"before the first key\"\n");
    EXPECT_EQ(Tool({"load", (dir_ / "bad.txt").string()}).status, 2);

    // Every refused load above began with lines that would set v to "after" and create New. An
    // unchanged dump shows that a load takes all of its input or none.
    EXPECT_EQ(Tool({"dump"}).out, before);

    // The good part alone loads, CR LF line ends and comments included.
    std::string crlf;
    // The header line is 22 characters with its line end, so substr(22) drops it from the good
    // dump. It is put back in front, followed by a comment and an empty line, and every line end
    // is then widened.
    for (char ch : "Tessaril store dump 1\n; a comment\n\n" + good.substr(22))
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    WriteBytes(dir_ / "good.txt", crlf);
    EXPECT_EQ(Tool({"load", (dir_ / "good.txt").string()}).status, 0);
    EXPECT_EQ(Tool({"get", "K", "v"}).out, "after\n");
    EXPECT_EQ(Tool({"get", "New", "n"}).out, "1\n");
}

TEST_F(StoreToolTest, ARefusedStoreIsReportedAndLeftAlone)
{
    // The command line is in order and only the store is not, hence status 1 and not 2. The
    // message has to name the file, and the file must keep its content.
    WriteBytes(db_, "not a database at all");
    auto result = Tool({"set", "K", "v", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(db_), std::string::npos) << result.err;
    EXPECT_EQ(FileBytes(db_), "not a database at all");
}

// The real program, through a shell; `timeout` bounds each run.
Result RunProgram(const std::string& arguments, const fs::path& dir)
{
    // The arguments go to the shell as they are, so callers quote them and may add a pipe. The
    // redirections come last and therefore apply to the last program of such a pipe.
    std::string command = "timeout 30 '" TESSARIL_STORE_TOOL "' " + arguments + " >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    // system returns a wait status, not an exit code. A shell that did not exit normally becomes
    // -1, which none of the expected statuses equals.
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileBytes(dir / "out"),
            FileBytes(dir / "err")};
}

TEST_F(StoreToolTest, TheProgramRoundTripsThroughAPipe)
{
    std::string db = "--db '" + db_ + "' ";
    EXPECT_EQ(RunProgram(db + "set 'SOFTWARE\\Mirelda\\Tessaril' trimlog '64'", dir_).status, 0);
    auto got = RunProgram(db + "get 'SOFTWARE\\Mirelda\\Tessaril' trimlog", dir_);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "64\n");
    auto missing = RunProgram(db + "get 'SOFTWARE\\Mirelda\\Tessaril' nothing", dir_);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    auto bad = RunProgram(db + "fetch x", dir_);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "tessaril-store: unknown command fetch\n");

    std::string copy = (dir_ / "copy.db").string();
    // RunProgram starts only the first program, so the second is spelled out here with its own
    // time limit. "load -" takes the dump from standard input.
    std::string pipe =
        db + "dump | timeout 30 '" TESSARIL_STORE_TOOL "' --db '" + copy + "' load -";
    // The shell reports the status of the last program in the pipe, which is the load. Reading the
    // value back from the copy shows that the dump did arrive.
    EXPECT_EQ(RunProgram(pipe, dir_).status, 0);
    EXPECT_EQ(RunProgram("--db '" + copy + "' get 'SOFTWARE\\Mirelda\\Tessaril' trimlog", dir_).out,
              "64\n");
}

} // namespace
} // namespace tessaril
