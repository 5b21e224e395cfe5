// tessaril-sim --rehearse: the rest of today as the station would run it, from a snapshot of
// its store and its player's playlist, printed as a plan (see PlanFormat.hxx for the lines).
#pragma once

#include "base/Time.hxx"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tessaril::sim
{

inline constexpr const char* kRehearseUsage =
    "       tessaril-sim --rehearse [--store PATH] [--from HH:MM:SS] [--until HH:MM:SS] "
    "[--json]\n";

extern const char* const kRehearseHelp;

// What the command takes from the machine; tests give their own.
struct RehearseContext {
    // The local date and time now; empty: the system clock.
    std::function<DateTime()> now;
    // The store rehearsed without --store; empty: the program's own (Linux: its store file).
    std::string default_store;
};

// args: what follows --rehearse. 0: the plan was printed; 2: bad arguments, or a store that
// cannot be read (one line on err).
int RunRehearse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const RehearseContext& context = {});

} // namespace tessaril::sim
