// A rehearsal of the running program's own day, for its "Rehearse today" window. It is taken
// in two halves: on the user-interface thread, quickly, what only the live program has (a copy
// of its open store through SnapshotStore, never a second open of the file; the time now; the
// next items and due times the window passes; the player, as its source copies it), and then,
// on whatever thread the runner chooses, the rehearsal itself, which touches none of that.
//
// LoopRehearsals runs it without a thread, from a timer of the program's own event loop: in
// virtual time (tessaril-sim) the loop stands still meanwhile. The windowed program runs it on
// a worker thread instead (gui/RehearsalThread).
#pragma once

#include "platform/Clock.hxx"
#include "platform/EventLoop.hxx"
#include "rehearse/Rehearsal.hxx"
#include "sim/SimulatedPlayer.hxx"
#include "store/Store.hxx"
#include "windows/RehearsalRunner.hxx"

#include <functional>
#include <memory>

namespace tessaril::rehearse
{

// How a rehearsal reads the player as it stands. Made on the user-interface thread, which
// copies there whatever of the live program it needs; read and lookup are then called on the
// rehearsal's own thread only, so they own everything they use.
struct PlayerSource {
    std::function<PlayerStart()> read;
    FileLookup lookup;
};

// The running program, as a rehearsal of its day takes it. All must outlive the runner.
struct LiveSources {
    // The program's own open store: copied, never written.
    Store& store;
    Clock& clock;
    // Called on the user-interface thread as each rehearsal starts; empty: an empty player.
    std::function<PlayerSource()> player;
};

class LiveRehearsal
{
public:
    // The first half, on the user-interface thread.
    LiveRehearsal(const LiveSources& sources, const LiveState& request);
    // The moment it rehearses from.
    const DateTime& From() const { return options_.from; }
    // The second, once, on any one thread: the day as the window shows it. progress and
    // cancelled are called on that thread.
    Plan Run(std::function<void(double)> progress, std::function<bool()> cancelled);

private:
    std::unique_ptr<Store> store_;
    Options options_;
    PlayerSource player_;
};

class LoopRehearsals final : public RehearsalRunner
{
public:
    LoopRehearsals(LiveSources sources, EventLoop& loop);
    ~LoopRehearsals() override;

    DateTime Start(const LiveState& request, Callbacks callbacks) override;
    void Cancel() override;

private:
    void Fire();

    LiveSources sources_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<LiveRehearsal> pending_;
    Callbacks callbacks_;
};

// The simulated player as it stands, copied on the spot.
PlayerSource SimulatedPlayerSource(SimulatedPlayer& player);

#ifdef TESSARIL_HAVE_MPD
// MPD as the store's Player settings name it (read now), asked on the rehearsal's own thread
// through a connection of its own: a player that does not answer holds up only the rehearsal.
PlayerSource MpdPlayerSource(Store& store);
#endif

} // namespace tessaril::rehearse
