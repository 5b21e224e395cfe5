// The contract's worlds for MPD: a real mpd in a temporary folder, a real settings store beside
// it, and MpdPlayer reaching it through the store's settings as the program does. "Mpd" plays
// to MPD's null output, as on a server; "MpdSoundServer" to a sound server of its own, as on a
// desktop, whose buffer MPD waits for at the end of its queue.
#include "MpdServer.hxx"
#include "PlayerContract.hxx"

#include "platform/posix/PosixLauncher.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "player/mpd/MpdSettings.hxx"
#include "store/SqliteStore.hxx"

#include <mpd/client.h>

#include <chrono>
#include <thread>

namespace tessaril::contract
{

namespace
{

constexpr int kTimeoutSeconds = 1;

class MpdWorld final : public PlayerWorld
{
public:
    explicit MpdWorld(testing::MpdServer::Output output) : server_(output)
    {
        opened_ = SqliteStore::Open(server_.Root() + "/store.db");
        if (!opened_)
            return;
        Store& store = *opened_.store;
        server_.PointStoreAtIt(store, kTimeoutSeconds);
        // The line input is a long tone outside the music folder: there is no sound card here.
        store.WriteValue(Root::LocalMachine, keys::kPlayer, keys::player::kLinein,
                         server_.MakeTone(server_.Root() + "/line.flac", 30, "", ""));
        player_ = std::make_unique<MpdPlayer>(store, launcher_);
        server_.Start();
    }

    Player& player() override { return *player_; }

    std::string MakeAudioFile(const std::string& name, double seconds, const std::string& artist,
                              const std::string& title) override
    {
        std::string path = server_.MakeTone(name, seconds, artist, title);
        server_.Update(name);
        return path;
    }

    void Advance(double seconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    }

    bool WaitUntil(const std::function<bool()>& condition, double max_seconds) override
    {
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long>(max_seconds * 1000));
        while (true) {
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void Freeze() override { server_.Freeze(); }
    void Thaw() override { server_.Thaw(); }
    void Kill() override { server_.Stop(); }
    void Restart() override { server_.Start(); }

    // One timeout, plus what connecting and the scheduler's own work may add.
    double CallBound() const override { return kTimeoutSeconds + 0.5; }

    bool UserStop() override
    {
        return AsAnotherClient([](mpd_connection* c) { return mpd_run_stop(c); });
    }
    bool UserShuffle(bool on) override
    {
        return AsAnotherClient([on](mpd_connection* c) { return mpd_run_random(c, on); });
    }

private:
    template <typename F> bool AsAnotherClient(F&& command)
    {
        mpd_connection* c = mpd_connection_new(server_.Socket().c_str(), 0, 5000);
        const bool done =
            c != nullptr && mpd_connection_get_error(c) == MPD_ERROR_SUCCESS && command(c);
        if (c != nullptr)
            mpd_connection_free(c);
        return done;
    }

    testing::MpdServer server_;
    OpenedStore opened_;
    PosixLauncher launcher_;
    std::unique_ptr<MpdPlayer> player_;
};

std::unique_ptr<PlayerWorld> MakeWorld(testing::MpdServer::Output output)
{
    if (testing::MpdServer::MpdProgram().empty() || testing::MpdServer::SoxProgram().empty())
        return nullptr;
    if (output == testing::MpdServer::Output::SoundServer &&
        testing::MpdServer::PulseProgram().empty())
        return nullptr;
    return std::make_unique<MpdWorld>(output);
}

const RegisterPlayerKind registered{"Mpd",
                                    [] { return MakeWorld(testing::MpdServer::Output::Null); }};
const RegisterPlayerKind registered_sound{
    "MpdSoundServer", [] { return MakeWorld(testing::MpdServer::Output::SoundServer); }};

} // namespace

} // namespace tessaril::contract
