// What the crash harness and its driver share: the station every run starts from, the five
// operations the driver is killed in, and what a fresh start must find afterwards.
//
// A run's folder is the player's folder of a whole program on virtual time (see Station.hxx):
// the store (store.db), the event log (tessaril.log), a job file of 100 jobs (import.job), a
// jingle list file of 500 items (load.jls) and a list file the driver saves over (saved.jls).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessaril::crash
{

enum class Operation {
    DeleteJobs, // 30 jobs selected in the Jobs window's list of 200, deleted by its command
    ImportJobs, // the job file of 100 jobs imported through the Jobs window's menu
    LoadList,   // the jingle list replaced by the 500 items of a list file
    SaveList,   // the jingle list saved over an older list file
    TrimLog,    // 60 events logged into a log kept at its trim size, one line dropped for each
};

inline constexpr Operation kOperations[] = {Operation::DeleteJobs, Operation::ImportJobs,
                                            Operation::LoadList, Operation::SaveList,
                                            Operation::TrimLog};

std::string_view Name(Operation operation);
// False for a name that is none of the operations.
bool FromName(std::string_view name, Operation& operation);

// Builds the station every run starts from in an empty folder. "" or why it failed.
std::string MakeTemplate(const std::filesystem::path& folder);

// Starts the program on the folder's station, prints "ready" on standard output, carries the
// operation out and prints "done". The process's exit status: 0, or 1 with the reason on
// standard error.
int Drive(const std::filesystem::path& folder, Operation operation);

// What a fresh start finds after a run of the operation on a copy of template_folder in folder,
// killed or not: "" when it is sound, else every fault found, one a line. done: the driver said
// it had finished.
std::string Check(const std::filesystem::path& template_folder, const std::filesystem::path& folder,
                  Operation operation, bool done);

// Temporary files a replace left beside the files it was replacing (a kill between writing the
// new file and renaming it over the old one).
int LeftoverFiles(const std::filesystem::path& folder);

} // namespace tessaril::crash
