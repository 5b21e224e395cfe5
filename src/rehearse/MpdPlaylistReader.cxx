/*
 * Asks a running MPD over its local socket for the queue and for facts about single files, by way
 * of libmpdclient. Read and Lookup connect on first use and ask for the music folder before
 * anything else, since queue URIs are relative to it. Each answer is read to its end and finished
 * before the next command, and Settle then decides whether the connection stays. Once gave_up_ is
 * set no new connection is tried, and the methods tell that state by connection_ being null.
 */
#include "rehearse/MpdPlaylistReader.hxx"

#include <mpd/client.h>

#include <utility>

namespace tessaril::rehearse
{

namespace
{

// Takes the first value of a tag that may have several, and an empty text when there is none. The
// result is a copy, as the pointer belongs to the song, which the callers free.
std::string Tag(const mpd_song* song, mpd_tag_type type)
{
    const char* value = mpd_song_get_tag(song, type, 0);
    return value ? value : "";
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

// Timeouts below one second become 1000 ms; libmpdclient would read 0 as its own default.
MpdPlaylistReader::MpdPlaylistReader(std::string socket, int timeout_seconds)
    : socket_(std::move(socket)),
      timeout_ms_(static_cast<unsigned>(timeout_seconds < 1 ? 1 : timeout_seconds) * 1000)
{
}

MpdPlaylistReader::~MpdPlaylistReader()
{
    Drop();
}

bool MpdPlaylistReader::Connect()
{
    if (connection_)
        return true;
    if (gave_up_)
        return false;
    // A name that is not an absolute path would be taken for a host name: only the local
    // socket is meant.
    if (socket_.empty() || socket_[0] != '/') {
        gave_up_ = true;
        error_ = "no local socket";
        return false;
    }
    mpd_connection* c = mpd_connection_new(socket_.c_str(), 0, timeout_ms_);
    // A failed connection still comes back as an object that carries the error and must be freed;
    // null means only that memory ran out. The message is copied before the object goes.
    if (c == nullptr || mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) {
        error_ = c ? mpd_connection_get_error_message(c) : "out of memory";
        if (c)
            mpd_connection_free(c);
        gave_up_ = true;
        return false;
    }
    connection_ = c;
    return true;
}

void MpdPlaylistReader::Drop()
{
    if (connection_) {
        mpd_connection_free(connection_);
        connection_ = nullptr;
    }
}

bool MpdPlaylistReader::Settle(bool ok)
{
    if (!connection_)
        return false;
    if (ok && mpd_connection_get_error(connection_) == MPD_ERROR_SUCCESS)
        return true;
    // A refusal by the server leaves the connection usable once the error is cleared. Whatever
    // else went wrong falls through to giving up.
    if (mpd_connection_get_error(connection_) == MPD_ERROR_SERVER &&
        mpd_connection_clear_error(connection_))
        return false;
    // Copied before Drop, which frees the connection that owns the message.
    error_ = mpd_connection_get_error_message(connection_);
    Drop();
    gave_up_ = true;
    return false;
}

std::string MpdPlaylistReader::MusicFolder()
{
    if (music_)
        return *music_;
    std::string folder;
    // Only a local client may ask; the answer is the running MPD's own folder.
    if (Connect() && mpd_send_command(connection_, "config", nullptr)) {
        if (mpd_pair* pair = mpd_recv_pair_named(connection_, "music_directory")) {
            folder = pair->value;
            mpd_return_pair(connection_, pair);
        }
        // A refused or broken answer counts as no folder, even if a pair had already arrived.
        if (!Settle(mpd_response_finish(connection_)))
            folder.clear();
    } else {
        Settle(false);
    }
    // Lookup and PathOf add the slash themselves, so "/srv/music/" becomes "/srv/music". A lone
    // "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // A refusal is remembered as an empty folder and not asked again; a lost connection is not
    // remembered here.
    if (connection_)
        music_ = folder;
    return folder;
}

std::string MpdPlaylistReader::PathOf(const std::string& uri) const
{
    if (StartsWith(uri, "file://"))
        return uri.substr(7);
    if (uri.empty() || uri[0] == '/' || uri.find("://") != std::string::npos)
        return uri;
    return music_ && !music_->empty() ? *music_ + "/" + uri : uri;
}

PlayerStart MpdPlaylistReader::Read()
{
    PlayerStart start;
    const std::string where = "MPD at " + socket_;
    const auto unreachable = [&] {
        // A fresh result, so nothing already read into start is handed out after a failure.
        PlayerStart empty;
        empty.source = "an empty player: " + where + " cannot be reached (" + error_ + ")";
        return empty;
    };
    if (!Connect())
        return unreachable();
    MusicFolder();
    // Asking for the folder may have lost the connection. If MPD merely refused it, the queue is
    // still read, with its paths left relative.
    if (!connection_)
        return unreachable();

    mpd_status* status = mpd_run_status(connection_);
    if (!Settle(status != nullptr)) {
        if (status)
            mpd_status_free(status);
        return unreachable();
    }
    switch (mpd_status_get_state(status)) {
    case MPD_STATE_PLAY:
        start.status = PlayerStatus::Playing;
        break;
    case MPD_STATE_PAUSE:
        start.status = PlayerStatus::Paused;
        break;
    default:
        start.status = PlayerStatus::Stopped;
        break;
    }
    // Negative when there is no current song. What is needed is read out before the status is
    // freed.
    const int position = mpd_status_get_song_pos(status);
    start.elapsed_seconds = mpd_status_get_elapsed_ms(status) / 1000.0;
    start.shuffle = mpd_status_get_random(status);
    start.repeat = mpd_status_get_repeat(status);
    mpd_status_free(status);

    if (!mpd_send_list_queue_meta(connection_)) {
        Settle(false);
        return unreachable();
    }
    while (mpd_song* song = mpd_recv_song(connection_)) {
        PlayerEntry entry;
        entry.path = PathOf(mpd_song_get_uri(song));
        // MPD tells 0 for a length it does not know (a stream, a file it could not read).
        if (const unsigned ms = mpd_song_get_duration_ms(song); ms > 0)
            entry.seconds = ms / 1000.0;
        entry.artist = Tag(song, MPD_TAG_ARTIST);
        entry.title = Tag(song, MPD_TAG_TITLE);
        start.entries.push_back(std::move(entry));
        mpd_song_free(song);
    }
    // A list that broke off halfway is thrown away rather than returned short.
    if (!Settle(mpd_response_finish(connection_)))
        return unreachable();

    // Status and queue come from two separate requests, so the position is checked against the
    // entries that really came. Without a valid one there is no current entry, and the player
    // counts as stopped.
    if (position >= 0 && static_cast<std::size_t>(position) < start.entries.size())
        start.current = static_cast<std::size_t>(position);
    else
        start.status = PlayerStatus::Stopped;
    start.source = where;
    return start;
}

std::optional<FileFacts> MpdPlaylistReader::Lookup(const std::string& path)
{
    const std::string music = MusicFolder();
    // With "/srv/music", "/srv/music/a.mp3" passes and leaves "a.mp3". "/srv/music/" names no
    // file, and "/srv/musical/a.mp3" fails at the slash.
    if (!connection_ || music.empty() || path.size() <= music.size() + 1 ||
        path.compare(0, music.size() + 1, music + "/") != 0)
        return std::nullopt;
    const std::string uri = path.substr(music.size() + 1);
    if (!mpd_send_list_meta(connection_, uri.c_str())) {
        Settle(false);
        return std::nullopt;
    }
    std::optional<FileFacts> facts;
    // Reads on after the first match, since the whole answer must be taken in before the next
    // command. Only the first song with a known length is used.
    while (mpd_entity* entity = mpd_recv_entity(connection_)) {
        if (mpd_entity_get_type(entity) == MPD_ENTITY_TYPE_SONG) {
            const mpd_song* song = mpd_entity_get_song(entity);
            const unsigned ms = mpd_song_get_duration_ms(song);
            if (ms > 0 && !facts) {
                facts.emplace();
                facts->seconds = ms / 1000.0;
                facts->artist = Tag(song, MPD_TAG_ARTIST);
                facts->title = Tag(song, MPD_TAG_TITLE);
            }
        }
        mpd_entity_free(entity);
    }
    if (!Settle(mpd_response_finish(connection_)))
        return std::nullopt;
    return facts;
}

} // namespace tessaril::rehearse
