// Another program in the middle of a write to an SQLite store: a connection of its own holding
// the file's write lock, as `sqlite3 store.db` with BEGIN IMMEDIATE does, until Release.
#pragma once

#include <sqlite3.h>

#include <string>

namespace tessaril::testing
{

class OtherWriter
{
public:
    explicit OtherWriter(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherWriter()
    {
        Release();
        sqlite3_close_v2(db_);
    }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    bool Locked() const { return locked_; }
    void Release()
    {
        if (locked_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        locked_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

} // namespace tessaril::testing
