// Peers that never finish a reply: something on MPD's socket that greets and then sends a line
// every half second for ever, one that drips bytes without ever ending a line, and one that
// answers the first request and then drips. No pass may wait on one longer than the player's
// bound, and the program's jobs still run on their second beside one.
//
// The peer is a thread of the test's with a local socket. It closes every connection once the
// test's hard limit has passed, which ends a read that would otherwise never end: a fault fails
// the test instead of hanging it.
#include "ProgramWithMpd.hxx"

#include "player/mpd/MpdPlayer.hxx"
#include "platform/posix/PosixLauncher.hxx"
#include "store/JobKeys.hxx"
#include "store/RootKeys.hxx"
#include "store/SqliteStore.hxx"
#include "support/TempFolder.hxx"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <future>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tessaril
{
namespace
{

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

enum class Drip {
    Lines,          // "volume: 100" every half second, whatever was asked
    Bytes,          // one byte every 0.2 s, never a line's end
    AnswerThenLines // the first request answered whole, then lines as above
};

class SlowPeer
{
public:
    SlowPeer(std::string socket, Drip drip, double hard_limit_seconds)
        : socket_(std::move(socket)), drip_(drip), limit_(hard_limit_seconds)
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
        ready_ = listener_ >= 0 &&
                 ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 16) == 0;
        if (ready_)
            thread_ = std::thread([this] { Run(); });
    }
    ~SlowPeer()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    bool Ready() const { return ready_; }
    int Connections() const { return connections_; }

private:
    struct Client {
        int fd;
        std::string asked;
        int requests = 0;
        Clock::time_point next;
    };

    void Run()
    {
        const auto start = Clock::now();
        std::vector<Client> clients;
        while (!stop_ && SecondsSince(start) < limit_) {
            std::vector<pollfd> watched{{listener_, POLLIN, 0}};
            for (const Client& c : clients)
                watched.push_back({c.fd, POLLIN, 0});
            ::poll(watched.data(), watched.size(), 20);
            if (watched[0].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    ++connections_;
                    Send(fd, "OK MPD 0.23.5\n");
                    clients.push_back({fd, "", 0, Clock::now() + Pause()});
                }
            }
            for (std::size_t i = 0; i < clients.size(); ++i) {
                Client& c = clients[i];
                if (watched[i + 1].revents & (POLLIN | POLLHUP)) {
                    char buffer[512];
                    const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (got <= 0) {
                        ::close(c.fd);
                        c.fd = -1;
                        continue;
                    }
                    c.asked.append(buffer, static_cast<std::size_t>(got));
                    for (std::size_t end; (end = c.asked.find('\n')) != std::string::npos;) {
                        c.asked.erase(0, end + 1);
                        if (++c.requests == 1 && drip_ == Drip::AnswerThenLines)
                            Send(c.fd, "volume: 100\nstate: stop\nOK\n");
                    }
                }
                const bool dripping = drip_ != Drip::AnswerThenLines || c.requests > 1;
                if (c.fd >= 0 && dripping && Clock::now() >= c.next) {
                    Send(c.fd, drip_ == Drip::Bytes ? "v" : "volume: 100\n");
                    c.next = Clock::now() + Pause();
                }
            }
            std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
        }
        for (const Client& c : clients)
            ::close(c.fd);
    }
    std::chrono::milliseconds Pause() const
    {
        return std::chrono::milliseconds(drip_ == Drip::Bytes ? 200 : 500);
    }
    static void Send(int fd, std::string_view text)
    {
        (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    std::string socket_;
    Drip drip_;
    double limit_;
    int listener_ = -1;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

struct Passes {
    double longest = 0;
    bool ever_running = false;
};

// Passes of the scheduler's kind, one after the other, for that long, on a thread of their own;
// nothing if they did not end within the hard limit.
std::optional<Passes> RunPasses(MpdPlayer& player, double seconds, double hard_limit)
{
    auto passes = std::async(std::launch::async, [&] {
        Passes seen;
        const auto start = Clock::now();
        while (SecondsSince(start) < seconds) {
            const auto pass = Clock::now();
            player.BeginPass();
            seen.ever_running = player.PlayerRunning() || seen.ever_running;
            player.PlayState();
            player.PositionMs();
            player.PlaylistLength();
            player.EndPass();
            seen.longest = std::max(seen.longest, SecondsSince(pass));
        }
        return seen;
    });
    if (passes.wait_for(std::chrono::duration<double>(hard_limit)) != std::future_status::ready)
        return std::nullopt; // the peer's own limit will end the read that holds it
    return passes.get();
}

TEST(SlowPeerTest, APassReturnsWithinItsBoundWhateverThePeerDrips)
{
    static constexpr struct {
        const char* name;
        Drip drip;
        double longest_pass; // seconds; the player's bound is 1 s
    } cases[] = {
        // Never a whole answer: never taken as a connection, so never waited on.
        {"lines for ever", Drip::Lines, 0.3},
        {"bytes without a line's end", Drip::Bytes, 0.3},
        // Taken, then an exchange past its deadline: cut off at the bound.
        {"one answer, then lines for ever", Drip::AnswerThenLines, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        ASSERT_TRUE(folder.Make("slowpeer"));
        const std::string socket = (folder.Path() / "socket").string();
        SlowPeer peer(socket, c.drip, 20);
        ASSERT_TRUE(peer.Ready());
        auto opened = SqliteStore::Open((folder.Path() / "store.db").string());
        ASSERT_TRUE(opened) << opened.error;
        auto set = [&](std::string_view name, const std::string& value) {
            opened.store->WriteValue(Root::LocalMachine, keys::kPlayer, name, value);
        };
        set(keys::player::kSocket, socket);
        set(keys::player::kFolder, (folder.Path() / "player").string() + "/");
        set(keys::player::kTimeout, "1");
        PosixLauncher launcher;
        {
            MpdPlayer player(*opened.store, launcher);
            const auto seen = RunPasses(player, 4, 12);
            ASSERT_TRUE(seen) << "a pass never ended";
            EXPECT_LE(seen->longest, c.longest_pass);
            std::cout << c.name << ": the longest pass " << seen->longest << " s, "
                      << peer.Connections() << " connections\n";
            EXPECT_FALSE(seen->ever_running);
            EXPECT_GE(peer.Connections(), 2); // it was tried again, about once a second
        }
    }
}

// The whole program beside a real MPD, whose socket setting is then pointed at a peer that
// greets and drips lines for ever: the status line goes on, and a job due meanwhile runs on
// its second (its log line carries that second).
TEST(SlowPeerProgramTest, AJobDueBesideAPeerThatNeverFinishesRunsOnItsSecond)
{
    for (Drip drip : {Drip::Lines, Drip::Bytes}) {
        SCOPED_TRACE(drip == Drip::Lines ? "lines" : "bytes");
        testing::ProgramWithMpd station;
        if (!station.Ready())
            GTEST_SKIP() << "mpd or sox is not installed";
        station.SetRoot(keys::root::kAutostart, "no");
        station.SetRoot(keys::root::kLogevents, "yes");
        ASSERT_TRUE(station.StartProgram());
        station.RunFor(std::chrono::milliseconds(300));

        testing::TempFolder folder; // a short path: a socket's name has little room
        ASSERT_TRUE(folder.Make("slowpeer"));
        const std::string socket = (folder.Path() / "socket").string();
        SlowPeer peer(socket, drip, 30);
        ASSERT_TRUE(peer.Ready());
        station.RawStore().WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kSocket,
                                      socket);
        station.Player().ReloadSettings();

        // A job three seconds on that needs nothing of the player.
        const std::time_t due = std::time(nullptr) + 3;
        std::tm local{};
        ::localtime_r(&due, &local);
        char hhmmss[16];
        std::strftime(hhmmss, sizeof hhmmss, "%H:%M:%S", &local);
        auto put = [&](std::string_view name, const std::string& value) {
            station.RawStore().WriteValue(Root::LocalMachine, keys::JobKey(1), name, value);
        };
        put(keys::job::kJobname, "Beside a slow peer");
        put(keys::job::kJobdate, "d");
        put(keys::job::kJobtime, hhmmss);
        put(keys::job::kWafile, "0");
        put(keys::job::kWaclear, "off");
        for (auto off : {keys::job::kJingles, keys::job::kHvr, keys::job::kCuejng,
                         keys::job::kCuehvr, keys::job::kShufjng, keys::job::kShufhvr,
                         keys::job::kLive, keys::job::kCuejob, keys::job::kShutdown,
                         keys::job::kWashuffle, keys::job::kWarepeat})
            put(off, "off");
        station.RawStore().WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kJobno, "1");
        station.RawStore().WriteValue(Root::LocalMachine, keys::kJobs, keys::jobs::kEnabled,
                                      "yes");
        station.App().Windows().jobs.reset.SetText("reset");

        station.Timed().ForgetPasses();
        const auto start = Clock::now();
        station.RunFor(std::chrono::milliseconds(6000));
        // A pass held by the peer would have lasted until the peer gave up.
        EXPECT_LT(SecondsSince(start), 8.0);
        // A pass takes a fraction of a second; on a machine busy with other builds one has
        // been seen to take 1.3 s. Held by the peer, a pass lasted until the peer gave up;
        // one that drips bytes made passes of seconds and skipped the job, which the log
        // line below catches.
        EXPECT_LE(station.Timed().LongestPass(), 2.5);
        EXPECT_GE(station.Timed().PassSeconds().size(), 30u);
        EXPECT_GE(peer.Connections(), 2);

        std::ifstream log(station.Player().PlayerFolder() + "tessaril.log");
        std::stringstream text;
        text << log.rdbuf();
        // OK or FAILED: what matters is that it ran, and when.
        const std::string log_text = text.str();
        const auto line = log_text.find(std::string("| ") + hhmmss + " | ");
        ASSERT_NE(line, std::string::npos) << log_text;
        EXPECT_NE(log_text.substr(line, log_text.find('\n', line) - line).find("Beside a slow peer"),
                  std::string::npos)
            << log_text;
    }
}

} // namespace
} // namespace tessaril
