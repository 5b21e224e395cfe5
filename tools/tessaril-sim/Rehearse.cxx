/*
 * Turns the words after --rehearse into a start, an end and a store, has the rest of the day
 * rehearsed on a snapshot, and writes the resulting plan as text or JSON. The arguments are
 * checked before the store is read, so a bad one costs no snapshot. The snapshot then supplies the
 * settings for reaching MPD, where that is built in, and is finally handed over to the rehearsal.
 * A refusal leaves one line on the error stream and gives the exit code to return.
 */
#include "Rehearse.hxx"

#include "Runner.hxx"
#include "rehearse/PlanFormat.hxx"
#include "rehearse/Rehearsal.hxx"
#include "rehearse/StoreSnapshot.hxx"

#ifdef _WIN32
#include "store/win32/RegistryStore.hxx"
#else
#include "store/StoreLocation.hxx"
#endif
#ifdef TESSARIL_HAVE_MPD
#include "player/mpd/MpdSettings.hxx"
#include "rehearse/MpdPlaylistReader.hxx"
#endif

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>

namespace tessaril::sim
{

const char* const kRehearseHelp = R"(
--rehearse runs the rest of today as the station would: the real program on a snapshot of the
station's store (the program's own, or PATH; it is only read), with the simulated player loaded
with the player's playlist as it stands (MPD's queue, the song on air and how far into it;
an empty player where MPD cannot be reached), from now (or --from) until midnight (or
--until). It prints the plan, one line per event, "HH:MM:SS kind text", then "warnings:" and
the warnings, "HH:MM:SS kind text" ("--:--:--" for what holds all day); --json prints the same
as one JSON object. Exit 0, or 2 with one line for a store it cannot read. (On Windows the
store is the station's registry tree, or NAME, a key of tessaril-sim's as below.)
  event kinds: start job cue jingle hvr putoff spacing live silence relaunch stopped shutdown
  warning kinds: missed past missing runs-out same-second length box failed
)";

namespace
{

using namespace tessaril::rehearse;

// Reads the clock once and derives both the local time and the milliseconds from that reading, so
// the second cannot turn over between the two. The milliseconds are the remainder of the count
// since the epoch: 5000123 ms leaves 123.
DateTime SystemNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    DateTime when;
    // std::tm counts years from 1900 and months from 0: tm_year 100 with tm_mon 0 becomes year
    // 2000, month 1.
    when.date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    when.time = TimeOfDay::Hms(local.tm_hour, local.tm_min, local.tm_sec);
    when.millisecond = static_cast<int>(ms.count());
    return when;
}

int Refuse(std::ostream& err, const std::string& why)
{
    err << "tessaril-sim: " << why << "\n";
    return kExitUnreadable;
}

#ifdef _WIN32
constexpr const char* kSimKeys = "Software\\Mirelda\\TessarilSim";

StoreSnapshot TakeSnapshot(const std::string& name)
{
    // Only read: no copy of an older install's tree is made, nothing is created.
    RegistryLayout layout;
    layout.legacy_machine = std::nullopt;
    layout.legacy_virtual_store = std::nullopt;
    // An empty name leaves the layout's default local-machine root in place.
    if (!name.empty())
        layout.local_machine = {RegistryHive::CurrentUser,
                                std::string(kSimKeys) + "\\" + name + "\\LM"};
    RegistryStore live(std::move(layout));
    return SnapshotStore(live);
}
#else
StoreSnapshot TakeSnapshot(const std::string& path)
{
    return SnapshotStoreFile(path);
}
#endif

} // namespace

int RunRehearse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const RehearseContext& context)
{
    std::optional<std::string> store;
    std::optional<std::string> from_text;
    std::optional<std::string> until_text;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that needs a value but stands last falls through to the final branch and is
        // refused like an unknown word. A repeated option keeps its last value.
        const bool has_value = i + 1 < args.size();
        if (arg == "--store" && has_value)
            store = args[++i];
        else if (arg == "--from" && has_value)
            from_text = args[++i];
        else if (arg == "--until" && has_value)
            until_text = args[++i];
        else if (arg == "--json")
            json = true;
        else
            return Refuse(err, "--rehearse does not take '" + arg + "'");
    }

    DateTime from = context.now ? context.now() : SystemNow();
    if (from_text) {
        const std::optional<int> at = ParseClockTime(*from_text);
        if (!at || *at >= kSecondsPerDay)
            return Refuse(err, "--from needs a time of day HH:MM:SS, not '" + *from_text + "'");
        // The date stays that of the clock, so --from can also name a time earlier today. The
        // milliseconds are cleared, or the start would carry the clock's fraction past the second
        // asked for.
        from.time = {*at};
        from.millisecond = 0;
    }
    int until = kSecondsPerDay;
    if (until_text) {
        const std::optional<int> at = ParseClockTime(*until_text);
        if (!at)
            return Refuse(err, "--until needs a time of day HH:MM:SS, not '" + *until_text + "'");
        until = *at;
    }
    // Both are seconds since midnight: with a start of 10:00:00, which is 36000, an end of 36000
    // is refused and 36001 leaves one second to rehearse.
    if (until <= from.time.seconds)
        return Refuse(err, "--until " + ClockText(until) + " is not later than the start, " +
                               ClockText(from.time.seconds));

    std::string store_name = store.value_or(context.default_store);
#ifndef _WIN32
    // TakeSnapshot opens a file by its path here, so an empty name has to become one first.
    if (store_name.empty())
        store_name = DefaultStorePath();
#endif
    StoreSnapshot snapshot = TakeSnapshot(store_name);
    if (!snapshot)
        return Refuse(err, snapshot.error);

    Options options;
    options.from = from;
    options.until = until;
#ifdef TESSARIL_HAVE_MPD
    // The connection settings come from the snapshot, so this must happen before its store is
    // moved into Rehearse. The reader is shared because the lookup function below needs it for as
    // long as that function, or a copy of it, exists.
    auto reader = std::make_shared<MpdPlaylistReader>(MpdSocket(*snapshot.store),
                                                      MpdTimeoutSeconds(*snapshot.store));
    options.player = reader->Read();
    options.player_files = [reader](const std::string& path) { return reader->Lookup(path); };
#else
    options.player.source = "an empty player (this build reads no player's playlist)";
#endif

    const Plan plan = Rehearse(std::move(snapshot.store), options);
    if (json)
        WritePlanJson(plan, out);
    else
        WritePlanText(plan, out);
    out.flush();
    return kExitOk;
}

} // namespace tessaril::sim
