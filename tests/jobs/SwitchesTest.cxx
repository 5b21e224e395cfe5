/*
 * Checks the jobs, jingles and songs switches, whose state shows in several places at once: a
 * window field, a caption on three windows, a stored value, the status line and the tray menu. The
 * tests call the operations directly, click a button or use the tray command, then compare those
 * places. Clicks and the tray command choose their direction from the caption text, so some tests
 * set a caption by hand to make it disagree with the switch. Virtual time makes the countdown
 * times exact.
 */
#include "jobs/Switches.hxx"

#include "sim/ScriptedDialogs.hxx"
#include "sim/VirtualTime.hxx"
#include "store/JobKeys.hxx"
#include "store/RotationKeys.hxx"
#include "support/TestStore.hxx"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tessaril
{
namespace
{

constexpr auto LM = Root::LocalMachine;

class SwitchesTest : public testing::StoreFixture
{
protected:
    SwitchesTest() : StoreFixture("switches") {}
    void SetUp() override
    {
        // Leaves SetUp at once if the base setup fails, since the lines below dereference store_.
        ASSERT_NO_FATAL_FAILURE(StoreFixture::SetUp());
        // The next-item object has to exist first, as Switches is built on it.
        next_ = std::make_unique<NextItem>(*store_, time_, windows_, random_);
        switches_ = std::make_unique<Switches>(*store_, windows_, *next_, dialogs_);
    }
    void TearDown() override
    {
        // Taken down in reverse order of building, before the base class ends the store they were
        // given.
        switches_.reset();
        next_.reset();
        StoreFixture::TearDown();
    }
    // The store opened again, as the program finds it at its next start.
    void Open()
    {
        // Objects made in SetUp were given the earlier store, so after this call read through
        // store_ and do not operate the switches again.
        store_ = testing::OpenTestStore(dir_ / "store.db");
        ASSERT_NE(store_, nullptr);
    }

    std::string Enabled(std::string_view key)
    {
        // "(missing)" tells a value that was never written from a stored "no".
        return store_->ReadValue(LM, key, "enabled", "(missing)");
    }

    // The captions of one switch's three buttons, Jobs window first.
    std::string Captions(Button MainWindowState::*button)
    {
        // Every caption is followed by a bar, as in "Jobs : ON|Jobs : ON|Jobs : ON|", so one
        // comparison covers the three windows.
        std::string all;
        for (MainWindowState* w : windows_.Main())
            all += (w->*button).Text() + "|";
        return all;
    }

    // The countdown times expected below are counted from 09:00:00.
    VirtualTime time_{{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0}};
    MainWindows windows_;
    RandomNumbers random_{1};
    ScriptedDialogs dialogs_;
    std::unique_ptr<NextItem> next_;
    std::unique_ptr<Switches> switches_;
};

TEST_F(SwitchesTest, EachOperationSetsFieldAllThreeCaptionsAndStore)
{
    // For each switch the "off" row comes before the "on" row, so enabling starts from off and the
    // table ends with all three on, which the status line check after the loop needs. The field is
    // reached through a function because it sits in a different window for each switch, while the
    // button is the same member on all three windows.
    static const struct {
        void (Switches::*operation)();
        Field* (*field)(MainWindows&);
        Button MainWindowState::*button;
        std::string_view key;
        const char* field_text;
        const char* caption;
        const char* stored;
    } cases[] = {
        {&Switches::DisableJobs, [](MainWindows& w) { return &w.jobs.enabjobs; },
         &MainWindowState::Command3, keys::kJobs, "stop", "Jobs : OFF", "no"},
        {&Switches::EnableJobs, [](MainWindows& w) { return &w.jobs.enabjobs; },
         &MainWindowState::Command3, keys::kJobs, "", "Jobs : ON", "yes"},
        {&Switches::DisableJingles, [](MainWindows& w) { return &w.jingles.switch_field; },
         &MainWindowState::Command4, keys::kJingles, "stop", "Jingles : OFF", "no"},
        {&Switches::EnableJingles, [](MainWindows& w) { return &w.jingles.switch_field; },
         &MainWindowState::Command4, keys::kJingles, "", "Jingles : ON", "yes"},
        {&Switches::DisableSongs, [](MainWindows& w) { return &w.hvr.switch_field; },
         &MainWindowState::Command5, keys::kHVRSongs, "stop", "HVR : OFF", "no"},
        {&Switches::EnableSongs, [](MainWindows& w) { return &w.hvr.switch_field; },
         &MainWindowState::Command5, keys::kHVRSongs, "", "HVR : ON", "yes"},
    };
    for (const auto& c : cases) {
        (switches_.get()->*c.operation)();
        EXPECT_EQ(c.field(windows_)->Text(), c.field_text) << c.caption;
        EXPECT_EQ(Captions(c.button),
                  std::string(c.caption) + "|" + c.caption + "|" + c.caption + "|");
        EXPECT_EQ(Enabled(c.key), c.stored) << c.caption;
    }
    // Enabling heavy rotation survives a restart.
    store_.reset();
    // The old store was released just above, so the value read next comes from the reopened file
    // and not from the object that wrote it.
    Open();
    EXPECT_EQ(Enabled(keys::kHVRSongs), "yes");
    EXPECT_EQ(windows_.jobs.lbljobstatus.Text(), "Jobs: ON | Jingles: ON | Heavy Rotation: ON");
}

TEST_F(SwitchesTest, AClickTogglesByTheCaptionOfTheClickedButton)
{
    switches_->EnableJingles();
    // The click comes from the songs window although the switch is the jingles one: any of the
    // three windows can work it.
    switches_->SwitchButtonClick(windows_.hvr, SchedulerSwitch::Jingles);
    EXPECT_EQ(Captions(&MainWindowState::Command4), "Jingles : OFF|Jingles : OFF|Jingles : OFF|");
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "stop");
    EXPECT_EQ(Enabled(keys::kJingles), "no");

    switches_->SwitchButtonClick(windows_.jobs, SchedulerSwitch::Jingles);
    EXPECT_EQ(Captions(&MainWindowState::Command4), "Jingles : ON|Jingles : ON|Jingles : ON|");
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "");

    // Any caption other than the "off" one counts as on.
    static constexpr struct {
        // These are set on one window only. An empty caption and the lower-case "jobs : off" both
        // count as on, so the click turns jobs off and the field reads "stop".
        const char* caption;
        const char* field_after;
    } cases[] = {{"Jobs : ON", "stop"}, {"Jobs : OFF", ""}, {"", "stop"}, {"jobs : off", "stop"}};
    for (const auto& c : cases) {
        windows_.jingles.Command3.SetText(c.caption);
        switches_->SwitchButtonClick(windows_.jingles, SchedulerSwitch::Jobs);
        EXPECT_EQ(windows_.jobs.enabjobs.Text(), c.field_after) << c.caption;
    }
    // The caption alone is changed here, and the click obeys it by enabling songs.
    windows_.hvr.Command5.SetText("HVR : OFF");
    switches_->SwitchButtonClick(windows_.hvr, SchedulerSwitch::Songs);
    EXPECT_EQ(Enabled(keys::kHVRSongs), "yes");
}

