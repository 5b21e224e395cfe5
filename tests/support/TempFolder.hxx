// A folder of its own under the system's temporary folder, for one test: removed with all it
// holds when the test lets it go, so that no run leaves files behind or sees another's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tessaril::testing
{

class TempFolder
{
public:
    TempFolder() = default;
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // A new folder "tessaril-<name>-XXXXXX", in place of any made before; false when none
    // could be made.
    bool Make(std::string_view name)
    {
        Remove();
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("tessaril-" + std::string(name) + "-XXXXXX"))
                .string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return false;
        path_ = pattern;
        return true;
    }

    // Removes the folder and everything in it; nothing when there is none.
    void Remove()
    {
        if (path_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }

    const std::filesystem::path& Path() const { return path_; }
    // The path with a trailing slash, as a player's folder reads.
    std::string Slashed() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

} // namespace tessaril::testing
