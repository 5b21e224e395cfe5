/*
 * Plays a list of songs without a thread or a ticking clock: the public calls that read or change
 * playback first bring the state up to the time source's now, then act on it. That catching-up
 * lets a launched window appear, writes playlist files that have come due and spends the elapsed
 * time on the song on air and its successors. Commands, user clicks and queries share the same
 * list, cursor, play state and set-aside song, so whatever changes them must catch up first, or
 * time already passed is charged to the new state. An optional event loop timer does the same
 * catching-up when a delayed file is due and nobody calls.
 */
#include "sim/SimulatedPlayer.hxx"

#include "platform/EventLoop.hxx"
#include "player/PlayerTitle.hxx"
#include "player/PlayerVersion.hxx"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tessaril
{

namespace
{

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    // The lambda picks the one-character overload; the bare name would be ambiguous as an argument
    // to transform.
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return AsciiLower(c); });
    return out;
}

// Only text is lower-cased, so prefix must be passed in lower case already or it can never match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && AsciiLower(text.substr(0, prefix.size())) == prefix;
}

bool IsStream(std::string_view path)
{
    return path.find("://") != std::string_view::npos;
}

std::size_t LastSeparator(std::string_view path)
{
    return path.find_last_of("/\\");
}

// The extension, lower-cased, without its dot; "" when the file name has none.
std::string Extension(std::string_view path)
{
    const std::size_t sep = LastSeparator(path);
    const std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    const std::size_t dot = name.rfind('.');
    // A name whose only dot comes first, such as ".m3u", counts as having no extension. The search
    // stays within the file name, so a dot in a folder name is not taken for one.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return AsciiLower(name.substr(dot + 1));
}

bool IsAbsolute(std::string_view path)
{
    if (path.empty())
        return false;
    if (path[0] == '/' || path[0] == '\\' || IsStream(path))
        return true;
    // Any second character of ':' counts, so "C:song.mp3" is left as it is too and gets no folder
    // put before it.
    return path.size() >= 2 && path[1] == ':';
}

// What Winamp shows in its title bar with nothing loaded: its real version, which for 2.x
// players is digits one, three and four of the number (0x2095 is 2.95).
std::string IdleTitle(long number)
{
    if (number < 0x2000)
        return "Winamp " + VersionText(number);
    // Asked on every pass while the player has nothing loaded: no stream is built for it.
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned long>(number), 16).ptr;
    // to_chars writes no terminating zero, so the returned end pointer sets the length. It also
    // writes hex letters in lower case, which the loop below raises.
    std::string digits(buffer, end);
    for (char& c : digits)
        if (c >= 'a' && c <= 'f')
            c = static_cast<char>(c - 'a' + 'A');
    // The second digit is dropped: 0x2095 gives "2095", from which "2" and "95" make "Winamp
    // 2.95".
    return "Winamp " + digits.substr(0, 1) + "." + digits.substr(2);
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    // Binary mode keeps the carriage returns on every platform, and the loop strips one from the
    // end of each line itself.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    // Without this, a first line of "#EXTM3U" behind a byte order mark would not start with '#'
    // and would be taken for an entry.
    if (!lines.empty() && lines.front().starts_with("\xEF\xBB\xBF"))
        lines.front().erase(0, 3);
    return lines;
}

// The entries of an M3U (plain or extended) or PLS playlist, as written in it.
std::vector<std::string> PlaylistEntries(const std::string& path, const std::string& extension)
{
    std::vector<std::string> entries;
    const std::vector<std::string> lines = ReadLines(path);
    if (extension == "pls") {
        // Keyed by number, so the entries come out in numeric order however the lines are
        // arranged: File10 follows File2. When a number occurs twice, emplace keeps the first.
        std::map<long, std::string> numbered;
        for (const std::string& line : lines) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos || !StartsWithNoCase(line, "file"))
                continue;
            // The line starts with "file", so the '=' is at position 4 or later and the
            // subtraction cannot wrap. "File=" leaves an empty number and "Filename=x" leaves
            // "name"; both are skipped below.
            const std::string number = line.substr(4, eq - 4);
            if (number.empty() || !std::all_of(number.begin(), number.end(),
                                               [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            numbered.emplace(std::stol(number), line.substr(eq + 1));
        }
        for (auto& [number, entry] : numbered)
            entries.push_back(std::move(entry));
    } else {
        for (const std::string& line : lines) {
            if (line.empty() || line[0] == '#')
                continue;
            entries.push_back(line);
        }
    }
    return entries;
}

} // namespace

