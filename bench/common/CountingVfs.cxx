/*
 * Forwards SQLite's file operations to the VFS that was the default and adds one to a counter at
 * each lock request. Installing copies the real VFS, replaces its open function and registers the
 * copy. A file opened through it is a thin wrapper with the real file object right behind it in
 * the same memory, and the method table passes each call on to that inner object.
 */
#include "CountingVfs.hxx"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tessaril::bench
{

namespace
{

std::atomic<long long>* g_lock_calls = nullptr;
sqlite3_vfs* g_real_vfs = nullptr;

// SQLite allocates szOsFile bytes per file and reads pMethods at their start, so base stays first;
// the real VFS's object begins directly after this struct.
struct CountedFile {
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

CountedFile* Counted(sqlite3_file* f)
{
    return reinterpret_cast<CountedFile*>(f);
}

int Close(sqlite3_file* f)
{
    return Counted(f)->real()->pMethods->xClose(Counted(f)->real());
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return Counted(f)->real()->pMethods->xRead(Counted(f)->real(), b, n, o);
}
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    return Counted(f)->real()->pMethods->xWrite(Counted(f)->real(), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size)
{
    return Counted(f)->real()->pMethods->xTruncate(Counted(f)->real(), size);
}
int Sync(sqlite3_file* f, int flags)
{
    return Counted(f)->real()->pMethods->xSync(Counted(f)->real(), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return Counted(f)->real()->pMethods->xFileSize(Counted(f)->real(), size);
}
int Lock(sqlite3_file* f, int level)
{
    // Counted before the call, so an attempt answered with SQLITE_BUSY counts as well.
    ++*g_lock_calls;
    return Counted(f)->real()->pMethods->xLock(Counted(f)->real(), level);
}
int Unlock(sqlite3_file* f, int level)
{
    ++*g_lock_calls;
    return Counted(f)->real()->pMethods->xUnlock(Counted(f)->real(), level);
}
int CheckReservedLock(sqlite3_file* f, int* out)
{
    return Counted(f)->real()->pMethods->xCheckReservedLock(Counted(f)->real(), out);
}
int FileControl(sqlite3_file* f, int op, void* arg)
{
    return Counted(f)->real()->pMethods->xFileControl(Counted(f)->real(), op, arg);
}
int SectorSize(sqlite3_file* f)
{
    return Counted(f)->real()->pMethods->xSectorSize(Counted(f)->real());
}
int DeviceCharacteristics(sqlite3_file* f)
{
    return Counted(f)->real()->pMethods->xDeviceCharacteristics(Counted(f)->real());
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return Counted(f)->real()->pMethods->xShmMap(Counted(f)->real(), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    ++*g_lock_calls;
    return Counted(f)->real()->pMethods->xShmLock(Counted(f)->real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f)
{
    Counted(f)->real()->pMethods->xShmBarrier(Counted(f)->real());
}
int ShmUnmap(sqlite3_file* f, int remove)
{
    return Counted(f)->real()->pMethods->xShmUnmap(Counted(f)->real(), remove);
}
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out)
{
    return Counted(f)->real()->pMethods->xFetch(Counted(f)->real(), o, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return Counted(f)->real()->pMethods->xUnfetch(Counted(f)->real(), o, p);
}

// SQLite matches the entries by position; the leading 3 is the interface version, which tells it
// that Fetch and Unfetch are there besides the Shm methods of version 2.
const sqlite3_io_methods kCountedMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags)
{
    CountedFile* counted = Counted(file);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so it stays null
    // until the inner file is open.
    counted->base.pMethods = nullptr;
    const int rc = g_real_vfs->xOpen(g_real_vfs, name, counted->real(), flags, out_flags);
    if (rc == SQLITE_OK && counted->real()->pMethods != nullptr)
        counted->base.pMethods = &kCountedMethods;
    return rc;
}

sqlite3_vfs g_counting_vfs{};

} // namespace

void InstallCountingVfs(std::atomic<long long>& counter)
{
    g_lock_calls = &counter;
    // Looked up before the registration below: from then on the default is the counting VFS, and
    // Open would call itself without end.
    g_real_vfs = sqlite3_vfs_find(nullptr);
    g_counting_vfs = *g_real_vfs;
    g_counting_vfs.zName = "tessaril-counting";
    // Room for both objects: with 8 bytes for the wrapper and, say, 120 for the real file, SQLite
    // allocates 128.
    g_counting_vfs.szOsFile = static_cast<int>(sizeof(CountedFile)) + g_real_vfs->szOsFile;
    g_counting_vfs.xOpen = Open;
    g_counting_vfs.pAppData = nullptr;
    sqlite3_vfs_register(&g_counting_vfs, 1);
}

std::atomic<long long>* SharedCounter(const std::string& path)
{
    static_assert(std::atomic<long long>::is_always_lock_free);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    void* at = MAP_FAILED;
    // A new file is empty, and touching a mapped page beyond the end of a file raises SIGBUS;
    // growing it fills it with zeros, so a new counter starts at 0.
    if (::ftruncate(fd, sizeof(long long)) == 0)
        at = ::mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return at == MAP_FAILED ? nullptr : static_cast<std::atomic<long long>*>(at);
}

} // namespace tessaril::bench
