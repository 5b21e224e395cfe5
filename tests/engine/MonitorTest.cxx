/*
 * Checks the now-playing monitor from its text helpers up to whole scheduler passes. The first
 * tests feed plain values to the functions that cut titles, shorten them and format times and
 * dates. The later ones run a Monitor and read its effects from the window labels, the watchdog
 * timers and the event log. Some set the fields of a scripted player and call one monitor section
 * directly; others drive the simulated player through virtual time, where each tick saves the
 * previous line in curttl before the monitor runs.
 */
#include "MonitorFixture.hxx"

#include "engine/Notices.hxx"
#include "store/RootKeys.hxx"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tessaril::testing
{
namespace
{

// A player that answers whatever the case says, for the lines the monitor makes of it.
class ScriptedPlayer final : public Player
{
public:
    // While this is false, the title is absent and state, position and length read 0, whatever the
    // fields below hold, so a case can make the player vanish without resetting them.
    bool running = true;
    std::optional<std::string> title;
    // The cases use 1 for playing, 3 for paused and 0 for stopped; 2 stands for a reply the
    // monitor can't use and reports as an error.
    int state = 1;
    long position_ms = 0;
    // A length of -1 means unknown, which is how the cases describe a stream.
    long length_s = 0;

    bool PlayerRunning() override { return running; }
    std::optional<std::string> PlayerWindowTitle() override
    {
        return running ? title : std::nullopt;
    }
    long PlayerVersionNumber() override { return 0x2095; }
    std::string PlayerVersion() override { return "2.95"; }
    void AddFile(std::string_view) override {}
    void ClearPlaylist() override {}
    void StartPlay() override {}
    void StopPlay() override {}
    // A missing player gives the same 0 as a stopped one, yet the two must produce different
    // lines, so the play state alone can't tell the monitor which it is.
    int PlayState() override { return running ? state : 0; }
    long PositionMs() override { return running ? position_ms : 0; }
    long LengthSeconds() override { return running ? length_s : 0; }
    int WritePlaylist() override { return 0; }
    long PlaylistLength() override { return -1; }
    int ShuffleState() override { return 0; }
    int RepeatState() override { return 0; }
    void ShuffleOn() override {}
    void ShuffleOff() override {}
    void RepeatOn() override {}
    void RepeatOff() override {}
    void ClosePlayer() override {}
    std::string ProgramFile() override { return "winamp.exe"; }
    std::string PlayerFolder() override { return "/"; }
    bool LaunchPlayer() override { return true; }
};

TEST(TitleParts, CutsArtistAndTitleFromTheWindowTitle)
{
    // The artist starts after the first period and runs to the next " - "; the title runs from
    // there to the following " - ". Without that second dash the title is empty: in "3. Song -
    // Winamp" the only dash closes the artist, so Song lands there. Because the period is taken
    // wherever it stands, "Dr. Who - Theme - Winamp" without a playlist number loses its "Dr.".
    // The NUL case passes its length of 18 because a plain literal would already end at the NUL.
    static const struct {
        const char* what;
        std::string window_title;
        const char* artist;
        const char* title;
    } cases[] = {
        {"usual form", "12. Artist - Song - Winamp", "Artist", "Song"},
        {"no artist tag", "3. Song - Winamp", "Song", ""},
        {"no period", "Winamp", "", ""},
        {"period in the idle title", "Winamp 2.95", "", ""},
        {"period, no dash", "1. Just a name", "", ""},
        {"blanks trimmed", "7.   Spaced  -   Out   - Winamp", "Spaced", "Out"},
        {"first period only", "4. Dr. Who - Theme - Winamp", "Dr. Who", "Theme"},
        {"no playlist number", "Dr. Who - Theme - Winamp", "Who", "Theme"},
        {"dash inside a word", "5. Jay-Z - 99 Problems - Winamp", "Jay-Z", "99 Problems"},
        {"paused marker after the name", "2. A - B - Winamp [Paused]", "A", "B"},
        {"cut at the first NUL", std::string("1. A - B\0 - Winamp", 18), "A", ""},
    };
    for (const auto& c : cases) {
        const TitleParts parts = ParseTitleParts(c.window_title);
        EXPECT_EQ(parts.artist, c.artist) << c.what;
        EXPECT_EQ(parts.title, c.title) << c.what;
    }
}

TEST(TitleParts, OnlyTheFirst255CharactersAreRead)
{
    // The title's end lies beyond what is read, so no " - " follows it.
    const std::string title = "1. A - " + std::string(250, 't') + " - Winamp";
    // The prefix has 7 characters and the t's bring it to 257, so reading stops after 248 of them.
    // A title with no closing dash comes back empty, not cut short.
    EXPECT_EQ(ParseTitleParts(title), (TitleParts{"A", ""}));
}

TEST(TitleParts, ShorteningForDisplay)
{
    // An artist over 40 characters gets dots but loses letters only beyond 50, so 45 stays whole
    // and still ends in "...". A title of 55 is kept, while one of 60 is cut to 50. The two are
    // then measured as displayed, with the dots and the 3 characters of " - " counted, and if that
    // passes 86 the title is cut to 20 plus dots.
    const std::string a40(40, 'a'), a45(45, 'a'), a60(60, 'a');
    const std::string t55(55, 't'), t60(60, 't'), t40(40, 't');
    static const struct {
        const char* what;
        std::string artist, title, shown_artist, shown_title;
    } cases[] = {
        {"short parts kept", "Artist", "Song", "Artist", "Song"},
        {"limits kept", a40, t40, a40, t40},
        {"artist of 45 whole with dots", a45, "Song", a45 + "...", "Song"},
        {"artist of 60 cut to 50", a60, "", a60.substr(0, 50) + "...", ""},
        {"title of 55 kept", "A", t55, "A", t55},
        {"title of 60 cut to 50", "A", t60, "A", t60.substr(0, 50) + "..."},
        // 53 + 3 + 40 passes 86: the title goes down to 20.
        {"both long", a60, t40, a60.substr(0, 50) + "...", t40.substr(0, 20) + "..."},
        // 44 + 3 + 39 = 86 is not over; one more is.
        {"exactly 86", std::string(41, 'a'), t40.substr(0, 39), std::string(41, 'a') + "...",
         t40.substr(0, 39)},
        {"87", std::string(41, 'a'), t40, std::string(41, 'a') + "...", t40.substr(0, 20) + "..."},
    };
    for (const auto& c : cases) {
        const TitleParts shown = ShortenTitleParts({c.artist, c.title});
        EXPECT_EQ(shown.artist, c.shown_artist) << c.what;
        EXPECT_EQ(shown.title, c.shown_title) << c.what;
    }
}

TEST(MonitorTimes, MinutesAndSecondsAsTheLinesShowThem)
{
    // Seconds are rounded first, with halves going to the even number, and whole hours are
    // dropped: 3725 leaves 125 seconds, shown as 02:05. 3599.6 rounds up to 3600, whose minutes
    // and seconds are both 0. Values from 0 to 86399 give a text; -1 and a full day of 86400 give
    // none.
    static constexpr struct {
        double seconds;
        const char* text; // nullptr: not a time
    } cases[] = {
        {0, "00:00"},     {83.4, "01:23"},  {205, "03:25"},    {82.5, "01:22"}, // half to even
        {83.5, "01:24"},  {3725, "02:05"},  {3599.6, "00:00"}, // hours from the raw seconds
        {86399, "59:59"}, {86400, nullptr}, {-1, nullptr},
    };
    for (const auto& c : cases) {
        const auto text = MinutesSeconds(c.seconds);
        if (c.text)
            EXPECT_EQ(text, std::optional<std::string>(c.text)) << c.seconds;
        else
            EXPECT_FALSE(text) << c.seconds;
    }
    // 205 - 83.4 leaves 121.6 seconds, which rounds to 122, or 02:02.
    EXPECT_EQ(RemainingMinutesSeconds(205, 83.4), "02:02");
    // A position past the end gives -5, and the sign is dropped.
    EXPECT_EQ(RemainingMinutesSeconds(205, 210), "00:05");
    // An unknown length has to be refused by itself: the bare difference of 13 seconds would
    // otherwise pass as a valid time.
    EXPECT_FALSE(RemainingMinutesSeconds(-1, 12));
}

TEST(MonitorDateLine, FullWeekdayDayMonthYear)
{
    // The day is padded to two digits, so 5 becomes 05.
    EXPECT_EQ(DateLine({2010, 3, 5}), "Friday, 05 March 2010");
    EXPECT_EQ(DateLine({2011, 1, 1}), "Saturday, 01 January 2011");
}

// Adds a second monitor that reads the scripted player but shares the windows, live feed, log and
// watchdogs with the fixture's own. A test can use either one and check the same objects
// afterwards.
class MonitorTest : public MonitorFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, because the second monitor is built from the live feed, log and
        // watchdogs created here. Those were built with the simulated player, so any command they
        // send goes there and not to the scripted one.
        MonitorFixture::SetUp();
        scripted_monitor_ =
            std::make_unique<Monitor>(time_, scripted_, windows_, *live_, *log_, *watchdogs_);
    }
    void TearDown() override
    {
        // Released before the base class destroys the live feed, log and watchdogs it was built
        // on.
        scripted_monitor_.reset();
        MonitorFixture::TearDown();
    }

    // The monitor has to write the same two lines to every main window, so each is checked, and
    // the window's name in the message tells which one fell behind.
    void ExpectOnAll(const std::string& play, const std::string& pos, const std::string& what)
    {
        for (MainWindowState* w : windows_.Main()) {
            EXPECT_EQ(w->lblplay.Text(), play) << what << " on " << w->Name();
            EXPECT_EQ(w->lblpos.Text(), pos) << what << " on " << w->Name();
        }
    }

    ScriptedPlayer scripted_;
    std::unique_ptr<Monitor> scripted_monitor_;
};

