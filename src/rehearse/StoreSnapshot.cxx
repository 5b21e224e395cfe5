#include "rehearse/StoreSnapshot.hxx"

#include "store/RootKeys.hxx"

#ifndef _WIN32
#include "store/SqliteStore.hxx"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tessaril
{

StoreSnapshot SnapshotStore(Store& live)
{
    StoreSnapshot snapshot;
    snapshot.store = std::make_unique<MemoryStore>();
    CopyTree(live, *snapshot.store, Root::LocalMachine, keys::kTessaril);
    return snapshot;
}

#ifndef _WIN32

namespace
{

namespace fs = std::filesystem;

std::string Problem(const std::string& path, const std::string& what)
{
    return "The settings store " + path + " " + what;
}

// What tells a file that was changed while it was read.
struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtime_ns = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const std::string& path)
{
    struct stat info {
    };
    Stamp stamp;
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.mtime_ns =
        static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec;
    return stamp;
}

bool Exists(const std::string& path)
{
    struct stat info {
    };
    return ::lstat(path.c_str(), &info) == 0;
}

// The whole file through one read-only handle, closed before returning; "" with errno set when
// it cannot be read.
bool ReadWhole(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bytes.clear();
    char buffer[65536];
    bool ok = true;
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0;
}

// The file's bytes when they stood still while being read: no WAL beside it before or after
// (so no connection had changes of its own pending), and the same file, size and modification
// time on both sides. False when that could not be had.
bool CopyQuietFile(const std::string& path, const std::string& copy)
{
    const std::string wal = path + "-wal";
    const std::string journal = path + "-journal";
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Exists(wal) || Exists(journal))
            return false;
        const Stamp before = StampOf(path);
        std::string bytes;
        if (!before.exists || !ReadWhole(path, bytes))
            return false;
        if (Exists(wal) || Exists(journal) || !(StampOf(path) == before))
            continue;
        return WriteWhole(copy, bytes);
    }
    return false;
}

// Through SQLite, from a connection that can only read; "" or the reason it failed.
std::string BackUp(const std::string& path, const std::string& copy)
{
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    std::string error;
    const auto close_all = [&] {
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
    };
    if (sqlite3_open_v2(path.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = std::string("cannot be read: ") + sqlite3_errmsg(source) + ".";
        close_all();
        return error;
    }
    // The running program holds the write lock only for the moment of a write.
    sqlite3_busy_timeout(source, 2000);
    if (sqlite3_open_v2(copy.c_str(), &target,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot be copied: " + std::string(sqlite3_errmsg(target)) + ".";
        close_all();
        return error;
    }
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (backup == nullptr) {
        error = "cannot be copied: " + std::string(sqlite3_errmsg(target)) + ".";
        close_all();
        return error;
    }
    // All pages in one step: one read transaction, so the copy is of one moment.
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        error = std::string("cannot be read: ") + sqlite3_errstr(rc) + ".";
    close_all();
    return error;
}

// A private folder for the copy, only this user may enter; "" when none can be made.
std::string MakeFolder()
{
    std::error_code ignored;
    std::string pattern = (fs::temp_directory_path(ignored) / "tessaril-rehearse-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return "";
    return pattern;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

} // namespace

StoreSnapshot SnapshotStoreFile(const std::string& path)
{
    StoreSnapshot snapshot;
    struct stat info {
    };
    if (path.empty()) {
        snapshot.error = "The settings store has no path.";
        return snapshot;
    }
    if (::stat(path.c_str(), &info) != 0) {
        snapshot.error = Problem(path, errno == ENOENT ? "does not exist."
                                                       : std::string("cannot be read: ") +
                                                             std::strerror(errno) + ".");
        return snapshot;
    }
    if (!S_ISREG(info.st_mode)) {
        snapshot.error = Problem(path, "cannot be read: it is not a file.");
        return snapshot;
    }

    const std::string folder = MakeFolder();
    if (folder.empty()) {
        snapshot.error = Problem(path, "cannot be copied: no private folder for the copy.");
        return snapshot;
    }
    const std::string copy = folder + "/store.db";
    std::string error;
    if (!CopyQuietFile(path, copy)) {
        std::error_code ignored;
        fs::remove(copy, ignored);
        error = BackUp(path, copy);
    }
    if (error.empty()) {
        // The store's own checks (a database, a settings store, undamaged, a layout it knows),
        // on the copy: the live file is never opened for writing.
        OpenedStore opened = SqliteStore::Open(copy);
        if (opened) {
            snapshot.store = std::make_unique<MemoryStore>();
            CopyTree(*opened.store, *snapshot.store, Root::LocalMachine, keys::kTessaril);
        } else {
            error = opened.error;
            ReplaceAll(error, copy, path);
        }
    } else {
        error = Problem(path, error);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (!snapshot.store)
        snapshot.error = error;
    return snapshot;
}

#endif

} // namespace tessaril