TEST_F(SwitchesTest, StatusLineAndTrayCaptionFollowTheSwitches)
{
    switches_->DisableJobs();
    switches_->DisableJingles();
    switches_->DisableSongs();
    for (MainWindowState* w : windows_.Main()) {
        EXPECT_EQ(w->lbljobstatus.Text(), "Jobs: OFF | Jingles: OFF | Heavy Rotation: OFF");
        EXPECT_EQ(w->lbljobstatus.Colour(), kBlack);
    }
    EXPECT_EQ(windows_.tray.mnudis.Text(), "&Enable Scheduler");

    // One switch on is enough to turn the status line dark red and make the tray offer disabling
    // again.
    switches_->EnableSongs();
    for (MainWindowState* w : windows_.Main()) {
        EXPECT_EQ(w->lbljobstatus.Text(), "Jobs: OFF | Jingles: OFF | Heavy Rotation: ON");
        EXPECT_EQ(w->lbljobstatus.Colour(), kDarkRed);
    }
    EXPECT_EQ(windows_.tray.mnudis.Text(), "&Disable Scheduler");
}

TEST_F(SwitchesTest, DisableSchedulerIsOneSwitchForAllThree)
{
    // A mixed start, with jobs alone on, still gives the "&Disable Scheduler" caption, so the
    // first command turns everything off.
    switches_->EnableJobs();
    switches_->DisableJingles();
    switches_->DisableSongs();
    ASSERT_EQ(windows_.tray.mnudis.Text(), "&Disable Scheduler");

    switches_->DisableSchedulerCommand();
    EXPECT_EQ(windows_.jobs.enabjobs.Text(), "stop");
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "stop");
    EXPECT_EQ(windows_.hvr.switch_field.Text(), "stop");
    EXPECT_EQ(Enabled(keys::kJobs), "no");
    EXPECT_EQ(windows_.tray.mnudis.Text(), "&Enable Scheduler");
    // The count is asserted before indexing, and it also shows that one command opens one box.
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    EXPECT_EQ(dialogs_.Boxes()[0].text,
              "Tessaril has been disabled. \nJobs, Jingles and Heavy Rotation songs are now off.");
    EXPECT_EQ(dialogs_.Boxes()[0].title, "Tessaril");
    EXPECT_EQ(dialogs_.Boxes()[0].icon, BoxIcon::Information);
    EXPECT_EQ(dialogs_.Boxes()[0].buttons, BoxButtons::Ok);

    // The second command turns on all three, including jingles and songs, which were off before
    // the first: the earlier mix is not brought back.
    switches_->DisableSchedulerCommand();
    EXPECT_EQ(windows_.jobs.enabjobs.Text(), "");
    EXPECT_EQ(windows_.jingles.switch_field.Text(), "");
    EXPECT_EQ(windows_.hvr.switch_field.Text(), "");
    EXPECT_EQ(Enabled(keys::kJingles), "yes");
    EXPECT_EQ(Enabled(keys::kHVRSongs), "yes");
    EXPECT_EQ(windows_.tray.mnudis.Text(), "&Disable Scheduler");
    ASSERT_EQ(dialogs_.Boxes().size(), 2u);
    EXPECT_EQ(dialogs_.Boxes()[1].text,
              "Tessaril has been enabled. \nJobs, Jingles and Heavy Rotation songs are now on.");

    // Whatever the caption says other than "&Disable Scheduler" means enable.
    switches_->DisableJobs();
    // Jingles and songs are still on here, so the result can only come from the caption text and
    // not from the switch states.
    windows_.tray.mnudis.SetText("something else");
    switches_->DisableSchedulerCommand();
    EXPECT_EQ(windows_.jobs.enabjobs.Text(), "");
    EXPECT_EQ(windows_.tray.mnudis.Text(), "&Disable Scheduler");
}

