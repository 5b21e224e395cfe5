/*
 * Sends MPD one command list and reads the replies in the order the commands went out: status,
 * song on air, then the silence search when a folder is given. A failure on the way returns false
 * and can leave s partly filled. ReadStatus does not set read_at, the moment from which
 * ExtrapolatedMs counts to estimate the position between exchanges.
 */
#include "player/mpd/MpdStatus.hxx"

#include <mpd/client.h>

#include <algorithm>
#include <climits>

namespace tessaril
{

namespace
{

std::string Tag(const mpd_song* song, mpd_tag_type type)
{
    const char* value = mpd_song_get_tag(song, type, 0);
    return value ? value : "";
}

int PlayStateOf(mpd_state state)
{
    switch (state) {
    case MPD_STATE_PLAY:
        return 1;
    case MPD_STATE_PAUSE:
        return 3;
    case MPD_STATE_STOP:
        return 0;
    // An unknown state reads as 2, which OnAir takes as neither playing nor paused.
    default:
        return 2;
    }
}

} // namespace

void TakeSong(const mpd_song* song, MpdStatus& into)
{
    into.uri = mpd_song_get_uri(song);
    into.artist = Tag(song, MPD_TAG_ARTIST);
    into.title = Tag(song, MPD_TAG_TITLE);
    into.name = Tag(song, MPD_TAG_NAME);
    into.duration_ms = mpd_song_get_duration_ms(song);
}

bool ReadStatus(mpd_connection* c, std::string_view silence_folder, MpdStatus& s,
                MpdStatusRead& how)
{
    const bool find_silence = !silence_folder.empty();
    // libmpdclient takes a terminated string, which a string_view need not be.
    const std::string folder(silence_folder);
    // The true asks MPD to mark the end of each command's reply, which mpd_response_next relies on
    // below.
    how.sent = mpd_command_list_begin(c, true) && mpd_send_status(c) && mpd_send_current_song(c);
    if (how.sent && find_silence)
        how.sent = mpd_send_command(c, "playlistsearch", "file", folder.c_str(), nullptr);
    how.sent = how.sent && mpd_command_list_end(c);
    if (!how.sent)
        return false;
    mpd_status* status = mpd_recv_status(c);
    if (status == nullptr)
        return false;
    how.got_status = true;
    s.answered = true;
    s.state = PlayStateOf(mpd_status_get_state(status));
    s.queue_length = mpd_status_get_queue_length(status);
    s.song_pos = mpd_status_get_song_pos(status);
    s.song_id = mpd_status_get_song_id(status);
    s.next_id = mpd_status_get_next_song_id(status);
    s.next_pos = mpd_status_get_next_song_pos(status);
    s.elapsed_ms = mpd_status_get_elapsed_ms(status);
    s.total_seconds = mpd_status_get_total_time(status);
    s.random = mpd_status_get_random(status);
    s.repeat = mpd_status_get_repeat(status);
    // The format points into status, so its values are copied before the free; without one,
    // s.audio stays as it was.
    if (const mpd_audio_format* audio = mpd_status_get_audio_format(status))
        s.audio = {audio->sample_rate, audio->bits, audio->channels};
    mpd_status_free(status);

    bool ok = mpd_response_next(c);
    if (!ok)
        return false;
    // Read to the end of the response, so the next one starts where it should.
    while (mpd_song* song = mpd_recv_song(c)) {
        if (!s.has_song) {
            s.has_song = true;
            TakeSong(song, s);
        }
        mpd_song_free(song);
    }
    if (find_silence && (ok = mpd_response_next(c))) {
        // A search finds the folder's name anywhere in a path: only ours count.
        while (mpd_song* song = mpd_recv_song(c)) {
            if (std::string_view(mpd_song_get_uri(song)).starts_with(silence_folder))
                s.silence.emplace_back(static_cast<int>(mpd_song_get_id(song)),
                                       mpd_song_get_pos(song));
            mpd_song_free(song);
        }
    }
    // A null song ends the loops above on an error as well as at the end of a reply, so success is
    // settled only here.
    return ok && mpd_response_finish(c);
}

long long MsSince(MpdStatus::Clock::time_point then)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(MpdStatus::Clock::now() - then)
        .count();
}

// Read at 179500 ms one second ago, a playing song of 180000 ms gives 180000 and a paused one
// 179500. A length of 0 means unknown and sets no limit.
long ExtrapolatedMs(const MpdStatus& s)
{
    long long ms = s.elapsed_ms;
    if (s.state == 1)
        ms += MsSince(s.read_at);
    if (s.duration_ms > 0 && ms > static_cast<long long>(s.duration_ms))
        ms = s.duration_ms;
    return static_cast<long>(std::min<long long>(ms, LONG_MAX));
}

} // namespace tessaril
