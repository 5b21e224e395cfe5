#include "platform/posix/PosixEventLoop.hxx"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace tessaril
{
namespace
{

using Steady = std::chrono::steady_clock;

double MsSince(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Real time: the bounds are wide enough for a loaded machine, tight enough to catch a loop
// that polls coarsely, returns early or never wakes.
TEST(PosixEventLoopTest, PauseFiresDueTimersInOrderAndLastsItsTime)
{
    PosixEventLoop loop;
    std::vector<std::string> events;
    auto repeating = loop.CreateTimer([&] { events.push_back("r"); });
    auto single = loop.CreateTimer([&] { events.push_back("s"); });
    auto destroyed = loop.CreateTimer([&] { events.push_back("never"); });
    repeating->SetInterval(40);
    single->SetInterval(60);
    single->SetSingleShot(true);
    destroyed->SetInterval(10);
    repeating->Start();
    single->Start();
    destroyed->Start();
    destroyed.reset();

    const auto start = Steady::now();
    loop.Pause(130);
    const double took = MsSince(start);

    EXPECT_GE(took, 130);
    EXPECT_LT(took, 400);
    EXPECT_EQ(events, (std::vector<std::string>{"r", "s", "r", "r"}));
    EXPECT_FALSE(single->Active());
    EXPECT_TRUE(repeating->Active());
}

TEST(PosixEventLoopTest, ATimerFiresCloseToItsTime)
{
    PosixEventLoop loop;
    double late_ms = -1;
    const auto start = Steady::now();
    auto timer = loop.CreateTimer([&] {
        late_ms = MsSince(start) - 25;
        loop.Stop();
    });
    timer->SetInterval(25);
    timer->SetSingleShot(true);
    timer->Start();
    loop.Run();
    EXPECT_GE(late_ms, 0);
    EXPECT_LT(late_ms, 15);
}

TEST(PosixEventLoopTest, CallbacksMayPauseStopAndDestroyTheirTimer)
{
    PosixEventLoop loop;
    int inner = 0;
    std::unique_ptr<Timer> fast = loop.CreateTimer([&] { ++inner; });
    fast->SetInterval(5);
    std::unique_ptr<Timer> outer;
    outer = loop.CreateTimer([&] {
        fast->Start();
        loop.Pause(40); // the fast timer keeps firing in here
        fast->Stop();
        outer.reset(); // its own timer, from inside its callback
        loop.Stop();
    });
    outer->SetInterval(10);
    outer->SetSingleShot(true); // a repeating one would be entered again inside its Pause
    outer->Start();

    const auto start = Steady::now();
    loop.Run();
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_GE(inner, 4);
    EXPECT_EQ(outer, nullptr);
    EXPECT_TRUE(loop.Stopped());

    // Stopped stays stopped: Run returns at once.
    const auto again = Steady::now();
    loop.Run();
    EXPECT_LT(MsSince(again), 100);
}

TEST(PosixEventLoopTest, StopFromASignalWakesAnIdleRun)
{
    static PosixEventLoop* loop_for_signal = nullptr;
    PosixEventLoop loop;
    loop_for_signal = &loop;
    auto previous = std::signal(SIGUSR1, [](int) { loop_for_signal->Stop(); });
    const pthread_t main_thread = pthread_self();
    std::thread sender([main_thread] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(main_thread, SIGUSR1);
    });

    const auto start = Steady::now();
    loop.Run(); // no timer at all: only the signal ends it
    const double took = MsSince(start);
    sender.join();
    std::signal(SIGUSR1, previous);
    loop_for_signal = nullptr;

    EXPECT_GE(took, 40);
    EXPECT_LT(took, 2000);
}

} // namespace
} // namespace tessaril
