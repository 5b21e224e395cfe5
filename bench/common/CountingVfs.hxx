// Lock calls of SQLite on every file it opens (xLock, xUnlock, xShmLock: what
// `strace -c -e trace=fcntl` sees as lock calls), counted by a VFS that passes everything on to
// SQLite's default one and is made the default itself. Every read or write of the store takes
// such a lock, so a count that stands still means the store was not touched.
#pragma once

#include <atomic>
#include <string>

namespace tessaril::bench
{

// Counts into counter from now on, in files opened after the call. Once per process.
void InstallCountingVfs(std::atomic<long long>& counter);

// A counter another process can read: eight bytes of a file mapped shared (made when missing).
// Null when the file cannot be mapped. Never unmapped.
std::atomic<long long>* SharedCounter(const std::string& path);

} // namespace tessaril::bench
