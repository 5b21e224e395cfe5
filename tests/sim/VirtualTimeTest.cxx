#include "sim/VirtualTime.hxx"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace tessaril
{
namespace
{

const DateTime kStart{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 0), 0};

// Timers that write "name@ms" into one log, so a test reads the whole order of events.
class VirtualTimeTest : public testing::Test
{
protected:
    std::unique_ptr<Timer> MakeTimer(const std::string& name, double interval_ms,
                                     std::function<void()> also = {})
    {
        auto timer = vt_.CreateTimer([this, name, also] {
            log_.push_back(name + "@" + std::to_string(static_cast<long long>(vt_.NowMs())));
            if (also)
                also();
        });
        timer->SetInterval(interval_ms);
        return timer;
    }

    VirtualTime vt_{kStart};
    std::vector<std::string> log_;
};

using Log = std::vector<std::string>;

TEST_F(VirtualTimeTest, TimersFireInDueOrderTiesInCreationOrder)
{
    auto a = MakeTimer("a", 300);
    auto b = MakeTimer("b", 200);
    auto c = MakeTimer("c", 100);
    // c is started first, but a was created first: at 600 a goes before b and c.
    c->Start();
    b->Start();
    a->Start();
    vt_.Run(600);
    EXPECT_EQ(log_, (Log{"c@100", "b@200", "c@200", "a@300", "c@300", "b@400", "c@400", "c@500",
                         "a@600", "b@600", "c@600"}));
    EXPECT_EQ(vt_.NowMs(), 600);
}

TEST_F(VirtualTimeTest, RepeatingTimerDoesNotDrift)
{
    auto tick = MakeTimer("t", 100);
    tick->Start();
    // Many small uneven steps: the events stay on the grid of the start.
    for (int i = 0; i < 70; ++i)
        vt_.Run(7.3);
    ASSERT_EQ(log_.size(), 5u);
    EXPECT_EQ(log_.back(), "t@500");
    EXPECT_DOUBLE_EQ(*vt_.NextDueMs(), 600);
}

TEST_F(VirtualTimeTest, SingleShotFiresOnceAndStops)
{
    auto once = MakeTimer("once", 100);
    once->SetSingleShot(true);
    once->Start();
    EXPECT_EQ(vt_.ActiveTimers(), 1u);
    vt_.Run(1000);
    EXPECT_EQ(log_, (Log{"once@100"}));
    EXPECT_FALSE(once->Active());
    EXPECT_EQ(vt_.ActiveTimers(), 0u);
    EXPECT_FALSE(vt_.NextDueMs().has_value());
    // Started again, it fires once more, one interval from then.
    once->Start();
    vt_.Run(1000);
    EXPECT_EQ(log_, (Log{"once@100", "once@1100"}));
}

TEST_F(VirtualTimeTest, SingleShotIsStoppedWhenItsCallbackRuns)
{
    std::unique_ptr<Timer> once;
    bool active_inside = true;
    once = MakeTimer("once", 100, [&] { active_inside = once->Active(); });
    once->SetSingleShot(true);
    once->Start();
    vt_.Run(100);
    EXPECT_FALSE(active_inside);
}

TEST_F(VirtualTimeTest, ReAimingRestartsThePeriodFromNow)
{
    auto t = MakeTimer("t", 1000);
    t->Start();
    vt_.Run(700);
    t->SetInterval(500); // active: next event at 700 + 500
    EXPECT_DOUBLE_EQ(*vt_.NextDueMs(), 1200);
    vt_.Run(1300);
    EXPECT_EQ(log_, (Log{"t@1200", "t@1700"}));
    EXPECT_EQ(t->Interval(), 500);

    // A stopped timer keeps its new interval for the next start.
    t->Stop();
    t->SetInterval(100);
    EXPECT_FALSE(t->Active());
    vt_.Run(1000);
    EXPECT_EQ(log_.size(), 2u);
    t->Start(); // now 3000
    vt_.Run(100);
    EXPECT_EQ(log_.back(), "t@3100");

    // Start on a running timer restarts it too.
    vt_.Run(50);
    t->Start();
    vt_.Run(99);
    EXPECT_EQ(log_.back(), "t@3100");
    vt_.Run(1);
    EXPECT_EQ(log_.back(), "t@3250");
}

TEST_F(VirtualTimeTest, CallbackMayStartStopAndReAimTimers)
{
    std::unique_ptr<Timer> b = MakeTimer("b", 50);
    std::unique_ptr<Timer> a = MakeTimer("a", 100, [&] {
        if (b->Active()) {
            b->Stop();
        } else {
            b->Start();
        }
    });
    std::unique_ptr<Timer> self;
    self = MakeTimer("s", 100, [&] { self->SetInterval(self->Interval() * 2); });
    a->Start();
    self->Start();
    vt_.Run(400);
    // a starts b at 100 and stops it at 200, starts it at 300 and stops it at 400; b, older,
    // goes first when both are due. s doubles its own period each time: 100, 300.
    EXPECT_EQ(log_, (Log{"a@100", "s@100", "b@150", "b@200", "a@200", "a@300", "s@300", "b@350",
                         "b@400", "a@400"}));
}

TEST_F(VirtualTimeTest, PauseFiresADueTimerBeforeItReturns)
{
    auto t = MakeTimer("t", 40);
    t->Start();
    bool fired_before_return = false;
    auto outer = MakeTimer("outer", 10, [&] {
        vt_.Pause(100);
        fired_before_return = !log_.empty() && log_.back() == "t@80";
    });
    outer->SetSingleShot(true);
    outer->Start();
    vt_.Run(10);
    EXPECT_TRUE(fired_before_return);
    // The pause took exactly its 100 ms, and the outer Run stopped where the pause ended.
    EXPECT_EQ(vt_.NowMs(), 110);
    EXPECT_EQ(log_, (Log{"outer@10", "t@40", "t@80"}));
}

TEST_F(VirtualTimeTest, PauseAtTopLevelAdvancesExactly)
{
    auto t = MakeTimer("t", 100);
    t->Start();
    vt_.Pause(100);
    EXPECT_EQ(log_, (Log{"t@100"}));
    vt_.Pause(0.5);
    vt_.Pause(0.25);
    EXPECT_DOUBLE_EQ(vt_.NowMs(), 100.75);
    vt_.Pause(-5); // nothing to wait for
    EXPECT_DOUBLE_EQ(vt_.NowMs(), 100.75);
}

TEST_F(VirtualTimeTest, NestedPauseReentersTheSameTimer)
{
    // The tick pauses 250 ms inside its own callback; its next events fall inside that pause,
    // and the callback is entered again there. Only the first entry pauses.
    int depth = 0;
    bool paused = false;
    int deepest = 0;
    std::unique_ptr<Timer> tick;
    tick = MakeTimer("tick", 100, [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        EXPECT_EQ(vt_.PauseDepth(), depth - 1);
        if (!paused) {
            paused = true;
            vt_.Pause(250);
        }
        --depth;
    });
    tick->Start();
    vt_.Run(400);
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(log_, (Log{"tick@100", "tick@200", "tick@300", "tick@400"}));
    EXPECT_EQ(vt_.PauseDepth(), 0);
}

TEST_F(VirtualTimeTest, NestedPausesInsideEachOther)
{
    auto slow = MakeTimer("slow", 30);
    slow->Start();
    auto outer = MakeTimer("outer", 10, [&] {
        auto inner = MakeTimer("inner", 5, [&] { vt_.Pause(40); });
        inner->SetSingleShot(true);
        inner->Start(); // due at 15
        vt_.Pause(20);  // to 30, but the inner pause runs to 55 first
        log_.push_back("outer-done@" + std::to_string(static_cast<long long>(vt_.NowMs())));
    });
    outer->SetSingleShot(true);
    outer->Start();
    vt_.Run(10);
    EXPECT_EQ(log_, (Log{"outer@10", "inner@15", "slow@30", "outer-done@55"}));
}

TEST_F(VirtualTimeTest, WallClockFollowsAndClockChangesMoveOnlyIt)
{
    EXPECT_EQ(vt_.Now(), kStart);
    vt_.Run(1234.5);
    EXPECT_EQ(vt_.Now(), (DateTime{{2010, 3, 5}, TimeOfDay::Hms(9, 0, 1), 234}));

    auto t = MakeTimer("t", 1000);
    t->Start(); // due at monotonic 2234.5
    // The clock is put back an hour: the wall clock jumps, the timer does not.
    vt_.SetWallClock({{2010, 3, 5}, TimeOfDay::Hms(8, 0, 0), 0});
    EXPECT_EQ(vt_.Now(), (DateTime{{2010, 3, 5}, TimeOfDay::Hms(8, 0, 0), 0}));
    EXPECT_DOUBLE_EQ(*vt_.NextDueMs(), 2234.5);
    vt_.Run(1000);
    EXPECT_EQ(log_, (Log{"t@2234"}));
    EXPECT_EQ(vt_.Now(), (DateTime{{2010, 3, 5}, TimeOfDay::Hms(8, 0, 1), 0}));
}

TEST_F(VirtualTimeTest, WallClockCrossesMidnight)
{
    vt_.SetWallClock({{2010, 12, 31}, TimeOfDay::Hms(23, 59, 59), 900});
    vt_.Run(100);
    EXPECT_EQ(vt_.Now(), (DateTime{{2011, 1, 1}, TimeOfDay::Hms(0, 0, 0), 0}));
    vt_.RunUntil({{2011, 1, 2}, TimeOfDay::Hms(10, 0, 0), 0});
    EXPECT_EQ(vt_.Now(), (DateTime{{2011, 1, 2}, TimeOfDay::Hms(10, 0, 0), 0}));
    const double before = vt_.NowMs();
    vt_.RunUntil({{2011, 1, 1}, TimeOfDay::Hms(0, 0, 0), 0}); // in the past: nothing happens
    EXPECT_EQ(vt_.NowMs(), before);
}

TEST_F(VirtualTimeTest, DestroyedTimerNeverFires)
{
    auto a = MakeTimer("a", 100);
    auto b = MakeTimer("b", 100);
    a->Start();
    b->Start();
    a.reset();
    EXPECT_EQ(vt_.ActiveTimers(), 1u);
    vt_.Run(100);
    EXPECT_EQ(log_, (Log{"b@100"}));
}

TEST_F(VirtualTimeTest, TimerMayBeDestroyedDuringRunEvenByItsOwnCallback)
{
    std::unique_ptr<Timer> victim = MakeTimer("victim", 100);
    std::unique_ptr<Timer> killer = MakeTimer("killer", 100, [&] { victim.reset(); });
    std::unique_ptr<Timer> self;
    self = MakeTimer("self", 50, [&] { self.reset(); });
    killer->Start();
    victim->Start(); // due together with killer, but created earlier: fires first once
    self->Start();
    vt_.Run(500);
    EXPECT_EQ(log_, (Log{"self@50", "victim@100", "killer@100", "killer@200", "killer@300",
                         "killer@400", "killer@500"}));
    EXPECT_EQ(self, nullptr);
}

TEST_F(VirtualTimeTest, TimerMayOutliveItsVirtualTime)
{
    std::unique_ptr<Timer> t;
    {
        VirtualTime local;
        t = local.CreateTimer([] {});
        t->SetInterval(10);
        t->Start();
    }
    EXPECT_TRUE(t->Active());
    t.reset();
}

TEST_F(VirtualTimeTest, ZeroIntervalTimerDoesNotHang)
{
    auto once = MakeTimer("once", 0);
    once->SetSingleShot(true);
    once->Start();
    vt_.RunDue();
    EXPECT_EQ(log_, (Log{"once@0"}));

    auto spin = MakeTimer("spin", 0);
    spin->Start();
    vt_.Run(5);
    EXPECT_EQ(log_.size(), 7u); // at 0, 1, 2, 3, 4, 5
}

TEST_F(VirtualTimeTest, ADayOfTicksRunsQuickly)
{
    int ticks = 0;
    auto tick = vt_.CreateTimer([&] { ++ticks; });
    tick->SetInterval(100);
    tick->Start();
    vt_.Run(24.0 * 3600 * 1000);
    EXPECT_EQ(ticks, 864000);
    EXPECT_EQ(vt_.Now().date, (Date{2010, 3, 6}));
}

TEST(VirtualTimeDeathTest, RunInsideACallbackIsAnError)
{
    VirtualTime vt;
    auto t = vt.CreateTimer([&] { vt.Run(10); });
    t->SetInterval(10);
    t->Start();
    EXPECT_DEATH(vt.Run(10), "Run called from inside");
}

} // namespace
} // namespace tessaril
