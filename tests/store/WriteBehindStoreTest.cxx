/*
 * Checks a store that writes through to an SQLite file and holds its changes back while another
 * connection has the file's write lock. The fixture opens the one file twice: store_ works on
 * file_, while other_ shows what has really landed. In the tests with a lock, an OtherWriter takes
 * it, store_ is changed, and after Release the kept changes reach the file in their order, by
 * WriteKeptChanges, by the next write or by WriteKeptChangesAtExit. KeptChanges counts what waits,
 * a committed transaction as one change however many writes it holds.
 */
#include "store/posix/WriteBehindStore.hxx"

#include "support/OtherWriter.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;
constexpr const char* kTop = "SOFTWARE\\Mirelda\\Tessaril";
constexpr const char* kJobs = "SOFTWARE\\Mirelda\\Tessaril\\Jobs";

using testing::OtherWriter;

class WriteBehindStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Make("write-behind"));
        path_ = (folder_.Path() / "store.db").string();
        file_ = Open();
        other_ = Open(); // what another process reads from the file
        // Must hold before the next line dereferences file_: Open returns null when the file could
        // not be opened.
        ASSERT_TRUE(file_ && other_);
        store_ = std::make_unique<WriteBehindStore>(*file_);
    }

    // Reports a failure with EXPECT because ASSERT can't be used in a function that returns a
    // value; the caller has to check for null.
    std::unique_ptr<SqliteStore> Open()
    {
        auto opened = SqliteStore::Open(path_);
        EXPECT_TRUE(opened) << opened.error;
        return std::move(opened.store);
    }

    // Runs what, and how long it took in real time.
    template <typename What> static double MsTaken(What what)
    {
        // The steady clock, so that a change of the system's time during the run can't distort the
        // result.
        const auto start = std::chrono::steady_clock::now();
        what();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    // The order matters: members go in reverse, so store_ goes before the file_ it was built on,
    // and both connections close before folder_ removes the file.
    testing::TempFolder folder_;
    std::string path_;
    std::unique_ptr<SqliteStore> file_;
    std::unique_ptr<SqliteStore> other_;
    std::unique_ptr<WriteBehindStore> store_;
};

