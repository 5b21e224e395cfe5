#include "app/Application.hxx"

#include "engine/SchedulerTick.hxx"
#include "jobs/JobExecution.hxx"
#include "events/ProgramEvents.hxx"
#include "sim/ScriptedDialogs.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"
#include "support/NoSystem.hxx"
#include "support/TestPlayer.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;

class NoLauncher final : public Launcher
{
public:
    bool Launch(const std::string&, const std::vector<std::string>&, bool) override
    {
        return false;
    }
};

std::string Word(ProgramEvent::What what)
{
    using What = ProgramEvent::What;
    switch (what) {
    case What::Fired:
        return "fired";
    case What::CueWaitStarted:
        return "cue-wait";
    case What::CueWaitEnded:
        return "cue-ended";
    case What::CueWaitGivenUp:
        return "cue-given-up";
    case What::PutOff:
        return "put-off";
    case What::Moved:
        return "moved";
    case What::JobRan:
        return "job-ran";
    case What::InsertEnded:
        return "insert-ended";
    case What::ListGivenBack:
        return "list-given-back";
    case What::LiveFeedStarted:
        return "live-started";
    case What::LiveFeedEnded:
        return "live-ended";
    case What::PlayerGone:
        return "player-gone";
    case What::PlayerBack:
        return "player-back";
    case What::PlayerFailed:
        return "player-failed";
    case What::PlayerRelaunched:
        return "player-relaunched";
    case What::SilenceRestarted:
        return "silence-restarted";
    case What::PlayerStopped:
        return "player-stopped";
    case What::PlayerPlaying:
        return "player-playing";
    case What::ShutdownStarted:
        return "shutdown-started";
    case What::SongChanged:
        return "song-changed";
    }
    return "?";
}

// The whole program on virtual time with the simulated player, and a listener that writes down
// each event with the second it came at.
class ProgramEventsTest : public testing::StoreFixture
{
protected:
    ProgramEventsTest() : StoreFixture("events") {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        player_ = testing::MakeTestPlayer(time_, folder_);
        player_->InstallProgramFile();
        Set(keys::kTessaril, keys::root::kQuickstart, "yes");
        Set(keys::kTessaril, keys::root::kAutoplay, "no");
    }
    void TearDown() override
    {
        app_.reset();
        player_.reset();
        StoreFixture::TearDown();
    }

    Application& App()
    {
        if (!app_) {
            FrontEnd front;
            front.own_folder = [] { return std::string("/opt/tessaril"); };
            app_ = std::make_unique<Application>(
                Ports{*store_, time_, time_, dialogs_, *player_, system_, launcher_, screen_},
                std::move(front));
        }
        return *app_;
    }
    void Set(std::string_view key, std::string_view name, std::string_view value)
    {
        store_->WriteValue(LM, key, name, value);
    }
    std::string File(const std::string& name)
    {
        const std::string path = folder_ + name;
        std::ofstream(path) << "audio";
        return path;
    }
    void Job(int n, std::string_view name, std::string_view time,
             std::vector<std::pair<std::string_view, std::string>> values)
    {
        const std::string key = keys::JobKey(n);
        Set(keys::kJobs, keys::jobs::kJobno, std::to_string(n));
        Set(key, keys::job::kJobname, name);
        Set(key, keys::job::kJobdate, "d");
        Set(key, keys::job::kJobtime, time);
        for (const auto& [value, text] : values)
            Set(key, value, text);
    }
    int Listen()
    {
        return App().Events().Listen([this](const ProgramEvent& event) {
            std::string line = FormatTime(time_.Now().time) + " " + Word(event.what);
            if (event.list)
                line += *event.list == RotationKind::Jingles ? " jingle" : " hvr";
            if (event.number != 0)
                line += " " + std::to_string(event.number);
            if (event.what == ProgramEvent::What::JobRan ||
                event.what == ProgramEvent::What::InsertEnded)
                line += event.ok ? " ok" : " failed";
            if (event.by_hand)
                line += " by hand";
            heard_.push_back(line);
        });
    }

    VirtualTime time_{{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0}};
    std::unique_ptr<SimulatedPlayer> player_;
    ScriptedDialogs dialogs_{&time_};
    testing::NoSystem system_;
    NoLauncher launcher_;
    FixedScreen screen_;
    std::unique_ptr<Application> app_;
    std::vector<std::string> heard_;
};

