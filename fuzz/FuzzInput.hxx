// A fuzzer's bytes taken apart: a few small numbers from the front, then texts split at NUL
// bytes, so one input can carry several arguments and still mutate well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace tessaril::fuzz
{

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size)
    {
    }

    // The next byte, 0 when there is none.
    std::uint8_t Byte()
    {
        if (rest_.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }

    // The text up to the next NUL (which is dropped), or all that is left.
    std::string_view Text()
    {
        const std::size_t nul = rest_.find('\0');
        const std::string_view text = rest_.substr(0, nul);
        rest_ = nul == std::string_view::npos ? std::string_view() : rest_.substr(nul + 1);
        return text;
    }

    std::string_view Rest()
    {
        const std::string_view text = rest_;
        rest_ = {};
        return text;
    }

private:
    std::string_view rest_;
};

// The fuzzer's own folder, "tessaril-fuzz-NAME-PID", in memory where the machine has /dev/shm:
// made on the first call and removed when the process ends (libFuzzer ends by exit()). One
// name per fuzzer: later calls return the first folder.
inline const std::filesystem::path& ScratchFolder(std::string_view name)
{
    namespace fs = std::filesystem;
    static const fs::path dir = [name] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path made =
            base / ("tessaril-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
        fs::create_directories(made);
        static fs::path to_remove = made;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(to_remove, ec);
        });
        return made;
    }();
    return dir;
}

// Removes a store file with its journal files, so that the next open starts a fresh store.
inline void RemoveStoreFiles(const std::string& db)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(db + suffix);
}

// A broken property: report it and abort, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "property broken: %s\n%.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

inline void Check(bool ok, const char* what, std::string_view detail = {})
{
    if (!ok)
        Fail(what, detail);
}

} // namespace tessaril::fuzz
