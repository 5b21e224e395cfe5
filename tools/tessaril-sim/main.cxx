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

constexpr const char* kUsage = "usage: tessaril-sim [--store PATH] [--keep] SCENARIO|-\n";

constexpr const char* kHelp = R"(
Runs SCENARIO (or standard input for -) against the whole program in virtual time, with the
simulated player, a fresh store (or PATH) and scripted dialogs, and prints a transcript.
Exit 0: every expect held; 1: one failed (FAIL line N: ...); 2: the scenario cannot be read
(ERROR line N: ...).

Scenario lines (# comments; "a word with blanks", \" and \\ inside):
  clock YYYY-MM-DD HH:MM:SS[.mmm]      start time before start, a clock change after
  set KEY NAME VALUE | unset KEY [NAME] KEY under SOFTWARE\Mirelda\Tessaril ("." itself)
                                       unless it begins with SOFTWARE\
  file PATH [SECONDS [ARTIST [TITLE]]] | rmfile PATH
  player none|up|version N|add PATH|play|pause|stop|clear
  start
  answer Yes|No|OK | choose PATH       the next box's reply / file dialog's result
  click WINDOW CONTROL                 by name or caption; close; click tray dblclick|rclick
  select WINDOW CONTROL N[,N...]|none | dblclick WINDOW CONTROL N
  type WINDOW CONTROL TEXT | pick WINDOW CONTROL VALUE
  run 5 | run 0.25 | run 01:00:00
  expect WINDOW CONTROL TEXT|visible|hidden|enabled|disabled|checked|unchecked
  expect WINDOW CONTROL lines N | expect WINDOW CONTROL line N TEXT
  expect store KEY NAME VALUE|missing | expect log TEXT | expect logcount N
  expect player playing|paused|stopped|none | expect player current PATH
  expect player list PATH,PATH,... | expect box TITLE TEXT   (a line break as \n)
  print WINDOW CONTROL | print store KEY NAME | print player | print log

Transcript lines:
  box "TITLE" "TEXT" ICON BUTTONS -> ANSWER [(unanswered)]
      ICON: information, question, exclamation, critical or none; BUTTONS: OK or YesNo
  dialog "TITLE" -> "PATH"      player OPERATION [ARGUMENT]      log LINE
  launch PROGRAM                shutdown                         exit
)";

int Usage()
{
    std::cerr << kUsage;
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
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << kHelp;
            return tessaril::sim::kExitOk;
        }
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
