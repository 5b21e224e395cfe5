/*
 * Tests reading and writing job records, deleting jobs with renumbering, and reading a job's
 * schedule text. The fixture keeps a real SQLite file in a fresh directory. FillTable writes jobs
 * whose values name their origin, and ExpectTable tells from those values which job ended up under
 * which number. For the kill tests, KillChildDuring forks a child that deletes through a
 * DyingStore, which kills its process at a counted step; the parent then reopens the file to see
 * what was kept. The store must be closed before each fork and before its directory is wiped.
 */
#include "store/JobTable.hxx"
#include "store/JobKeys.hxx"
#include "store/SqliteStore.hxx"
#include "support/ForwardingStore.hxx"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
constexpr auto LM = Root::LocalMachine;

// The fallbacks for jobdate and jobtime come from this moment, so tests expect "05 March 2010" and
// "09:15:30" where a job lacks them.
const DateTime kNow{{2010, 3, 5}, TimeOfDay::Hms(9, 15, 30), 0};

// Every value of job k tells which job it came from and which value it is ("washuffle-7").
JobRecord Distinct(long long k)
{
    JobRecord r;
    // Walks the table of member pointers, so each value listed in kJobValues gets its own text,
    // and a value copied to the wrong place or from the wrong job shows up in a comparison.
    for (const JobValue& v : kJobValues)
        r.*v.member = std::string(v.name) + "-" + std::to_string(k);
    return r;
}

// The whole Jobs subtree as text, to compare a table before and after.
using Dump = std::map<std::string, std::map<std::string, std::string>>;

// The entry "" holds the values of the Jobs key itself, such as jobno; the other entries are its
// direct subkeys, one per job. Leftover keys beyond jobno are included, which a walk from 1 to the
// count would miss.
Dump DumpJobs(Store& store)
{
    Dump dump;
    auto values = [&](const std::string& key) {
        std::map<std::string, std::string> m;
        for (const std::string& name : store.ValueNames(LM, key))
            m[name] = store.ReadValue(LM, key, name, "<missing>");
        return m;
    };
    const std::string jobs(keys::kJobs);
    dump[""] = values(jobs);
    for (const std::string& sub : store.SubkeyNames(LM, jobs))
        dump[sub] = values(jobs + "\\" + sub);
    return dump;
}

// Forwards to the real store and dies, as a killed process does, at the given write, deletion
// or commit (counted from 1) before it reaches the file.
class DyingStore final : public Store
{
public:
    // Keeps only a reference, so the inner store must outlive this one. Steps count from 1: a
    // die_at of 0 or less is never reached and everything is forwarded.
    DyingStore(Store& inner, long long die_at) : inner_(inner), die_at_(die_at) {}

    // Reads are not counted, so the step numbers in the tests depend only on what a deletion
    // changes, not on how often it looks something up.
    std::string ReadValue(Root root, std::string_view key, std::string_view name,
                          std::string_view fallback) override
    {
        return inner_.ReadValue(root, key, name, fallback);
    }
    void WriteValue(Root root, std::string_view key, std::string_view name,
                    std::string_view text) override
    {
        // The step comes before the forwarding: with die_at 1 the process dies and not even the
        // first write gets through.
        Step();
        inner_.WriteValue(root, key, name, text);
    }
    void DeleteValue(Root root, std::string_view key, std::string_view name) override
    {
        Step();
        inner_.DeleteValue(root, key, name);
    }
    void DeleteKey(Root root, std::string_view key) override
    {
        Step();
        inner_.DeleteKey(root, key);
    }
    bool KeyExists(Root root, std::string_view key) override { return inner_.KeyExists(root, key); }
    std::vector<std::string> ValueNames(Root root, std::string_view key) override
    {
        return inner_.ValueNames(root, key);
    }
    std::vector<std::string> SubkeyNames(Root root, std::string_view key) override
    {
        return inner_.SubkeyNames(root, key);
    }
    // Beginning and rolling back are not steps, so the first write after the begin is step 1 in a
    // fresh DyingStore.
    void BeginTransaction() override { inner_.BeginTransaction(); }
    void CommitTransaction() override
    {
        // Dying here leaves all the writes made but the commit not done, the last moment at which
        // the whole deletion must still vanish.
        Step();
        inner_.CommitTransaction();
    }
    void RollbackTransaction() override { inner_.RollbackTransaction(); }

private:
    // SIGKILL cannot be caught, so no destructor, rollback or closing of the database runs in the
    // dying process. Throwing or calling exit would let some of that cleanup happen and test
    // something milder.
    void Step()
    {
        if (++steps_ == die_at_)
            ::raise(SIGKILL);
    }

