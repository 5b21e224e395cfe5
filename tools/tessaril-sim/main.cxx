// tessaril-sim [--store PATH] [--keep] SCENARIO|-
//
// Runs a scenario against the whole program in virtual time and prints its transcript.
// Exit 0: every expectation held; 1: one failed; 2: the scenario could not be read.
#include "Runner.hxx"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

int Usage()
{
    std::cerr << "usage: tessaril-sim [--store PATH] [--keep] SCENARIO|-\n";
    return tessaril::sim::kExitUnreadable;
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::string scenario_path;
    std::string store_path;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--store" && i + 1 < argc)
            store_path = argv[++i];
        else if (arg == "--keep")
            keep = true;
        else if (scenario_path.empty() && (arg == "-" || arg.empty() || arg[0] != '-'))
            scenario_path = arg;
        else
            return Usage();
    }
    if (scenario_path.empty())
        return Usage();

    std::string text;
    if (scenario_path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(scenario_path, std::ios::binary);
        if (!in) {
            std::cerr << "tessaril-sim: cannot read " << scenario_path << "\n";
            return tessaril::sim::kExitUnreadable;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    }

    std::error_code error;
    if (!store_path.empty())
        store_path = fs::absolute(store_path, error).string();
    std::string work = (fs::temp_directory_path(error) / "tessaril-sim-XXXXXX").string();
    if (mkdtemp(work.data()) == nullptr) {
        std::cerr << "tessaril-sim: cannot create a folder to work in\n";
        return tessaril::sim::kExitUnreadable;
    }

    tessaril::sim::RunOptions options;
    options.store_path = store_path;
    options.work_folder = work;
    const int result = tessaril::sim::RunScenario(text, options, std::cout);
    std::cout.flush();

    fs::current_path(fs::temp_directory_path(error), error);
    if (keep)
        std::cerr << "tessaril-sim: kept " << work << "\n";
    else
        fs::remove_all(work, error);
    return result;
}
