// Reads MPD's queue as it stands, for a rehearsal to start from: every entry with its length
// and tags, the song on air with its elapsed time, the play state, random and repeat. Also
// answers, from MPD's database, the length of a file in its music folder.
//
// It has a connection of its own, only ever asks, and changes nothing in MPD. Every exchange
// is bounded by the timeout; once MPD fails to answer, the reader asks it nothing more. One
// thread at a time (any thread: it shares nothing with the live program's connection).
#pragma once

#include "rehearse/Rehearsal.hxx"

#include <optional>
#include <string>

struct mpd_connection;

namespace tessaril::rehearse
{

class MpdPlaylistReader
{
public:
    // socket: MPD's local socket, as the Player settings name it.
    MpdPlaylistReader(std::string socket, int timeout_seconds);
    ~MpdPlaylistReader();
    MpdPlaylistReader(const MpdPlaylistReader&) = delete;
    MpdPlaylistReader& operator=(const MpdPlaylistReader&) = delete;

    // The playlist. A player that cannot be reached gives an empty one, its source saying why.
    PlayerStart Read();

    // A file of MPD's music folder, as MPD's database has it; nothing when MPD does not know
    // the file (or cannot be asked).
    std::optional<FileFacts> Lookup(const std::string& path);

private:
    bool Connect();
    void Drop();
    // After an exchange: true when it worked. A refusal by MPD (an unknown file) keeps the
    // connection; a timeout or a broken connection drops it for good.
    bool Settle(bool ok);
    std::string MusicFolder();
    // A queue or database URI as a path on this machine.
    std::string PathOf(const std::string& uri) const;

    std::string socket_;
    unsigned timeout_ms_;
    mpd_connection* connection_ = nullptr;
    bool gave_up_ = false;
    std::string error_;
    std::optional<std::string> music_;
};

} // namespace tessaril::rehearse