    Store& inner_;
    long long die_at_;
    long long steps_ = 0;
};

class JobTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tessaril-jobs-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
        // string and holds the real directory name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "store.db").string();
        store_ = Open();
        ASSERT_TRUE(store_);
    }
    void TearDown() override
    {
        // The database is closed before its directory is removed, so no open connection is left on
        // deleted files.
        store_.reset();
        fs::remove_all(dir_);
    }

    std::unique_ptr<SqliteStore> Open()
    {
        auto opened = SqliteStore::Open(path_);
        // An EXPECT, because ASSERT macros can only be used in functions that return void. Callers
        // that need the store check the returned pointer themselves.
        EXPECT_TRUE(opened) << opened.error;
        return std::move(opened.store);
    }

    // Writes jobs 1 to count and then jobno, all in one transaction: the table of 2000 jobs takes
    // 42000 value writes, which would be slow if each were committed by itself. A count of 0
    // writes only jobno.
    void FillTable(long long count)
    {
        Transaction t(*store_);
        for (long long k = 1; k <= count; ++k)
            WriteJobRecord(*store_, k, Distinct(k));
        store_->WriteValue(LM, keys::kJobs, keys::jobs::kJobno, std::to_string(count));
        t.Commit();
    }

    // The table holds exactly the former jobs `originals`, renumbered 1, 2, ...
    void ExpectTable(const std::vector<long long>& originals)
    {
        EXPECT_EQ(store_->ReadValue(LM, keys::kJobs, keys::jobs::kJobno, "<missing>"),
                  std::to_string(originals.size()));
        EXPECT_EQ(store_->SubkeyNames(LM, keys::kJobs).size(), originals.size());
        for (std::size_t i = 0; i < originals.size(); ++i) {
            const long long n = static_cast<long long>(i) + 1;
            // The number of stored values is checked apart from the record, because ReadJobRecord
            // fills in fallbacks and the record alone does not show that a value is really in the
            // store.
            EXPECT_EQ(store_->ValueNames(LM, keys::JobKey(n)).size(), 21u) << "Job" << n;
            EXPECT_EQ(ReadJobRecord(*store_, n, kNow), Distinct(originals[i])) << "Job" << n;
        }
        EXPECT_FALSE(
            store_->KeyExists(LM, keys::JobKey(static_cast<long long>(originals.size()) + 1)));
    }

    // Runs the deletions in a child process whose store dies at step die_at (see DyingStore
    // below); the test's own store is closed meanwhile and opened again afterwards.
    void KillChildDuring(long long die_at, const std::function<void(Store& dying)>& deletions)
    {
        // An SQLite connection must not be carried across a fork, so the parent closes its own
        // first and the child opens a new one.
        store_.reset();
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            auto opened = SqliteStore::Open(path_);
            // The child leaves through _exit, so it never returns into the test runner or repeats
            // the parent's exit handlers. Either exit code fails the signal check below, and the
            // printed status tells them apart: 512 for code 2 and 768 for code 3 on Linux.
            if (!opened)
                ::_exit(2);
            DyingStore dying(*opened.store, die_at);
            deletions(dying);
            ::_exit(3); // not reached when the store died as asked
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // Opening the file again is part of the test: SQLite then has to undo whatever the killed
        // child left unfinished before the table is read.
        store_ = Open();
        ASSERT_TRUE(store_);
    }

    fs::path dir_;
    std::string path_;
    std::unique_ptr<SqliteStore> store_;
};