SimulatedPlayer::SimulatedPlayer(TimeSource now_ms, std::string folder)
    : now_ms_(std::move(now_ms)), folder_(std::move(folder))
{
    // Playback counts from here, so the clock's starting value does not matter.
    last_ms_ = now_ms_();
}

SimulatedPlayer::~SimulatedPlayer()
{
    // The timer's callback points back here.
    write_timer_.reset();
}

// Declaring a path again replaces its facts. Entries hold just the path and look up the length
// when it is needed, so this also changes songs already in the list or on air.
void SimulatedPlayer::DeclareFile(const std::string& path, double seconds,
                                  const std::string& artist, const std::string& title)
{
    files_[path] = {std::llround(seconds * 1000.0), artist, title};
}

void SimulatedPlayer::SetEventLoop(EventLoop* loop)
{
    write_timer_.reset();
    loop_ = loop;
    if (loop_ == nullptr)
        return;
    // Single-shot, so the callback has to aim it again for the next file still waiting. Update
    // comes first because it removes the writes that are due; aiming first would set the timer for
    // a file about to be written.
    write_timer_ = loop_->CreateTimer([this] {
        Update();
        AimWriteTimer();
    });
    write_timer_->SetSingleShot(true);
    // Picks up writes that were requested before there was a loop.
    AimWriteTimer();
}

void SimulatedPlayer::InstallProgramFile()
{
    std::ofstream out(ProgramFile(), std::ios::binary);
}

// --- The player's life.

void SimulatedPlayer::Vanish()
{
    // Files already due are still written; those with time left are dropped below, as they end
    // with the player. For a frozen player this call does nothing, so its overdue files are
    // dropped as well.
    Update();
    window_ = false;
    frozen_ = false;
    window_due_ms_.reset();
    writes_due_ms_.clear();
    AimWriteTimer();
}

void SimulatedPlayer::ComeBack()
{
    ResetPlayer();
    window_ = true;
    frozen_ = false;
    window_due_ms_.reset();
    // The time the player was away must not count as playback. Update relies on this too when it
    // brings up a launched window and then works out the elapsed time.
    last_ms_ = now_ms_();
    AimWriteTimer();
}

void SimulatedPlayer::Freeze()
{
    // Must run before the flag is set, since Update returns at once for a frozen player and the
    // playback up to now would be lost.
    Update();
    frozen_ = true;
    AimWriteTimer();
}

void SimulatedPlayer::Thaw()
{
    if (!frozen_)
        return;
    frozen_ = false;
    // Moving the mark to now before Update leaves the frozen time out of playback: a song frozen
    // at 10 seconds for a minute goes on from 10 seconds. Files that came due meanwhile are
    // written by that Update.
    last_ms_ = now_ms_();
    Update();
    AimWriteTimer();
}

void SimulatedPlayer::ResetPlayer()
{
    entries_.clear();
    cursor_ = 0;
    set_aside_.reset();
    state_ = Playback::Stopped;
    position_ms_ = 0;
    shuffle_ = false;
    repeat_ = false;
    writes_due_ms_.clear();
}

// --- The user at the player.

void SimulatedPlayer::UserAdd(std::string_view path_or_stream)
{
    if (Answering())
        Append(path_or_stream);
}

void SimulatedPlayer::UserClear()
{
    if (Answering())
        Clear();
}

void SimulatedPlayer::UserPlay()
{
    if (Answering())
        Start();
}

void SimulatedPlayer::UserPlayAt(std::size_t index, long long position_ms)
{
    if (!Answering() || index >= entries_.size())
        return;
    set_aside_.reset();
    ResetRound();
    StartEntry(index);
    const long long length_ms = LengthMsOf(entries_[index].path);
    // Kept between 0 and the length; a stream has only the lower bound. With a length of 180000, a
    // request for 200000 becomes 180000, and the song ends as soon as any time passes.
    position_ms_ = std::max(0LL, length_ms < 0 ? position_ms : std::min(position_ms, length_ms));
}