TEST_F(MonitorTest, LinesForEachStateOfThePlayer)
{
    const std::string long_artist(45, 'a');
    const std::string long_title(60, 't');
    // With no title the dash is left out and two blanks precede the bracket, so an empty artist as
    // well leaves three blanks after the colon. In the playing case 83400 ms is 83.4 s: 01:23
    // played and 02:02 remaining of 205 s. In the hour case 3600 s played shows as 00:00, and the
    // 125 s left as 02:05.
    static const struct {
        const char* what;
        bool running;
        std::string title;
        int state;
        long position_ms;
        long length_s;
        std::string play;
        std::string pos;
    } cases[] = {
        {"playing", true, "12. Artist - Song - Winamp", 1, 83400, 205,
         "Playing : Artist - Song [03:25]", "Played : 01:23  Remaining : 02:02"},
        {"no artist", true, "3. Song - Winamp", 1, 0, 205, "Playing : Song  [03:25]",
         "Played : 00:00  Remaining : 03:25"},
        {"no period", true, "Winamp", 1, 0, 205, "Playing :   [03:25]",
         "Played : 00:00  Remaining : 03:25"},
        {"long parts", true, "1. " + long_artist + " - " + long_title + " - Winamp", 1, 0, 205,
         "Playing : " + long_artist + "... - " + long_title.substr(0, 20) + "... [03:25]",
         "Played : 00:00  Remaining : 03:25"},
        {"long title", true, "1. A - " + long_title + " - Winamp", 1, 0, 205,
         "Playing : A - " + long_title.substr(0, 50) + "... [03:25]",
         "Played : 00:00  Remaining : 03:25"},
        {"an hour or more loses its hours", true, "1. A - B - Winamp", 1, 3'600'000, 3725,
         "Playing : A - B [02:05]", "Played : 00:00  Remaining : 02:05"},
        {"position past the length", true, "1. A - B - Winamp", 1, 210'000, 205,
         "Playing : A - B [03:25]", "Played : 03:30  Remaining : 00:05"},
        {"paused", true, "12. Artist - Song - Winamp [Paused]", 3, 83400, 205,
         "Paused : Artist - Song [03:25]", "Played : 01:23  Remaining : 02:02"},
        {"stream", true, "1. http://radio/ - Winamp", 1, 5000, -1, std::string(kUnknownLengthLine),
         ""},
        // A paused stream has no length to show: both lines keep what they had.
        {"paused stream", true, "1. http://radio/ - Winamp", 3, 5000, -1, "before", "before"},
        {"stopped", true, "1. A - B - Winamp", 0, 0, 205, "Winamp is stopped.", ""},
        {"nonsense reply", true, "1. A - B - Winamp", 2, 0, 205, "Error connecting to Winamp.", ""},
        {"gone", false, "", 0, 0, 0, "Disconnected from Winamp. Start Winamp to reconnect.", ""},
    };
    for (const auto& c : cases) {
        // Both labels start with a marker text, so a line the monitor leaves alone can be told
        // from one it clears. The paused stream depends on this.
        windows_.SetOnAll(&MainWindowState::lblplay, "before");
        windows_.SetOnAll(&MainWindowState::lblpos, "before");
        scripted_.running = c.running;
        scripted_.title = c.title;
        scripted_.state = c.state;
        scripted_.position_ms = c.position_ms;
        scripted_.length_s = c.length_s;
        scripted_monitor_->NowPlayingMonitor();
        ExpectOnAll(c.play, c.pos, c.what);
    }
}

