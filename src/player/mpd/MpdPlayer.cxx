#include "player/mpd/MpdPlayer.hxx"

#include "base/Text.hxx"
#include "base/TextFile.hxx"
#include "platform/posix/XdgFolders.hxx"
#include "player/PlayerTitle.hxx"
#include "player/PlayerVersion.hxx"
#include "player/mpd/MpdCall.hxx"
#include "player/mpd/MpdConfig.hxx"
#include "player/mpd/MpdCorrection.hxx"
#include "player/mpd/MpdEndOfList.hxx"
#include "player/mpd/MpdSilenceTail.hxx"
#include "player/mpd/MpdStatus.hxx"

#include <mpd/client.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <set>
#include <sys/stat.h>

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

} // namespace

using namespace mpd_call;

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