TEST_F(JobTableTest, MissingValuesReadAsTheTablesFallbacks)
{
    JobRecord expected = JobRecord::Fallbacks(3, kNow);
    EXPECT_EQ(expected.jobname, "Job 3");
    EXPECT_EQ(expected.jobdate, "05 March 2010");
    EXPECT_EQ(expected.jobtime, "09:15:30");
    EXPECT_EQ(ReadJobRecord(*store_, 3, kNow), expected);

    // Only what is missing falls back; an empty stored text stays empty.
    store_->WriteValue(LM, keys::JobKey(3), keys::job::kLive, "on");
    store_->WriteValue(LM, keys::JobKey(3), keys::job::kJobname, "");
    // The expected record is changed in the same two places as the store, so the comparison also
    // proves that the other 19 values still fall back.
    expected.live = "on";
    expected.jobname = "";
    EXPECT_EQ(ReadJobRecord(*store_, 3, kNow), expected);

    const JobRecord f = JobRecord::Fallbacks(1, kNow);
    const std::vector<std::string> tasks{f.washuffle, f.warepeat, f.waclear, f.jingles, f.hvr,
                                         f.cuejng,    f.cuehvr,   f.shufjng, f.shufhvr, f.cuejob};
    for (const std::string& t : tasks)
        EXPECT_EQ(t, "on");
    EXPECT_EQ(f.live, "off");
    EXPECT_EQ(f.shutdown, "off");
    EXPECT_EQ(f.jingleint, "5");
    EXPECT_EQ(f.hvrint, "20");
    for (const std::string& p : {f.wafile, f.walist, f.jnglist, f.hvrlist})
        EXPECT_EQ(p, "0");
}

TEST_F(JobTableTest, ReadsARecordAsOneReadOfEachValueDoes)
{
    // A job as a store edited by hand may hold it: names in other letter cases, a value that is
    // not text, one cut at a NUL, an empty one, missing ones, and a value that is no job's.
    const std::string key = keys::JobKey(4);
    store_->WriteValue(LM, key, "JOBNAME", "Morning news");
    store_->WriteValue(LM, key, "jobDate", "d");
    // The binary value is expected to count as missing, so jobtime keeps its fallback "09:15:30"
    // in the expected record although bytes are stored.
    store_->WriteRawValue(LM, key, "jobtime", kBinaryValue, "07:00:00");
    // The length is given because a plain literal would already end at the NUL: 6 characters of
    // path, the NUL and 4 more make 11. Only the first 6 are expected back.
    store_->WriteValue(LM, key, "wafile", std::string("/a.mp3\0rest", 11));
    store_->WriteValue(LM, key, "walist", "");
    store_->WriteValue(LM, key, "notes", "not a job value");
    store_->WriteValue(LM, key, "HvrInt", "10");

    JobRecord expected = JobRecord::Fallbacks(4, kNow);
    expected.jobname = "Morning news";
    expected.jobdate = "d";
    expected.wafile = "/a.mp3";
    expected.walist = "";
    expected.hvrint = "10";
    EXPECT_EQ(ReadJobRecord(*store_, 4, kNow), expected);
    // Reading the same job through another kind of store must give the same record, so the result
    // may not depend on which Store class ReadJobRecord is handed.
    testing::ForwardingStore one_by_one(*store_);
    EXPECT_EQ(ReadJobRecord(one_by_one, 4, kNow), expected);
}

