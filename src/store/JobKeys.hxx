// The job table's names: the Jobs key with its two values, and the 21 values of each job key
// Job<N> (N = 1 .. jobno, plain decimal).
#pragma once

#include <string>
#include <string_view>

namespace tessaril::keys
{

// Parent of everything in the job table: the two values named below sit in this key itself, and
// JobKey() appends to it for each job's own subkey.
inline constexpr std::string_view kJobs = "SOFTWARE\\Mirelda\\Tessaril\\Jobs";
namespace jobs
{
// Stored as decimal text. JobCount() reads it, and DeleteJobs() lowers it in the same transaction
// that removes the last job's key.
inline constexpr std::string_view kJobno = "jobno";
inline constexpr std::string_view kEnabled = "enabled";
} // namespace jobs

// "SOFTWARE\Mirelda\Tessaril\Jobs\Job12"
inline std::string JobKey(long long n)
{
    // n goes in unpadded and unchecked, so keeping it within 1 .. jobno is up to the caller.
    std::string key(kJobs);
    key += "\\Job";
    key += std::to_string(n);
    return key;
}

namespace job
{
// A name added here is neither read nor written until kJobValues in JobTable.cxx pairs it with a
// JobRecord member, because the loops there go by that table alone.
inline constexpr std::string_view kJobname = "jobname";
inline constexpr std::string_view kJobdate = "jobdate";
inline constexpr std::string_view kJobtime = "jobtime";
inline constexpr std::string_view kWashuffle = "washuffle";
inline constexpr std::string_view kWarepeat = "warepeat";
inline constexpr std::string_view kWaclear = "waclear";
inline constexpr std::string_view kJingles = "jingles";
inline constexpr std::string_view kHvr = "hvr";
inline constexpr std::string_view kCuejng = "cuejng";
inline constexpr std::string_view kCuehvr = "cuehvr";
inline constexpr std::string_view kShufjng = "shufjng";
inline constexpr std::string_view kShufhvr = "shufhvr";
inline constexpr std::string_view kLive = "live";
inline constexpr std::string_view kCuejob = "cuejob";
inline constexpr std::string_view kShutdown = "shutdown";
inline constexpr std::string_view kJingleint = "jingleint";
inline constexpr std::string_view kHvrint = "hvrint";
inline constexpr std::string_view kWafile = "wafile";
inline constexpr std::string_view kWalist = "walist";
inline constexpr std::string_view kJnglist = "jnglist";
inline constexpr std::string_view kHvrlist = "hvrlist";
} // namespace job

} // namespace tessaril::keys
