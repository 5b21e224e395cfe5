#include "rehearse/StoreSnapshot.hxx"

#include "store/RootKeys.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;
constexpr std::string_view kRoot = keys::kTessaril;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Listing(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How many of this process's open files are that file.
int HandlesOn(const fs::path& path)
{
    std::error_code error;
    const fs::path wanted = fs::canonical(path, error);
    int count = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        if (fs::read_symlink(fd.path(), ignored) == wanted)
            ++count;
    }
    return count;
}

// Whether some process holds a lock on any byte of the file: asked from a child process, which
// sees this process's locks as it would any other's.
bool Unlocked(const fs::path& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        if (fd < 0)
            ::_exit(2);
        struct flock lock {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;
        if (::fcntl(fd, F_GETLK, &lock) != 0)
            ::_exit(2);
        ::_exit(lock.l_type == F_UNLCK ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class StoreSnapshotTest : public testing::StoreFixture
{
protected:
    StoreSnapshotTest() : StoreFixture("snapshot") {}

    std::string Db() const { return (dir_ / "store.db").string(); }
};

// A store no program has open: its bytes are the store. They stay exactly as they were,
// nothing appears beside them, and nothing of the snapshot holds the file afterwards.
TEST_F(StoreSnapshotTest, StoreNobodyHasOpenIsLeftByteForByte)
{
    store_->WriteValue(LM, std::string(kRoot) + "\\Jobs", "jobno", "1");
    store_->WriteValue(LM, std::string(kRoot) + "\\Jobs\\Job1", "jobname", "Morning news");
    store_.reset();
    const std::string bytes = Bytes(Db());
    const auto listing = Listing(dir_);
    ASSERT_EQ(listing, std::vector<std::string>{"store.db"});

    StoreSnapshot snapshot = SnapshotStoreFile(Db());
    ASSERT_TRUE(snapshot) << snapshot.error;
    EXPECT_EQ(snapshot.store->ReadValue(LM, std::string(kRoot) + "\\Jobs\\Job1", "jobname", ""),
              "Morning news");

    EXPECT_EQ(Bytes(Db()), bytes);
    EXPECT_EQ(Listing(dir_), listing);
    EXPECT_EQ(HandlesOn(Db()), 0);
    EXPECT_TRUE(Unlocked(Db()));
}

// The program is running, in a process of its own: what it has written is in its log and not
// yet in the file. The snapshot sees it, both files stay as they were, this process keeps no
// handle on them, and the program goes on writing.
TEST_F(StoreSnapshotTest, RunningProgramsLatestWritesAreSeenAndItsFilesLeftAlone)
{
    store_.reset();
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::alarm(30); // a parent that never answers does not keep this child forever
        ::close(ready[0]);
        ::close(done[1]);
        auto opened = SqliteStore::Open(Db());
        if (!opened)
            ::_exit(3);
        SqliteStore& live = *opened.store;
        for (int i = 0; i < 50; ++i)
            live.WriteValue(LM, std::string(kRoot) + "\\Jingles", "jng" + std::to_string(i),
                            "/music/jingle" + std::to_string(i) + ".mp3");
        live.WriteValue(LM, std::string(kRoot), "silencedet", "30");
        char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1 || ::read(done[0], &byte, 1) != 1)
            ::_exit(4);
        live.WriteValue(LM, std::string(kRoot), "silencedet", "45");
        ::_exit(live.ReadValue(LM, std::string(kRoot), "silencedet", "") == "45" ? 0 : 5);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    const fs::path wal = Db() + "-wal";
    ASSERT_TRUE(fs::exists(wal));
    const std::string db_bytes = Bytes(Db());
    const std::string wal_bytes = Bytes(wal);
    StoreSnapshot snapshot = SnapshotStoreFile(Db());
    EXPECT_EQ(Bytes(Db()), db_bytes);
    EXPECT_EQ(Bytes(wal), wal_bytes);
    EXPECT_EQ(HandlesOn(Db()), 0);
    EXPECT_EQ(HandlesOn(wal), 0);
    EXPECT_EQ(HandlesOn(Db() + "-shm"), 0);

    byte = 'd';
    EXPECT_EQ(::write(done[1], &byte, 1), 1);
    int status = -1;
    ::waitpid(program, &status, 0);
    ::close(ready[0]);
    ::close(done[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    ASSERT_TRUE(snapshot) << snapshot.error;
    EXPECT_EQ(snapshot.store->ReadValue(LM, kRoot, "silencedet", ""), "30");
    EXPECT_EQ(snapshot.store->ReadValue(LM, std::string(kRoot) + "\\Jingles", "jng49", ""),
              "/music/jingle49.mp3");
}

// The copy is the rehearsal's own: what is written to it never reaches the station's file.
TEST_F(StoreSnapshotTest, WritesToTheCopyStayInTheCopy)
{
    store_->WriteValue(LM, kRoot, "logevents", "no");
    store_.reset();
    const std::string bytes = Bytes(Db());
    StoreSnapshot snapshot = SnapshotStoreFile(Db());
    ASSERT_TRUE(snapshot) << snapshot.error;
    snapshot.store->WriteValue(LM, kRoot, "logevents", "yes");
    snapshot.store->DeleteKey(LM, kRoot);
    EXPECT_EQ(Bytes(Db()), bytes);
    auto again = testing::OpenTestStore(Db());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ReadValue(LM, kRoot, "logevents", ""), "no");
}

// Anything that is not a readable settings store gives one line naming it, and is left as it
// is: nothing is created where nothing was.
TEST_F(StoreSnapshotTest, WhatIsNoStoreIsReportedAndLeftAlone)
{
    store_.reset();
    const fs::path text = dir_ / "notes.txt";
    std::ofstream(text) << "not a database at all, but long enough to look like a header\n";
    const fs::path foreign = dir_ / "foreign.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    fs::create_directory(dir_ / "folder.db");

    const struct {
        fs::path path;
        std::string_view says;
    } cases[] = {
        {dir_ / "missing.db", "does not exist."},
        {dir_ / "folder.db", "it is not a file."},
        {text, "is not a database"},
        {foreign, "is not a Tessaril settings store"},
    };
    for (const auto& c : cases) {
        const bool existed = fs::exists(c.path);
        const std::string before = existed && fs::is_regular_file(c.path) ? Bytes(c.path) : "";
        const auto listing = Listing(dir_);
        StoreSnapshot snapshot = SnapshotStoreFile(c.path.string());
        EXPECT_FALSE(snapshot) << c.path;
        EXPECT_NE(snapshot.error.find(c.path.string()), std::string::npos) << snapshot.error;
        EXPECT_NE(snapshot.error.find(c.says), std::string::npos) << snapshot.error;
        EXPECT_EQ(snapshot.error.find('\n'), std::string::npos);
        EXPECT_EQ(Listing(dir_), listing) << c.path;
        if (existed && fs::is_regular_file(c.path)) {
            EXPECT_EQ(Bytes(c.path), before) << c.path;
        }
    }
    EXPECT_FALSE(SnapshotStoreFile(""));
}

} // namespace
} // namespace tessaril
