// Running a scenario against the whole program in virtual time: the program's own composition
// root, with virtual time, the simulated player, a real store (an SQLite file; on Windows the
// registry), scripted dialogs and fakes for the system and the launcher. Everything the program
// does is printed as a transcript, one event a line.
#pragma once

#include "Scenario.hxx"

#include <ostream>
#include <string>

namespace tessaril::sim
{

struct RunOptions {
    // The store file; "" for a fresh one in the run's folder. Not used on Windows.
    std::string store_path;
    // Windows: the key below HKEY_CURRENT_USER that holds the store's roots, never "" (the
    // station's own tree is never a run's store). The caller creates and removes it.
    std::string registry_key;
    // The folder the run works in (files, the player's folder); it must exist and be empty.
    std::string work_folder;
};

// 0 every expectation held, 1 one failed, 2 the scenario could not be read or run.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUnreadable = 2;

int RunScenario(std::string_view text, const RunOptions& options, std::ostream& out);

} // namespace tessaril::sim