TEST_F(JobTableTest, WritesAndReadsBackAll21Values)
{
    WriteJobRecord(*store_, 12, Distinct(12));
    // The key is spelled out here instead of built with JobKey, so a change to the path or to the
    // numbering of the keys fails the test even if writing and reading still agree.
    EXPECT_EQ(store_->ValueNames(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job12").size(), 21u);
    EXPECT_EQ(ReadJobRecord(*store_, 12, kNow), Distinct(12));
    EXPECT_EQ(store_->ReadValue(LM, keys::JobKey(12), "hvrlist", ""), "hvrlist-12");
}

// Indexes count from 0 while job numbers count from 1. For {3, 1} on 5 jobs, index 3 removes job 4
// and leaves 1, 2, 3, 5; index 1 then removes job 2 and leaves 1, 3, 5. Indexes outside the table
// must change nothing.
TEST_F(JobTableTest, DeleteJobsRenumbersTheLaterJobs)
{
    static const struct {
        const char* what;
        long long jobs;
        std::vector<int> indexes; // deleted in this order
        std::vector<long long> left;
    } cases[] = {
        {"jobs 4 then 2 of 5", 5, {3, 1}, {1, 3, 5}},
        {"job 2 of 4", 4, {1}, {1, 3, 4}},
        {"the last job", 4, {3}, {1, 2, 3}},
        {"the first job", 3, {0}, {2, 3}},
        {"the only job", 1, {0}, {}},
        {"a negative index", 3, {-1}, {1, 2, 3}},
        {"an index past the last job", 3, {3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store_.reset();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_ = Open();
        FillTable(c.jobs);
        for (int index : c.indexes)
            DeleteJobs(*store_, index, kNow);
        ExpectTable(c.left);
    }
}

TEST_F(JobTableTest, DeleteJobsOnAnEmptyTableChangesNothing)
{
    // A Job1 left over from before: with jobno missing or "0" the table is empty.
    WriteJobRecord(*store_, 1, Distinct(1));
    for (const char* jobno : {"", "0", "abc"}) {
        SCOPED_TRACE(jobno);
        // For the first case no jobno is written, so it runs with the value missing; the later
        // cases overwrite the one before.
        if (*jobno != '\0')
            store_->WriteValue(LM, keys::kJobs, keys::jobs::kJobno, jobno);
        const Dump before = DumpJobs(*store_);
        DeleteJobs(*store_, 0, kNow);
        EXPECT_EQ(DumpJobs(*store_), before);
    }
}

TEST_F(JobTableTest, ACopiedJobGetsTheFallbacksOfWhatItLacked)
{
    FillTable(3);
    for (auto name :
         {keys::job::kLive, keys::job::kJobname, keys::job::kJobdate, keys::job::kJobtime})
        store_->DeleteValue(LM, keys::JobKey(3), name);

    // Deleting job 1 moves job 3 down to number 2. The fallbacks are written out during that copy
    // and are those of the old number, which is why the name below is "Job 3" and not "Job 2".
    DeleteJobs(*store_, 0, kNow);

    const std::string job2 = keys::JobKey(2);
    EXPECT_EQ(store_->ValueNames(LM, job2).size(), 21u);
    EXPECT_EQ(store_->ReadValue(LM, job2, "live", ""), "off");
    EXPECT_EQ(store_->ReadValue(LM, job2, "jobname", ""), "Job 3");
    EXPECT_EQ(store_->ReadValue(LM, job2, "jobdate", ""), "05 March 2010");
    EXPECT_EQ(store_->ReadValue(LM, job2, "jobtime", ""), "09:15:30");
    EXPECT_EQ(store_->ReadValue(LM, job2, "wafile", ""), "wafile-3");
}

TEST_F(JobTableTest, AKilledDeletionLeavesTheTableAsItWas)
{
    constexpr long long kJobs = 2000;
    // Deleting job 1 copies every later job: 1999 * 21 writes, the key deletion, jobno, commit.
    constexpr long long kCopies = (kJobs - 1) * 21;
    FillTable(kJobs);
    const Dump before = DumpJobs(*store_);
    store_.reset();

    // With 1999 jobs to copy, kCopies is 41979, so the key deletion is step 41980, the new count
    // 41981 and the commit 41982. These numbers depend on DeleteJobs working in exactly that
    // order.
    static const struct {
        const char* what;
        long long die_at;
    } cases[] = {
        {"at the first copied value", 1},      {"half way through the copies", kCopies / 2},
        {"at the last copied value", kCopies}, {"at the key deletion", kCopies + 1},
        {"at the new count", kCopies + 2},     {"at the commit", kCopies + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one table: as each killed deletion must leave no trace, the next case
        // starts from the same 2000 jobs.
        KillChildDuring(c.die_at, [](Store& dying) { DeleteJobs(dying, 0, kNow); });
        // Nothing was committed, so nothing of the deletion may be seen.
        EXPECT_TRUE(DumpJobs(*store_) == before);
    }
    store_.reset();

    // The same deletion left to finish lands whole.
    store_ = Open();
    DeleteJobs(*store_, 0, kNow);
    // Closed and opened again so that the checks read what reached the file, not what one
    // connection still holds.
    store_.reset();
    store_ = Open();
    EXPECT_EQ(store_->ReadValue(LM, keys::kJobs, keys::jobs::kJobno, ""), "1999");
    EXPECT_EQ(ReadJobRecord(*store_, 1, kNow), Distinct(2));
    EXPECT_EQ(ReadJobRecord(*store_, 1999, kNow), Distinct(2000));
    EXPECT_FALSE(store_->KeyExists(LM, keys::JobKey(2000)));
}

TEST_F(JobTableTest, KilledDeletingJob2AfterJob4LeavesTheFirstDeletionWhole)
{
    // Deleting job 2 of the remaining 4 copies jobs 3 and 4: 42 writes, the key deletion,
    // jobno, commit.
    static const struct {
        // Steps are counted within the second deletion. Job 3's values are writes 1 to 21, so 22
        // is the first value of job 4, when one job has been copied and the other has not.
        const char* what;
        long long die_at;
    } cases[] = {
        {"at the first copied value", 1}, {"between the two jobs", 22}, {"at the key deletion", 43},
        {"at the new count", 44},         {"at the commit", 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store_.reset();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        store_ = Open();
        FillTable(5);
        // Deleting job 4 first takes 24 steps (job 5 copied, key, jobno, commit) and lands.
        KillChildDuring(24 + c.die_at, [](Store& dying) {
            // Index 3 removes job 4, then index 1 removes job 2. The first commit is step 24, so
            // the kills fall on steps 25 to 69, inside the second deletion.
            DeleteJobs(dying, 3, kNow);
            DeleteJobs(dying, 1, kNow);
        });
        ExpectTable({1, 2, 3, 5});
    }
}

// The days come back in lower case, but the leading letter must be lower case itself: "D" is no
// schedule. A date that is not in the calendar, such as 31 February, gives None too.
TEST(JobSchedule, ReadsTheScheduleTextByItsFirstCharacter)
{
    static const struct {
        const char* jobdate;
        ScheduleKind kind;
        const char* days;
        Date date;
    } cases[] = {
        {"d", ScheduleKind::Daily, "", {}},
        {"w  Monday Friday", ScheduleKind::Weekly, "monday friday", {}},
        {"w", ScheduleKind::Weekly, "", {}},
        {"05 March 2010", ScheduleKind::Fixed, "", {2010, 3, 5}},
        {"31 February 2010", ScheduleKind::None, "", {}},
        {"", ScheduleKind::None, "", {}},
        {"x", ScheduleKind::None, "", {}},
        {"D", ScheduleKind::None, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobdate);
        const Schedule s = ReadSchedule(c.jobdate);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.days, c.days);
        // The date is compared for fixed schedules only; the empty dates in the other rows are
        // fillers and promise nothing.
        if (c.kind == ScheduleKind::Fixed) {
            EXPECT_EQ(s.date, c.date);
        }
    }
}

// Day names match in any letter case, and a fixed date runs on that date alone: "04 March 2010" is
// false for both the 5th and the 9th.
TEST(JobSchedule, RunsOnItsDaysOnly)
{
    const Date friday{2010, 3, 5};
    const Date tuesday{2010, 3, 9};
    static const struct {
        const char* jobdate;
        bool on_friday;
        bool on_tuesday;
    } cases[] = {
        {"d", true, true},
        {"w  Monday Friday", true, false},
        {"w  TUESDAY", false, true},
        {"w  Fridays", true, false}, // a name anywhere in the days counts
        {"05 March 2010", true, false},
        {"04 March 2010", false, false},
        {"x", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobdate);
        EXPECT_EQ(RunsOn(ReadSchedule(c.jobdate), friday), c.on_friday);
        EXPECT_EQ(RunsOn(ReadSchedule(c.jobdate), tuesday), c.on_tuesday);
    }
}

} // namespace
} // namespace tessaril