TEST_F(MonitorTest, LiveFeedEndsWhenTheStreamIsNoLongerOnAir)
{
    // The mode outlasts a pause and playback of unknown length. A known length means an ordinary
    // file has taken over, and that ends it, as do a stop, an unusable reply and a missing player.
    static const struct {
        const char* what;
        bool running;
        int state;
        long length_s;
        bool still_on;
        std::string play;
    } cases[] = {
        {"the live stream plays", true, 1, -1, true, std::string(kLiveFeedLine)},
        {"a file of known length plays", true, 1, 205, false, "Playing : A - B [03:25]"},
        {"paused", true, 3, -1, true, "before"},
        {"stopped", true, 0, -1, false, "Winamp is stopped."},
        {"nonsense reply", true, 2, -1, false, "Error connecting to Winamp."},
        {"player gone", false, 0, 0, false, "Disconnected from Winamp. Start Winamp to reconnect."},
    };
    for (const auto& c : cases) {
        // Set anew for each case, because most of the cases end the mode.
        TurnLiveFeedOn();
        windows_.SetOnAll(&MainWindowState::lblplay, "before");
        scripted_.running = c.running;
        scripted_.title = "1. A - B - Winamp";
        scripted_.state = c.state;
        scripted_.length_s = c.length_s;
        scripted_monitor_->NowPlayingMonitor();
        EXPECT_EQ(live_->IsLiveFeedOn(), c.still_on) << c.what;
        EXPECT_EQ(windows_.jobs.lblplay.Text(), c.play) << c.what;
        if (c.play == kLiveFeedLine) {
            EXPECT_EQ(windows_.jobs.lblpos.Text(), "") << c.what;
        }
        // Cases that leave the mode on end it here, so it doesn't carry over into the next one.
        if (live_->IsLiveFeedOn())
            live_->EndLiveFeed();
    }
}