void SimulatedPlayer::UserPause()
{
    if (Answering() && state_ == Playback::Playing)
        state_ = Playback::Paused;
}

void SimulatedPlayer::UserStop()
{
    if (Answering())
        Stop();
}

void SimulatedPlayer::UserShuffle(bool on)
{
    if (Answering() && shuffle_ != on) {
        shuffle_ = on;
        ResetRound();
    }
}

void SimulatedPlayer::UserRepeat(bool on)
{
    if (Answering())
        repeat_ = on;
}

std::vector<std::string> SimulatedPlayer::Entries()
{
    Update();
    std::vector<std::string> paths;
    for (const Entry& entry : entries_)
        paths.push_back(entry.path);
    return paths;
}

std::optional<std::string> SimulatedPlayer::OnAir()
{
    Update();
    // Tests the window and not Answering, so a frozen player still tells which song it holds.
    if (!window_ || state_ == Playback::Stopped)
        return std::nullopt;
    return CurrentPath();
}

SimulatedPlayer::Standing SimulatedPlayer::Stand()
{
    Update();
    Standing standing;
    standing.answering = Answering();
    for (const auto& [path, info] : files_)
        standing.files[path] = {static_cast<double>(info.length_ms) / 1000.0, info.artist,
                                info.title};
    if (!standing.answering)
        return standing;
    for (const Entry& entry : entries_)
        standing.entries.push_back(entry.path);
    // A stopped player also reports its cursor here, as the entry that play would start.
    if (!set_aside_ && cursor_ < entries_.size())
        standing.current = cursor_;
    standing.position_ms = position_ms_;
    standing.state = state_ == Playback::Playing ? 1 : state_ == Playback::Paused ? 3 : 0;
    standing.shuffle = shuffle_;
    standing.repeat = repeat_;
    return standing;
}

// --- Player.

bool SimulatedPlayer::PlayerRunning()
{
    return Answering();
}

std::optional<std::string> SimulatedPlayer::PlayerWindowTitle()
{
    if (!Answering())
        return std::nullopt;
    const std::optional<std::string> path = CurrentPath();
    if (!path)
        return IdleTitle(version_);
    // A song set aside by a clear keeps the number it had in the list, as Winamp's title does
    // until the next song.
    const std::size_t number = set_aside_ ? aside_number_ : cursor_ + 1;
    std::string title =
        EntryTitle(static_cast<long>(number), DisplayName(*path), kWinampNames.name);
    if (state_ == Playback::Paused)
        title += " [Paused]";
    else if (state_ == Playback::Stopped)
        title += " [Stopped]";
    return title;
}

long SimulatedPlayer::PlayerVersionNumber()
{
    return Answering() ? version_ : 0;
}

std::string SimulatedPlayer::PlayerVersion()
{
    return VersionText(PlayerVersionNumber());
}

// The checks run in order and the first that fails leaves its reason for TakeAddRefusal; a newer
// refusal replaces an older one, and an accepted add does not clear it. UserAdd goes straight to
// Append and meets none of them.
void SimulatedPlayer::AddFile(std::string_view path_or_stream)
{
    Record("AddFile " + std::string(path_or_stream));
    if (!Answering())
        return;
    if (!PlayerMayTake(path_or_stream)) {
        add_refusal_ =
            AddRefusal{std::string(path_or_stream), std::string(kControlCharacterRefusal)};
        return;
    }
    if (const auto refused = refused_.find(std::string(path_or_stream));
        refused != refused_.end()) {
        add_refusal_ = AddRefusal{refused->first, refused->second};
        return;
    }
    if (refuse_missing_ && !path_or_stream.empty() && !IsStream(path_or_stream)) {
        // With an error code, a failing file system query does not throw; it gives false, and the
        // file is refused as missing.
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(std::string(path_or_stream)), error)) {
            const std::string extension = Extension(path_or_stream);
            const bool playlist = extension == "m3u" || extension == "m3u8" || extension == "pls";
            add_refusal_ = AddRefusal{std::string(path_or_stream),
                                      playlist ? "No such playlist" : "No such song"};
            return;
        }
    }
    Append(path_or_stream);
}

