/*
 * Checks how NextItem picks the number of the next jingle or song and works out when each list is
 * due. A test puts list lines, check boxes and stored values in place, calls NextItem, then reads
 * the result back from the window fields and the store. Store, windows and random source outlive a
 * single case, so what one case leaves behind is input for the next unless it is cleared or
 * overwritten. The virtual clock stands still at the time given to Start, so an expected due time
 * is a plain sum.
 */
#include "rotation/NextItem.hxx"

#include "base/Time.hxx"
#include "sim/VirtualTime.hxx"
#include "store/RotationKeys.hxx"
#include "store/RotationList.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;

DateTime At(int h, int m, int s, int ms = 0)
{
    return {{2010, 3, 5}, TimeOfDay::Hms(h, m, s), ms};
}

class NextItemTest : public testing::StoreFixture
{
protected:
    NextItemTest() : StoreFixture("next") {}
    void SetUp() override
    {
        // A fatal failure in the base set-up leaves here at once, so Start does not go on to use a
        // store that was not opened.
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        Start(At(9, 0, 0));
    }
    void TearDown() override
    {
        // Goes before the base TearDown because NextItem was built on *store_.
        next_.reset();
        StoreFixture::TearDown();
    }

    // Swaps in a new clock and a new NextItem on it. Store, windows and random source stay, so a
    // test can call this again in mid-run to change the time of day without losing its settings.
    void Start(const DateTime& now)
    {
        // The old NextItem was built on the old clock, which the next assignment destroys, so it
        // has to go first.
        next_.reset();
        time_ = std::make_unique<VirtualTime>(now);
        next_ = std::make_unique<NextItem>(*store_, *time_, windows_, random_);
    }

    // Fills the list with "1. item", "2. item" and so on; a count of 0 leaves it empty.
    void SetLines(RotationKind kind, int count)
    {
        std::vector<std::string> lines;
        for (int i = 1; i <= count; ++i)
            lines.push_back(std::to_string(i) + ". item");
        windows_.Rotation(kind).List1.SetLines(lines);
    }

    // An empty optional leaves the stored value as it is and does not remove it. A case that needs
    // a missing value must delete it first.
    void WriteIntervals(std::optional<std::string> jingles, std::optional<std::string> songs)
    {
        if (jingles)
            store_->WriteValue(LM, keys::kJingles, keys::rotation::kInterval, *jingles);
        if (songs)
            store_->WriteValue(LM, keys::kHVRSongs, keys::rotation::kInterval, *songs);
    }

    // The fallback text tells an absent value apart from one stored as an empty string.
    std::string Stored(std::string_view key, std::string_view name)
    {
        return store_->ReadValue(LM, key, name, "(missing)");
    }

    // Works on the time of day alone: with the clock at 09:00:00, 301 seconds ahead gives
    // "09:05:01".
    std::string Ahead(int seconds) { return FormatTime(AddSeconds(time_->Now().time, seconds)); }

    std::unique_ptr<VirtualTime> time_;
    MainWindows windows_;
    RandomNumbers random_{20100305};
    std::unique_ptr<NextItem> next_;
};

// The next number is the stored one plus 1, or 1 when that would pass the end: with 5 lines "2"
// gives 3 and "5" gives 1. A missing value counts as 1 and so gives 2, text without a number
// counts as 0 and gives 1, and " 3 x" is read as 3. An empty list still yields 1.
TEST_F(NextItemTest, InOrderContinuesAfterLastoneAndWraps)
{
    static constexpr struct {
        int lines;
        const char* lastone; // nullptr: not stored
        const char* next;
    } cases[] = {
        {5, "5", "1"}, {5, "2", "3"},     {3, "7", "1"},   {1, "1", "1"},    {1, "9", "1"},
        {0, "1", "1"}, {5, nullptr, "2"}, {5, "abc", "1"}, {5, " 3 x", "4"},
    };
    for (const auto& c : cases) {
        for (RotationKind kind : {RotationKind::Jingles, RotationKind::Songs}) {
            const std::string_view key = ListOf(kind).key;
            // The case before has stored its own result here, which would hide the nullptr case.
            store_->DeleteValue(LM, key, keys::rotation::kLastone);
            if (c.lastone)
                store_->WriteValue(LM, key, keys::rotation::kLastone, c.lastone);
            SetLines(kind, c.lines);
            if (kind == RotationKind::Jingles)
                next_->ChooseNextJingle();
            else
                next_->ChooseNextSong();
            const std::string label =
                std::to_string(c.lines) + " lines, lastone " + (c.lastone ? c.lastone : "missing");
            EXPECT_EQ(windows_.Rotation(kind).next_field.Text(), c.next) << label;
            EXPECT_EQ(Stored(key, keys::rotation::kLastone), c.next) << label;
        }
    }
}

