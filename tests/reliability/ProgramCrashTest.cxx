// The real program and a real MPD: the program is killed (SIGKILL) while a cued jingle waits
// for the song on air, which leaves MPD with that song and the jingle alone. Started again, it
// gives the saved entries back behind the song on air before anything else runs, logs it, and
// forgets the record. Every wait is bounded; the MPD the program started is stopped by its pid.
//
// The test watches only what every front end shares (the store, the event log and MPD), so it
// runs against each build of the program: the headless tessaril and, where the windows are
// built, tessaril2 on the offscreen platform.
#include "MpdServer.hxx"
#include "store/RecoveryKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/RotationKeys.hxx"
#include "store/SqliteStore.hxx"
#include "support/ProgramProcess.hxx"
#include "support/TempFolder.hxx"

#include <mpd/client.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto LM = Root::LocalMachine;

// What MPD plays: its queue, the position on air and whether it plays.
struct Queue {
    std::vector<std::string> uris;
    int current = -1;
    bool playing = false;
};

class Mpd
{
public:
    explicit Mpd(std::string socket) : socket_(std::move(socket)) {}
    ~Mpd()
    {
        if (c_ != nullptr)
            mpd_connection_free(c_);
    }
    Mpd(const Mpd&) = delete;
    Mpd& operator=(const Mpd&) = delete;

    bool Connect()
    {
        c_ = mpd_connection_new(socket_.c_str(), 0, 5000);
        return c_ != nullptr && mpd_connection_get_error(c_) == MPD_ERROR_SUCCESS;
    }

    // The queue replaced by these files, the first one playing.
    bool Play(const std::vector<std::string>& paths)
    {
        if (!mpd_run_clear(c_))
            return false;
        for (const std::string& path : paths)
            if (!mpd_run_add(c_, path.c_str()))
                return false;
        return mpd_run_play_pos(c_, 0);
    }

    std::optional<Queue> Read()
    {
        Queue queue;
        mpd_status* status = mpd_run_status(c_);
        if (status == nullptr)
            return std::nullopt;
        queue.current = mpd_status_get_song_pos(status);
        queue.playing = mpd_status_get_state(status) == MPD_STATE_PLAY;
        mpd_status_free(status);
        if (!mpd_send_list_queue_meta(c_))
            return std::nullopt;
        while (mpd_song* song = mpd_recv_song(c_)) {
            queue.uris.push_back(mpd_song_get_uri(song));
            mpd_song_free(song);
        }
        if (!mpd_response_finish(c_))
            return std::nullopt;
        return queue;
    }

private:
    std::string socket_;
    mpd_connection* c_ = nullptr;
};

// The file names of the entries: MPD names a file of its music folder relative to it or by its
// full path, depending on how it came in.
std::vector<std::string> Names(const std::vector<std::string>& uris)
{
    std::vector<std::string> names;
    for (const std::string& uri : uris)
        names.push_back(fs::path(uri).filename().string());
    return names;
}

struct Program {
    const char* path;
    std::vector<std::string> env;
};

// Test names and failures show the program's file.
void PrintTo(const Program& program, std::ostream* out)
{
    *out << std::filesystem::path(program.path).filename().string();
}

std::vector<Program> Programs()
{
    std::vector<Program> programs{{TESSARIL_PROGRAM, {}}};
#ifdef TESSARIL_PROGRAM2
    programs.push_back(
        {TESSARIL_PROGRAM2, {"QT_QPA_PLATFORM=offscreen", "QT_QPA_OFFSCREEN_NO_GLX=1"}});
#endif
    return programs;
}

class ProgramCrashTest : public ::testing::TestWithParam<Program>
{
protected:
    void SetUp() override
    {
        if (testing::MpdServer::MpdProgram().empty() || testing::MpdServer::SoxProgram().empty())
            GTEST_SKIP() << "needs mpd and sox on PATH";
        ASSERT_TRUE(temp_.Make("crash"));
        home_ = temp_.Path();
        program_ =
            std::make_unique<testing::ProgramProcess>(GetParam().path, home_, GetParam().env);
    }
    void TearDown() override
    {
        program_.reset();
        StopPlayer();
        temp_.Remove();
    }

    fs::path StorePath() const { return home_ / ".config/tessaril/store.db"; }
    fs::path PlayerFolder() const { return home_ / ".local/share/tessaril/player"; }
    fs::path Music() const { return home_ / "Music"; }

