// A consistent copy of the station's settings store, taken without disturbing it: the rehearsal
// runs on the copy and writes only there.
//
// The store file (Linux) is only ever read. When no connection has it open in WAL mode (there
// is no "-wal" file beside it), its bytes are the whole store and are read as they stand,
// checked unchanged before and after; otherwise a read-only SQLite connection copies it through
// the online backup API, seeing what the running program has written in its log. Either way
// nothing is created next to the store, nothing is written to it, and no handle or lock on it
// is left behind. The copy passes the store's own checks before it is used.
//
// Safe to call from any thread: it touches nothing the live program holds. Inside the program
// itself, SnapshotStore on its own open store takes the copy without a second connection
// (SQLite keeps a second connection's file handle open, unlocked, for as long as the first
// one stays open in the same process).
#pragma once

#include "store/MemoryStore.hxx"

#include <memory>
#include <string>

namespace tessaril
{

struct StoreSnapshot {
    std::unique_ptr<MemoryStore> store;
    // Why there is none: one line naming the store.
    std::string error;
    explicit operator bool() const { return store != nullptr; }
};

// The program's own values (SOFTWARE\Mirelda\Tessaril and all below it) of any store.
StoreSnapshot SnapshotStore(Store& live);

#ifndef _WIN32
// The SQLite store file at path. A missing file is an error, never created.
StoreSnapshot SnapshotStoreFile(const std::string& path);
#endif

} // namespace tessaril
