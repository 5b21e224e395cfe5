// MpdPlayer's commands: what changes MPD's queue and playback, and the list written out.
#include "player/mpd/MpdPlayer.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "player/mpd/MpdCall.hxx"

#include <mpd/client.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <set>
#include <thread>

namespace tessaril
{

namespace
{

bool IsPlaylistFile(std::string_view path)
{
    // A local file only: a playlist on a web server is a stream MPD opens when it plays it.
    if (path.find("://") != std::string_view::npos)
        return false;
    std::string lower = Lower(path);
    for (std::string_view ext : {".m3u", ".m3u8", ".pls"}) {
        if (lower.size() > ext.size() &&
            lower.compare(lower.size() - ext.size(), ext.size(), ext.data(), ext.size()) == 0)
            return true;
    }
    return false;
}

// "line://title=Studio Two" shows "Studio Two"; a bare "line://" shows the address itself.
std::string LineTitle(std::string_view address)
{
    std::string lower = Lower(address);
    auto at = lower.find("title=");
    if (at == std::string::npos)
        return std::string(address);
    return std::string(address.substr(at + 6));
}

// Deletes, in one command list already begun, every position of [0, length) that is not kept:
// the ranges between the kept ones, from the last backwards so the positions stay true.
bool SendDeleteAllBut(mpd_connection* c, unsigned length, const std::set<unsigned>& kept)
{
    std::vector<std::pair<unsigned, unsigned>> ranges;
    unsigned start = 0;
    for (unsigned pos : kept) {
        if (pos >= length)
            break;
        if (pos > start)
            ranges.emplace_back(start, pos);
        start = pos + 1;
    }
    if (start < length)
        ranges.emplace_back(start, UINT_MAX);
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        if (!mpd_send_delete_range(c, it->first, it->second))
            return false;
    return true;
}

} // namespace

using namespace mpd_call;

// ---------------------------------------------------------------------------------------------
// Commands: each first brings the state up to date (a notice from MPD, a daemon that came
// back), so it decides on what MPD has now, not on the pass's copy.

void MpdPlayer::SetSwitch(bool Status::*field, bool on, bool (*send)(mpd_connection*, bool))
{
    Guarded([&] {
        Service();
        // Sent only when the switch reads the other way; a player that answers with an error
        // reads neither.
        if (!Usable() || status_.query_failed || (status_.*field) == on)
            return;
        Exchange([&](mpd_connection* c) { return send(c, on); });
        Stale();
    });
}

void MpdPlayer::ShuffleOn()
{
    SetSwitch(&Status::random, true, mpd_run_random);
}

void MpdPlayer::ShuffleOff()
{
    SetSwitch(&Status::random, false, mpd_run_random);
}

void MpdPlayer::RepeatOn()
{
    SetSwitch(&Status::repeat, true, mpd_run_repeat);
}

void MpdPlayer::RepeatOff()
{
    SetSwitch(&Status::repeat, false, mpd_run_repeat);
}

std::string MpdPlayer::AskedMusicDirectory()
{
    // The running MPD's own music folder, which may differ from the setting when the user
    // edited mpd.conf. Only a local client may ask.
    std::string folder;
    if (!Exchange([&](mpd_connection* c) {
            if (!mpd_send_command(c, "config", nullptr))
                return false;
            if (mpd_pair* pair = mpd_recv_pair_named(c, "music_directory")) {
                folder = pair->value;
                mpd_return_pair(c, pair);
            }
            return mpd_response_finish(c);
        }))
        folder.clear();
    return folder;
}

std::string MpdPlayer::ServerMusicDirectory()
{
    std::string folder = AskedMusicDirectory();
    if (folder.empty())
        folder = settings_.musicdir;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool MpdPlayer::AddOne(const std::string& uri)
{
    const auto add = [&](mpd_connection* c) { return mpd_run_add(c, uri.c_str()); };
    if (Exchange(add))
        return true;
    if (command_.Get() == nullptr || uri.empty() || uri[0] != '/')
        return false;
    // MPD knows the files of its music folder only through its database: a file put there
    // since the last scan is refused until it has been scanned. Scan just that file and try
    // again, within the call's bound.
    std::string music = ServerMusicDirectory();
    if (command_.Get() == nullptr || music.empty() ||
        uri.compare(0, music.size() + 1, music + "/") != 0)
        return false;
    std::string relative = uri.substr(music.size() + 1);
    unsigned job = 0;
    if (!Exchange(
            [&](mpd_connection* c) { return (job = mpd_run_update(c, relative.c_str())) != 0; }))
        return false;
    const auto deadline = Clock::now() + std::chrono::seconds(settings_.timeout_seconds);
    while (Clock::now() < deadline) {
        unsigned running = 0;
        // Each poll an exchange of its own.
        if (!Exchange([&](mpd_connection* c) {
                mpd_status* status = mpd_run_status(c);
                if (!status)
                    return false;
                running = mpd_status_get_update_id(status);
                mpd_status_free(status);
                return true;
            }))
            return false;
        if (running == 0 || running > job)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Exchange(add);
}

bool MpdPlayer::AddSavedEntries(const std::string& file)
{
    const std::optional<std::string> text = ReadFileText(file);
    if (!text)
        return false;
    // One entry a line, exactly as written: only the line feed ends a line, since a name may
    // hold a carriage return or begin and end with blanks. A carriage return at the very end
    // is a line end of a list written elsewhere: no file MPD can play ends its name with one.
    std::vector<std::string> entries;
    for (std::size_t at = 0; at < text->size();) {
        std::size_t end = text->find('\n', at);
        if (end == std::string::npos)
            end = text->size();
        std::string line = text->substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            entries.push_back(std::move(line));
    }
    // In command lists of a bounded size (MPD refuses one too large); an entry MPD refuses
    // (a file gone since) ends its list there, and the next list goes on after it.
    constexpr std::size_t kPerList = 256;
    bool added = false;
    for (std::size_t first = 0; first < entries.size();) {
        const std::size_t count = std::min(kPerList, entries.size() - first);
        bool refused = false;
        unsigned failed = 0;
        const bool ok = Exchange([&](mpd_connection* c) {
            bool sent = mpd_command_list_begin(c, false);
            for (std::size_t i = 0; sent && i < count; ++i)
                sent = mpd_send_add(c, entries[first + i].c_str());
            sent = sent && mpd_command_list_end(c) && mpd_response_finish(c);
            if (sent && mpd_connection_get_error(c) == MPD_ERROR_SUCCESS)
                return true;
            // The list's entries before the refused one went in.
            refused = mpd_connection_get_error(c) == MPD_ERROR_SERVER;
            if (refused)
                failed = mpd_connection_get_server_error_location(c);
            return false;
        });
        if (ok) {
            added = true;
            first += count;
            continue;
        }
        // A timeout or a broken connection: nothing more goes in.
        if (!refused || command_.Get() == nullptr)
            return added;
        added = added || failed > 0;
        first += std::min<std::size_t>(failed, count) + 1;
    }
    return added;
}

void MpdPlayer::AddFile(std::string_view path_or_stream)
{
    Guarded([&] {
        // MPD reads an empty name as its music folder's root and would add the whole library.
        if (path_or_stream.empty())
            return;
        // MPD's protocol quotes only '"' and '\': a line break would end the command and
        // what follows it would run as the next one. Nothing of it is sent.
        const bool line = StartsWithNoCase(path_or_stream, "line://");
        if (!PlayerMayTake(path_or_stream) || (line && !PlayerMayTake(settings_.linein))) {
            add_refusal_ =
                AddRefusal{std::string(path_or_stream), std::string(kControlCharacterRefusal)};
            return;
        }
        Service();
        if (!Usable() || status_.query_failed)
            return;
        refusal_.clear();
        // The entry goes in behind whatever follows the song on air now, so the player thread
        // is not told of a new next song. Silence further on goes, so it plays next.
        const std::vector<int> silence = MpdSilenceTail::Ids(status_, true);
        const bool behind_silence = MpdSilenceTail::IsSilenceId(status_, status_.next_id);
        std::string text(path_or_stream);
        bool added = false;
        if (line) {
            int id = -1;
            added = Exchange([&](mpd_connection* c) {
                return (id = mpd_run_add_id(c, settings_.linein.c_str())) >= 0;
            });
            if (added)
                line_titles_[id] = LineTitle(text);
        } else if (text == settings_.folder + "winamp.m3u") {
            added = AddSavedEntries(text);
        } else if (IsPlaylistFile(text)) {
            // MPD reads the playlist itself, relative entries against the playlist's folder.
            added = Exchange([&](mpd_connection* c) { return mpd_run_load(c, text.c_str()); });
        } else {
            added = AddOne(text);
        }
        if (added) {
            DeleteIds(silence);
            if (behind_silence)
                tail_.SetGuard(status_.next_id);
        } else if (command_.Get() != nullptr) {
            // Still connected: MPD answered, and said no.
            std::string why = refusal_.empty() ? std::string("refused") : refusal_;
            for (char& ch : why)
                if (HasControlCharacter(std::string_view(&ch, 1)))
                    ch = ' ';
            add_refusal_ = AddRefusal{text, std::move(why)};
        }
        Stale();
    });
}

void MpdPlayer::ClearPlaylist()
{
    Guarded([&] {
        Service();
        if (!Usable() || status_.query_failed)
            return;
        const Status s = status_;
        const bool silence_on_air = tail_.IsSilence(s) && OnAir(s.state);
        const bool song_on_air = !silence_on_air && OnAir(s.state) && s.has_song && s.song_pos >= 0;
        tail_.SetGuard(-1);
        if (!silence_on_air && !song_on_air) {
            Exchange([](mpd_connection* c) { return mpd_run_clear(c); });
            ForgetAside();
            line_titles_.clear();
            tail_.Forget();
            Stale();
            return;
        }
        // What is on air stays, with the silence queued behind it; the rest goes. Nothing after
        // the song is left in its place, so silence goes in behind it in the same breath: the
        // player thread is never left with nothing after it.
        std::set<unsigned> kept;
        if (song_on_air)
            kept.insert(static_cast<unsigned>(s.song_pos));
        if (tail_.Use())
            for (const auto& piece : s.silence)
                kept.insert(piece.second);
        const std::string file = tail_.Use() && song_on_air ? tail_.FileFor(s) : std::string();
        const int add_silence = file.empty() ? 0 : MpdSilenceTail::Missing(s);
        if (kept.size() < s.queue_length || add_silence > 0) {
            Stale();
            if (!Exchange([&](mpd_connection* c) {
                    return mpd_command_list_begin(c, false) &&
                           SendDeleteAllBut(c, s.queue_length, kept) &&
                           MpdSilenceTail::SendPieces(c, std::max(0, add_silence), file) &&
                           mpd_command_list_end(c) && mpd_response_finish(c);
                }))
                return;
        }
        if (song_on_air && (!SetAside() || aside_id_ != s.song_id)) {
            aside_number_ = s.song_pos + 1;
            aside_id_ = s.song_id;
            aside_uri_ = s.uri;
        }
        // Only the song on air is left; line entries that were cleared are forgotten.
        for (auto it = line_titles_.begin(); it != line_titles_.end();)
            it = it->first == aside_id_ ? std::next(it) : line_titles_.erase(it);
    });
}

void MpdPlayer::StartPlay()
{
    Guarded([&] {
        Service();
        if (!Usable() || status_.query_failed)
            return;
        const Status s = status_;
        // The list's first entry: neither the song set aside nor silence.
        std::set<unsigned> skip;
        for (const auto& piece : s.silence)
            skip.insert(piece.second);
        if (SetAside() && s.song_id == aside_id_ && s.song_pos >= 0)
            skip.insert(static_cast<unsigned>(s.song_pos));
        int first = -1;
        for (unsigned pos = 0; pos < s.queue_length && first < 0; ++pos)
            if (skip.count(pos) == 0)
                first = static_cast<int>(pos);

        // What to start: the song on air again from its beginning, as Winamp's play button
        // does; the list's first entry in place of a song set aside; or, stopped, what MPD
        // would play.
        std::optional<unsigned> position;
        std::optional<unsigned> id;
        const bool silence_on_air = tail_.IsSilence(s) && OnAir(s.state);
        if (silence_on_air) {
            // The end of the queue: the song before the silence is the one on air.
            if (tail_.LastSong() && !SetAside() && tail_.LastSong()->song_id >= 0)
                id = static_cast<unsigned>(tail_.LastSong()->song_id);
            else if (first >= 0)
                position = static_cast<unsigned>(first);
            else
                return;
        } else if (SetAside() && s.song_id == aside_id_) {
            if (first < 0)
                return; // nothing in the list to start; the song set aside plays on
            position = static_cast<unsigned>(first);
        } else if (OnAir(s.state) && s.song_pos >= 0) {
            position = static_cast<unsigned>(s.song_pos);
        } else if (first >= 0 && (s.song_pos < 0 || tail_.IsSilence(s))) {
            position = static_cast<unsigned>(first);
        }
        Stale();
        // Stopped first: a play that has to stop what is on air itself waits, in a song's last
        // moments, for the output to play out what it holds.
        std::vector<int> gone;
        if (SetAside() && s.song_id == aside_id_)
            gone.push_back(aside_id_);
        const bool played = Exchange([&](mpd_connection* c) {
            bool ok = mpd_command_list_begin(c, false) && (!OnAir(s.state) || mpd_send_stop(c));
            if (ok && id)
                ok = mpd_send_play_id(c, *id);
            else if (ok && position)
                ok = mpd_send_play_pos(c, *position);
            else if (ok)
                ok = mpd_send_play(c);
            return ok && SendDeleteIds(c, gone) && mpd_command_list_end(c) &&
                   mpd_response_finish(c);
        });
        if (played && !gone.empty())
            ForgetAside();
        tail_.SetGuard(-1);
        tail_.ResetTail();
    });
}

void MpdPlayer::StopPlay()
{
    Guarded([&] {
        Service();
        if (!Usable())
            return;
        StopHere();
    });
}

int MpdPlayer::WritePlaylist()
{
    last_write_ = PlaylistWrite{false, "MPD does not answer"};
    return Guarded(0, [&] {
        Service();
        if (!Usable())
            return 0;
        const Status s = status_;
        const std::string music = ServerMusicDirectory();
        if (command_.Get() == nullptr)
            return 0;
        std::vector<std::string> lines{"#EXTM3U"};
        int position = 0;
        const bool listed = Exchange([&](mpd_connection* c) {
            if (!mpd_send_list_queue_meta(c))
                return ListingWent(c, false);
            int index = 0;
            while (mpd_song* song = mpd_recv_song(c)) {
                const int id = static_cast<int>(mpd_song_get_id(song));
                std::string uri = mpd_song_get_uri(song);
                if (id != aside_id_ && !tail_.IsSilenceUri(uri)) {
                    if (id == s.song_id)
                        position = index;
                    ++index;
                    Status entry;
                    entry.song_id = id;
                    TakeSong(song, entry);
                    const unsigned ms = mpd_song_get_duration_ms(song);
                    const bool line = line_titles_.count(id) > 0;
                    if (!line && !uri.empty() && uri.find("://") == std::string::npos &&
                        uri[0] != '/')
                        uri = music + "/" + uri;
                    lines.push_back(
                        "#EXTINF:" + std::to_string(ms && !line ? RoundedSeconds(ms) : -1) + "," +
                        DisplayName(entry));
                    lines.push_back(uri);
                }
                mpd_song_free(song);
            }
            return ListingWent(c, mpd_response_finish(c));
        });
        if (!listed)
            return 0;
        int error = 0;
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        // Written beside the old file and renamed over it, so whoever waits for the file never
        // reads half a list.
        const bool written = ReplaceFileContents(settings_.folder + "winamp.m3u", text, &error);
        NoteFileWritten(written, error);
        return static_cast<int>(static_cast<short>(position));
    });
}

bool MpdPlayer::ListingWent(mpd_connection* c, bool ok)
{
    // MPD's own words, or the connection it closed on a reply too long for its output buffer,
    // taken before the exchange is settled, which clears them or drops the connection.
    if (!ok || mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) {
        const char* message = mpd_connection_get_error_message(c);
        last_write_.failure = std::string("MPD did not list its queue: ") +
                              (message != nullptr && *message != '\0' ? message : "no reply");
        ok = false;
    }
    return ok;
}

void MpdPlayer::NoteFileWritten(bool written, int error_number)
{
    if (written)
        last_write_ = PlaylistWrite{true, {}};
    else
        last_write_.failure =
            "winamp.m3u could not be written: " + std::string(std::strerror(error_number));
}

std::optional<Player::PlaylistWrite> MpdPlayer::LastPlaylistWrite()
{
    return last_write_;
}

void MpdPlayer::SetNextEntry(long index)
{
    Guarded([&] {
        Service();
        if (!Usable() || status_.query_failed || index < 0)
            return;
        const Status s = status_;
        // Only a song set aside has no place in the list, and so can be moved in front of any
        // entry without changing the list's order.
        if (!SetAside() || s.song_id != aside_id_ || !OnAir(s.state) || s.song_pos < 0)
            return;
        const std::set<unsigned> not_listed = NotListed(s);
        std::optional<unsigned> target;
        long seen = 0;
        for (unsigned pos = 0; pos < s.queue_length && !target; ++pos)
            if (not_listed.count(pos) == 0 && seen++ == index)
                target = pos;
        if (!target)
            return;
        // The song moves with the piece of silence that follows it, if one does.
        const auto start = static_cast<unsigned>(s.song_pos);
        unsigned end = start + 1;
        if (MpdSilenceTail::IsSilenceId(s, s.next_id) && s.next_pos == static_cast<int>(end))
            ++end;
        if (*target == end)
            return; // it follows already
        const unsigned to = *target > start ? *target - (end - start) : *target;
        Exchange([&](mpd_connection* c) { return mpd_run_move_range(c, start, end, to); });
        Stale();
    });
}

void MpdPlayer::ClosePlayer()
{
    Guarded([&] {
        Service();
        // MPD answers by closing the connection as it shuts down. Waiting for that (within
        // the bound) matters: a client that hangs up at once may be dropped before MPD has
        // read the command. Not settled: the connection is closed here anyway.
        if (Usable())
            Exchange(
                [](mpd_connection* c) {
                    return mpd_send_command(c, "kill", nullptr) && mpd_response_finish(c);
                },
                false);
        command_.Drop(true);
        idle_.Drop(true);
        idle_armed_ = false;
        Stale();
        ForgetAside();
        line_titles_.clear();
        tail_.Forget();
    });
}

} // namespace tessaril
