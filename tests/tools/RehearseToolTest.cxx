/*
 * Runs the rehearsal of a station's day against stores written for each test and compares what
 * comes out with fixed text or with a simulated run. The code is reached at three levels: the
 * rehearsal library itself, the command's entry point called in this process with a fixed clock,
 * and the built program started through a shell. The fixture gives each test its own temporary
 * folder, and store files, sound files and captured output all live below it. A store has to be
 * written and closed before the tool is pointed at it, because the tool is handed only a path.
 */
#include "Rehearse.hxx"
#include "Runner.hxx"

#include "rehearse/PlanFormat.hxx"
#include "rehearse/Rehearsal.hxx"
#include "rehearse/StoreSnapshot.hxx"
#include "store/RootKeys.hxx"
#include "support/TempFolder.hxx"
#include "support/TestStore.hxx"

#ifdef TESSARIL_HAVE_MPD
#include "MpdServer.hxx"

#include <mpd/client.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using namespace tessaril::rehearse;
constexpr auto LM = Root::LocalMachine;

// A file that cannot be opened reads as an empty string, so a comparison with a fixed text fails
// for a missing file too.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A newline at the end adds no empty line: "a\nb\n" and "a\nb" both give two lines, and an empty
// text gives none. The checks for exactly one line of error output rest on this.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Puts the lines back into one text, so that two lists are compared as whole texts and a failure
// shows the differing lines in their surroundings.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// One station, written both as a store and as a scenario.
struct StationFile {
    std::string name;
    double seconds;
};
struct StationValue {
    std::string key; // below the program's own key; "." is that key itself
    std::string name;
    std::string value;
};

class RehearseToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The assertion ends the set-up when no folder could be made, and the test body is then
        // not run with an empty folder_, which would turn every Path into a bare relative name.
        ASSERT_TRUE(temp_.Make("rehearse-tool"));
        folder_ = temp_.Slashed();
    }

    // Plain joining is enough because folder_ ends with a slash.
    std::string Path(const std::string& name) const { return folder_ + name; }

    // Turns a key as StationValue holds it into a full store key: "Jobs\Job1" is appended after a
    // backslash, while "." gives the program's own key with nothing appended.
    static std::string KeyPath(const std::string& key)
    {
        return key == "." ? std::string(keys::kTessaril)
                          : std::string(keys::kTessaril) + "\\" + key;
    }

    // The store is closed when this returns, so the file is complete before anything else opens
    // it. A failed assertion in here leaves only this helper: the calling test is marked as failed
    // but goes on.
    void WriteStore(const fs::path& path, const std::vector<StationValue>& values)
    {
        auto store = testing::OpenTestStore(path);
        ASSERT_NE(store, nullptr);
        for (const auto& v : values)
            store->WriteValue(LM, KeyPath(v.key), v.name, v.value);
    }

    // What one run gave back, whether it was called in this process or started as a program; in
    // the second case status is -1 when the shell did not exit normally.
    struct Ran {
        int status;
        std::string out;
        std::string err;
    };
    // Calls the command's entry point directly, with string streams in place of the standard ones.
    // The clock stands at 2010-03-05 09:30:00.250, so output that depends on the current time can
    // be compared exactly. An empty default_store means store.db in the test's folder, which is
    // what a run without --store reads.
    Ran Tool(const std::vector<std::string>& args, const std::string& default_store = "")
    {
        std::ostringstream out;
        std::ostringstream err;
        sim::RehearseContext context;
        context.now = [] { return DateTime{{2010, 3, 5}, TimeOfDay::Hms(9, 30, 0), 250}; };
        context.default_store = default_store.empty() ? Path("store.db") : default_store;
        const int status = sim::RunRehearse(args, out, err, context);
        return {status, out.str(), err.str()};
    }

    testing::TempFolder temp_;
    std::string folder_;
};

