// The contract's world for MPD: a real mpd in a temporary folder, a real settings store beside
// it, and MpdPlayer reaching it through the store's settings as the program does.
#include "MpdServer.hxx"
#include "PlayerContract.hxx"

#include "platform/posix/PosixLauncher.hxx"
#include "player/mpd/MpdPlayer.hxx"
#include "player/mpd/MpdSettings.hxx"
#include "store/SqliteStore.hxx"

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
    MpdWorld()
    {
        opened_ = SqliteStore::Open(server_.Root() + "/store.db");
        if (!opened_)
            return;
        Store& store = *opened_.store;
        auto set = [&](std::string_view name, const std::string& value) {
            store.WriteValue(Root::LocalMachine, keys::kPlayer, name, value);
        };
        set(keys::player::kFolder, server_.PlayerFolder());
        set(keys::player::kSocket, server_.Socket());
        set(keys::player::kMusicdir, server_.MusicFolder());
        set(keys::player::kProgram, testing::MpdServer::MpdProgram());
        set(keys::player::kTimeout, std::to_string(kTimeoutSeconds));
        // The line input is a long tone outside the music folder: there is no sound card here.
        set(keys::player::kLinein, server_.MakeTone(server_.Root() + "/line.flac", 30, "", ""));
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

private:
    testing::MpdServer server_;
    OpenedStore opened_;
    PosixLauncher launcher_;
    std::unique_ptr<MpdPlayer> player_;
};

const RegisterPlayerKind registered{"Mpd", []() -> std::unique_ptr<PlayerWorld> {
                                        if (testing::MpdServer::MpdProgram().empty() ||
                                            testing::MpdServer::SoxProgram().empty())
                                            return nullptr;
                                        return std::make_unique<MpdWorld>();
                                    }};

} // namespace

} // namespace tessaril::contract