TEST_F(SwitchesTest, EnablingRestartsTheCountdownDisablingLeavesIt)
{
    // The intervals are in seconds and must be stored before enabling, which works out the next
    // time: 09:00:00 plus 300 gives 09:05:00, and plus 1500 gives 09:25:00.
    store_->WriteValue(LM, keys::kJingles, keys::rotation::kInterval, "300");
    store_->WriteValue(LM, keys::kHVRSongs, keys::rotation::kInterval, "1500");
    switches_->EnableJingles();
    switches_->EnableSongs();
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "09:05:00");
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), "09:25:00");

    // The clock moves to 09:01:40, so a countdown wrongly restarted by disabling would show
    // 09:06:40 instead of 09:05:00.
    time_.Run(100'000);
    switches_->DisableJingles();
    switches_->DisableSongs();
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "09:05:00");
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), "09:25:00");

    // Enabling a list that is on already starts its interval again from now.
    switches_->EnableJingles();
    // One more minute makes it 09:02:40. Restarted from there, jingles are due at 09:07:40 and
    // songs at 09:27:40; had the second enabling been ignored, jingles would still show 09:06:40.
    time_.Run(60'000);
    switches_->EnableJingles();
    switches_->EnableSongs();
    EXPECT_EQ(windows_.jobs.lbljngcnt.Text(), "09:07:40");
    EXPECT_EQ(windows_.jobs.lblhvrcnt.Text(), "09:27:40");
    EXPECT_EQ(windows_.jingles.interval_line.Text(), "Playing a jingle every 5 minutes.");
}

} // namespace
} // namespace tessaril
