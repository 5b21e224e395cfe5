// A rehearsal of the running program's own day, as its "Rehearse today" window takes it: the
// quick half on the program's thread (its own open store copied, what only it knows passed
// on), the rest anywhere, with nothing shared between the two; the simulated player copied on
// the spot; and the runner without a thread, which calls back only from the loop.
#include "rehearse/LiveRehearsal.hxx"

#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/JobTable.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace tessaril::rehearse
{
namespace
{

constexpr auto LM = Root::LocalMachine;
// Late in the evening, so that the rest of the day is short to rehearse.
const DateTime kLate{{2010, 3, 5}, TimeOfDay::Hms(22, 0, 0), 0};

class FixedClock final : public Clock
{
public:
    DateTime Now() override { return kLate; }
};

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Lines(const Plan& day)
{
    std::vector<std::string> lines;
    for (const Event& e : day.events)
        lines.push_back(FormatTime({e.time}) + " " + std::string(KindWord(e.kind)) + " " + e.text);
    for (const Warning& w : day.warnings)
        lines.push_back((w.time ? FormatTime({*w.time}) : "--:--:--") + " " +
                        std::string(KindWord(w.kind)) + " " + w.text);
    return lines;
}

bool Has(const Plan& day, std::string_view part)
{
    const auto lines = Lines(day);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class LiveRehearsalTest : public testing::StoreFixture
{
protected:
    LiveRehearsalTest() : StoreFixture("live-rehearsal") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        Job(1, "Eleven o'clock", "23:00:00");
        Job(2, "Late mix", "23:30:00");
        store_->WriteValue(LM, keys::kJobs, keys::jobs::kJobno, "2");
        const std::string jingle = folder_ + "id.mp3";
        std::ofstream(jingle) << "x";
        for (int n = 1; n <= 3; ++n)
            store_->WriteValue(LM, keys::kJingles, "jng" + std::to_string(n), jingle);
        store_->WriteValue(LM, keys::kJingles, keys::rotation::kJngno, "3");
        store_->WriteValue(LM, keys::kJingles, keys::rotation::kInterval, "900");
        store_->WriteValue(LM, keys::kHVRSongs, keys::rotation::kEnabled, "no");
    }
    void Job(long long n, const std::string& name, const std::string& time)
    {
        JobRecord record = JobRecord::Fallbacks(n, kLate);
        record.jobname = name;
        record.jobdate = "d";
        record.jobtime = time;
        record.cuejob = "off";
        WriteJobRecord(*store_, n, record);
    }
    LiveSources Sources() { return {*store_, clock_, {}}; }

    FixedClock clock_;
    // What the running program's windows hold: the next jingle, and when it falls due.
    const LiveState request_{"22:10:00", "", "2", ""};
};

TEST_F(LiveRehearsalTest, TheQuickHalfCopiesTheProgramsOwnStoreAndNothingGoesBack)
{
    const auto before = Bytes(dir_ / "store.db");
    LiveRehearsal rehearsal(Sources(), request_);
    EXPECT_EQ(Bytes(dir_ / "store.db"), before) << "the copy wrote nothing";

    // The program goes on changing its store; the rehearsal has the store as it was.
    Job(1, "Renamed meanwhile", "23:00:00");
    const Plan day = rehearsal.Run({}, {});
    EXPECT_EQ(day.date, (Date{2010, 3, 5}));
    EXPECT_EQ(day.from, 22 * 3600);
    EXPECT_TRUE(Has(day, "23:00:00 job 1 \"Eleven o'clock\" OK"))
        << ::testing::PrintToString(Lines(day));
    EXPECT_FALSE(Has(day, "Renamed meanwhile"));
    // What only the running program knows came through: the jingle it has chosen, when due.
    ASSERT_FALSE(day.events.empty());
    EXPECT_EQ(day.events[0].kind, EventKind::Start);
    EXPECT_NE(day.events[0].text.find("jingle 2 due 22:10:00"), std::string::npos)
        << day.events[0].text;
    EXPECT_NE(day.events[0].text.find("(as the program has them)"), std::string::npos);
    EXPECT_TRUE(Has(day, "22:10:00 jingle 2 "));
    // The rehearsal's own changes (it logs everything, starts quickly) stayed in its copy.
    EXPECT_EQ(store_->ReadValue(LM, keys::kTessaril, keys::root::kLogevents, "(missing)"),
              "(missing)");
    EXPECT_EQ(store_->ReadValue(LM, keys::JobKey(1), keys::job::kJobname, ""), "Renamed meanwhile");
}

TEST_F(LiveRehearsalTest, ARehearsalOnAnotherThreadPlansTheSameDayAsOneHere)
{
    LiveRehearsal there(Sources(), request_);
    LiveRehearsal here(Sources(), request_);
    Plan on_thread;
    std::vector<double> progress;
    std::thread worker([&] {
        on_thread = there.Run([&](double f) { progress.push_back(f); }, [] { return false; });
    });
    const Plan on_this = here.Run({}, {});
    worker.join();
    EXPECT_EQ(Lines(on_thread), Lines(on_this));
    EXPECT_FALSE(on_thread.cancelled);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // Cancelled at once: a plan of what it had, marked so.
    LiveRehearsal stopped(Sources(), request_);
    const Plan cut = stopped.Run({}, [] { return true; });
    EXPECT_TRUE(cut.cancelled);
    EXPECT_FALSE(Has(cut, "job 1"));
}

TEST_F(LiveRehearsalTest, TheSimulatedPlayerIsCopiedOnTheSpot)
{
    VirtualTime time(kLate);
    SimulatedPlayer player([&] { return static_cast<long long>(time.NowMs()); }, folder_);
    player.DeclareFile("/music/a.mp3", 200, "Artist A", "Song A");
    player.DeclareFile("/music/b.mp3", 150, "", "");
    player.UserAdd("/music/a.mp3");
    player.UserAdd("/music/b.mp3");
    player.UserShuffle(true);
    player.UserPlayAt(1, 30'000);
    PlayerSource source = SimulatedPlayerSource(player);
    // The live player moves on; the copy does not.
    player.UserClear();
    player.UserStop();

    const PlayerStart start = source.read();
    EXPECT_EQ(start.source, "the simulated player");
    ASSERT_EQ(start.entries.size(), 2u);
    EXPECT_EQ(start.entries[0].path, "/music/a.mp3");
    EXPECT_EQ(start.entries[0].seconds, 200.0);
    EXPECT_EQ(start.entries[0].title, "Song A");
    EXPECT_EQ(start.entries[1].seconds, 150.0);
    EXPECT_EQ(start.current, 1u);
    EXPECT_DOUBLE_EQ(start.elapsed_seconds, 30.0);
    EXPECT_EQ(start.status, PlayerStatus::Playing);
    EXPECT_TRUE(start.shuffle);
    EXPECT_FALSE(start.repeat);
    ASSERT_TRUE(source.lookup("/music/b.mp3"));
    EXPECT_EQ(source.lookup("/music/b.mp3")->seconds, 150.0);
    EXPECT_FALSE(source.lookup("/music/unknown.mp3"));

    player.Vanish();
    const PlayerStart gone = SimulatedPlayerSource(player).read();
    EXPECT_EQ(gone.source, "an empty player: the player does not answer");
    EXPECT_TRUE(gone.entries.empty());
}

TEST_F(LiveRehearsalTest, TheLoopRunnerCallsBackFromTheLoopOnly)
{
    VirtualTime loop(kLate);
    LoopRehearsals runner(Sources(), loop);
    int done = 0;
    int progress = 0;
    Plan last;
    const auto callbacks = [&] {
        RehearsalRunner::Callbacks c;
        c.progress = [&](double) { ++progress; };
        c.done = [&](Plan day) {
            ++done;
            last = std::move(day);
        };
        return c;
    };

    EXPECT_EQ(runner.Start(request_, callbacks()), kLate);
    EXPECT_EQ(done, 0) << "never from inside Start";
    EXPECT_EQ(progress, 0);
    loop.Run(1);
    EXPECT_EQ(done, 1);
    EXPECT_GT(progress, 0);
    EXPECT_TRUE(Has(last, "job 2 \"Late mix\" OK"));

    // A second start replaces the first; a cancelled one calls nothing.
    runner.Start(request_, callbacks());
    runner.Start(request_, callbacks());
    loop.Run(1);
    EXPECT_EQ(done, 2);
    runner.Start(request_, callbacks());
    runner.Cancel();
    loop.Run(1);
    EXPECT_EQ(done, 2);
}

} // namespace
} // namespace tessaril::rehearse