void SimulatedPlayer::ClearPlaylist()
{
    Record("ClearPlaylist");
    if (Answering())
        Clear();
}

void SimulatedPlayer::StartPlay()
{
    Record("StartPlay");
    if (Answering())
        Start();
}

void SimulatedPlayer::StopPlay()
{
    Record("StopPlay");
    if (Answering())
        Stop();
}

int SimulatedPlayer::PlayState()
{
    if (!Answering())
        return 0;
    int reply = 0;
    if (play_state_reply_) {
        reply = *play_state_reply_;
    } else if (state_ == Playback::Playing) {
        reply = 1;
    } else if (state_ == Playback::Paused) {
        reply = 3;
    }
    return (reply < 0 || reply > 3) ? 2 : reply;
}

long SimulatedPlayer::PositionMs()
{
    if (!Answering() || state_ == Playback::Stopped)
        return 0;
    return static_cast<long>(position_ms_);
}

long SimulatedPlayer::LengthSeconds()
{
    if (!Answering())
        return 0;
    const std::optional<std::string> path = CurrentPath();
    if (!path)
        return -1;
    const long long length_ms = LengthMsOf(*path);
    if (length_ms < 0)
        return -1;
    // Rounded to the nearest second: 180499 ms gives 180 and 180500 ms gives 181.
    return static_cast<long>((length_ms + 500) / 1000);
}

int SimulatedPlayer::WritePlaylist()
{
    Record("WritePlaylist");
    if (!Answering() || version_ < kWritePlaylistVersion)
        return 0;
    if (!fail_write_) {
        if (write_delay_ms_ <= 0) {
            WriteFile();
        } else {
            // Only the due time is queued. The file shows the list as it stands when it is
            // written, not as it was at the request.
            writes_due_ms_.push_back(now_ms_() + write_delay_ms_);
            AimWriteTimer();
        }
    }
    // The reply is the list position, as a 16-bit number.
    return static_cast<std::int16_t>(set_aside_ ? 0 : cursor_);
}

long SimulatedPlayer::PlaylistLength()
{
    if (!Answering() || version_ < kPlaylistLengthVersion)
        return -1;
    return static_cast<long>(entries_.size());
}

int SimulatedPlayer::ShuffleState()
{
    if (!Answering())
        return 0;
    if (fail_menu_)
        return -1;
    return shuffle_ ? 1 : 0;
}

int SimulatedPlayer::RepeatState()
{
    if (!Answering())
        return 0;
    if (fail_menu_)
        return -1;
    return repeat_ ? 1 : 0;
}

void SimulatedPlayer::ShuffleOn()
{
    Record("ShuffleOn");
    // Asking through ShuffleState means a failed menu read (-1) changes nothing. Switching on when
    // it is already on does not start a new round either.
    if (Answering() && ShuffleState() == 0) {
        shuffle_ = true;
        ResetRound();
    }
}

void SimulatedPlayer::ShuffleOff()
{
    Record("ShuffleOff");
    // The played marks stay; ShuffleOn clears them when it starts its own round.
    if (Answering() && ShuffleState() == 1)
        shuffle_ = false;
}

void SimulatedPlayer::RepeatOn()
{
    Record("RepeatOn");
    if (Answering() && RepeatState() == 0)
        repeat_ = true;
}

void SimulatedPlayer::RepeatOff()
{
    Record("RepeatOff");
    if (Answering() && RepeatState() == 1)
        repeat_ = false;
}

void SimulatedPlayer::ClosePlayer()
{
    Record("ClosePlayer");
    if (Answering())
        Vanish();
}

long SimulatedPlayer::NextEntry()
{
    // Under shuffle the next entry is drawn only when the song ends, so there is none to name yet.
    if (!Answering() || state_ == Playback::Stopped || shuffle_ || entries_.empty())
        return -1;
    // After a clear the cursor already points at the follower, not at the song on air, so it is
    // not advanced. MoveToNext and Start make the same choice.
    if (set_aside_)
        return static_cast<long>(cursor_ < entries_.size() ? cursor_ : 0);
    if (cursor_ + 1 < entries_.size())
        return static_cast<long>(cursor_ + 1);
    return repeat_ ? 0 : -1;
}

