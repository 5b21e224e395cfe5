// The simulated player's world: virtual time, files that exist only as declared lengths and
// tags, and a player folder in a real temporary folder so winamp.m3u is a real file.
#include "PlayerContract.hxx"

#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tessaril::contract
{

namespace
{

// The steps WaitUntil lets time pass in: finer than any length or delay a case uses.
constexpr double kStepMs = 10;

std::filesystem::path MakeTempFolder()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessaril-simworld-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

class SimulatedWorld : public PlayerWorld
{
public:
    SimulatedWorld()
        : root_(MakeTempFolder()),
          player_([this] { return std::llround(time_.NowMs()); }, PlayerFolderText())
    {
        std::filesystem::create_directories(root_ / "player");
        std::filesystem::create_directories(root_ / "music");
        player_.SetEventLoop(&time_);
        // The file comes a little after the request, so a caller that does not wait for it
        // fails here as it would against a real player.
        player_.SetWritePlaylistDelayMs(200);
        player_.InstallProgramFile();
    }

    ~SimulatedWorld() override
    {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    Player& player() override { return player_; }

    std::string MakeAudioFile(const std::string& name, double seconds, const std::string& artist,
                              const std::string& title) override
    {
        const std::string path = (root_ / "music" / name).string();
        std::ofstream(path, std::ios::binary) << "audio";
        player_.DeclareFile(path, seconds, artist, title);
        return path;
    }

    void Advance(double seconds) override { time_.Run(seconds * 1000); }

    bool WaitUntil(const std::function<bool()>& condition, double max_seconds) override
    {
        for (double waited = 0;; waited += kStepMs) {
            if (condition())
                return true;
            if (waited >= max_seconds * 1000)
                return false;
            time_.Run(kStepMs);
        }
    }

    void Freeze() override { player_.Freeze(); }
    void Thaw() override { player_.Thaw(); }
    void Kill() override { player_.Vanish(); }
    // Through the launch, so the window comes up only after the launch delay.
    void Restart() override { player_.LaunchPlayer(); }

    double CallBound() const override { return 0.05; }

    bool UserStop() override
    {
        player_.UserStop();
        return true;
    }
    bool UserShuffle(bool on) override
    {
        player_.UserShuffle(on);
        return true;
    }

private:
    std::string PlayerFolderText() const { return (root_ / "player").string() + "/"; }

    std::filesystem::path root_;
    VirtualTime time_;
    SimulatedPlayer player_;
};

const RegisterPlayerKind registered("Simulated", [] {
    return std::unique_ptr<PlayerWorld>(std::make_unique<SimulatedWorld>());
});

} // namespace

} // namespace tessaril::contract