// "Quoted" as a scenario line reads it.
std::string Q(const std::string& text)
{
    // Quotes and backslashes each get a backslash in front: the key Jobs\Job1 becomes
    // "Jobs\\Job1". Without this the job keys would not survive being written into the scenario.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The same day twice: rehearsed from a store file and the player's playlist, and run by
// tessaril-sim as a scenario from the same values. Every job run and every insert comes at the
// same second with the same outcome, line for line.
TEST_F(RehearseToolTest, RehearsalMatchesAScenarioOfTheSameDay)
{
    // gone.mp3, which the values below name as jingle 3, is not listed here, so neither half of
    // the test is given a length for it.
    const std::vector<StationFile> files = {
        {"s1.mp3", 200},      {"s2.mp3", 215},   {"s3.mp3", 190},   {"s4.mp3", 230},
        {"s5.mp3", 205},      {"j1.mp3", 8},     {"j2.mp3", 6},     {"j3.mp3", 7},
        {"hit1.mp3", 210},    {"hit2.mp3", 195}, {"news.mp3", 120}, {"promo.mp3", 30},
        {"special.mp3", 240}, {"back.mp3", 260},
    };
    const std::vector<std::string> playlist = {"s1.mp3", "s2.mp3", "s3.mp3", "s4.mp3", "s5.mp3"};
    // Both halves are built from this one table, so a change here reaches the store and the
    // scenario alike. Jobs 3 and 4 share 11:00:00 to make a clash, job 2 carries a full date
    // instead of "d", and job 5 is the live one. jobno has to agree with the number of Job keys
    // and with the bound of the loop below.
    std::vector<StationValue> values = {
        {"Jingles", "jngno", "4"},
        {"Jingles", "jng1", Path("j1.mp3")},
        {"Jingles", "jng2", Path("j2.mp3")},
        {"Jingles", "jng3", Path("gone.mp3")},
        {"Jingles", "jng4", Path("j3.mp3")},
        {"Jingles", "interval", "300"},
        {"Jingles", "cue", "yes"},
        {"HVRSongs", "songno", "2"},
        {"HVRSongs", "song1", Path("hit1.mp3")},
        {"HVRSongs", "song2", Path("hit2.mp3")},
        {"HVRSongs", "interval", "1500"},
        {"HVRSongs", "cue", "no"},
        {"Jobs", "jobno", "6"},
        {"Jobs\\Job1", "jobname", "News"},
        {"Jobs\\Job1", "jobdate", "d"},
        {"Jobs\\Job1", "jobtime", "10:12:00"},
        {"Jobs\\Job1", "wafile", Path("news.mp3")},
        {"Jobs\\Job1", "waclear", "on"},
        {"Jobs\\Job1", "cuejob", "on"},
        {"Jobs\\Job1", "washuffle", "off"},
        {"Jobs\\Job2", "jobname", "Special"},
        {"Jobs\\Job2", "jobdate", "05 March 2010"},
        {"Jobs\\Job2", "jobtime", "10:40:30"},
        {"Jobs\\Job2", "wafile", Path("special.mp3")},
        {"Jobs\\Job2", "waclear", "off"},
        {"Jobs\\Job2", "washuffle", "off"},
        {"Jobs\\Job3", "jobname", "Promo"},
        {"Jobs\\Job3", "jobdate", "d"},
        {"Jobs\\Job3", "jobtime", "11:00:00"},
        {"Jobs\\Job3", "wafile", Path("promo.mp3")},
        {"Jobs\\Job3", "waclear", "off"},
        {"Jobs\\Job3", "washuffle", "off"},
        {"Jobs\\Job4", "jobname", "Clash"},
        {"Jobs\\Job4", "jobdate", "d"},
        {"Jobs\\Job4", "jobtime", "11:00:00"},
        {"Jobs\\Job5", "jobname", "Live hour"},
        {"Jobs\\Job5", "jobdate", "d"},
        {"Jobs\\Job5", "jobtime", "11:20:00"},
        {"Jobs\\Job5", "live", "on"},
        {"Jobs\\Job5", "wafile", "line://title=Live_Hour"},
        {"Jobs\\Job6", "jobname", "Back"},
        {"Jobs\\Job6", "jobdate", "d"},
        {"Jobs\\Job6", "jobtime", "11:45:00"},
        {"Jobs\\Job6", "wafile", Path("back.mp3")},
        {"Jobs\\Job6", "waclear", "on"},
        {"Jobs\\Job6", "washuffle", "off"},
        {"Jobs\\Job6", "cuejob", "off"},
    };
    // The lists stay in order all day (a job's missing values would tick their Shuffle boxes,
    // and a scenario's draws are its own).
    for (int n = 1; n <= 6; ++n)
        for (const char* box : {"shufjng", "shufhvr"})
            values.push_back({"Jobs\\Job" + std::to_string(n), box, "off"});

    // The rehearsal: the store file, the player as MPD would give it.
    std::map<std::string, double> lengths;
    // The files are created empty, so they exist on disk but hold no sound; their lengths come
    // from this map, keyed by full path.
    for (const auto& f : files) {
        std::ofstream(Path(f.name), std::ios::binary);
        lengths[Path(f.name)] = f.seconds;
    }
    WriteStore(Path("store.db"), values);
    StoreSnapshot snapshot = SnapshotStoreFile(Path("store.db"));
    ASSERT_TRUE(snapshot) << snapshot.error;
    // The window must be the one the scenario runs: from 10:00:00 until 12 * 3600 = 43200 seconds
    // after midnight, which is noon, against "run 02:00:00" from a clock set to 10:00:00.
    Options options;
    options.from = {{2010, 3, 5}, TimeOfDay::Hms(10, 0, 0), 0};
    options.until = 12 * 3600;
    for (const auto& name : playlist)
        options.player.entries.push_back({Path(name), lengths[Path(name)], "", ""});
    options.player.current = 0;
    options.player.status = PlayerStatus::Playing;
    // Answers from the map instead of reading the empty files. A path outside it, such as
    // gone.mp3, gives nullopt. The map is captured by reference and so has to live until Rehearse
    // has returned.
    options.player_files = [&](const std::string& path) -> std::optional<FileFacts> {
        const auto it = lengths.find(path);
        if (it == lengths.end())
            return std::nullopt;
        return FileFacts{it->second, "", ""};
    };
    const Plan plan = Rehearse(std::move(snapshot.store), options);

    // Brings the plan into the form the log lines are cut to further down, for example "10:05:00
    // OK Jingle 2". Events of other kinds are left out, since the comparison covers only jobs,
    // jingles and HVR songs.
    std::vector<std::string> rehearsed;
    for (const Event& e : plan.events) {
        std::string what;
        if (e.kind == EventKind::Job)
            what = e.name;
        else if (e.kind == EventKind::Jingle)
            what = "Jingle " + std::to_string(e.number);
        else if (e.kind == EventKind::Hvr)
            what = "HVR Song " + std::to_string(e.number);
        else
            continue;
        rehearsed.push_back(ClockText(e.time) + (e.ok ? " OK " : " FAILED ") + what);
    }

    // The scenario: the same values, files and playlist, the program started at 10:00:00.
    std::string scenario = "clock 2010-03-05 10:00:00.000\n";
    // The scenario's files carry a "sim-" prefix, so their paths differ from those of the empty
    // files made for the rehearsal. The length is written by std::to_string, so 200 reads
    // 200.000000.
    for (const auto& f : files)
        scenario += "file " + Q(Path("sim-" + f.name)) + " " + std::to_string(f.seconds) + "\n";
    for (const auto& name : playlist)
        scenario += "player add " + Q(Path("sim-" + name)) + "\n";
    scenario += "player play\n";
    // Each value is copied, because the path in it is rewritten: the test's folder followed by
    // j1.mp3 becomes the same folder followed by sim-j1.mp3, matching the file lines above. Values
    // without the folder, such as times and the live line, pass unchanged.
    for (auto v : values) {
        const std::size_t at = v.value.find(folder_);
        if (at != std::string::npos)
            v.value.replace(at, folder_.size(), folder_ + "sim-");
        scenario += "set " + Q(v.key) + " " + Q(v.name) + " " + Q(v.value) + "\n";
    }
    // The start comes after the set lines, so the program finds its values in place when it
    // starts.
    scenario += "start\nrun 02:00:00\n";
    const fs::path work = temp_.Path() / "sim";
    fs::create_directory(work);
    std::ostringstream transcript;
    sim::RunOptions run;
    run.work_folder = work.string();
    // The working folder is noted and put back, so that a change made during the run does not
    // carry over into later tests. The check between is an EXPECT, not an ASSERT, so a failed
    // scenario still reaches the line that restores it.
    const fs::path cwd = fs::current_path();
    EXPECT_EQ(sim::RunScenario(scenario, run, transcript), sim::kExitOk) << transcript.str();
    fs::current_path(cwd);

    std::vector<std::string> simulated;
    for (const std::string& line : SplitLines(transcript.str())) {
        // "log 05 March 2010 | 10:05:00 | OK Jingle 2"
        if (!line.starts_with("log 05 March 2010 | ") || line.ends_with("Tessaril Startup"))
            continue;
        // The prefix up to the clock time is 20 characters long and the time takes 8; after
        // another " | " the outcome starts at 31. The example above becomes "10:05:00 OK Jingle
        // 2". The startup entry is skipped because the rehearsed list has no counterpart for it.
        simulated.push_back(line.substr(20, 8) + " " + line.substr(31));
    }
    // Two empty lists would compare equal, so a minimum is required first; the transcript is
    // printed when it is not met.
    ASSERT_GE(simulated.size(), 12u) << transcript.str();
    EXPECT_EQ(Joined(rehearsed), Joined(simulated));

    // And the plan says what the log cannot.
    std::ostringstream text;
    WritePlanText(plan, text);
    // The literals are wrapped in std::string because the elements of a braced list in a range-for
    // must all have one type, and the last one is already a std::string.
    for (const std::string& line : {
             std::string("10:12:00 cue job 1 \"News\" waits for the song on air"),
             std::string("live starts: line://title=Live_Hour (job \"Live hour\")"),
             std::string("live ends: a song of known length is on air"),
             std::string("same-second jobs 3 \"Promo\" and 4 \"Clash\" are due at the same "
                         "second: only job 3 runs"),
             "missing jingle 3 " + Path("gone.mp3") + " does not exist",
         })
        EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
}

TEST_F(RehearseToolTest, PrintsThePlanAsTextOrJson)
{
    // The socket path leads nowhere, so the result does not depend on an MPD running on the
    // machine. With jingles and HVR songs off, the one job is all that is left to report between
    // the start line and the warnings.
    WriteStore(Path("store.db"), {{"Player", "socket", Path("no-mpd-here")},
                                  {"Jingles", "enabled", "no"},
                                  {"HVRSongs", "enabled", "no"},
                                  {"Jobs", "jobno", "1"},
                                  {"Jobs\\Job1", "jobname", "Morning \"news\""},
                                  {"Jobs\\Job1", "jobdate", "d"},
                                  {"Jobs\\Job1", "jobtime", "10:00:05"}});
    const Ran text = Tool({"--from", "10:00:00", "--until", "10:30:00"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
#ifdef TESSARIL_HAVE_MPD
    const std::string empty =
        "an empty player: MPD at " + Path("no-mpd-here") + " cannot be reached";
#else
    const std::string empty = "an empty player (this build reads no player's playlist)";
#endif
    const auto lines = SplitLines(text.out);
    ASSERT_EQ(lines.size(), 3u) << text.out;
    EXPECT_TRUE(lines[0].starts_with("10:00:00 start player: " + empty)) << lines[0];
    // The text form prints the quotes inside the name as they are; the JSON form checked below
    // escapes them.
    EXPECT_EQ(lines[1], "10:00:05 job 1 \"Morning \"news\"\" OK");
    EXPECT_EQ(lines[2], "warnings:");

    // Without --from: from now, to the millisecond, until midnight.
    const Ran now = Tool({"--json"});
    EXPECT_EQ(now.status, 0) << now.err;
    EXPECT_TRUE(now.out.starts_with("{\"date\":\"2010-03-05\",\"from\":\"09:30:00\",\"until\":"
                                    "\"24:00:00\",\"cancelled\":false,\"ended_at\":null,\n"))
        << now.out;
    EXPECT_NE(now.out.find("{\"time\":\"10:00:05\",\"kind\":\"job\",\"band\":\"jobs\",\"text\":"
                           "\"1 \\\"Morning \\\"news\\\"\\\" OK\",\"number\":1,\"name\":\"Morning "
                           "\\\"news\\\"\",\"ok\":true,\"seconds\":0}"),
              std::string::npos)
        << now.out;
}

TEST_F(RehearseToolTest, RefusesWhatItCannotRehearseWithOneLine)
{
    // One file that is no database, and one good store.db for the cases without --store, so that
    // those are refused for their arguments and not for the store.
    std::ofstream(Path("text.db")) << "no database";
    WriteStore(Path("store.db"), {{".", "logevents", "yes"}});
    // Each case pairs the arguments with a part of the message expected. 24:00:00 is refused as a
    // start, though it is accepted as an end, and --store without a path is reported like an
    // unknown argument.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--store", Path("missing.db")},
         "The settings store " + Path("missing.db") + " does not exist."},
        {{"--store", Path("text.db")}, "is not a database"},
        {{"--from", "25:00:00"}, "--from needs a time of day HH:MM:SS, not '25:00:00'"},
        {{"--from", "24:00:00"}, "--from needs a time of day"},
        {{"--until", "soon"}, "--until needs a time of day HH:MM:SS, not 'soon'"},
        {{"--from", "10:00:00", "--until", "10:00:00"},
         "--until 10:00:00 is not later than the start, 10:00:00"},
        {{"--from", "10:00:00", "--until", "09:00:00"}, "is not later than the start"},
        {{"--bogus"}, "--rehearse does not take '--bogus'"},
        {{"--store"}, "--rehearse does not take '--store'"},
    };
    for (const auto& c : cases) {
        const Ran ran = Tool(c.args);
        // A refusal means status 2, nothing on the standard output and exactly one line of error
        // text.
        EXPECT_EQ(ran.status, 2) << c.says;
        EXPECT_EQ(ran.out, "");
        EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
        EXPECT_EQ(SplitLines(ran.err).size(), 1u) << ran.err;
    }
    // A refused store must be left as it was: the text file keeps its bytes, and the missing one
    // is not created, which opening an SQLite database can do.
    EXPECT_EQ(FileBytes(Path("text.db")), "no database");
    EXPECT_FALSE(fs::exists(Path("missing.db")));
}

// The program itself: its help names the mode, and a store it cannot read is one line and
// exit 2.
TEST_F(RehearseToolTest, TheProgramTakesTheRehearseMode)
{
    // Runs the built program through the shell, with both outputs sent to files that each run
    // overwrites. A program that hangs is ended after 30 seconds, and timeout then exits with 124,
    // which matches none of the statuses expected here. The paths stand in single quotes, so they
    // may hold spaces but no single quote.
    const auto run = [&](const std::string& arguments) {
        const std::string command = "timeout 30 '" TESSARIL_SIM "' " + arguments + " >'" +
                                    Path("out") + "' 2>'" + Path("err") + "'";
        const int status = std::system(command.c_str());
        return Ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileBytes(Path("out")),
                   FileBytes(Path("err"))};
    };
    const Ran help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("tessaril-sim --rehearse [--store PATH] [--from HH:MM:SS] "
                            "[--until HH:MM:SS] [--json]"),
              std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("warning kinds: missed past missing runs-out same-second"),
              std::string::npos);

    const Ran missing = run("--rehearse --store '" + Path("missing.db") + "'");
    EXPECT_EQ(missing.status, 2);
    // Compared whole, unlike the messages above, so the program's name in front and the single
    // newline at the end are checked as well.
    EXPECT_EQ(missing.err,
              "tessaril-sim: The settings store " + Path("missing.db") + " does not exist.\n");

    WriteStore(Path("store.db"), {{"Player", "socket", Path("none")}});
    // 24:00:00 as the end covers the last minute of the day.
    const Ran plan =
        run("--rehearse --store '" + Path("store.db") + "' --from 23:59:00 --until 24:00:00");
    EXPECT_EQ(plan.status, 0) << plan.err;
    EXPECT_TRUE(plan.out.starts_with("23:59:00 start player: an empty player")) << plan.out;
}

