// A real SQLite store in a temporary folder of its own, holding a table of jobs as a station
// has them (two in three daily, the others weekly), removed with its folder at the end.
// Shared by the benchmarks that measure how the work grows with the size of the table.
#pragma once

#include "base/Time.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/SqliteStore.hxx"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace tessaril::bench
{

inline const DateTime kTableStart{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0};

// Job n as the table holds it: every value set, as the job editor writes them.
inline JobRecord TableJob(long long n)
{
    JobRecord r = JobRecord::Fallbacks(n, kTableStart);
    r.jobname = "Hourly news and weather " + std::to_string(n);
    r.jobdate = n % 3 == 0 ? "w  Monday Friday" : "d";
    r.jobtime = FormatTime(TimeOfDay{static_cast<int>(n * 7 % kSecondsPerDay)});
    r.wafile = "/music/news/news-" + std::to_string(n) + ".mp3";
    return r;
}

class JobTableFile
{
public:
    explicit JobTableFile(long long count)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessaril-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "no temporary folder";
            return;
        }
        dir_ = pattern;
        auto opened = SqliteStore::Open(StorePath());
        if (!opened) {
            error = opened.error;
            return;
        }
        store = std::move(opened.store);
        Transaction t(*store);
        for (long long n = 1; n <= count; ++n)
            WriteJobRecord(*store, n, TableJob(n));
        store->WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno,
                          std::to_string(count));
        t.Commit();
    }
    ~JobTableFile()
    {
        store.reset();
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }
    JobTableFile(const JobTableFile&) = delete;
    JobTableFile& operator=(const JobTableFile&) = delete;

    // The store, or nullptr once the benchmark was told why there is none.
    SqliteStore* StoreOrSkip(benchmark::State& state)
    {
        if (!store)
            state.SkipWithError(error.c_str());
        return store.get();
    }

    // The folder, with a trailing slash.
    std::string Folder() const { return dir_.string() + "/"; }
    std::string StorePath() const { return (dir_ / "store.db").string(); }

    std::unique_ptr<SqliteStore> store;
    std::string error;

private:
    std::filesystem::path dir_;
};

} // namespace tessaril::bench