TEST_F(MonitorTest, StoppedPlayerArmsTheSilenceDetectorOnlyForFiveTo599Seconds)
{
    // The range is tested before rounding: 4.9 is refused although it would round to 5. Accepted
    // values are rounded with halves to even, so 6.5 counts from 6 and 7.5 from 8. A leading
    // number is enough, as " 20 s" shows, while text without one does not arm the detector.
    static constexpr struct {
        const char* silencedet;
        int count; // -1: not armed
    } cases[] = {
        {"0", -1}, {"", -1},   {"700", -1},  {"600", -1}, {"4.9", -1}, {"yes", -1},
        {"5", 5},  {"30", 30}, {"599", 599}, {"6.5", 6},  {"7.5", 8},  {" 20 s", 20},
    };
    scripted_.state = 0;
    for (const auto& c : cases) {
        // A detector still running from the case before would not be armed again, and its count
        // would be left as it was.
        watchdogs_->timersilen().Stop();
        // Arming can't produce -7, so finding it afterwards proves the count was not touched.
        windows_.jobs.timercount.SetText("-7");
        windows_.jobs.silencedet.SetText(c.silencedet);
        ShowTimerBanner(windows_, "");
        scripted_monitor_->NowPlayingMonitor();
        if (c.count < 0) {
            EXPECT_FALSE(watchdogs_->timersilen().Active()) << c.silencedet;
            EXPECT_EQ(watchdogs_->TimerCount(), -7) << c.silencedet;
            EXPECT_FALSE(windows_.jobs.lbltimer.Visible()) << c.silencedet;
        } else {
            EXPECT_TRUE(watchdogs_->timersilen().Active()) << c.silencedet;
            EXPECT_EQ(watchdogs_->TimerCount(), c.count) << c.silencedet;
            EXPECT_TRUE(windows_.jobs.lbltimer.Visible()) << c.silencedet;
            // Arming makes the banner visible but puts no text in it; virtual time stands still
            // here, so the countdown has not advanced.
            EXPECT_EQ(windows_.jobs.lbltimer.Text(), "") << c.silencedet;
            EXPECT_FALSE(windows_.hvr.lbltimer.Visible()) << c.silencedet;
        }
    }
    // A running detector is not armed again: its count goes on.
    windows_.jobs.timercount.SetText("3");
    scripted_monitor_->NowPlayingMonitor();
    // The last case left the detector running with a setting of 20, so arming it again would have
    // put 20 here.
    EXPECT_EQ(watchdogs_->TimerCount(), 3);
    EXPECT_FALSE(watchdogs_->timerstartwinamp().Active());
}