void SimulatedPlayer::SetNextEntry(long index)
{
    Record("SetNextEntry " + std::to_string(index));
    // Like Winamp's list position: a song set aside is followed by the entry it names, and a
    // stopped player starts there. An entry on air stays on air.
    if (!Answering() || index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return;
    if (set_aside_ || state_ == Playback::Stopped)
        cursor_ = static_cast<std::size_t>(index);
}

void SimulatedPlayer::ReloadSettings()
{
    Record("ReloadSettings");
}

std::string SimulatedPlayer::ProgramFile()
{
    return folder_ + "winamp.exe";
}

std::string SimulatedPlayer::PlayerFolder()
{
    return folder_;
}

bool SimulatedPlayer::LaunchPlayer()
{
    Record("LaunchPlayer");
    Update();
    if (fail_launch_)
        return false;
    // A second instance hands over to the one that is there (or on its way) and ends.
    if (window_ || window_due_ms_)
        return true;
    // A negative delay schedules nothing yet still reports success, so a later launch is not taken
    // for a second instance and can try again.
    if (launch_delay_ms_ == 0)
        ComeBack();
    else if (launch_delay_ms_ > 0)
        window_due_ms_ = now_ms_() + launch_delay_ms_;
    return true;
}

// --- Inside.

bool SimulatedPlayer::Answering()
{
    // Callers read the other members only after this has returned, as in "Answering() && state_ ==
    // ...". Swapping the operands would test a state from before the catching-up.
    Update();
    return window_ && !frozen_;
}

void SimulatedPlayer::Update()
{
    // The time mark is left alone here; Thaw moves it forward.
    if (frozen_)
        return;
    const long long now = now_ms_();
    if (!window_ && window_due_ms_ && now >= *window_due_ms_)
        ComeBack();
    while (!writes_due_ms_.empty() && writes_due_ms_.front() <= now) {
        writes_due_ms_.pop_front();
        if (window_)
            WriteFile();
    }
    // The mark moves even when nothing plays, so stopped or paused time is never charged to a song
    // started later. A clock that steps back plays nothing.
    const long long elapsed = now - last_ms_;
    last_ms_ = now;
    if (window_ && state_ == Playback::Playing && elapsed > 0)
        AdvancePlayback(elapsed);
}

void SimulatedPlayer::AdvancePlayback(long long elapsed_ms)
{
    // Each pass uses up one song. With songs of 180000 ms, position 170000 and 200000 elapsed, the
    // first takes 10000, the second 180000, and the third stands at 10000.
    while (true) {
        const std::optional<std::string> path = CurrentPath();
        if (!path) {
            state_ = Playback::Stopped;
            position_ms_ = 0;
            return;
        }
        long long length_ms = LengthMsOf(*path);
        if (length_ms < 0) { // a stream plays until it is stopped
            position_ms_ += elapsed_ms;
            return;
        }
        // A song of no length still uses a millisecond. Otherwise a repeated list of such songs
        // would loop here for ever, and the turn length that MoveToNext divides by would be zero.
        length_ms = std::max(length_ms, 1LL);
        if (position_ms_ + elapsed_ms < length_ms) {
            position_ms_ += elapsed_ms;
            return;
        }
        // The position can lie beyond the end if the file was declared again with a shorter
        // length; the floor keeps that from adding time.
        elapsed_ms -= std::max(0LL, length_ms - position_ms_);
        position_ms_ = 0;
        if (!MoveToNext(elapsed_ms)) {
            state_ = Playback::Stopped;
            return;
        }
    }
}

bool SimulatedPlayer::MoveToNext(long long& elapsed_ms)
{
    // Remembered before the reset, since the choice of successor below depends on it.
    const bool from_aside = set_aside_.has_value();
    set_aside_.reset();
    if (entries_.empty()) {
        cursor_ = 0;
        return false;
    }
    // One turn of the whole list takes this long; whole turns inside a long jump are skipped.
    const auto skip_turns = [&] {
        long long turn_ms = 0;
        for (const Entry& entry : entries_) {
            const long long length_ms = LengthMsOf(entry.path);
            // A stream never ends by itself, so a list holding one has no turn length and nothing
            // is skipped.
            if (length_ms < 0)
                return;
            turn_ms += std::max(length_ms, 1LL);
        }
        // Two songs of 180000 ms make a turn of 360000, so 1000000 ms left over shrinks to 280000.
        // The list is never empty here, so the divisor is at least 1.
        elapsed_ms %= turn_ms;
    };
    if (shuffle_) {
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].played)
                open.push_back(i);
        }
        if (open.empty()) {
            if (!repeat_) {
                cursor_ = 0;
                return false;
            }
            skip_turns();
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                entries_[i].played = false;
                // The entry that just ended is not drawn first in the new round, but it stays
                // unplayed and can come later. A list of one must repeat it, which also keeps open
                // from being empty for the draw below.
                if (entries_.size() == 1 || i != cursor_)
                    open.push_back(i);
            }
        }
        std::uniform_int_distribution<std::size_t> pick(0, open.size() - 1);
        StartEntry(open[pick(rng_)]);
        return true;
    }
    if (from_aside) {
        // The list was cleared under the song; what was added since follows it from the top.
        StartEntry(cursor_ < entries_.size() ? cursor_ : 0);
        return true;
    }
    if (cursor_ + 1 < entries_.size()) {
        StartEntry(cursor_ + 1);
        return true;
    }
    // When the list ends without repeat, the next play starts from the top.
    cursor_ = 0;
    if (!repeat_)
        return false;
    skip_turns();
    StartEntry(0);
    return true;
}