TEST_F(WriteBehindStoreTest, ChangesThatMeetALockedFileAreReadBackAndWrittenInOrderOnceItIsFree)
{
    // Written while the file is still free, so these three land at once and give the later changes
    // something on disk to hide.
    store_->WriteValue(LM, kTop, "gone", "old");
    store_->WriteValue(LM, kTop, "kept", "old");
    store_->WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Doomed", "v", "1");
    OtherWriter writer(path_);
    // Without the lock the writes below would go straight to the file, and the checks on kept
    // changes would fail for the wrong reason.
    ASSERT_TRUE(writer.Locked());

    const double ms = MsTaken([&] {
        store_->WriteValue(LM, kTop, "kept", "first");
        store_->WriteValue(LM, kTop, "kept", "second");
        store_->WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\New\\Deep", "Name", "made");
        store_->DeleteValue(LM, kTop, "gone");
        store_->DeleteKey(LM, "SOFTWARE\\Mirelda\\Tessaril\\Doomed");
        for (int i = 0; i < 20; ++i)
            store_->WriteValue(LM, kTop, "count", std::to_string(i));
    });
    // Only the first change waits, and only a moment: the rest go behind it at once.
    EXPECT_LT(ms, 1000.0);
    // Changes to the same value are not merged: two writes of "kept", one to New\Deep, two
    // deletions and twenty writes of "count" make 25.
    EXPECT_EQ(store_->KeptChanges(), 25u);

    // Here they read as if they had landed...
    EXPECT_EQ(store_->ReadValue(LM, kTop, "KEPT", ""), "second");
    EXPECT_EQ(store_->ReadValue(LM, kTop, "gone", "absent"), "absent");
    EXPECT_EQ(store_->ReadValue(LM, kTop, "count", ""), "19");
    EXPECT_EQ(store_->ReadValue(LM, "software\\mirelda\\tessaril\\new\\deep", "name", ""), "made");
    EXPECT_EQ(store_->ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Doomed", "v", "absent"),
              "absent");
    // Asks in one call for a value overwritten twice, one deleted, one that exists only among the
    // kept changes, and one never written; the second and fourth must give their fallbacks.
    const std::string_view names[] = {"kept", "gone", "count", "untouched"};
    const std::string_view fallbacks[] = {"-", "-", "-", "-"};
    EXPECT_EQ(store_->ReadValues(LM, kTop, names, fallbacks),
              (std::vector<std::string>{"second", "-", "19", "-"}));
    EXPECT_TRUE(store_->KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril\\New"));
    EXPECT_FALSE(store_->KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril\\Doomed"));
    // "count" was written after "kept" but comes first: the names come sorted, not in the order of
    // writing.
    EXPECT_EQ(store_->ValueNames(LM, kTop), (std::vector<std::string>{"count", "kept"}));
    // New was never written to itself; it exists because New\Deep was, and Doomed must no longer
    // be listed.
    EXPECT_EQ(store_->SubkeyNames(LM, kTop), (std::vector<std::string>{"New"}));
    EXPECT_EQ(store_->SubkeyNames(LM, "SOFTWARE\\Mirelda\\Tessaril\\New"),
              (std::vector<std::string>{"Deep"}));
    // ...while the file holds what it held, and a retry while the lock is held changes nothing.
    EXPECT_EQ(other_->ReadValue(LM, kTop, "kept", ""), "old");
    EXPECT_FALSE(store_->WriteKeptChanges());
    EXPECT_EQ(store_->KeptChanges(), 25u);

    writer.Release();
    EXPECT_TRUE(store_->WriteKeptChanges());
    EXPECT_EQ(store_->KeptChanges(), 0u);
    EXPECT_EQ(other_->ReadValue(LM, kTop, "kept", ""), "second");
    EXPECT_EQ(other_->ReadValue(LM, kTop, "gone", "absent"), "absent");
    EXPECT_EQ(other_->ReadValue(LM, kTop, "count", ""), "19");
    EXPECT_EQ(other_->ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\New\\Deep", "Name", ""), "made");
    EXPECT_EQ(other_->SubkeyNames(LM, kTop), (std::vector<std::string>{"New"}));
    EXPECT_EQ(other_->ValueNames(LM, "SOFTWARE\\Mirelda\\Tessaril\\New\\Deep"),
              (std::vector<std::string>{"Name"}));
}

TEST_F(WriteBehindStoreTest, AKeptTransactionLandsWholeAfterWhatWasKeptBeforeIt)
{
    store_->WriteValue(LM, kJobs, "jobno", "1");
    OtherWriter writer(path_);
    ASSERT_TRUE(writer.Locked());

    store_->WriteValue(LM, kJobs, "jobno", "2"); // kept before the transaction
    {
        Transaction transaction(*store_);
        store_->WriteValue(LM, kJobs, "jobno", "3");
        store_->WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job3", "jobname", "News");
        {
            Transaction inner(*store_); // rolled back: only its own writes go
            store_->WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job3", "jobtime", "x");
        }
        // The inner rollback must leave the outer transaction's earlier write to the same key
        // readable.
        EXPECT_EQ(store_->ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job3", "jobname", ""),
                  "News");
        transaction.Commit();
    }
    {
        Transaction dropped(*store_); // never committed
        store_->WriteValue(LM, kJobs, "jobno", "99");
    }
    {
        // A write the store refuses fails its whole transaction, kept or not.
        Transaction refused(*store_);
        store_->WriteValue(LM, kJobs, "jobno", "100");
        // The jobno of 100 above must vanish with this write, although Commit is called: the reads
        // below still expect 3.
        store_->WriteValue(LM, std::string(300, 'k'), "v", "x");
        refused.Commit();
    }
    // One for the single write of jobno 2 and one for the committed transaction; the dropped and
    // the refused ones add nothing.
    EXPECT_EQ(store_->KeptChanges(), 2u);
    EXPECT_EQ(store_->ReadValue(LM, kJobs, "jobno", ""), "3");
    EXPECT_EQ(store_->ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job3", "jobtime", "-"),
              "-");
    EXPECT_EQ(other_->ReadValue(LM, kJobs, "jobno", ""), "1");

    writer.Release();
    // The next write writes what is kept first, in order.
    store_->WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job3", "jobdate", "d");
    EXPECT_EQ(store_->KeptChanges(), 0u);
    // Shows the order: jobno was kept as 2 and then as 3, so landing the other way round would
    // leave 2.
    EXPECT_EQ(other_->ReadValue(LM, kJobs, "jobno", ""), "3");
    EXPECT_EQ(other_->ValueNames(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job3"),
              (std::vector<std::string>{"jobdate", "jobname"}));
}

TEST_F(WriteBehindStoreTest, AtTheEndWhatCannotBeWrittenIsSaidInOneLine)
{
    OtherWriter writer(path_);
    ASSERT_TRUE(writer.Locked());
    store_->WriteValue(LM, kTop, "a", "1");
    {
        Transaction transaction(*store_);
        store_->WriteValue(LM, kTop, "b", "2");
        store_->WriteValue(LM, kTop, "c", "3");
        transaction.Commit();
    }
    // Three writes but two changes: "a" alone, then "b" and "c" together as one transaction.
    EXPECT_EQ(store_->WriteKeptChangesAtExit(50),
              "2 changes to the settings store " + path_ +
                  " were not written: the store is busy (another program is writing it).");
    writer.Release();
    // The failed attempt above must not have dropped anything: the same call now writes what was
    // still kept, and an empty text means nothing was left over.
    EXPECT_EQ(store_->WriteKeptChangesAtExit(50), "");
    EXPECT_EQ(other_->ReadValue(LM, kTop, "c", ""), "3");
}

TEST_F(WriteBehindStoreTest, AFreeFileIsWrittenAtOnce)
{
    store_->WriteValue(LM, kTop, "v", "1");
    {
        Transaction transaction(*store_);
        store_->WriteValue(LM, kTop, "w", "2");
        EXPECT_EQ(other_->ReadValue(LM, kTop, "w", "-"), "-"); // not before the commit
        transaction.Commit();
    }
    store_->DeleteValue(LM, kTop, "v");
    // Zero shows that the write, the transaction and the deletion all went directly to the file,
    // with no call to WriteKeptChanges.
    EXPECT_EQ(store_->KeptChanges(), 0u);
    EXPECT_EQ(other_->ReadValue(LM, kTop, "v", "-"), "-");
    EXPECT_EQ(other_->ReadValue(LM, kTop, "w", "-"), "2");
}

} // namespace
} // namespace tessaril
