#include "store/KeyPath.hxx"
#include "store/MemoryStore.hxx"

#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;

TEST(KeyPathTest, SpellingsOfOneKeyFoldToOnePath)
{
    static constexpr struct {
        std::string_view key;
        std::string_view folded;
        std::size_t names;
    } cases[] = {
        {"", "", 0},
        {"\\\\", "", 0},
        {"SOFTWARE\\Mirelda\\Tessaril", "software\\mirelda\\tessaril", 3},
        {"\\Software\\\\MIRELDA\\tessaril\\", "software\\mirelda\\tessaril", 3},
        // Only ASCII letters fold: other bytes, UTF-8 ones included, stay as they are.
        {"Jobs\\Job_1\\\xc3\x89t\xc3\xa9", "jobs\\job_1\\\xc3\x89t\xc3\xa9", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoldedKeyPath(c.key), c.folded) << c.key;
        const std::vector<std::string_view> names = KeyNames(c.key);
        EXPECT_EQ(names.size(), c.names) << c.key;
        EXPECT_EQ(FoldedKeyPath(JoinKeyNames(names)), c.folded) << c.key;
    }
    EXPECT_TRUE(SameName("LogEvents", "logevents"));
    EXPECT_FALSE(SameName("LogEvent", "logevents"));
    EXPECT_FALSE(SameName("\xc3\x89", "\xc3\xa9"));
}

// The store in memory and the store on disk list names in one order: by the lower-cased
// spelling byte for byte, so "_" comes before the letters, and a name before its longer ones.
TEST(KeyPathTest, TheStoresListNamesInOneOrder)
{
    testing::TempFolder temp;
    ASSERT_TRUE(temp.Make("keypath"));
    auto disk = testing::OpenTestStore(temp.Path() / "store.db");
    ASSERT_NE(disk, nullptr);
    MemoryStore memory;
    const std::vector<std::string> spelt = {"b", "Ab", "_x", "A", "a_", "B1"};
    for (Store* store : {static_cast<Store*>(disk.get()), static_cast<Store*>(&memory)})
        for (const std::string& name : spelt) {
            store->WriteValue(LM, "Order", name, "v");
            store->WriteValue(LM, "Order\\" + name, "", "v");
        }
    const std::vector<std::string> order = {"_x", "A", "a_", "Ab", "b", "B1"};
    EXPECT_EQ(memory.ValueNames(LM, "order"), order);
    EXPECT_EQ(disk->ValueNames(LM, "order"), order);
    EXPECT_EQ(memory.SubkeyNames(LM, "ORDER"), order);
    EXPECT_EQ(disk->SubkeyNames(LM, "ORDER"), order);
}

} // namespace
} // namespace tessaril
