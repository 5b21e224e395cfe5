#include "player/mpd/MpdPlayer.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "player/PlayerVersion.hxx"
#include "player/mpd/MpdConfig.hxx"
#include "player/mpd/MpdSettings.hxx"
#include "store/PlayerFolder.hxx"

#include <mpd/client.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <poll.h>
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

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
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

std::string FileNameWithoutExtension(const std::string& uri)
{
    auto slash = uri.find_last_of('/');
    std::string name = slash == std::string::npos ? uri : uri.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string Tag(const mpd_song* song, mpd_tag_type type)
{
    const char* value = mpd_song_get_tag(song, type, 0);
    return value ? value : "";
}

long RoundedSeconds(unsigned ms)
{
    return static_cast<long>((ms + 500) / 1000);
}

// Writing to a socket MPD has just closed must fail the call, not end the program.
void IgnoreBrokenPipes()
{
    struct sigaction current {
    };
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {
        };
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

// MPD sends nothing unasked between exchanges, so a kept connection that has something to read
// has been closed from the other end: the player went away, and may be back already.
bool HungUp(mpd_connection* c)
{
    pollfd watched{mpd_connection_get_fd(c), POLLIN, 0};
    return ::poll(&watched, 1, 0) != 0;
}

// Runs body and turns anything it throws into the fallback: no exception leaves an operation.
template <typename T, typename F> T Guarded(T fallback, F&& body)
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template <typename F> void Guarded(F&& body)
{
    try {
        body();
    } catch (...) {
    }
}

} // namespace

MpdPlayer::MpdPlayer(Store& store, Launcher& launcher) : store_(store), launcher_(launcher)
{
    IgnoreBrokenPipes();
}

MpdPlayer::~MpdPlayer()
{
    Drop();
}

mpd_connection* MpdPlayer::Connection()
{
    const std::string socket = MpdSocket(store_);
    const unsigned timeout_ms = static_cast<unsigned>(MpdTimeoutSeconds(store_)) * 1000;
    if (connection_ && (socket != connection_socket_ || HungUp(connection_)))
        Drop();
    if (!connection_) {
        ++connects_;
        mpd_connection* c = mpd_connection_new(socket.c_str(), 0, timeout_ms);
        if (!c)
            return nullptr;
        if (mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) {
            mpd_connection_free(c);
            return nullptr;
        }
        connection_ = c;
        connection_socket_ = socket;
    }
    mpd_connection_set_timeout(connection_, timeout_ms);
    return connection_;
}

void MpdPlayer::Drop()
{
    if (connection_) {
        mpd_connection_free(connection_);
        connection_ = nullptr;
    }
    Forget();
}

bool MpdPlayer::Settle(bool ok)
{
    if (!connection_)
        return false;
    if (ok && mpd_connection_get_error(connection_) == MPD_ERROR_SUCCESS)
        return true;
    // A refusal (no such song, bad argument) leaves the connection usable; a timeout or a
    // broken socket does not, and a half-read reply must never be taken for the next answer.
    if (mpd_connection_get_error(connection_) == MPD_ERROR_SERVER &&
        mpd_connection_clear_error(connection_))
        return false;
    Drop();
    return false;
}

MpdPlayer::Snapshot MpdPlayer::Fetch()
{
    Snapshot s;
    mpd_connection* c = Connection();
    if (!c)
        return s;
    ++round_trips_;
    bool sent = mpd_command_list_begin(c, true) && mpd_send_status(c) && mpd_send_current_song(c) &&
                mpd_command_list_end(c);
    if (!sent) {
        Settle(false);
        return s;
    }
    mpd_status* status = mpd_recv_status(c);
    if (!status) {
        // Still connected after the failure: MPD is there but refused the status request.
        Settle(false);
        if (connection_) {
            s.answered = true;
            s.query_failed = true;
        }
        return s;
    }
    s.answered = true;
    switch (mpd_status_get_state(status)) {
    case MPD_STATE_PLAY:
        s.state = 1;
        break;
    case MPD_STATE_PAUSE:
        s.state = 3;
        break;
    case MPD_STATE_STOP:
        s.state = 0;
        break;
    default:
        s.state = 2;
        break;
    }
    s.queue_length = mpd_status_get_queue_length(status);
    s.song_pos = mpd_status_get_song_pos(status);
    s.song_id = mpd_status_get_song_id(status);
    s.elapsed_ms = mpd_status_get_elapsed_ms(status);
    s.total_seconds = mpd_status_get_total_time(status);
    s.random = mpd_status_get_random(status);
    s.repeat = mpd_status_get_repeat(status);
    mpd_status_free(status);

    bool ok = mpd_response_next(c);
    if (ok) {
        if (mpd_song* song = mpd_recv_song(c)) {
            s.has_song = true;
            s.uri = mpd_song_get_uri(song);
            s.artist = Tag(song, MPD_TAG_ARTIST);
            s.title = Tag(song, MPD_TAG_TITLE);
            s.name = Tag(song, MPD_TAG_NAME);
            s.duration_ms = mpd_song_get_duration_ms(song);
            mpd_song_free(song);
        }
        ok = mpd_response_finish(c);
    }
    if (!Settle(ok)) {
        Snapshot none;
        return none;
    }
    return s;
}

void MpdPlayer::ForgetAside()
{
    if (aside_id_ >= 0)
        line_titles_.erase(aside_id_);
    aside_id_ = -1;
    aside_uri_.clear();
    aside_number_ = 0;
}

const MpdPlayer::Snapshot& MpdPlayer::Current()
{
    if (snapshot_ && in_pass_)
        return *snapshot_;
    Snapshot s = Fetch();
    if (s.answered && !s.query_failed && SetAside()) {
        const bool on_air = s.state == 1 || s.state == 3;
        if (s.song_id == aside_id_ && s.has_song && s.uri != aside_uri_) {
            // Not our song: the player was restarted and its queue numbered afresh.
            ForgetAside();
        } else if (!on_air || s.song_id != aside_id_) {
            // The song set aside has ended or been replaced: it leaves the queue, so that the
            // list reads as Winamp's would and a repeat never brings it back. Only if it is
            // still ours: a player started afresh numbers its own entries from the start.
            const unsigned id = static_cast<unsigned>(aside_id_);
            if (mpd_connection* c = Connection()) {
                ++round_trips_;
                mpd_song* song = mpd_run_get_queue_song_id(c, id);
                const bool ours = song && aside_uri_ == mpd_song_get_uri(song);
                if (song)
                    mpd_song_free(song);
                if (Settle(song != nullptr) && ours) {
                    ++round_trips_;
                    Settle(mpd_run_delete_id(c, id));
                }
            }
            ForgetAside();
            s = Fetch();
        }
    }
    snapshot_ = s;
    return *snapshot_;
}

void MpdPlayer::BeginPass()
{
    in_pass_ = true;
    Forget();
}

void MpdPlayer::EndPass()
{
    in_pass_ = false;
    Forget();
}

bool MpdPlayer::PlayerRunning()
{
    return Guarded(false, [&] { return Current().answered; });
}

std::string MpdPlayer::DisplayName(const Snapshot& s) const
{
    auto line = line_titles_.find(s.song_id);
    if (line != line_titles_.end())
        return line->second;
    if (!s.artist.empty() && !s.title.empty())
        return s.artist + " - " + s.title;
    if (!s.title.empty())
        return s.title;
    if (!s.name.empty())
        return s.name;
    if (s.uri.find("://") != std::string::npos && !StartsWithNoCase(s.uri, "file://"))
        return s.uri;
    return FileNameWithoutExtension(s.uri);
}

std::optional<std::string> MpdPlayer::PlayerWindowTitle()
{
    return Guarded(std::optional<std::string>(), [&]() -> std::optional<std::string> {
        const Snapshot& s = Current();
        if (!s.answered)
            return std::nullopt;
        if (!s.has_song || s.song_pos < 0)
            return std::string("MPD");
        int number = SetAside() && s.song_id == aside_id_ ? aside_number_ : s.song_pos + 1;
        return std::to_string(number) + ". " + DisplayName(s) + " - MPD";
    });
}

long MpdPlayer::PlayerVersionNumber()
{
    return PlayerRunning() ? kVersionNumber : 0;
}

std::string MpdPlayer::PlayerVersion()
{
    return Guarded(std::string("0."), [&] { return VersionText(PlayerVersionNumber()); });
}

int MpdPlayer::PlayState()
{
    return Guarded(0, [&] {
        const Snapshot& s = Current();
        if (!s.answered)
            return 0;
        // A player that is there but refuses to tell its state (a password it was given, for
        // instance) has not stopped: its answer makes no sense to us.
        return s.query_failed ? 2 : s.state;
    });
}

long MpdPlayer::PositionMs()
{
    return Guarded(0L, [&] {
        const Snapshot& s = Current();
        if (!s.answered || s.query_failed || s.state == 0)
            return 0L;
        return static_cast<long>(s.elapsed_ms);
    });
}

long MpdPlayer::LengthSeconds()
{
    return Guarded(0L, [&] {
        const Snapshot& s = Current();
        if (!s.answered || s.query_failed || !s.has_song)
            return 0L;
        if (line_titles_.count(s.song_id))
            return -1L;
        if (s.duration_ms > 0)
            return RoundedSeconds(s.duration_ms);
        if (s.total_seconds > 0 && s.state != 0)
            return static_cast<long>(s.total_seconds);
        return -1L;
    });
}

long MpdPlayer::PlaylistLength()
{
    return Guarded(-1L, [&] {
        const Snapshot& s = Current();
        if (!s.answered || s.query_failed)
            return -1L;
        long length = static_cast<long>(s.queue_length);
        if (SetAside() && length > 0)
            --length;
        return length;
    });
}

int MpdPlayer::SwitchState(bool Snapshot::*field)
{
    return Guarded(-1, [&] {
        const Snapshot& s = Current();
        if (!s.answered)
            return 0;
        return s.query_failed ? -1 : (s.*field ? 1 : 0);
    });
}

void MpdPlayer::SetSwitch(bool Snapshot::*field, bool on, bool (*run)(mpd_connection*, bool))
{
    Guarded([&] {
        // Sent only when the switch reads the other way; a player that answers with an error
        // reads neither.
        if (SwitchState(field) != (on ? 0 : 1))
            return;
        if (mpd_connection* c = Connection()) {
            ++round_trips_;
            Settle(run(c, on));
        }
        Forget();
    });
}

int MpdPlayer::ShuffleState()
{
    return SwitchState(&Snapshot::random);
}

int MpdPlayer::RepeatState()
{
    return SwitchState(&Snapshot::repeat);
}

void MpdPlayer::ShuffleOn()
{
    SetSwitch(&Snapshot::random, true, mpd_run_random);
}

void MpdPlayer::ShuffleOff()
{
    SetSwitch(&Snapshot::random, false, mpd_run_random);
}

void MpdPlayer::RepeatOn()
{
    SetSwitch(&Snapshot::repeat, true, mpd_run_repeat);
}

void MpdPlayer::RepeatOff()
{
    SetSwitch(&Snapshot::repeat, false, mpd_run_repeat);
}

std::string MpdPlayer::ServerMusicDirectory(mpd_connection* c)
{
    // The running MPD's own music folder, which may differ from the setting when the user
    // edited mpd.conf. Only a local client may ask.
    ++round_trips_;
    std::string folder;
    if (mpd_send_command(c, "config", nullptr)) {
        if (mpd_pair* pair = mpd_recv_pair_named(c, "music_directory")) {
            folder = pair->value;
            mpd_return_pair(c, pair);
        }
        if (!Settle(mpd_response_finish(c)))
            folder.clear();
    } else {
        Settle(false);
    }
    if (folder.empty())
        folder = MpdSettings::Read(store_).musicdir;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool MpdPlayer::AddOne(mpd_connection* c, const std::string& uri)
{
    ++round_trips_;
    if (Settle(mpd_run_add(c, uri.c_str())))
        return true;
    if (!connection_ || uri.empty() || uri[0] != '/')
        return false;
    // MPD knows the files of its music folder only through its database: a file put there
    // since the last scan is refused until it has been scanned. Scan just that file and try
    // again, within the call's bound.
    std::string music = ServerMusicDirectory(c);
    if (!connection_ || music.empty() || uri.compare(0, music.size() + 1, music + "/") != 0)
        return false;
    std::string relative = uri.substr(music.size() + 1);
    ++round_trips_;
    unsigned job = mpd_run_update(c, relative.c_str());
    if (!Settle(job != 0))
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(MpdTimeoutSeconds(store_));
    while (std::chrono::steady_clock::now() < deadline) {
        ++round_trips_;
        mpd_status* status = mpd_run_status(c);
        if (!status) {
            Settle(false);
            return false;
        }
        unsigned running = mpd_status_get_update_id(status);
        mpd_status_free(status);
        if (running == 0 || running > job)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ++round_trips_;
    return Settle(mpd_run_add(c, uri.c_str()));
}

void MpdPlayer::AddFile(std::string_view path_or_stream)
{
    Guarded([&] {
        Forget();
        // MPD reads an empty name as its music folder's root and would add the whole library.
        if (path_or_stream.empty())
            return;
        mpd_connection* c = Connection();
        if (!c)
            return;
        std::string text(path_or_stream);
        if (StartsWithNoCase(text, "line://")) {
            std::string input = MpdSettings::Read(store_).linein;
            ++round_trips_;
            int id = mpd_run_add_id(c, input.c_str());
            if (Settle(id >= 0))
                line_titles_[id] = LineTitle(text);
        } else if (IsPlaylistFile(text)) {
            // MPD reads the playlist itself, relative entries against the playlist's folder.
            ++round_trips_;
            Settle(mpd_run_load(c, text.c_str()));
        } else {
            AddOne(c, text);
        }
        Forget();
    });
}

void MpdPlayer::ClearPlaylist()
{
    Guarded([&] {
        const Snapshot s = FreshSnapshot();
        if (!s.answered || s.query_failed)
            return;
        mpd_connection* c = Connection();
        if (!c)
            return;
        const bool on_air = (s.state == 1 || s.state == 3) && s.has_song && s.song_pos >= 0;
        if (!on_air) {
            ++round_trips_;
            Settle(mpd_run_clear(c));
            ForgetAside();
            line_titles_.clear();
            return;
        }
        const unsigned pos = static_cast<unsigned>(s.song_pos);
        if (s.queue_length <= 1 && pos == 0 && SetAside())
            return; // only the song set aside is left: nothing to clear
        ++round_trips_;
        bool ok = mpd_command_list_begin(c, false);
        if (ok && pos + 1 < s.queue_length)
            ok = mpd_send_delete_range(c, pos + 1, UINT_MAX);
        if (ok && pos > 0)
            ok = mpd_send_delete_range(c, 0, pos);
        ok = ok && mpd_command_list_end(c) && mpd_response_finish(c);
        if (!Settle(ok))
            return;
        if (!SetAside() || aside_id_ != s.song_id) {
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
        const Snapshot s = FreshSnapshot();
        if (!s.answered || s.query_failed)
            return;
        mpd_connection* c = Connection();
        if (!c)
            return;
        if (SetAside() && s.song_id == aside_id_ && s.queue_length <= 1)
            return; // nothing in the list to start; the song set aside plays on
        ++round_trips_;
        if (SetAside() && s.song_id == aside_id_) {
            // The list's first entry replaces the song set aside, which then leaves the queue.
            const unsigned first = s.song_pos == 0 ? 1 : 0;
            const unsigned aside = static_cast<unsigned>(aside_id_);
            bool ok = mpd_command_list_begin(c, false) && mpd_send_play_pos(c, first) &&
                      mpd_send_delete_id(c, aside) && mpd_command_list_end(c) &&
                      mpd_response_finish(c);
            if (Settle(ok))
                ForgetAside();
        } else if ((s.state == 1 || s.state == 3) && s.song_pos >= 0) {
            // As Winamp's play button: the entry on air starts again from its beginning.
            Settle(mpd_run_play_pos(c, static_cast<unsigned>(s.song_pos)));
        } else {
            Settle(mpd_run_play(c));
        }
    });
}

void MpdPlayer::StopPlay()
{
    Guarded([&] {
        const Snapshot s = FreshSnapshot();
        if (!s.answered)
            return;
        mpd_connection* c = Connection();
        if (!c)
            return;
        ++round_trips_;
        if (SetAside()) {
            // Stopped, the song set aside has no place in the list any more.
            const unsigned aside = static_cast<unsigned>(aside_id_);
            bool ok = mpd_command_list_begin(c, false) && mpd_send_stop(c) &&
                      mpd_send_delete_id(c, aside) && mpd_command_list_end(c) &&
                      mpd_response_finish(c);
            Settle(ok);
            ForgetAside();
        } else {
            Settle(mpd_run_stop(c));
        }
    });
}

int MpdPlayer::WritePlaylist()
{
    return Guarded(0, [&] {
        const Snapshot s = FreshSnapshot();
        if (!s.answered)
            return 0;
        mpd_connection* c = Connection();
        if (!c)
            return 0;
        const std::string music = ServerMusicDirectory(c);
        if (!connection_)
            return 0;
        ++round_trips_;
        if (!mpd_send_list_queue_meta(c)) {
            Settle(false);
            return 0;
        }
        std::vector<std::string> lines{"#EXTM3U"};
        int position = 0;
        int index = 0;
        while (mpd_song* song = mpd_recv_song(c)) {
            const int id = static_cast<int>(mpd_song_get_id(song));
            if (id != aside_id_) {
                if (id == s.song_id)
                    position = index;
                ++index;
                std::string uri = mpd_song_get_uri(song);
                Snapshot entry;
                entry.song_id = id;
                entry.uri = uri;
                entry.artist = Tag(song, MPD_TAG_ARTIST);
                entry.title = Tag(song, MPD_TAG_TITLE);
                entry.name = Tag(song, MPD_TAG_NAME);
                const unsigned ms = mpd_song_get_duration_ms(song);
                const bool line = line_titles_.count(id) > 0;
                if (!line && !uri.empty() && uri.find("://") == std::string::npos && uri[0] != '/')
                    uri = music + "/" + uri;
                lines.push_back("#EXTINF:" + std::to_string(ms && !line ? RoundedSeconds(ms) : -1) +
                                "," + DisplayName(entry));
                lines.push_back(uri);
            }
            mpd_song_free(song);
        }
        if (!Settle(mpd_response_finish(c)))
            return 0;
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        // Written beside the old file and renamed over it, so whoever waits for the file never
        // reads half a list.
        ReplaceFileContents(tessaril::PlayerFolder(store_) + "winamp.m3u", text);
        return static_cast<int>(static_cast<short>(position));
    });
}

void MpdPlayer::ClosePlayer()
{
    Guarded([&] {
        Forget();
        if (mpd_connection* c = Connection()) {
            ++round_trips_;
            // MPD answers by closing the connection as it shuts down. Waiting for that (within
            // the bound) matters: a client that hangs up at once may be dropped before MPD has
            // read the command.
            if (mpd_send_command(c, "kill", nullptr))
                mpd_response_finish(c);
        }
        Drop();
        ForgetAside();
        line_titles_.clear();
    });
}

std::string MpdPlayer::ProgramFile()
{
    return Guarded(std::string("mpd"), [&] { return MpdSettings::Read(store_).program; });
}

std::string MpdPlayer::PlayerFolder()
{
    return Guarded(std::string(), [&] { return tessaril::PlayerFolder(store_); });
}

bool MpdPlayer::LaunchPlayer()
{
    return Guarded(false, [&] {
        MpdSettings settings = MpdSettings::Read(store_);
        if (!EnsureMpdConfig(settings))
            return false;
        // In the foreground of a session of its own: MPD outlives us, and the launcher reaps
        // it should it end while we run.
        return launcher_.Launch(settings.program, {"--no-daemon", MpdConfigPath(settings)}, true);
    });
}

bool MpdPlayer::SettingsNeedCorrecting()
{
    return Guarded(false, [&] {
        const MpdSettings settings = MpdSettings::Read(store_);
        const auto text = ReadFileText(MpdConfigPath(settings));
        return text && MpdConfigNeedsCorrecting(settings, *text);
    });
}

void MpdPlayer::StopForCorrecting()
{
    Guarded([&] {
        const MpdSettings settings = MpdSettings::Read(store_);
        const std::string path = MpdConfigPath(settings);
        const auto text = ReadFileText(path);
        const long pid = text ? MpdProcessRunningOn(path, *text) : 0;
        if (pid <= 0)
            return;
        Forget();
        Drop();
        ForgetAside();
        line_titles_.clear();
        if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
            return;
        // Until it has gone: a new MPD started on the file while the old one still holds its
        // socket and database would not come up.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::seconds(settings.timeout_seconds);
        while (MpdProcessRunningOn(path, *text) == pid && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
}

void MpdPlayer::CorrectSettings()
{
    Guarded([&] {
        const MpdSettings settings = MpdSettings::Read(store_);
        const std::string path = MpdConfigPath(settings);
        const auto text = ReadFileText(path);
        if (!text)
            return;
        if (const auto corrected = CorrectedMpdConfig(settings, *text))
            ReplaceFileContents(path, *corrected);
    });
}

} // namespace tessaril
