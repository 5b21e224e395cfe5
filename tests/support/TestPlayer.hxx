// The simulated player as most tests use it, on virtual time.
#pragma once

#include "sim/SimulatedPlayer.hxx"
#include "sim/VirtualTime.hxx"

#include <memory>
#include <string>
#include <utility>

namespace tessaril::testing
{

// The simulated player under MPD's names, as the Linux program's texts name its player.
class MpdNamedPlayer : public SimulatedPlayer
{
public:
    using SimulatedPlayer::SimulatedPlayer;
    PlayerNames Names() const override { return kMpdNames; }
};

// A player whose clock reads time's milliseconds, cut to whole ones, and whose waits pass on
// time's loop. time must outlive it.
template <class P = SimulatedPlayer>
inline std::unique_ptr<P> MakeTestPlayer(VirtualTime& time, std::string folder)
{
    auto player = std::make_unique<P>([&time] { return static_cast<long long>(time.NowMs()); },
                                      std::move(folder));
    player->SetEventLoop(&time);
    return player;
}

} // namespace tessaril::testing
