#include "player/WinampPlayer.hxx"

#include "base/Text.hxx"
#include "player/PlayerVersion.hxx"

#include <cstdint>
#include <utility>

namespace tessaril
{

namespace
{

constexpr char kWindowClass[] = "Winamp v1.x";

// Requests, chosen by the last parameter of WM_USER.
constexpr std::intptr_t kVersion = 0;
constexpr std::intptr_t kAppendChar = 100;
constexpr std::intptr_t kClearPlaylist = 101;
constexpr std::intptr_t kStartPlay = 102;
constexpr std::intptr_t kPlayState = 104;
constexpr std::intptr_t kPositionOrLength = 105;
constexpr std::intptr_t kWritePlaylist = 120;
constexpr std::intptr_t kSetPlaylistPosition = 121;
constexpr std::intptr_t kPlaylistLength = 124;
constexpr std::intptr_t kPlaylistPosition = 125;

// Commands of WM_COMMAND.
constexpr unsigned kToggleRepeat = 40022;
constexpr unsigned kToggleShuffle = 40023;
constexpr unsigned kStop = 40047;

// The copy-data kind that appends a file name to the playlist.
constexpr std::uintptr_t kCopyDataAddFile = 100;

// Players from 1.7 on take a whole file name in one copy-data record; older ones only one
// character per message.
constexpr double kCopyDataVersion = 1.7;

} // namespace

WinampPlayer::WinampPlayer(WindowMessages& messages, Launcher& launcher,
                           std::function<std::string()> folder)
    : messages_(messages), launcher_(launcher), folder_(std::move(folder))
{
}

std::optional<WindowHandle> WinampPlayer::PlayerWindow()
{
    return messages_.FindTopLevelWindow(kWindowClass);
}

bool WinampPlayer::PlayerRunning()
{
    return PlayerWindow().has_value();
}

std::optional<std::string> WinampPlayer::PlayerWindowTitle()
{
    const auto window = PlayerWindow();
    if (!window)
        return std::nullopt;
    return messages_.WindowTitle(*window);
}

std::optional<std::intptr_t> WinampPlayer::Ask(unsigned message, std::uintptr_t wparam,
                                               std::intptr_t lparam)
{
    const auto window = PlayerWindow();
    if (!window)
        return std::nullopt;
    return messages_.Send(*window, message, wparam, lparam);
}

std::optional<long> WinampPlayer::VersionOf(WindowHandle window)
{
    const auto reply = messages_.Send(window, kWmUser, 0, kVersion);
    if (!reply)
        return std::nullopt;
    return static_cast<long>(*reply);
}

long WinampPlayer::PlayerVersionNumber()
{
    const auto window = PlayerWindow();
    if (!window)
        return 0;
    return VersionOf(*window).value_or(0);
}

std::string WinampPlayer::PlayerVersion()
{
    return VersionText(PlayerVersionNumber());
}

void WinampPlayer::AddFile(std::string_view path_or_stream)
{
    const auto window = PlayerWindow();
    if (!window)
        return;
    // A player that does not answer the version query is not there for this call: sending it
    // the name one character at a time, as to a version 0, would only fill its queue.
    const auto number = VersionOf(*window);
    if (!number)
        return;
    const std::string name = messages_.ToEightBit(path_or_stream);
    if (LeadingNumber(VersionText(*number)) >= kCopyDataVersion) {
        // The player reads a NUL-terminated name; the terminator is counted.
        std::string bytes = name;
        bytes.push_back('\0');
        messages_.SendCopyData(*window, kCopyDataAddFile, bytes);
        return;
    }
    for (const char c : name) {
        // A post that fails means the window is gone or its queue is full: the rest of the
        // name would not arrive either.
        if (!messages_.Post(*window, kWmUser, static_cast<unsigned char>(c), kAppendChar))
            return;
    }
    messages_.Post(*window, kWmUser, 0, kAppendChar);
}

void WinampPlayer::ClearPlaylist()
{
    Ask(kWmUser, 0, kClearPlaylist);
}

void WinampPlayer::StartPlay()
{
    Ask(kWmUser, 0, kStartPlay);
}

void WinampPlayer::StopPlay()
{
    Ask(kWmCommand, kStop, 0);
}

int WinampPlayer::PlayState()
{
    const auto reply = Ask(kWmUser, 0, kPlayState);
    if (!reply)
        return 0;
    if (*reply < 0 || *reply > 3)
        return 2;
    return static_cast<int>(*reply);
}

long WinampPlayer::PositionMs()
{
    return static_cast<long>(Ask(kWmUser, 0, kPositionOrLength).value_or(0));
}

long WinampPlayer::LengthSeconds()
{
    return static_cast<long>(Ask(kWmUser, 1, kPositionOrLength).value_or(0));
}

int WinampPlayer::WritePlaylist()
{
    const auto window = PlayerWindow();
    if (!window)
        return 0;
    const auto number = VersionOf(*window);
    if (!number || *number < kWritePlaylistVersion)
        return 0;
    const auto reply = messages_.Send(*window, kWmUser, 0, kWritePlaylist);
    if (!reply)
        return 0;
    // The player replies with its playlist position in the low 16 bits.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(*reply & 0xFFFF));
}

std::optional<WindowHandle> WinampPlayer::ListWindow()
{
    const auto window = PlayerWindow();
    if (!window)
        return std::nullopt;
    const auto number = VersionOf(*window);
    if (!number || *number < kPlaylistLengthVersion)
        return std::nullopt;
    return window;
}

long WinampPlayer::PlaylistLength()
{
    const auto window = ListWindow();
    if (!window)
        return -1;
    const auto reply = messages_.Send(*window, kWmUser, 0, kPlaylistLength);
    if (!reply)
        return -1;
    return static_cast<long>(*reply);
}

int WinampPlayer::MenuState(WindowHandle window, unsigned command)
{
    const auto flags = messages_.WindowMenuItemState(window, command);
    if (!flags)
        return -1;
    return *flags == kMenuChecked ? 1 : 0;
}

int WinampPlayer::MenuState(unsigned command)
{
    const auto window = PlayerWindow();
    if (!window)
        return 0;
    return MenuState(*window, command);
}

int WinampPlayer::ShuffleState()
{
    return MenuState(kToggleShuffle);
}

int WinampPlayer::RepeatState()
{
    return MenuState(kToggleRepeat);
}

void WinampPlayer::SetToggle(unsigned command, bool on)
{
    // The toggle goes to the window whose check mark was read, and is never sent on a state
    // that could not be read.
    const auto window = PlayerWindow();
    if (!window)
        return;
    const int state = MenuState(*window, command);
    if ((on && state == 0) || (!on && state == 1))
        messages_.Send(*window, kWmCommand, command, 0);
}

void WinampPlayer::ShuffleOn()
{
    SetToggle(kToggleShuffle, true);
}

void WinampPlayer::ShuffleOff()
{
    SetToggle(kToggleShuffle, false);
}

void WinampPlayer::RepeatOn()
{
    SetToggle(kToggleRepeat, true);
}

void WinampPlayer::RepeatOff()
{
    SetToggle(kToggleRepeat, false);
}

void WinampPlayer::ClosePlayer()
{
    Ask(kWmClose, 0, 0);
}

long WinampPlayer::NextEntry()
{
    const auto window = ListWindow();
    if (!window)
        return -1;
    const auto state = messages_.Send(*window, kWmUser, 0, kPlayState);
    if (!state || (*state != 1 && *state != 3) || MenuState(*window, kToggleShuffle) != 0)
        return -1;
    const auto length = messages_.Send(*window, kWmUser, 0, kPlaylistLength);
    const auto position = messages_.Send(*window, kWmUser, 0, kPlaylistPosition);
    if (!length || !position || *length <= 0 || *position < 0 || *position >= *length)
        return -1;
    if (named_next_ && named_next_->window == *window && named_next_->index == *position &&
        messages_.WindowTitle(*window) == named_next_->title)
        return named_next_->index;
    if (*position + 1 < *length)
        return static_cast<long>(*position + 1);
    return MenuState(*window, kToggleRepeat) == 1 ? 0 : -1;
}

void WinampPlayer::SetNextEntry(long index)
{
    named_next_.reset();
    const auto window = ListWindow();
    if (!window || index < 0)
        return;
    const auto length = messages_.Send(*window, kWmUser, 0, kPlaylistLength);
    if (!length || index >= *length)
        return;
    // The position is the entry a song the list no longer holds is followed by.
    if (!messages_.Send(*window, kWmUser, static_cast<std::uintptr_t>(index),
                        kSetPlaylistPosition))
        return;
    if (const auto title = messages_.WindowTitle(*window))
        named_next_ = NamedNext{*window, index, *title};
}

std::string WinampPlayer::ProgramFile()
{
    return PlayerFolder() + "winamp.exe";
}

std::string WinampPlayer::PlayerFolder()
{
    return folder_ ? folder_() : std::string();
}

bool WinampPlayer::LaunchPlayer()
{
    return launcher_.Launch(ProgramFile(), {}, true);
}

} // namespace tessaril
