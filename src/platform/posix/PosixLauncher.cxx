/*
 * Joins program and arguments into one argv, spawns it and leaves the waiting to a background
 * thread, so the result tells only whether the child started.
 */
#include "platform/posix/PosixLauncher.hxx"

#include "platform/posix/Spawn.hxx"

namespace tessaril
{

bool PosixLauncher::Launch(const std::string& program, const std::vector<std::string>& args,
                           bool /*minimized*/)
{
    try {
        std::vector<std::string> argv;
        argv.reserve(args.size() + 1);
        argv.push_back(program);
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = SpawnQuiet(argv, {.own_session = true, .search_path = true});
        if (pid < 0)
            return false;
        ReapInBackground(pid);
        return true;
    } catch (...) {
        // ReapInBackground lets no exception out, so whatever lands here was thrown before a child
        // existed.
        return false;
    }
}

} // namespace tessaril