// index must be within the list, and set_aside_ must already be empty: CurrentPath prefers the
// song set aside and would go on naming it.
void SimulatedPlayer::StartEntry(std::size_t index)
{
    cursor_ = index;
    position_ms_ = 0;
    state_ = Playback::Playing;
    entries_[index].played = true;
}

void SimulatedPlayer::ResetRound()
{
    for (Entry& entry : entries_)
        entry.played = false;
    // The entry on air belongs to the new round, so shuffle does not draw it a second time.
    if (!set_aside_ && state_ != Playback::Stopped && cursor_ < entries_.size())
        entries_[cursor_].played = true;
}

void SimulatedPlayer::Start()
{
    if (set_aside_) {
        // With nothing to move on to, play only resumes a paused song set aside. Once something
        // has been added, play drops that song and starts the list.
        if (entries_.empty()) {
            if (state_ == Playback::Paused)
                state_ = Playback::Playing;
            return;
        }
        set_aside_.reset();
        StartEntry(cursor_ < entries_.size() ? cursor_ : 0);
        return;
    }
    if (entries_.empty())
        return;
    if (state_ == Playback::Paused) {
        state_ = Playback::Playing;
        return;
    }
    // Playing or stopped: the current entry from its start, like the play button.
    StartEntry(cursor_ < entries_.size() ? cursor_ : 0);
}

void SimulatedPlayer::Stop()
{
    state_ = Playback::Stopped;
    position_ms_ = 0;
    // The song exists only while it is on air, so stopping loses it. An ordinary entry keeps the
    // cursor, and play starts it again.
    if (set_aside_) {
        set_aside_.reset();
        cursor_ = 0;
    }
}

void SimulatedPlayer::Append(std::string_view path_or_stream)
{
    if (path_or_stream.empty())
        return;
    const std::string path(path_or_stream);
    // The address of a stream ending in ".m3u" stays a single entry; it is not opened as a
    // playlist.
    const std::string extension = IsStream(path) ? std::string() : Extension(path);
    if (extension != "m3u" && extension != "m3u8" && extension != "pls") {
        entries_.push_back({path});
        return;
    }
    const std::size_t sep = LastSeparator(path);
    const std::string base = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    // Relative entries are taken from the playlist's own folder: "a.mp3" in "D:\lists\day.m3u"
    // becomes "D:\lists\a.mp3". A playlist named inside another is added as a plain entry, and one
    // that cannot be opened adds nothing.
    for (std::string& entry : PlaylistEntries(path, extension))
        entries_.push_back({IsAbsolute(entry) ? std::move(entry) : base + entry});
}

