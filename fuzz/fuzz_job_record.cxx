// A job record made of arbitrary texts, its 21 values taken from the input (split at NULs), in a
// table with one ordinary job after it: the whole program (on virtual time, with the simulated
// player) lists and plans it, shows its schedule, opens it in the job editor and cancels, fires
// it from the tick when it is planned within the next second, and runs it with RunJob, with and
// without the cue's file done.
// Whatever the texts, nothing crashes, the calendar lists exactly the jobs before the first one
// without a date or time, and the table stays dense: 1 .. jobno, 21 values each.
//
// Paths in the record are kept inside the fuzzer's own folder, so a job never reads or plays
// anything of the machine's.
#include "FuzzInput.hxx"
#include "app/Application.hxx"
#include "base/Text.hxx"
#include "engine/JobCalendar.hxx"
#include "engine/Watchdogs.hxx"
#include "jobs/JobExecution.hxx"
#include "platform/Screen.hxx"
#include "sim/InertSystem.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

using namespace tessaril;
using tessaril::fuzz::Check;
namespace fs = std::filesystem;

namespace
{

constexpr Root kLm = Root::LocalMachine;

const fs::path& Folder()
{
    return fuzz::ScratchFolder("job");
}

// A path the record names moves into our folder, wherever it pointed; a stream address and a
// text that names no file (as the job reads it) stay as they are.
std::string Confined(std::string_view text)
{
    const std::string stored(text);
    if (!PathPresent(stored) || stored.find("://") != std::string::npos)
        return stored;
    const fs::path inside = (Folder() / fs::path(stored).relative_path()).lexically_normal();
    const auto [end, ignored] =
        std::mismatch(Folder().begin(), Folder().end(), inside.begin(), inside.end());
    return end == Folder().end() ? inside.string() : (Folder() / "outside").string();
}
// The clock a second before the job's time, on its date when it has one.
DateTime JustBefore(const JobRecord& job)
{
    DateTime when{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0};
    if (const std::optional<Date> date = ParseDate(job.jobdate))
        when.date = *date;
    if (const std::optional<TimeOfDay> time = ParseTime(job.jobtime))
        when.time = AddSeconds(*time, -1);
    return when;
}

bool TableIsDense(Store& store)
{
    const long long count = JobCount(store);
    if (count < 0 || static_cast<std::size_t>(count) != store.SubkeyNames(kLm, keys::kJobs).size())
        return false;
    for (long long n = 1; n <= count; ++n)
        if (store.ValueNames(kLm, keys::JobKey(n)).size() != kJobValues.size())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    JobRecord job;
    for (const JobValue& v : kJobValues)
        job.*v.member = std::string(in.Text());
    for (std::string JobRecord::*path :
         {&JobRecord::wafile, &JobRecord::walist, &JobRecord::jnglist, &JobRecord::hvrlist})
        job.*path = Confined(job.*path);

    const std::string db = (Folder() / "store.db").string();
    fuzz::RemoveStoreFiles(db);
    auto opened = SqliteStore::Open(db);
    Check(static_cast<bool>(opened), "a scratch store opens", opened.error);
    SqliteStore& store = *opened.store;
    WriteJobRecord(store, 1, job);
    JobRecord after;
    for (const JobValue& v : kJobValues)
        after.*v.member = "off";
    after.jobname = "After";
    after.jobdate = "d";
    after.jobtime = "23:00:00";
    WriteJobRecord(store, 2, after);
    store.WriteValue(kLm, keys::kJobs, keys::jobs::kJobno, "2");
    store.WriteValue(kLm, keys::kTessaril, keys::root::kLogevents, "no");

    VirtualTime time(JustBefore(job));
    ScriptedDialogs dialogs;
    SimulatedPlayer player([&time] { return static_cast<long long>(time.NowMs()); },
                           Folder().string() + "/");
    player.SetEventLoop(&time);
    NoSystem system;
    NoLauncher launcher;
    FixedScreen screen;
    RandomNumbers random(1);
    Application app(Ports{store, time, time, dialogs, player, system, launcher, screen, &random},
                    FrontEnd{});

    // The calendar: listed up to the first job without a date or time, and planned.
    app.Calendar().LoadJobCalendar();
    const int listed = job.jobdate.empty() || job.jobtime.empty() ? 0 : 2;
    Check(app.Windows().jobs.List1.Count() == listed, "the calendar lists the jobs before a gap");
    app.Calendar().JobListClick(0);
    app.Calendar().JobListClick(1);

    // The job editor's opening: the Jobs window's edit command on job 1, then Cancel. Whatever
    // the record holds, the editor opens on it and leaves it as it was.
    if (listed > 0 && app.Select("main", "List1", {0}) == RouteResult::Done) {
        app.Click("main", "Command7");
        const WindowState* editor = app.FindWindow("jobedit");
        Check(editor != nullptr && editor->Shown(), "the editor opens on a listed job");
        app.Click("jobedit", "cmdcancel");
        Check(!editor->Shown(), "Cancel closes the editor");
        Check(ReadJobRecord(store, 1, DateTime{}) == job, "opening and cancelling change nothing");
    }

    // The tick fires the job when it is planned within the next second; then it runs by hand.
    time.Run(1500);
    if (!app.Ended()) {
        app.Jobs().RunJob(1, false);
        time.Run(200);
    }
    if (!app.Ended())
        app.Jobs().RunJob(1, true);
    // A shutdown job's countdown runs out and ends the program, in order.
    if (app.Watch().ShutdownCountdownRunning())
        time.Run(12'000);

    Check(TableIsDense(store), "the job table stays dense and whole");
    Check(JobCount(store) == 1 || JobCount(store) == 2, "only the job run may leave the table");
    return 0;
}
