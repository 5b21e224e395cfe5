#include "store/MemoryStore.hxx"

#include "support/TestStore.hxx"

#include <gtest/gtest.h>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;
constexpr auto CR = Root::ClassesRoot;

// The store reads as the stores on disk do: names without regard to case but kept as first
// written, empty path parts ignored, the two roots apart, texts cut at a NUL.
TEST(MemoryStoreTest, ReadsAsTheStoresOnDiskDo)
{
    MemoryStore store;
    store.WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril", "LogEvents", "yes");
    store.WriteValue(LM, "software\\mirelda\\tessaril", "logevents", std::string("no\0x", 4));
    store.WriteValue(CR, "Winamp.File", "", "cmd");

    static constexpr struct {
        Root root;
        std::string_view key;
        std::string_view name;
        std::string_view expected;
    } cases[] = {
        {LM, "SOFTWARE\\Mirelda\\Tessaril", "logevents", "no"},
        {LM, "\\SOFTWARE\\\\Mirelda\\Tessaril\\", "LOGEVENTS", "no"},
        {LM, "SOFTWARE\\Mirelda", "logevents", "(fallback)"},
        {CR, "SOFTWARE\\Mirelda\\Tessaril", "logevents", "(fallback)"},
        {CR, "winamp.file", "", "cmd"},
        {LM, "Winamp.File", "", "(fallback)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.ReadValue(c.root, c.key, c.name, "(fallback)"), c.expected)
            << c.key << " " << c.name;
    EXPECT_EQ(store.ValueNames(LM, "software\\mirelda\\tessaril"),
              std::vector<std::string>{"LogEvents"});
    EXPECT_EQ(store.SubkeyNames(LM, "SOFTWARE"), std::vector<std::string>{"Mirelda"});

    store.DeleteKey(LM, "SOFTWARE\\Mirelda"); // it has a subkey: it stays
    EXPECT_TRUE(store.KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril"));
    store.DeleteKey(LM, "SOFTWARE\\Mirelda\\Tessaril");
    EXPECT_FALSE(store.KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril"));
    EXPECT_TRUE(store.KeyExists(LM, "SOFTWARE\\Mirelda"));
}

// A rollback leaves nothing of its level behind, keys it made and keys it removed included; an
// inner level that is rolled back takes only its own changes with it.
TEST(MemoryStoreTest, RollbackUndoesItsLevelOnly)
{
    MemoryStore store;
    store.WriteValue(LM, "Jobs", "jobno", "2");
    store.WriteValue(LM, "Jobs\\Job2", "jobname", "B");
    {
        Transaction outer(store);
        store.WriteValue(LM, "Jobs", "jobno", "1");
        store.DeleteValue(LM, "Jobs\\Job2", "jobname");
        store.DeleteKey(LM, "Jobs\\Job2");
        {
            Transaction inner(store);
            store.WriteValue(LM, "Jobs\\Job3\\Deep", "x", "y");
            store.WriteValue(LM, "Jobs", "jobno", "3");
        }
        EXPECT_FALSE(store.KeyExists(LM, "Jobs\\Job3"));
        EXPECT_EQ(store.ReadValue(LM, "Jobs", "jobno", ""), "1");
        EXPECT_FALSE(store.KeyExists(LM, "Jobs\\Job2"));
    }
    EXPECT_EQ(store.ReadValue(LM, "Jobs", "jobno", ""), "2");
    EXPECT_EQ(store.ReadValue(LM, "Jobs\\Job2", "jobname", ""), "B");

    {
        Transaction kept(store);
        store.WriteValue(LM, "Jobs", "jobno", "5");
        kept.Commit();
    }
    store.RollbackTransaction(); // none open: nothing happens
    EXPECT_EQ(store.ReadValue(LM, "Jobs", "jobno", ""), "5");
}

// The copy of a store takes the program's tree whole, empty keys too, and leaves out values
// that are not text (the program reads them as missing anyway) and everything outside.
TEST(MemoryStoreTest, CopyTreeTakesTheTextValuesOfTheTree)
{
    testing::TempFolder temp;
    ASSERT_TRUE(temp.Make("memory-store"));
    auto disk = testing::OpenTestStore(temp.Path() / "store.db");
    ASSERT_NE(disk, nullptr);
    disk->WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril", "nodelete", "yes");
    disk->WriteValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "jobname", "News");
    disk->WriteRawValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "blob", kBinaryValue,
                        "\x01\x02");
    disk->CreateKey(LM, "SOFTWARE\\Mirelda\\Tessaril\\Empty");
    disk->WriteValue(LM, "SOFTWARE\\Other", "x", "y");

    MemoryStore copy;
    CopyTree(*disk, copy, LM, "SOFTWARE\\Mirelda\\Tessaril");
    EXPECT_EQ(copy.ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril", "nodelete", ""), "yes");
    EXPECT_EQ(copy.ReadValue(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1", "jobname", ""), "News");
    EXPECT_EQ(copy.ValueNames(LM, "SOFTWARE\\Mirelda\\Tessaril\\Jobs\\Job1"),
              std::vector<std::string>{"jobname"});
    EXPECT_TRUE(copy.KeyExists(LM, "SOFTWARE\\Mirelda\\Tessaril\\Empty"));
    EXPECT_FALSE(copy.KeyExists(LM, "SOFTWARE\\Other"));
}

} // namespace
} // namespace tessaril
