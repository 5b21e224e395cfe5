// One connection to MPD that is never waited on for long while it is being made. A local socket
// is connected without blocking and MPD's greeting is taken once it has come, so a daemon that
// has stopped answering (or one that was stopped by a signal) costs a call a short look, not a
// timeout. Attempts come at most about once a second, except right after a connection that
// worked was closed from the other end or a player was launched: the player may be back already.
// A host name instead of a local socket is connected the blocking way, within a second.
// User-interface thread only.
#pragma once

#include "player/mpd/MpdDaemon.hxx"

#include <chrono>
#include <optional>
#include <string>

struct mpd_connection;

namespace tessaril
{

class MpdLink
{
public:
    using Clock = std::chrono::steady_clock;
    enum class State { Down, Connecting, Up };

    MpdLink() = default;
    ~MpdLink();
    MpdLink(const MpdLink&) = delete;
    MpdLink& operator=(const MpdLink&) = delete;

    // Where MPD listens, and how long one exchange (and one greeting) may take. A connection
    // to another place is closed.
    void Configure(const std::string& socket, unsigned timeout_ms);

    // Starts an attempt when one is due and takes the greeting when it has come, waiting at
    // most wait_ms for the greeting of an attempt started by this call.
    State Advance(unsigned wait_ms);
    State Current() const { return state_; }
    // The connection while Up.
    mpd_connection* Get() const { return state_ == State::Up ? connection_ : nullptr; }

    // Closes. soon: the next attempt may come at once; otherwise not before a second.
    void Drop(bool soon);
    void AllowAttemptNow();

    // The process MPD runs in, as the local socket tells it (nothing for a host name).
    const std::optional<ProcessId>& Peer() const { return peer_; }
    // Something to read (or the other end closed), without waiting.
    bool Readable() const;
    long long Attempts() const { return attempts_; }

private:
    void StartAttempt(Clock::time_point now);
    void TakeGreeting();
    // Takes a new connection as this link's, Up; one that failed to come up is freed instead.
    bool Adopt(mpd_connection* c);
    void Fail(bool soon);

    std::string socket_;
    unsigned timeout_ms_ = 2000;
    State state_ = State::Down;
    int fd_ = -1; // while Connecting
    std::string greeting_;
    Clock::time_point attempt_started_{};
    Clock::time_point next_attempt_{};
    mpd_connection* connection_ = nullptr;
    std::optional<ProcessId> peer_;
    long long attempts_ = 0;
};

} // namespace tessaril
