// Importing a job file into a store: whatever the file holds, the import either refuses it with
// its box and leaves the table alone, or appends exactly the jobs the file counts.
#include "FuzzInput.hxx"
#include "base/IniFile.hxx"
#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "jobs/JobFiles.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/SqliteStore.hxx"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace tessaril;
using tessaril::fuzz::Check;
namespace fs = std::filesystem;

namespace
{

// The import adds as many jobs as the file says, held or not; a count in the millions only
// takes long, which is no finding for a fuzzer that must get through many inputs.
constexpr long long kMostJobs = 40;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    const std::string text(in.Rest());
    const long long saved = LeadingInteger(ReadIniText(text, "tessaril_jobs", "saved", "0"));
    if (saved > kMostJobs)
        return -1;

    const fs::path& dir = fuzz::ScratchFolder("import");
    const std::string file = (dir / "fuzzed.job").string();
    const std::string db = (dir / "store.db").string();
    fuzz::RemoveStoreFiles(db);
    if (!ReplaceFileContents(file, text))
        return 0;

    auto opened = SqliteStore::Open(db);
    Check(static_cast<bool>(opened), "a scratch store opens", opened.error);
    SqliteStore& store = *opened.store;
    // One job there already, so the imported ones are numbered after it.
    WriteJobRecord(store, 1, JobRecord{.jobname = "Already there"});
    store.WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, "1");

    VirtualTime time;
    ScriptedDialogs dialogs;
    MainWindows windows;
    JobFiles files(store, time, dialogs, windows);
    const bool imported = files.ImportJobs(file);

    Check(dialogs.Boxes().size() == 1, "an import shows one box");
    Check(imported == (saved > 0), "a file is imported exactly when it counts jobs", text);
    const long long expected = imported ? 1 + saved : 1;
    Check(JobCount(store) == expected, "the table holds the jobs counted", text);
    Check(ReadJobRecord(store, 1, DateTime{}).jobname == "Already there", "the job there stays");
    return 0;
}