// A day in small: a job plays a song, a jingle comes in while it plays, the list runs dry, the
// silence detector sends play, a live job and a shutdown job. Each event comes once, at its
// second, in the order it happened.
TEST_F(ProgramEventsTest, AListenerHearsTheDayInOrder)
{
    player_->DeclareFile(folder_ + "song.mp3", 60, "Artist", "Song");
    player_->DeclareFile(folder_ + "jingle.mp3", 5, "Station", "Jingle");
    Job(1, "Morning", "09:00:05",
        {{keys::job::kWafile, File("song.mp3")}, {keys::job::kWarepeat, "off"},
         {keys::job::kJingles, "on"}});
    Job(2, "Live", "09:07:00",
        {{keys::job::kLive, "on"}, {keys::job::kWafile, "http://stream.example/live"}});
    Job(3, "Back", "09:08:00", {{keys::job::kWafile, File("song.mp3")}});
    Job(4, "Night", "09:09:00", {{keys::job::kShutdown, "on"}});
    AppendItem(*store_, kJingleList, File("jingle.mp3"));
    Set(keys::kJingles, keys::rotation::kCue, "no");
    Set(keys::kJingles, keys::rotation::kLastone, "1");
    Set(keys::kTessaril, keys::root::kSilencedet, "10");

    ASSERT_EQ(App().Start(), StartupResult::Started);
    Listen();
    time_.Run(10 * 60 * 1000);

    const std::vector<std::string> expected = {
        "09:00:05 fired 1",
        "09:00:05 job-ran 1 ok",
        // The player stood stopped before the job.
        "09:00:05 player-playing",
        "09:00:05 song-changed",
        // The song is the whole list: the player stops, the detector sends play ten seconds
        // later, and the song plays again.
        "09:01:05 player-stopped",
        "09:01:15 silence-restarted 10",
        "09:01:15 player-playing",
        "09:01:15 song-changed",
        "09:02:15 player-stopped",
        "09:02:25 silence-restarted 10",
        "09:02:25 player-playing",
        "09:02:25 song-changed",
        "09:03:25 player-stopped",
        "09:03:35 silence-restarted 10",
        "09:03:35 player-playing",
        "09:03:35 song-changed",
        "09:04:35 player-stopped",
        "09:04:45 silence-restarted 10",
        "09:04:45 player-playing",
        "09:04:45 song-changed",
        // The job asked for cued jingles: the jingle waits for the song on air to end.
        "09:05:05 fired jingle 1",
        "09:05:05 cue-wait jingle 1",
        "09:05:45 song-changed",
        "09:05:45 cue-ended jingle 1",
        "09:05:45 insert-ended jingle 1 ok",
        "09:05:50 song-changed",
        "09:06:50 player-stopped",
        "09:07:00 silence-restarted 10",
        "09:07:00 fired 2",
        "09:07:00 live-started",
        "09:07:00 job-ran 2 ok",
        "09:07:00 player-playing",
        "09:08:00 fired 3",
        "09:08:00 job-ran 3 ok",
        "09:08:00 live-ended",
        "09:08:00 song-changed",
        "09:09:00 fired 4",
        "09:09:00 job-ran 4 failed",
        "09:09:00 shutdown-started",
        "09:09:00 player-stopped",
    };
    EXPECT_EQ(heard_, expected);
}

// The player goes away and the auto-start brings it back; later it answers with an error for
// a while. Each change of what the player does is told once.
TEST_F(ProgramEventsTest, ThePlayerGoingComingBackAndFailingIsToldOnce)
{
    Set(keys::kTessaril, keys::root::kAutostart, "yes");
    ASSERT_EQ(App().Start(), StartupResult::Started);
    time_.Run(2000);
    Listen();
    player_->Vanish();
    time_.Run(20'000);
    player_->FailPlayStateWith(2);
    time_.Run(3000);
    player_->FailPlayStateWith(std::nullopt);
    time_.Run(3000);
    const std::vector<std::string> expected = {
        "09:00:02 player-gone",
        // Six seconds later the auto-start launches it, and it comes up stopped.
        "09:00:08 player-relaunched",
        "09:00:09 player-back",
        "09:00:09 player-stopped",
        "09:00:22 player-failed",
        "09:00:25 player-stopped",
    };
    EXPECT_EQ(heard_, expected);
}

// A job run with the "Run job" button is told as one, and a listener that stops hears no more.
TEST_F(ProgramEventsTest, AJobRunByHandIsToldAsOne)
{
    Job(1, "News", "23:00:00", {{keys::job::kWafile, File("news.mp3")}});
    ASSERT_EQ(App().Start(), StartupResult::Started);
    const int id = Listen();
    const auto run_by_hand = [this] {
        App().Windows().jobs.List1.SetCurrent(0);
        App().Windows().jobs.List1.SetSelected(0, true);
        dialogs_.QueueAnswer(BoxAnswer::Yes);
        App().Tick().RunAsPass([this] { App().Jobs().RunJobCommand(); });
    };
    run_by_hand();
    EXPECT_EQ(heard_, std::vector<std::string>{"09:00:00 job-ran 1 ok by hand"});

    App().Events().StopListening(id);
    run_by_hand();
    EXPECT_EQ(heard_.size(), 1u);
}

} // namespace
} // namespace tessaril
