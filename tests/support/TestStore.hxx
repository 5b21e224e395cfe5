// Real settings stores for tests: SQLite files in a temporary folder.
#pragma once

#include "store/SqliteStore.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tessaril::testing
{

// The store file at path, made when it is missing; nullptr, with the reason as a test failure,
// when it cannot be opened.
inline std::unique_ptr<SqliteStore> OpenTestStore(const std::filesystem::path& path)
{
    auto opened = SqliteStore::Open(path.string());
    EXPECT_TRUE(opened) << opened.error;
    return std::move(opened.store);
}

// A test with a temporary folder of its own (dir_, and folder_ with a trailing slash) and a
// fresh store in it, "store.db". A fixture built on it calls this SetUp first and this
// TearDown last, after it has let go of whatever uses the store.
class StoreFixture : public ::testing::Test
{
    // First, so that it goes last, after the store in it has been closed.
    TempFolder temp_;
    std::string name_;

protected:
    // name goes into the folder's name, to tell whose a folder left behind is.
    explicit StoreFixture(std::string_view name) : name_(name) {}

    void SetUp() override
    {
        ASSERT_TRUE(temp_.Make(name_));
        dir_ = temp_.Path();
        folder_ = temp_.Slashed();
        store_ = OpenTestStore(dir_ / "store.db");
        ASSERT_NE(store_, nullptr);
    }
    void TearDown() override
    {
        store_.reset();
        temp_.Remove();
    }

    std::filesystem::path dir_;
    std::string folder_;
    std::unique_ptr<SqliteStore> store_;
};

} // namespace tessaril::testing