TEST_F(MonitorTest, VanishedPlayerArmsTheAutoStartWhenAutostartIsYes)
{
    // Letter case is ignored but the whole text must match, so the trailing blank in "yes " turns
    // the auto-start off.
    static constexpr struct {
        const char* autostart;
        bool armed;
    } cases[] = {{"yes", true}, {"YES", true}, {"no", false}, {"", false}, {"yes ", false}};
    scripted_.running = false;
    for (const auto& c : cases) {
        // Stopped first so that a timer armed by "YES" can't make the following "no" look armed.
        watchdogs_->timerstartwinamp().Stop();
        windows_.jobs.timercount.SetText("0");
        windows_.jobs.autostart.SetText(c.autostart);
        scripted_monitor_->NowPlayingMonitor();
        EXPECT_EQ(watchdogs_->timerstartwinamp().Active(), c.armed) << c.autostart;
        EXPECT_EQ(watchdogs_->TimerCount(), c.armed ? 6 : 0) << c.autostart;
        // The missing player also reports play state 0, so this makes sure it isn't handled as a
        // stopped one as well.
        EXPECT_FALSE(watchdogs_->timersilen().Active()) << c.autostart;
    }
}

TEST_F(MonitorTest, PlayerClosedDuringLiveFeedEndsItAndStartsTheAutoStartCountdown)
{
    windows_.jobs.autostart.SetText("yes");
    TurnLiveFeedOn();
    player_->UserAdd("line://title=Tessaril_Scheduled_Live_Feed");
    player_->UserPlay();
    StartTick();
    // Three passes of 100 ms, enough for the live-feed line to appear while the mode stays on.
    time_.Run(300);
    EXPECT_EQ(windows_.jobs.lblplay.Text(), kLiveFeedLine);
    EXPECT_TRUE(live_->IsLiveFeedOn());

    player_->Vanish();
    // A single pass must do it all: show the disconnected line, clear the position, end the live
    // feed and arm the auto-start. The count is therefore still at its starting value of 6.
    time_.Run(100);
    EXPECT_EQ(windows_.jobs.lblplay.Text(), DisconnectedLine(kWinampNames));
    EXPECT_EQ(windows_.jobs.lblpos.Text(), "");
    EXPECT_FALSE(live_->IsLiveFeedOn());
    EXPECT_TRUE(watchdogs_->timerstartwinamp().Active());
    EXPECT_EQ(watchdogs_->TimerCount(), 6);
    EXPECT_TRUE(windows_.jobs.lbltimer.Visible());
    EXPECT_EQ(windows_.jobs.lbltimer.Text(), "");
}

TEST_F(MonitorTest, EachSongIsLoggedOnceWhenItsPlayingLineFirstAppears)
{
    windows_.jobs.logsongs.SetText("yes");
    player_->DeclareFile("/m/a.mp3", 10, "Artist", "Alpha");
    player_->DeclareFile("/m/b.mp3", 20, "Artist", "Beta");
    player_->UserAdd("/m/a.mp3");
    player_->UserAdd("/m/b.mp3");
    StartTick();
    time_.Run(1000); // stopped
    player_->UserPlay();
    time_.Run(4000);
    player_->UserPause();
    time_.Run(2000);
    player_->UserPlay(); // resumed: not a new song
    // The 10 s song had played for 4 s before the pause, so it has 6 s left and these 8 s reach 2
    // s into the next one.
    time_.Run(8000);     // a ends, b begins
    player_->UserStop();
    time_.Run(1000);
    player_->UserPlay(); // b again, after a stop
    time_.Run(1000);
    player_->Vanish();
    time_.Run(1000);
    player_->ComeBack();
    player_->UserAdd("/m/b.mp3");
    player_->UserPlay(); // after the player was gone
    time_.Run(1000);
    player_->UserAdd("http://radio.example/stream");
    player_->UserStop();
    // Empties the list so that the stream is the sole entry and the next play can't start b.mp3,
    // which has a length and would be logged.
    player_->UserClear();
    player_->UserAdd("http://radio.example/stream");
    player_->UserPlay(); // streams have no length: never logged
    time_.Run(2000);

    // Alpha appears once despite the pause. Beta appears three times: when it follows Alpha, when
    // it is played again after the stop, and when it is played after the player came back.
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                              "Playing : Artist - Alpha [00:10]",
                              "Playing : Artist - Beta [00:20]",
                              "Playing : Artist - Beta [00:20]",
                              "Playing : Artist - Beta [00:20]",
                          }));
}