void SimulatedPlayer::Clear()
{
    // Clearing under a song on air leaves it playing, outside the list.
    if (state_ != Playback::Stopped && !set_aside_ && cursor_ < entries_.size()) {
        set_aside_ = entries_[cursor_].path;
        aside_number_ = cursor_ + 1;
    }
    entries_.clear();
    cursor_ = 0;
}

void SimulatedPlayer::WriteFile()
{
    std::string text = "#EXTM3U\r\n";
    for (const Entry& entry : entries_) {
        const long long length_ms = LengthMsOf(entry.path);
        const long long seconds = length_ms < 0 ? -1 : (length_ms + 500) / 1000;
        text += "#EXTINF:" + std::to_string(seconds) + "," + DisplayName(entry.path) + "\r\n";
        text += entry.path + "\r\n";
    }
    // Written aside and moved into place, so whoever looks for the file finds it whole.
    const std::string target = folder_ + "winamp.m3u";
    const std::string part = target + ".part";
    {
        // The inner block closes the file before the rename, which Windows would refuse while it
        // is open. If opening or flushing fails, the earlier winamp.m3u stays as it was.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out)
            return;
        out << text;
        if (!out.flush())
            return;
    }
    std::error_code error;
    std::filesystem::rename(part, target, error);
}

// To be called after every change to the queue or to the frozen state. A call to the player may
// write the file before the timer fires; the timer then finds nothing due and is aimed again or
// stopped.
void SimulatedPlayer::AimWriteTimer()
{
    if (!write_timer_)
        return;
    if (frozen_ || writes_due_ms_.empty()) {
        write_timer_->Stop();
        return;
    }
    // An overdue file gives 0 rather than a negative interval, so the timer fires as soon as the
    // loop runs.
    const long long wait = std::max(0LL, writes_due_ms_.front() - now_ms_());
    write_timer_->SetInterval(static_cast<double>(wait));
    write_timer_->Start();
}

// Stored before the observer runs, so the observer already finds the command in Commands(). The
// text it receives is a reference into that list, good only until the list changes.
void SimulatedPlayer::Record(std::string command)
{
    commands_.push_back(std::move(command));
    if (observer_)
        observer_(commands_.back());
}

// A declaration wins over the lookup, and null comes back only when there is neither. A lookup
// that knows nothing is remembered with the defaults, so it is not asked again about that path,
// even after another lookup is set.
const SimulatedPlayer::FileInfo* SimulatedPlayer::Declared(const std::string& path) const
{
    if (const auto it = files_.find(path); it != files_.end())
        return &it->second;
    if (!lookup_)
        return nullptr;
    auto known = looked_up_.find(path);
    if (known == looked_up_.end()) {
        FileInfo info;
        if (const std::optional<FileFacts> facts = lookup_(path))
            info = {std::llround(facts->seconds * 1000.0), facts->artist, facts->title};
        known = looked_up_.emplace(path, std::move(info)).first;
    }
    return &known->second;
}

long long SimulatedPlayer::LengthMsOf(const std::string& path) const
{
    // Tested first, so a length declared for a stream has no effect.
    if (IsStream(path))
        return -1;
    const FileInfo* info = Declared(path);
    return info ? info->length_ms : kDefaultLengthMs;
}

std::string SimulatedPlayer::DisplayName(const std::string& path) const
{
    if (IsStream(path)) {
        const std::size_t at = path.find("title=");
        if (StartsWithNoCase(path, "line://") && at != std::string::npos)
            return path.substr(at + 6);
        return path;
    }
    const FileInfo* info = Declared(path);
    // The artist is used only together with a title; a file with an artist alone shows its file
    // name.
    if (info && !info->title.empty())
        return TaggedName(info->artist, info->title);
    return BareFileName(path, "/\\");
}

// Does not catch up with the clock and ignores the play state, so a stopped player still has a
// current path. The result is a copy and outlives a change to the list.
std::optional<std::string> SimulatedPlayer::CurrentPath() const
{
    if (set_aside_)
        return set_aside_;
    if (cursor_ < entries_.size())
        return entries_[cursor_].path;
    return std::nullopt;
}

} // namespace tessaril
