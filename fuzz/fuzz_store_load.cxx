// The store tool's load: a dump from anywhere is either refused as bad input, with nothing
// changed, or loaded whole; what was loaded dumps and loads back to the same dump.
#include "FuzzInput.hxx"
#include "StoreTool.hxx"
#include "base/TextFile.hxx"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

using namespace tessaril;
using tessaril::fuzz::Check;
namespace fs = std::filesystem;

namespace
{

int Tool(const std::vector<std::string>& args, std::string* out = nullptr)
{
    std::ostringstream o;
    std::ostringstream e;
    const int status = RunStoreTool(args, o, e);
    if (out != nullptr)
        *out = o.str();
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::string text(in.Rest());

    const fs::path& dir = fuzz::ScratchFolder("store");
    const std::string file = (dir / "fuzzed.dump").string();
    const std::string db = (dir / "store.db").string();
    const std::string db2 = (dir / "again.db").string();
    fuzz::RemoveStoreFiles(db);
    fuzz::RemoveStoreFiles(db2);
    if (!ReplaceFileContents(file, text))
        return 0;

    // A store with one value in it, so a refused load can be seen to change nothing.
    Check(Tool({"--db", db, "set", "SOFTWARE\\Mirelda\\Tessaril", "logevents", "yes"}) == 0,
          "a scratch store takes a value");
    std::string before;
    Check(Tool({"--db", db, "dump"}, &before) == 0, "a store dumps");

    const int status = Tool({"--db", db, "load", file});
    Check(status == 0 || status == 1 || status == 2, "load exits with a status it names", text);
    std::string after;
    Check(Tool({"--db", db, "dump"}, &after) == 0, "a store dumps after a load");
    if (status != 0) {
        Check(after == before, "a refused load changes nothing", text);
        return 0;
    }

    // What was loaded is written and read back exactly.
    const std::string dump_file = (dir / "again.dump").string();
    Check(ReplaceFileContents(dump_file, after), "the dump is saved");
    Check(Tool({"--db", db2, "load", dump_file}) == 0, "a dump loads", after);
    std::string again;
    Check(Tool({"--db", db2, "dump"}, &again) == 0, "the copy dumps");
    Check(again == after, "a dump loads back to the same dump", after);
    return 0;
}