TEST_F(MonitorTest, NothingIsLoggedUnlessLogsongsIsExactlyYes)
{
    // Unlike autostart, this setting is case-sensitive, so "YES" counts as off.
    for (const char* logsongs : {"no", "YES", ""}) {
        windows_.jobs.logsongs.SetText(logsongs);
        // Stands in for the copy a scheduler pass would take. It stages a change from stopped to
        // playing, which is logged when the setting is "yes", so the setting alone is what keeps
        // the log empty.
        windows_.jobs.curttl.SetText("Winamp is stopped.");
        scripted_.title = "1. A - B - Winamp";
        scripted_.state = 1;
        scripted_.length_s = 100;
        scripted_monitor_->NowPlayingMonitor();
        // Shows that the monitor did reach the playing line, with 100 s as 01:40; otherwise an
        // empty log would prove nothing.
        EXPECT_EQ(windows_.jobs.lblplay.Text(), "Playing : A - B [01:40]");
    }
    // A log file that was never created also reads as no lines, so this holds whether or not the
    // file exists.
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(MonitorTest, ClockDateLineAndDateWatch)
{
    // Half a second before midnight. The clock label must still read 23:59:59, so milliseconds are
    // dropped and not rounded.
    time_.SetWallClock({{2010, 3, 5}, TimeOfDay::Hms(23, 59, 59), 500});
    windows_.jobs.reset.SetText("");
    EXPECT_EQ(windows_.jobs.lbltime.Text(), "22:30:30");
    monitor_->ClockAndDate(); // the first pass finds the design text
    EXPECT_EQ(windows_.jobs.reset.Text(), "reset");
    for (MainWindowState* w : windows_.Main()) {
        EXPECT_EQ(w->lbltime.Text(), "23:59:59") << w->Name();
        EXPECT_EQ(w->lbldate.Text(), "Friday, 05 March 2010") << w->Name();
    }

    // Cleared again so that a "reset" found later can come only from the pass under test.
    windows_.jobs.reset.SetText("");
    // Now 23:59:59.900, still the same date, so the date watch must stay quiet.
    time_.Run(400);
    monitor_->ClockAndDate();
    EXPECT_EQ(windows_.jobs.reset.Text(), "");

    // Now 00:00:00.100 on the next day, so the date line changes and the watch fires.
    time_.Run(200); // midnight
    monitor_->ClockAndDate();
    EXPECT_EQ(windows_.jobs.reset.Text(), "reset");
    for (MainWindowState* w : windows_.Main()) {
        EXPECT_EQ(w->lbltime.Text(), "00:00:00") << w->Name();
        EXPECT_EQ(w->lbldate.Text(), "Saturday, 06 March 2010") << w->Name();
    }
}

TEST_F(MonitorTest, NoDateWatchDuringTheShutdownCountdown)
{
    windows_.jobs.reset.SetText("");
    // The countdown is running before the first pass, which would otherwise find the design text
    // and set "reset" as in the test above. The clock and date line are still updated; only the
    // date watch is held back.
    watchdogs_->tmrshutdown().Start();
    monitor_->ClockAndDate();
    EXPECT_EQ(windows_.jobs.reset.Text(), "");
    EXPECT_EQ(windows_.jobs.lbldate.Text(), "Friday, 05 March 2010");
    EXPECT_EQ(windows_.jobs.lbltime.Text(), "09:00:00");
}

} // namespace
} // namespace tessaril::testing
