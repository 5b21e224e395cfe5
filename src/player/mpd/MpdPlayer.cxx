#include "player/mpd/MpdPlayer.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "platform/posix/XdgFolders.hxx"
#include "player/PlayerTitle.hxx"
#include "player/PlayerVersion.hxx"
#include "player/mpd/MpdConfig.hxx"
#include "player/mpd/MpdCorrection.hxx"
#include "player/mpd/MpdEndOfList.hxx"
#include "player/mpd/MpdSilenceTail.hxx"
#include "player/mpd/MpdStatus.hxx"

#include <mpd/client.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <csignal>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace tessaril
{

namespace
{

// How long a call that has just begun a connection waits for MPD's greeting: a daemon that
// runs greets in a moment; one that does not is looked at again by later calls, without
// waiting.
constexpr unsigned kGreetingWaitMs = 100;
// A song that should have ended this long ago without MPD saying so is asked about.
constexpr long kLateEndMs = 1500;

constexpr unsigned kIdleEvents =
    MPD_IDLE_PLAYER | MPD_IDLE_QUEUE | MPD_IDLE_OPTIONS | MPD_IDLE_OUTPUT;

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

// Runs body and turns anything it throws into the fallback: no exception leaves an operation.
// Each exchange of the operation with MPD has its deadline for the whole reply.
template <typename T, typename F> T Guarded(T fallback, F&& body)
{
    const MpdLink::Call call;
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

template <typename F> void Guarded(F&& body)
{
    const MpdLink::Call call;
    try {
        body();
    } catch (...) {
    }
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

MpdPlayer::MpdPlayer(Store& store, Launcher& launcher) : store_(store), launcher_(launcher)
{
    IgnoreBrokenPipes();
    ReloadSettings();
}

MpdPlayer::~MpdPlayer() = default;

void MpdPlayer::ReloadSettings()
{
    Guarded([&] {
        settings_ = MpdSettings::Read(store_);
        const unsigned timeout_ms = static_cast<unsigned>(settings_.timeout_seconds) * 1000;
        const bool moved =
            command_.Current() != MpdLink::State::Down && tail_.Folder() != SilenceFolder();
        command_.Configure(settings_.socket, timeout_ms);
        idle_.Configure(settings_.socket, timeout_ms);
        if (command_.Current() == MpdLink::State::Down) {
            daemon_.reset();
            hung_ = false;
        }
        if (idle_.Current() != MpdLink::State::Up)
            idle_armed_ = false;
        if (moved)
            tail_.ForgetSong();
        tail_.SetFolder(SilenceFolder());
        Stale();
    });
}

// ---------------------------------------------------------------------------------------------
// Keeping in touch

bool MpdPlayer::Usable() const
{
    return !hung_ && command_.Current() == MpdLink::State::Up;
}

void MpdPlayer::DropCommand(bool soon)
{
    command_.Drop(soon);
    Stale();
}

void MpdPlayer::WatchProcess()
{
    if (!daemon_)
        return;
    switch (StateOf(*daemon_)) {
    case ProcessState::Stopped:
        hung_ = true;
        return;
    case ProcessState::Gone:
        // Its connections are closed too; they are seen so at once rather than at a timeout.
        daemon_.reset();
        hung_ = false;
        command_.Drop(true);
        idle_.Drop(true);
        idle_armed_ = false;
        Stale();
        return;
    case ProcessState::Running:
        if (hung_) {
            hung_ = false;
            Stale();
        }
        return;
    }
}

void MpdPlayer::ArmIdle()
{
    if (idle_armed_)
        return;
    mpd_connection* c = idle_.Get();
    if (c == nullptr)
        return;
    if (mpd_send_idle_mask(c, static_cast<mpd_idle>(kIdleEvents))) {
        idle_.Settled(); // answered whenever MPD has news
        idle_armed_ = true;
    } else {
        idle_.Drop(true);
    }
}

void MpdPlayer::TakeIdle()
{
    if (!idle_armed_) {
        ArmIdle();
        return;
    }
    while (mpd_connection* c = idle_.Get()) {
        if (!idle_.Readable())
            return;
        // There is something to read, so this does not wait.
        const unsigned events = mpd_recv_idle(c, false);
        idle_armed_ = false;
        if (events == 0 || mpd_connection_get_error(c) != MPD_ERROR_SUCCESS) {
            // Closed from the other end: MPD has ended, or will be gone in a moment.
            idle_.Drop(true);
            if (command_.Current() == MpdLink::State::Up && command_.Readable())
                DropCommand(true);
            Stale();
            return;
        }
        if ((events & MPD_IDLE_OUTPUT) != 0)
            tail_.ForgetOutputs();
        Stale();
        ArmIdle();
    }
}

void MpdPlayer::Service()
{
    WatchProcess();
    if (hung_)
        return; // a stopped daemon takes no connection and answers nothing: no need to try
    if (command_.Current() == MpdLink::State::Up && command_.Readable())
        DropCommand(true); // MPD sends nothing unasked: it closed the connection
    if (command_.Current() != MpdLink::State::Up) {
        command_.Advance(kGreetingWaitMs);
        if (command_.Current() == MpdLink::State::Up) {
            const auto& peer = command_.Peer();
            if (peer && CommandName(peer->pid).rfind("mpd", 0) == 0)
                daemon_ = peer;
            tail_.ForgetOutputs();
            Stale();
        }
    }
    if (command_.Current() != MpdLink::State::Up)
        return;
    if (idle_.Current() != MpdLink::State::Up) {
        idle_armed_ = false;
        idle_.Advance(kGreetingWaitMs);
    }
    TakeIdle();
    if (!idle_armed_)
        Stale(); // nobody would tell us what changes: ask each time
    if (!stale_ && status_.state == 1 && status_.duration_ms > 0) {
        const long long played = status_.elapsed_ms + MsSince(status_.read_at);
        // Past its end with no word from MPD: asked, rather than believed still to play.
        if (played >= static_cast<long long>(status_.duration_ms) + kLateEndMs)
            Stale();
        // Its last seconds begin: silence goes in behind it now, while that is harmless.
        if (tail_.Use() && !tail_.IsSilence(status_) && NextIsListEntry(status_) &&
            played >= static_cast<long long>(status_.duration_ms) - MpdSilenceTail::kGuardMs)
            Stale();
    }

    if (stale_) {
        if (Fetch())
            Reconcile();
    } else if (tail_.PlayedOut()) {
        StopHere();
    }
}

bool MpdPlayer::Settle(bool ok)
{
    mpd_connection* c = command_.Get();
    if (c == nullptr)
        return false;
    command_.Settled();
    if (ok && mpd_connection_get_error(c) == MPD_ERROR_SUCCESS)
        return true;
    // A refusal (no such song, bad argument) leaves the connection usable; a timeout or a
    // broken socket does not, and a half-read reply must never be taken for the next answer.
    if (mpd_connection_get_error(c) == MPD_ERROR_SERVER) {
        const char* message = mpd_connection_get_error_message(c);
        refusal_ = message != nullptr ? message : "";
        if (mpd_connection_clear_error(c))
            return false;
    }
    DropCommand(false);
    return false;
}

void MpdPlayer::ReadOutputs()
{
    bool holds = false;
    bool ok = false;
    const bool settled = Exchange([&](mpd_connection* c) {
        ok = mpd_send_outputs(c);
        while (mpd_output* output = ok ? mpd_recv_output(c) : nullptr) {
            const char* plugin = mpd_output_get_plugin(output);
            if (mpd_output_get_enabled(output) && (plugin == nullptr || OutputHoldsAudio(plugin)))
                holds = true;
            mpd_output_free(output);
        }
        ok = ok && mpd_response_finish(c);
        return ok;
    });
    // A refusal (a password we lack) is an answer too: with nothing known, nothing is done.
    if (settled || command_.Get() != nullptr) {
        tail_.SetOutputsHoldAudio(ok && holds);
    }
}

bool MpdPlayer::Fetch()
{
    // Notices of our own last change are taken first, so they do not ask again after this.
    TakeIdle();
    if (!tail_.OutputsKnown())
        ReadOutputs();
    if (command_.Get() == nullptr || hung_) {
        status_ = missing_;
        return false;
    }
    Status s;
    s.read_at = Clock::now();
    const bool find_silence = tail_.Use();
    MpdStatusRead how;
    const bool read = Exchange([&](mpd_connection* c) {
        return ReadStatus(c, find_silence ? std::string_view(tail_.Folder()) : std::string_view(),
                          s, how);
    });
    if (!read) {
        status_ = missing_;
        // Still connected after the failure: MPD is there but refused the status request.
        if (how.sent && !how.got_status && command_.Get() != nullptr) {
            status_.answered = true;
            status_.query_failed = true;
            stale_ = false;
            return true;
        }
        return false;
    }
    status_ = std::move(s);
    stale_ = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The song set aside and the end of the queue

void MpdPlayer::ForgetAside()
{
    if (aside_id_ >= 0)
        line_titles_.erase(aside_id_);
    aside_id_ = -1;
    aside_uri_.clear();
    aside_number_ = 0;
}

void MpdPlayer::Reconcile()
{
    if (!status_.answered || status_.query_failed)
        return;
    ReconcileAside();
    KeepSilence();
}

void MpdPlayer::ReconcileAside()
{
    if (!SetAside())
        return;
    const Status& s = status_;
    if (s.song_id == aside_id_ && s.has_song && s.uri != aside_uri_) {
        // Not our song: the player was restarted and its queue numbered afresh.
        ForgetAside();
        return;
    }
    if (OnAir(s.state) && s.song_id == aside_id_)
        return;
    // The song set aside has ended or been replaced: it leaves the queue, so that the list
    // reads as Winamp's would and a repeat never brings it back. Only if it is still ours: a
    // player started afresh numbers its own entries from the start.
    const unsigned id = static_cast<unsigned>(aside_id_);
    bool ours = false;
    const bool asked = Exchange([&](mpd_connection* c) {
        mpd_song* song = mpd_run_get_queue_song_id(c, id);
        ours = song && aside_uri_ == mpd_song_get_uri(song);
        if (song)
            mpd_song_free(song);
        return song != nullptr;
    });
    if (asked && ours)
        Exchange([&](mpd_connection* c) { return mpd_run_delete_id(c, id); });
    ForgetAside();
    Fetch();
}

bool MpdPlayer::NextIsListEntry(const Status& s) const
{
    return s.next_id >= 0 && !MpdSilenceTail::IsSilenceId(s, s.next_id) && s.next_id != aside_id_;
}

long MpdPlayer::ListLength(const Status& s) const
{
    long length = static_cast<long>(s.queue_length) - static_cast<long>(s.silence.size());
    if (SetAside() && length > 0)
        --length;
    return std::max(0L, length);
}

std::set<unsigned> MpdPlayer::NotListed(const Status& s) const
{
    std::set<unsigned> positions;
    for (const auto& piece : s.silence)
        positions.insert(piece.second);
    if (SetAside() && s.song_id == aside_id_ && s.song_pos >= 0)
        positions.insert(static_cast<unsigned>(s.song_pos));
    return positions;
}

void MpdPlayer::StopHere()
{
    tail_.Forget();
    if (command_.Get() == nullptr || hung_)
        return;
    // Stopped, neither the song set aside nor the silence has a place in the queue.
    std::vector<int> gone = MpdSilenceTail::Ids(status_, false);
    if (tail_.IsSilence(status_))
        gone.push_back(status_.song_id);
    if (SetAside())
        gone.push_back(aside_id_);
    Exchange([&](mpd_connection* c) {
        return mpd_command_list_begin(c, false) && mpd_send_stop(c) && SendDeleteIds(c, gone) &&
               mpd_command_list_end(c) && mpd_response_finish(c);
    });
    ForgetAside();
    tail_.SetGuard(-1);
    Stale();
}

bool MpdPlayer::DeleteIds(const std::vector<int>& ids)
{
    if (command_.Get() == nullptr || ids.empty())
        return command_.Get() != nullptr;
    Stale();
    return Exchange([&](mpd_connection* c) {
        return mpd_command_list_begin(c, false) && SendDeleteIds(c, ids) &&
               mpd_command_list_end(c) && mpd_response_finish(c);
    });
}

bool MpdPlayer::SendDeleteIds(mpd_connection* c, const std::vector<int>& ids)
{
    for (int id : ids)
        if (!mpd_send_delete_id(c, static_cast<unsigned>(id)))
            return false;
    return true;
}

void MpdPlayer::KeepSilence()
{
    if (!tail_.Use()) {
        tail_.Forget();
        return;
    }
    const Status& s = status_;
    if (command_.Get() == nullptr)
        return;
    if (!OnAir(s.state)) {
        // Left from a stop that was not ours (or a session that ended): nothing to follow.
        tail_.Forget();
        if (!s.silence.empty() && DeleteIds(MpdSilenceTail::Ids(s, false)))
            Fetch();
        return;
    }
    // Repeat goes round a list that has entries: the end of the queue is never reached.
    const bool goes_round = s.repeat && ListLength(s) > 0;
    if (tail_.IsSilence(s)) {
        if (NextIsListEntry(s) || goes_round)
            return; // a moment of silence, then what comes next
        if (!tail_.LastSong()) {
            StopHere(); // nothing of ours was on air before it
            return;
        }
        if (tail_.PlayedOut(s)) {
            StopHere();
            return;
        }
        AppendSilence(MpdSilenceTail::Missing(s));
        return;
    }
    tail_.ResetTail();
    // Silence that played before this song has gone by, and stands in the way of its number.
    std::vector<int> behind;
    for (const auto& piece : s.silence)
        if (s.song_pos >= 0 && piece.second < static_cast<unsigned>(s.song_pos))
            behind.push_back(piece.first);
    if (!behind.empty()) {
        if (!DeleteIds(behind) || !Fetch())
            return;
    }
    tail_.Remember(s, SetAside() && s.song_id == aside_id_ ? aside_number_ : s.song_pos + 1);
    if (NextIsListEntry(s)) {
        // In front of what follows, before the song's last seconds begin.
        if (s.duration_ms == 0 ||
            ExtrapolatedMs(s) < static_cast<long>(s.duration_ms) - MpdSilenceTail::kGuardMs)
            return;
        const std::string file = tail_.FileFor(s);
        if (file.empty())
            return; // a form with no file of silence, or one not known yet
        int id = -1;
        if (!Exchange([&](mpd_connection* c) {
                id = mpd_run_add_id_to(c, file.c_str(), static_cast<unsigned>(s.song_pos + 1));
                return id >= 0;
            })) {
            if (command_.Get() != nullptr)
                tail_.Refuse(); // this MPD cannot play the file: it goes without
            return;
        }
        tail_.SetGuard(id);
        // In random order the queue's place says nothing: the highest priority goes first.
        if (s.random)
            Exchange([&](mpd_connection* c) {
                return mpd_run_prio_id(c, 255, static_cast<unsigned>(id));
            });
        Stale();
        Fetch();
        return;
    }
    if (!goes_round && !(s.next_id >= 0 && s.next_id == tail_.Guard()))
        AppendSilence(MpdSilenceTail::Missing(s));
}

void MpdPlayer::AppendSilence(int pieces)
{
    if (command_.Get() == nullptr || pieces <= 0)
        return;
    const std::string file = tail_.FileFor(status_);
    if (file.empty())
        return;
    Exchange([&](mpd_connection* c) {
        const bool ok = mpd_command_list_begin(c, false) &&
                        MpdSilenceTail::SendPieces(c, pieces, file) && mpd_command_list_end(c) &&
                        mpd_response_finish(c);
        if (!ok && mpd_connection_get_error(c) == MPD_ERROR_SERVER)
            tail_.Refuse(); // this MPD cannot play the file: it goes without
        return ok;
    });
    Stale();
    Fetch();
}

const MpdPlayer::Status& MpdPlayer::Shown()
{
    if (!Usable())
        return missing_;
    if (!tail_.IsSilence(status_))
        return status_;
    // Silence at the end of the queue: the song before it still comes out of the output.
    return tail_.Shown(status_);
}

// ---------------------------------------------------------------------------------------------
// Queries

void MpdPlayer::BeginPass()
{
    in_pass_ = true;
    Guarded([&] { Service(); });
}

void MpdPlayer::EndPass()
{
    in_pass_ = false;
}

bool MpdPlayer::PlayerRunning()
{
    return Guarded(false, [&] {
        if (!in_pass_)
            Service();
        else if (stale_ && Usable() && Fetch())
            Reconcile();
        return Shown().answered;
    });
}

std::string MpdPlayer::DisplayName(const Status& s) const
{
    auto line = line_titles_.find(s.song_id);
    if (line != line_titles_.end())
        return line->second;
    if (std::string tagged = TaggedName(s.artist, s.title); !tagged.empty())
        return tagged;
    if (!s.name.empty())
        return s.name;
    if (s.uri.find("://") != std::string::npos && !StartsWithNoCase(s.uri, "file://"))
        return s.uri;
    return BareFileName(s.uri, "/");
}

std::optional<std::string> MpdPlayer::PlayerWindowTitle()
{
    return Guarded(std::optional<std::string>(), [&]() -> std::optional<std::string> {
        if (!PlayerRunning())
            return std::nullopt;
        const Status& s = Shown();
        if (!s.has_song || s.song_pos < 0)
            return std::string("MPD");
        int number = SetAside() && s.song_id == aside_id_ ? aside_number_ : s.song_pos + 1;
        if (s.number > 0)
            number = s.number;
        return EntryTitle(number, DisplayName(s), kMpdNames.name);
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

std::string MpdPlayer::ShownVersion()
{
    return Guarded(std::string("0."), [&] {
        mpd_connection* c = PlayerRunning() ? command_.Get() : nullptr;
        if (c == nullptr)
            return PlayerVersion();
        if (daemon_ && daemon_ != versioned_daemon_) {
            versioned_daemon_ = daemon_;
            daemon_version_ = DaemonVersion(*daemon_, settings_.program,
                                            static_cast<unsigned>(settings_.timeout_seconds) * 1000);
        }
        if (daemon_ && !daemon_version_.empty())
            return daemon_version_;
        const unsigned* v = mpd_connection_get_server_version(c);
        return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) +
               " (protocol)";
    });
}

int MpdPlayer::PlayState()
{
    return Guarded(0, [&] {
        if (!PlayerRunning())
            return 0;
        const Status& s = Shown();
        // A player that is there but refuses to tell its state (a password it was given, for
        // instance) has not stopped: its answer makes no sense to us.
        return s.query_failed ? 2 : s.state;
    });
}

long MpdPlayer::PositionMs()
{
    return Guarded(0L, [&] {
        if (!PlayerRunning())
            return 0L;
        const Status& s = Shown();
        if (s.query_failed || s.state == 0)
            return 0L;
        return ExtrapolatedMs(s);
    });
}

long MpdPlayer::LengthSeconds()
{
    return Guarded(0L, [&] {
        if (!PlayerRunning())
            return 0L;
        const Status& s = Shown();
        if (s.query_failed || !s.has_song)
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
        if (!PlayerRunning())
            return -1L;
        const Status& s = Shown();
        return s.query_failed ? -1L : ListLength(status_);
    });
}

int MpdPlayer::SwitchState(bool Status::*field)
{
    return Guarded(-1, [&] {
        if (!PlayerRunning())
            return 0;
        const Status& s = Shown();
        return s.query_failed ? -1 : (s.*field ? 1 : 0);
    });
}

int MpdPlayer::ShuffleState()
{
    return SwitchState(&Status::random);
}

int MpdPlayer::RepeatState()
{
    return SwitchState(&Status::repeat);
}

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

long MpdPlayer::NextEntry()
{
    return Guarded(-1L, [&] {
        if (!PlayerRunning())
            return -1L;
        const Status& s = status_;
        if (s.query_failed || !OnAir(s.state) || s.random || ListLength(s) == 0)
            return -1L;
        const std::set<unsigned> not_listed = NotListed(s);
        // The list entry at a queue position: how many of the list's entries come before it.
        const auto entry_at = [&](unsigned pos) -> long {
            if (pos >= s.queue_length || not_listed.count(pos) != 0)
                return -1L;
            const auto before = std::distance(not_listed.begin(), not_listed.lower_bound(pos));
            return static_cast<long>(pos) - static_cast<long>(before);
        };
        if (s.next_pos < 0)
            return -1L; // the end of the queue
        const auto next = static_cast<unsigned>(s.next_pos);
        if (!MpdSilenceTail::IsSilenceId(s, s.next_id))
            return entry_at(next);
        if (tail_.IsSilence(s))
            return -1L; // the end of the list is playing out
        // A piece of silence in front of what follows: that is the next entry, or at the end
        // of the queue the first, with repeat on.
        const long after = entry_at(next + 1);
        return after >= 0 ? after : (s.repeat ? 0L : -1L);
    });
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

std::string MpdPlayer::ProgramFile()
{
    return settings_.program;
}

std::string MpdPlayer::PlayerFolder()
{
    return settings_.folder;
}

bool MpdPlayer::DaemonAlive()
{
    // The daemon we spoke to, if it is still there, whatever its socket does now.
    if (daemon_ && StateOf(*daemon_) != ProcessState::Gone)
        return true;
    // One started on our configuration (by an earlier run of ours, or by hand).
    return DaemonOfConfig(MpdConfigPath(settings_)).has_value();
}

bool MpdPlayer::LaunchPlayer()
{
    return Guarded(false, [&] {
        // A daemon that lives but does not answer is not started a second time: a second one
        // would take its socket and its pid file, and the song on air would be lost. It counts
        // as a launch that started its process; the player answers once it does.
        if (DaemonAlive())
            return true;
        if (!EnsureMpdConfig(settings_))
            return false;
        // In the foreground of a session of its own: MPD outlives us, and the launcher reaps
        // it should it end while we run.
        const bool started =
            launcher_.Launch(settings_.program, {"--no-daemon", MpdConfigPath(settings_)}, true);
        command_.AllowAttemptNow();
        idle_.AllowAttemptNow();
        return started;
    });
}

bool MpdPlayer::SettingsNeedCorrecting()
{
    return Guarded(false, [&] { return MpdSettingsNeedCorrecting(settings_); });
}

void MpdPlayer::StopForCorrecting()
{
    Guarded([&] {
        StopMpdForCorrecting(settings_, [&] {
            // Both connections go with the daemon, and what it last told is no longer the truth.
            command_.Drop(true);
            idle_.Drop(true);
            idle_armed_ = false;
            daemon_.reset();
            hung_ = false;
            Stale();
            ForgetAside();
            line_titles_.clear();
        });
    });
}

void MpdPlayer::CorrectSettings()
{
    Guarded([&] { CorrectMpdSettings(settings_); });
}

namespace
{

// What the file dialogs offer while MPD cannot be asked: the audio files MPD reads in its usual
// builds.
const std::vector<std::string> kUsualAudio{"aac", "aif",  "aiff", "ape", "flac",
                                           "m4a", "mp2",  "mp3",  "mpc", "oga",
                                           "ogg", "opus", "wav",  "wma", "wv"};

// A suffix that can stand in a dialog's pattern as it is.
bool PlainSuffix(std::string_view suffix)
{
    return !suffix.empty() && std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

bool IsFolder(const std::string& path)
{
    struct stat info {
    };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::vector<std::string> MpdPlayer::PlayableSuffixes()
{
    return Guarded(kUsualAudio, [&] {
        if (!suffixes_.empty())
            return suffixes_;
        Service();
        if (!Usable())
            return kUsualAudio;
        std::set<std::string> found;
        if (Exchange([&](mpd_connection* c) {
                if (!mpd_send_command(c, "decoders", nullptr))
                    return false;
                while (mpd_pair* pair = mpd_recv_pair_named(c, "suffix")) {
                    std::string suffix = Lower(pair->value);
                    mpd_return_pair(c, pair);
                    if (PlainSuffix(suffix))
                        found.insert(std::move(suffix));
                }
                return mpd_response_finish(c);
            }))
            suffixes_.assign(found.begin(), found.end());
        return suffixes_.empty() ? kUsualAudio : suffixes_;
    });
}

std::string MpdPlayer::MusicFolder()
{
    return Guarded(HomeFolder(), [&] {
        Service();
        if (Usable()) {
            std::string asked = AskedMusicDirectory();
            while (asked.size() > 1 && asked.back() == '/')
                asked.pop_back();
            if (IsFolder(asked))
                return asked;
        }
        if (const auto text = ReadFileText(MpdConfigPath(settings_)))
            if (std::string written = MpdConfigMusicDirectory(*text); IsFolder(written))
                return written;
        if (std::string xdg = XdgMusicFolder(); IsFolder(xdg))
            return xdg;
        return HomeFolder();
    });
}

} // namespace tessaril