TEST_F(NextItemTest, ShuffleNeverRepeatsTheLastChoiceAndReachesEveryItem)
{
    // Check1 selects shuffle for its list; left unchecked, as in the test above, the choice goes
    // in order.
    windows_.jingles.Check1.SetChecked(true);
    windows_.hvr.Check1.SetChecked(true);

    // With a single line there is no other number to move to, so the repeat has to be accepted
    // instead of drawing again forever.
    SetLines(RotationKind::Jingles, 1);
    windows_.jingles.next_field.SetText("1");
    next_->ChooseNextJingle();
    EXPECT_EQ(windows_.jingles.next_field.Text(), "1");
    EXPECT_EQ(Stored(keys::kJingles, keys::rotation::kLastone), "1");

    // With two lines, a ban on repeats forces strict alternation between 1 and 2.
    SetLines(RotationKind::Jingles, 2);
    std::string previous = windows_.jingles.next_field.Text();
    for (int i = 0; i < 20; ++i) {
        next_->ChooseNextJingle();
        const std::string now = windows_.jingles.next_field.Text();
        EXPECT_NE(now, previous);
        EXPECT_TRUE(now == "1" || now == "2") << now;
        previous = now;
    }

    SetLines(RotationKind::Songs, 5);
    std::set<std::string> seen;
    previous = windows_.hvr.next_field.Text();
    // With even draws, an item other than the current one is missed with a chance of 3/4 each
    // time, so 200 draws leave one out with a chance of about 1 in 10^25.
    for (int i = 0; i < 200; ++i) {
        next_->ChooseNextSong();
        const std::string now = windows_.hvr.next_field.Text();
        ASSERT_NE(now, previous) << "draw " << i;
        EXPECT_EQ(Stored(keys::kHVRSongs, keys::rotation::kLastone), now);
        seen.insert(now);
        previous = now;
    }
    EXPECT_EQ(seen, (std::set<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(NextItemTest, ShuffleRedrawsWhileTheDrawEqualsTheCurrentChoice)
{
    // Hands out a fixed series and ignores the requested range. The series must hold at least as
    // many numbers as the code under test draws, since at moves on with each call.
    struct Scripted : RandomNumbers {
        std::vector<std::int32_t> draws{3, 3, 3, 2};
        std::size_t at = 0;
        std::int32_t Draw(std::int32_t) override { return draws[at++]; }
    } scripted;
    // Shares store, clock and windows with next_; only the random source differs.
    NextItem next(*store_, *time_, windows_, scripted);
    windows_.jingles.Check1.SetChecked(true);
    SetLines(RotationKind::Jingles, 4);
    windows_.jingles.next_field.SetText("3");
    next.ChooseNextJingle();
    EXPECT_EQ(windows_.jingles.next_field.Text(), "2");
    // The field holds 3, so three draws of 3 are thrown away and the fourth, 2, is taken. Exactly
    // four calls also shows that nothing is drawn after a fitting number.
    EXPECT_EQ(scripted.at, 4u);
}

TEST_F(NextItemTest, RandomItemNumberStaysWithinOneToN)
{
    // A count below 1 is answered with 1, so callers get a usable item number even for an empty
    // list.
    for (std::int32_t n : {0, -1, -32768, 1})
        EXPECT_EQ(next_->RandomItemNumber(n), 1) << n;

    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        const int drawn = next_->RandomItemNumber(6);
        ASSERT_GE(drawn, 1);
        ASSERT_LE(drawn, 6);
        seen.insert(drawn);
    }
    EXPECT_EQ(seen.size(), 6u);

    // The result is capped at 32767 even for a larger count. About two thirds of the range up to
    // 100000 lies above the cap, so 500 draws would show a missing cap almost surely.
    for (int i = 0; i < 500; ++i) {
        const int drawn = next_->RandomItemNumber(100000);
        ASSERT_GE(drawn, 1);
        ASSERT_LE(drawn, 32767);
    }
}

enum class Apply { Jingle, Song, Start };

// Applying one list while running raises both intervals to their floors, 180 seconds for jingles
// and 600 for songs, and then parts a tie: the jingle moves 1 second on, the song 10. At startup
// only the song gives way, so 900 / 900 becomes 900 and 910. The minutes shown are cut, not
// rounded: 301 seconds read as 5 minutes, 910 as 15.
TEST_F(NextItemTest, IntervalsWithFloorsAndTies)
{
    static const struct {
        std::optional<std::string> jingles, songs;
        Apply apply;
        // Expected line and seconds ahead of the list(s) applied; -1: not set by this call.
        const char* jingle_line;
        int jingle_ahead;
        const char* song_line;
        int song_ahead;
    } cases[] = {
        {"120", "1500", Apply::Jingle, "Playing a jingle every 3 minutes.", 180, nullptr, -1},
        {"301", "1500", Apply::Jingle, "Playing a jingle every 5 minutes.", 301, nullptr, -1},
        {"900", "900", Apply::Jingle, "Playing a jingle every 15 minutes.", 901, nullptr, -1},
        {"900", "900", Apply::Song, nullptr, -1, "Playing a HVR song every 15 minutes.", 910},
        {"900", "900", Apply::Start, "Playing a jingle every 15 minutes.", 900,
         "Playing a HVR song every 15 minutes.", 910},
        {std::nullopt, std::nullopt, Apply::Jingle, "Playing a jingle every 5 minutes.", 300,
         nullptr, -1},
        {std::nullopt, std::nullopt, Apply::Song, nullptr, -1,
         "Playing a HVR song every 25 minutes.", 1500},
        {"100", "100", Apply::Song, nullptr, -1, "Playing a HVR song every 10 minutes.", 600},
        // The floor can make a tie: HVR 100 is used as 600.
        {"600", "100", Apply::Jingle, "Playing a jingle every 10 minutes.", 601, nullptr, -1},
        {"600", "100", Apply::Song, nullptr, -1, "Playing a HVR song every 10 minutes.", 610},
        // No floors at startup: an interval of 0 (or no number) falls due at once.
        {"0", "abc", Apply::Start, "Playing a jingle every 0 minutes.", 0,
         "Playing a HVR song every 0 minutes.", 10},
        {"120", "300", Apply::Start, "Playing a jingle every 2 minutes.", 120,
         "Playing a HVR song every 5 minutes.", 300},
    };
    for (const auto& c : cases) {
        // A marker text shows whether a call wrote a field at all, so applying one list is also
        // proved to leave the other list's line and due time alone.
        windows_.jingles.interval_line.SetText("untouched");
        windows_.hvr.interval_line.SetText("untouched");
        windows_.jobs.lbljngcnt.SetText("untouched");
        windows_.jobs.lblhvrcnt.SetText("untouched");
        // WriteIntervals skips empty optionals, so without this the "missing" cases would read the
        // values of the case before.
        store_->DeleteValue(LM, keys::kJingles, keys::rotation::kInterval);
        store_->DeleteValue(LM, keys::kHVRSongs, keys::rotation::kInterval);
        WriteIntervals(c.jingles, c.songs);
        switch (c.apply) {
        case Apply::Jingle:
            next_->ApplyJingleInterval();
            break;
        case Apply::Song:
            next_->ApplySongInterval();
            break;
        case Apply::Start:
            next_->ApplyStartIntervals();
            break;
        }
        const std::string label =
            c.jingles.value_or("missing") + " / " + c.songs.value_or("missing");
        EXPECT_EQ(windows_.jingles.interval_line.Text(),
                  c.jingle_line ? c.jingle_line : "untouched")
            << label;
        // The test is >= 0 because 0 is a real expectation: a zero interval at startup is due at
        // the current time.
        EXPECT_EQ(windows_.jobs.lbljngcnt.Text(),
                  c.jingle_ahead >= 0 ? Ahead(c.jingle_ahead) : "untouched")
            << label;
        EXPECT_EQ(windows_.hvr.interval_line.Text(), c.song_line ? c.song_line : "untouched")
            << label;
        EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(),
                  c.song_ahead >= 0 ? Ahead(c.song_ahead) : "untouched")
            << label;
        // Floors and ties live in memory only.
        EXPECT_EQ(Stored(keys::kJingles, keys::rotation::kInterval),
                  c.jingles.value_or("(missing)"))
            << label;
        EXPECT_EQ(Stored(keys::kHVRSongs, keys::rotation::kInterval), c.songs.value_or("(missing)"))
            << label;
    }
}

TEST_F(NextItemTest, HugeIntervalsAreResetAtStartupOnly)
{
    // Startup replaces 40000 in the store itself, with 180 for jingles and 3600 for songs, unlike
    // the floors, which leave the stored text alone.
    WriteIntervals("40000", "40000");
    next_->ApplyStartIntervals();
    EXPECT_EQ(Stored(keys::kJingles, keys::rotation::kInterval), "180");
    EXPECT_EQ(Stored(keys::kHVRSongs, keys::rotation::kInterval), "3600");
    EXPECT_EQ(windows_.jingles.interval_line.Text(), "Playing a jingle every 3 minutes.");
    EXPECT_EQ(windows_.hvr.interval_line.Text(), "Playing a HVR song every 60 minutes.");
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "09:03:00");
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), "10:00:00");

    // 32766 is still kept.
    WriteIntervals("32766", "1500");
    next_->ApplyStartIntervals();
    EXPECT_EQ(Stored(keys::kJingles, keys::rotation::kInterval), "32766");

    // While running, a job's 600 minutes count in full and stay stored.
    WriteIntervals("36000", "99999999999999999999999");
    next_->ApplyJingleInterval();
    next_->ApplySongInterval();
    EXPECT_EQ(windows_.jingles.interval_line.Text(), "Playing a jingle every 600 minutes.");
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "19:00:00");
    EXPECT_EQ(Stored(keys::kJingles, keys::rotation::kInterval), "36000");
    // The number is far too large for any integer type in use, so only the HH:MM:SS shape of the
    // due time is checked, not its value.
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text().size(), 8u);
}

// Only whole seconds count: 23:59:59.500 plus 180 seconds is shown as 00:02:59, with no rounding
// up.
TEST_F(NextItemTest, DueTimeWrapsPastMidnightAndDropsTheMilliseconds)
{
    static constexpr struct {
        int h, m, s, ms;
        const char* interval;
        const char* due;
    } cases[] = {
        {23, 58, 0, 0, "300", "00:03:00"},
        {23, 58, 0, 999, "300", "00:03:00"},
        {23, 59, 59, 500, "180", "00:02:59"},
        {12, 0, 0, 0, "3600", "13:00:00"},
    };
    for (const auto& c : cases) {
        Start(At(c.h, c.m, c.s, c.ms));
        // The song interval of 1500 equals none of the jingle intervals, so no tie adds a second
        // to the due time.
        WriteIntervals(c.interval, "1500");
        next_->ApplyJingleInterval();
        EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), c.due) << c.interval;
    }
}

} // namespace
} // namespace tessaril