    // Waits until the event log has at least that many lines and its last one holds text.
    bool WaitForLog(const std::string& text, std::size_t lines_at_least)
    {
        return testing::WaitFor(
            [&] {
                const std::vector<std::string> lines = LogLines();
                return lines.size() >= lines_at_least &&
                       lines.back().find(text) != std::string::npos;
            },
            seconds(30));
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(testing::ReadAll(PlayerFolder() / "tessaril.log"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string Tone(const std::string& name, double length)
    {
        fs::create_directories(Music());
        const std::string path = (Music() / name).string();
        const bool made =
            testing::RunProgram({testing::MpdServer::SoxProgram(), "-n", "-r", "44100", "-c", "2",
                                 path, "synth", std::to_string(length), "sine", "440"},
                                20);
        EXPECT_TRUE(made) << path;
        return path;
    }

    // Writes values into the store while the program is not running.
    void Set(std::initializer_list<std::array<std::string_view, 3>> values)
    {
        auto opened = SqliteStore::Open(StorePath().string());
        ASSERT_TRUE(opened) << opened.error;
        for (const auto& [key, name, text] : values)
            opened.store->WriteValue(LM, key, name, text);
    }

    void StopPlayer() { testing::StopProcessInPidFile(PlayerFolder() / "pid"); }

    testing::TempFolder temp_;
    fs::path home_;
    std::unique_ptr<testing::ProgramProcess> program_;
};

TEST_P(ProgramCrashTest, AStartAfterAKillInACuedJinglesWaitGivesTheSavedEntriesBack)
{
    const std::string a = Tone("a.wav", 120);
    const std::string b = Tone("b.wav", 20);
    const std::string c = Tone("c.wav", 20);
    const std::string jingle = Tone("jingle.wav", 3);
    Set({{keys::kTessaril, keys::root::kQuickstart, "yes"},
         {keys::kJingles, keys::rotation::kEnabled, "no"},
         {keys::kHVRSongs, keys::rotation::kEnabled, "no"}});

    // A first run brings the station's own MPD up; it plays on after the program has gone.
    ASSERT_TRUE(program_->Start());
    ASSERT_TRUE(WaitForLog(" | OK Tessaril Startup", 1)) << program_->Output();
    ASSERT_TRUE(program_->Stop(SIGTERM, seconds(10))) << program_->Output();
    Mpd mpd((PlayerFolder() / "socket").string());
    ASSERT_TRUE(mpd.Connect());
    ASSERT_TRUE(mpd.Play({a, b, c}));

    // The jingle falls due five seconds after the next start, while a plays: it waits.
    Set({{keys::kJingles, keys::rotation::kEnabled, "yes"},
         {keys::kJingles, "jngno", "1"},
         {keys::kJingles, "jng1", jingle},
         {keys::kJingles, keys::rotation::kInterval, "5"},
         {keys::kJingles, keys::rotation::kCue, "yes"}});
    ASSERT_TRUE(program_->Start());
    {
        auto opened = SqliteStore::Open(StorePath().string());
        ASSERT_TRUE(opened) << opened.error;
        SqliteStore& store = *opened.store;
        ASSERT_TRUE(testing::WaitFor(
            [&] {
                return store.ReadValue(LM, keys::kRecovery, keys::recovery::kUnderway, "") ==
                       "Jingle 1";
            },
            seconds(30)))
            << program_->Output();
        EXPECT_EQ(store.ReadValue(LM, keys::kRecovery, keys::recovery::kPlaylist, ""),
                  (PlayerFolder() / "winamp.m3u").string());
    }
    // The list is emptied right after the record is written; the kill comes once it is.
    std::optional<Queue> queue;
    ASSERT_TRUE(testing::WaitFor(
        [&] {
            queue = mpd.Read();
            return queue && queue->uris.size() == 2;
        },
        seconds(10)));
    program_->Kill();
    ASSERT_TRUE(WIFSIGNALED(program_->Status()));
    queue = mpd.Read();
    ASSERT_TRUE(queue);
    EXPECT_EQ(Names(queue->uris), (std::vector<std::string>{"a.wav", "jingle.wav"}));
    EXPECT_EQ(queue->current, 0);

    // The next jingle is ten minutes away after the start, so nothing else touches the list.
    Set({{keys::kJingles, keys::rotation::kInterval, "600"}});
    const std::size_t lines_before = LogLines().size();
    ASSERT_TRUE(program_->Start());
    // Given back before the start is logged, so before the scheduler runs.
    ASSERT_TRUE(WaitForLog(" | OK Tessaril Startup", lines_before + 2)) << program_->Output();
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), lines_before + 2) << program_->Output();
    EXPECT_NE(
        lines[lines.size() - 2].find(" | OK Saved playlist given back: Jingle 1 was cut short"),
        std::string::npos)
        << lines[lines.size() - 2];

    queue = mpd.Read();
    ASSERT_TRUE(queue);
    // a plays on, the saved entries back in their order around it and the jingle gone; b,
    // which followed a when the jingle was cued, comes next.
    EXPECT_TRUE(queue->playing);
    ASSERT_GE(queue->current, 0);
    ASSERT_LT(static_cast<std::size_t>(queue->current), queue->uris.size());
    std::vector<std::string> names = Names(queue->uris);
    EXPECT_EQ(names[static_cast<std::size_t>(queue->current)], "a.wav");
    const std::vector<std::string> behind(names.begin() + queue->current + 1, names.end());
    EXPECT_EQ(behind, (std::vector<std::string>{"b.wav", "c.wav"}));
    names.erase(names.begin() + queue->current);
    EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    {
        auto opened = SqliteStore::Open(StorePath().string());
        ASSERT_TRUE(opened) << opened.error;
        EXPECT_FALSE(opened.store->KeyExists(LM, keys::kRecovery));
    }
    EXPECT_TRUE(program_->Stop(SIGTERM, seconds(10))) << program_->Output();
}

INSTANTIATE_TEST_SUITE_P(EachProgram, ProgramCrashTest, ::testing::ValuesIn(Programs()),
                         [](const ::testing::TestParamInfo<Program>& param) {
                             return std::filesystem::path(param.param.path).filename().string();
                         });

} // namespace
} // namespace tessaril
