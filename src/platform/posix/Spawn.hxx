// Starting a program for the POSIX adapters: posix_spawn with the arguments as given, never a
// shell. The child starts with default signal handling and nothing blocked, its standard
// streams on /dev/null (so a program that wants to ask something is refused, not hung), and
// none of our other files open.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tessaril
{

struct SpawnOptions {
    // A session of its own: closing our terminal or our process group does not take it down.
    bool own_session = false;
    // A bare name (no '/') is looked up on PATH; otherwise, and always when this is false, the
    // first argument is run as the path it is.
    bool search_path = false;
};

// Starts argv[0] with argv as its arguments. The child's id, or -1 when it was not started
// (an empty argv or program name among the reasons).
pid_t SpawnQuiet(const std::vector<std::string>& argv, SpawnOptions options);

// Waits for the child on a thread of its own, so that one that ends while we run leaves no
// zombie behind. Without a thread to spare, it stays a zombie until we exit.
void ReapInBackground(pid_t pid);

} // namespace tessaril
