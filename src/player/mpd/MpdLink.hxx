// One connection to MPD that is never waited on for long while it is being made. A local socket
// is connected without blocking and MPD's greeting is taken once it has come, so a daemon that
// has stopped answering (or one that was stopped by a signal) costs a call a short look, not a
// timeout. Attempts come at most about once a second, except right after a connection that
// worked was closed from the other end or a player was launched: the player may be back already.
// A host name instead of a local socket is connected the blocking way, within a second.
//
// A local connection is taken only once the peer has also answered a status request whole:
// something that greets and then never finishes a reply (a daemon whose player is stuck, or
// something that only looks like MPD) is never waited on at all. Once taken, every exchange
// has one deadline for its whole reply, however the peer spreads it out: libmpdclient bounds
// each read, so a peer that sends a line every half second would hold a reply open for ever.
// Past the deadline the connection is shut down under libmpdclient, which then fails the
// exchange as it fails on a closed socket, and the link waits before it connects again, as
// after a timeout. User-interface thread only.
#pragma once

#include "player/mpd/MpdDaemon.hxx"

#include <chrono>
#include <memory>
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

    // While one lives on this thread, an exchange begins each time a link's connection is
    // taken (Get) and must end within the link's bound; when the outermost ends, so do the
    // deadlines. Outside one, nothing is bounded but each read.
    class Call
    {
    public:
        Call();
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
    };

    MpdLink();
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
    // The connection while Up; inside a Call, an exchange on it begins.
    mpd_connection* Get();

    // The exchange begun by the last Get is over, or its answer is not waited for (idle):
    // its deadline no longer runs.
    void Settled();
    // Closes. soon: the next attempt may come at once; otherwise not before a second.
    void Drop(bool soon);
    void AllowAttemptNow();

    // The process MPD runs in, as the local socket tells it (nothing for a host name).
    const std::optional<ProcessId>& Peer() const { return peer_; }
    // Something to read (or the other end closed), without waiting.
    bool Readable() const;
    long long Attempts() const { return attempts_; }
    // Exchanges cut off at their deadline since construction.
    long long Overruns() const { return overruns_; }

private:
    class Watch;

    void StartAttempt(Clock::time_point now);
    void TakeGreeting();
    // The answer to the status request sent after the greeting; takes the connection once it
    // is whole.
    void TakeProbe();
    // Reads what has come, without waiting; false when the attempt failed.
    bool ReadSome(std::string& into);
    // Hands the socket, greeted and answering, to libmpdclient.
    void Connect();
    // Takes a new connection as this link's, Up; one that failed to come up is freed instead.
    bool Adopt(mpd_connection* c);
    void Fail(bool soon);

    std::string socket_;
    unsigned timeout_ms_ = 2000;
    State state_ = State::Down;
    int fd_ = -1; // while Connecting
    std::string greeting_;
    std::string probe_; // the answer so far, once the greeting has come
    bool probing_ = false;
    std::unique_ptr<Watch> watch_;
    long long overruns_ = 0;
    bool overran_ = false; // an exchange was cut off: the next Drop is no "soon" one
    Clock::time_point attempt_started_{};
    Clock::time_point next_attempt_{};
    mpd_connection* connection_ = nullptr;
    std::optional<ProcessId> peer_;
    long long attempts_ = 0;
};

} // namespace tessaril
