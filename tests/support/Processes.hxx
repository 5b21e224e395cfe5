// For the tests that run the real programs as processes: what is on PATH, whether a process
// that is not the test's child has ended, and a file's whole text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

namespace tessaril::testing
{

// "" when it cannot be read (a /proc file of a process that ends meanwhile throws from the
// read itself).
inline std::string ReadAll(const std::filesystem::path& path)
{
    try {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    } catch (...) {
        return {};
    }
}

// Whether an executable file of that name is in a folder of PATH.
inline bool OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The version the MPD on PATH prints for itself: "0.23.12" of "Music Player Daemon 0.23.12
// (0.23.12)"; "" without one.
inline std::string MpdOwnVersion()
{
    std::string out;
    if (FILE* pipe = ::popen("mpd --version 2>/dev/null", "r")) {
        char line[256];
        if (std::fgets(line, sizeof line, pipe))
            out = line;
        ::pclose(pipe);
    }
    const std::string name = "Music Player Daemon ";
    if (out.compare(0, name.size(), name) != 0)
        return "";
    return out.substr(name.size(), out.find_first_of(" \n", name.size()) - name.size());
}

// A process that is not our child: once it has ended it may linger as a zombie until it is
// reaped, which counts as gone.
inline bool ProcessGone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// Starts program (found on PATH when it names no folder) with args and only the environment
// env, standard input from in ("" for none), its output in out and err. The pid, or -1.
inline pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                          std::vector<std::string> env, const std::filesystem::path& out,
                          const std::filesystem::path& err, const std::filesystem::path& in = {})
{
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.empty() ? "/dev/null" : in.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int error =
        ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

} // namespace tessaril::testing
