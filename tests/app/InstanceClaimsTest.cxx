// The locks of the Linux programs: one program per store, whatever the path it is named by,
// and one per player, whichever store names it.
#include "app/posix/InstanceClaims.hxx"

#include "player/mpd/MpdSettings.hxx"
#include "store/RootKeys.hxx"
#include "support/TempFolder.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;

class InstanceClaimsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Make("claims"));
        dir_ = temp_.Path();
        runtime_ = (dir_ / "run").string();
        fs::create_directories(dir_ / "a");
        fs::create_directory_symlink(dir_ / "a", dir_ / "link");
    }

    // A store whose player listens at socket ("" for the default one in its player folder).
    std::unique_ptr<SqliteStore> StoreNaming(const std::string& name, const std::string& socket)
    {
        auto store = testing::OpenTestStore(dir_ / name);
        store->WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kFolder,
                          (dir_ / (name + "-player")).string());
        if (!socket.empty())
            store->WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kSocket, socket);
        return store;
    }

    testing::TempFolder temp_;
    fs::path dir_;
    std::string runtime_;
};

TEST_F(InstanceClaimsTest, OneProgramPerStoreByWhateverPathItIsNamed)
{
    InstanceClaim first = ClaimStore((dir_ / "a/store.db").string(), runtime_);
    ASSERT_TRUE(first.lock) << first.error;

    for (const fs::path& same : {dir_ / "link/store.db", dir_ / "a/../a/store.db"}) {
        const InstanceClaim second = ClaimStore(same.string(), runtime_);
        EXPECT_FALSE(second.lock) << same;
        EXPECT_TRUE(second.taken_elsewhere) << same;
        // The second start finds the running one where it listens.
        EXPECT_EQ(second.place, first.place) << same;
    }
    EXPECT_TRUE(ClaimStore((dir_ / "a/other.db").string(), runtime_).lock);

    first.lock.reset();
    EXPECT_TRUE(ClaimStore((dir_ / "link/store.db").string(), runtime_).lock);
}

TEST_F(InstanceClaimsTest, TwoStoresNamingOneMpdCannotBothDriveIt)
{
    const std::string socket = (dir_ / "a/mpd.socket").string();
    auto one = StoreNaming("one.db", socket);
    auto same = StoreNaming("same.db", (dir_ / "link/mpd.socket").string());
    auto other = StoreNaming("other.db", (dir_ / "a/other.socket").string());
    auto own = StoreNaming("own.db", "");

    InstanceClaim first = ClaimPlayer(*one, runtime_);
    ASSERT_TRUE(first.lock) << first.error;
    EXPECT_EQ(first.place, socket);

    const InstanceClaim second = ClaimPlayer(*same, runtime_);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.taken_elsewhere);
    const std::string message = PlayerTakenMessage(second.place);
    EXPECT_NE(message.find("already running"), std::string::npos) << message;
    EXPECT_NE(message.find(second.place), std::string::npos) << message;

    // Other players are other locks: another socket, or the default one in a store's own
    // player folder.
    EXPECT_TRUE(ClaimPlayer(*other, runtime_).lock);
    const InstanceClaim by_default = ClaimPlayer(*own, runtime_);
    EXPECT_TRUE(by_default.lock);
    EXPECT_EQ(by_default.place, MpdSocket(*own));

    // A store lock and a player lock never stand for each other.
    EXPECT_TRUE(ClaimStore(socket, runtime_).lock);
}

} // namespace
} // namespace tessaril