#ifdef TESSARIL_HAVE_MPD
// The player's playlist comes from the MPD that the store's Player settings name.
TEST_F(RehearseToolTest, ReadsThePlaylistFromTheMpdTheStoreNames)
{
    using testing::MpdServer;
    if (MpdServer::MpdProgram().empty() || MpdServer::SoxProgram().empty())
        GTEST_SKIP() << "needs mpd and sox";
    MpdServer mpd;
    ASSERT_TRUE(mpd.Start());
    const std::string tone = mpd.MakeTone("tone.flac", 4, "Artist", "Tone");
    ASSERT_FALSE(tone.empty());
    // The server's database has to know the new file before it can be added to the queue by name.
    ASSERT_TRUE(mpd.Update(""));
    // The socket's path is given as the host, so the port is 0; the timeout is in milliseconds.
    mpd_connection* c = mpd_connection_new(mpd.Socket().c_str(), 0, 5000);
    ASSERT_NE(c, nullptr);
    // The queue is emptied first, so that the two additions are all it holds. The same file is
    // added twice: the expected "2 entries" counts places in the queue, not different files.
    EXPECT_TRUE(mpd_run_clear(c));
    EXPECT_TRUE(mpd_run_add(c, "tone.flac"));
    EXPECT_TRUE(mpd_run_add(c, "tone.flac"));
    mpd_connection_free(c);
    WriteStore(Path("store.db"), {{"Player", "socket", mpd.Socket()},
                                  {"Jingles", "enabled", "no"},
                                  {"HVRSongs", "enabled", "no"}});

    const Ran ran = Tool({"--from", "10:00:00", "--until", "10:01:00"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    // The whole output is compared, so a further event or a warning within that minute would fail
    // the test.
    EXPECT_EQ(ran.out, "10:00:00 start player: MPD at " + mpd.Socket() +
                           ", 2 entries; jingle off, HVR song off (due times counted from the "
                           "start)\nwarnings:\n");
}
#endif

} // namespace
} // namespace tessaril
