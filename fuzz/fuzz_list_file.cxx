// Jingle, song and playlist files as a user hands them over: read from text and from a file,
// never a crash; a list that is read saves and reads back as the same items.
#include "FuzzInput.hxx"
#include "base/TextFile.hxx"
#include "rotation/ListFile.hxx"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace tessaril;
using tessaril::fuzz::Check;

namespace
{

std::string ScratchFile()
{
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    static const std::string file =
        (base / ("tessaril-fuzz-list-" + std::to_string(::getpid()) + ".m3u")).string();
    // libFuzzer ends by exit(), so the file goes with the process.
    std::atexit([] { std::remove(file.c_str()); });
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const PathStyle style = in.Byte() % 2 == 0 ? PathStyle::Posix : PathStyle::Windows;
    std::string folder = FolderOfPath(in.Text(), style);
    // A folder is a path the program found, never one with line breaks in it.
    std::erase_if(folder, [](char c) { return c == '\r' || c == '\n'; });
    const std::string_view text = in.Rest();

    const ListFile list = ParseListFile(text, folder, style);
    if (list.Accepted()) {
        const ListFile again =
            ParseListFile(FormatListFile(list.kind, list.items), folder, PathStyle::Posix);
        Check(again.Accepted() && again.kind == list.kind, "a saved list keeps its header");
        if (list.kind != ListKind::Playlist)
            Check(again.items == list.items, "a saved list reads back as the same items");
        else if (std::none_of(list.items.begin(), list.items.end(),
                              [](const std::string& item) { return item.starts_with('#'); }))
            // (an entry put in a folder whose name begins with "#" would read as a comment)
            Check(again.items.size() == list.items.size(), "a saved playlist keeps its entries");
    } else {
        Check(list.items.empty(), "a refused file gives no items");
    }

    static const std::string file = ScratchFile();
    if (ReplaceFileContents(file, text)) {
        const ListFile read = ReadListFile(file);
        Check(read.Accepted() == ParseListFile(text, "", style).Accepted(),
              "a file and its text are read alike");
    }
    return 0;
}
