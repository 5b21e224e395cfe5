// Reading MPD's state: the status, the song on air and the pieces of silence in the queue, in
// one exchange, and what the player's queries make of it between two reads.
#pragma once

#include "player/mpd/MpdEndOfList.hxx"

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct mpd_connection;
struct mpd_song;

namespace tessaril
{

// What one exchange of status, current song and the silence in the queue tells.
struct MpdStatus {
    using Clock = std::chrono::steady_clock;

    bool answered = false;     // the player answered at all
    bool query_failed = false; // it answered the status request with an error
    int state = 0;             // as PlayState reports it
    unsigned queue_length = 0; // MPD's queue, a song set aside and silence included
    int song_pos = -1;
    int song_id = -1;
    int next_id = -1;
    int next_pos = -1;
    unsigned elapsed_ms = 0;
    unsigned total_seconds = 0;
    bool random = false;
    bool repeat = false;
    bool has_song = false;
    std::string uri;
    std::string artist;
    std::string title;
    std::string name;
    unsigned duration_ms = 0;
    AudioForm audio;                               // of the song on air, once it is decoded
    std::vector<std::pair<int, unsigned>> silence; // queue id and position of each piece
    int number = 0; // the number its title shows, when not its place (a song gone by)
    Clock::time_point read_at{};
};

// How far ReadStatus came: the request went out, the status came back.
struct MpdStatusRead {
    bool sent = false;
    bool got_status = false;
};

// Sends the status request, the current song's and, unless silence_folder is "", the search
// for the pieces of silence in that folder (a path that begins with it), in one command list,
// and reads the whole reply into s. True when all of it came.
bool ReadStatus(mpd_connection* c, std::string_view silence_folder, MpdStatus& s,
                MpdStatusRead& how);

// The song's file, its tags that name it and its length.
void TakeSong(const mpd_song* song, MpdStatus& into);

// Playing or paused, as PlayState reports it: a song is on air.
inline bool OnAir(int state)
{
    return state == 1 || state == 3;
}

long long MsSince(MpdStatus::Clock::time_point then);
// The position carried forward from when the status was read, as far as the song's end.
long ExtrapolatedMs(const MpdStatus& s);

} // namespace tessaril
