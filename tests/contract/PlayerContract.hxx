// The world around a player under test: the contract suite drives the player through the
// Player interface and the world through this, the same way for every player.
#pragma once

#include "player/Player.hxx"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tessaril::contract {

class PlayerWorld {
public:
    virtual ~PlayerWorld() = default;

    virtual Player& player() = 0;

    // A real audio file of about that many seconds, with the tags given ("" for none), in a
    // folder the player can read. Returns its full path.
    virtual std::string MakeAudioFile(const std::string& name, double seconds,
                                      const std::string& artist, const std::string& title) = 0;

    // Lets time pass: virtual time for a simulated player, real time for a real one.
    virtual void Advance(double seconds) = 0;

    // Waits until the condition holds, letting time pass, at most max_seconds. True when it
    // held. Real players poll; a fault fails the test instead of hanging it.
    virtual bool WaitUntil(const std::function<bool()>& condition, double max_seconds) = 0;

    // The player program stops answering (SIGSTOP for a real one) / answers again.
    virtual void Freeze() = 0;
    virtual void Thaw() = 0;
    // The player goes away / is started again (a fresh process with the same settings).
    virtual void Kill() = 0;
    virtual void Restart() = 0;

    // The longest any one call may take while the player does not answer, in seconds.
    virtual double CallBound() const = 0;

    // A hand at the player (or another program driving it) stops it / switches its shuffle.
    // False when this world cannot.
    virtual bool UserStop() { return false; }
    virtual bool UserShuffle(bool /*on*/) { return false; }
};

struct PlayerKind {
    std::string name;
    std::function<std::unique_ptr<PlayerWorld>()> make;
};

// Lets test listings name the player instead of dumping its bytes.
inline void PrintTo(const PlayerKind& kind, std::ostream* os)
{
    *os << kind.name;
}

// Each player's file adds itself here at static-initialisation time.
std::vector<PlayerKind>& PlayerKinds();

struct RegisterPlayerKind {
    RegisterPlayerKind(std::string name, std::function<std::unique_ptr<PlayerWorld>()> make)
    {
        PlayerKinds().push_back({std::move(name), std::move(make)});
    }
};

} // namespace tessaril::contract
