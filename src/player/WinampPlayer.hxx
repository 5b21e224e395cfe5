// The Winamp 2.x player, driven through its window-message interface. Every operation looks
// the player's main window up again, so a restarted player is found by the next call. A window
// that does not answer a sent message within the transport's bound counts, for that call, as
// no window: the operation returns the missing-window result and sends nothing more.
#pragma once

#include "platform/Launcher.hxx"
#include "player/Player.hxx"
#include "player/WindowMessages.hxx"

#include <functional>
#include <optional>
#include <string>

namespace tessaril
{

class WinampPlayer final : public Player
{
public:
    // folder gives the player's installation folder with a trailing separator; it is asked
    // anew on every use, so a changed setting is seen at once.
    WinampPlayer(WindowMessages& messages, Launcher& launcher, std::function<std::string()> folder);

    // The player's main window, or nothing.
    std::optional<WindowHandle> PlayerWindow();

    bool PlayerRunning() override;
    std::optional<std::string> PlayerWindowTitle() override;
    long PlayerVersionNumber() override;
    std::string PlayerVersion() override;
    void AddFile(std::string_view path_or_stream) override;
    void ClearPlaylist() override;
    void StartPlay() override;
    void StopPlay() override;
    int PlayState() override;
    long PositionMs() override;
    long LengthSeconds() override;
    int WritePlaylist() override;
    long PlaylistLength() override;
    int ShuffleState() override;
    int RepeatState() override;
    void ShuffleOn() override;
    void ShuffleOff() override;
    void RepeatOn() override;
    void RepeatOff() override;
    void ClosePlayer() override;
    long NextEntry() override;
    void SetNextEntry(long index) override;
    std::string ProgramFile() override;
    std::string PlayerFolder() override;
    bool LaunchPlayer() override;

private:
    // The reply of one sent message to a window found just now; nothing when there is no
    // window or it did not answer.
    std::optional<std::intptr_t> Ask(unsigned message, std::uintptr_t wparam, std::intptr_t lparam);
    std::optional<long> VersionOf(WindowHandle window);
    // The player's window when its version knows the list's length and position requests.
    std::optional<WindowHandle> ListWindow();
    int MenuState(WindowHandle window, unsigned command);
    int MenuState(unsigned command);
    void SetToggle(unsigned command, bool on);

    WindowMessages& messages_;
    Launcher& launcher_;
    std::function<std::string()> folder_;

    // The entry SetNextEntry named, and the window and title it was named under: while that
    // song is still on air (same window, same title, same position) the entry follows it. The
    // player's position alone cannot tell a song set aside from the entry it points at.
    struct NamedNext {
        WindowHandle window;
        long index = -1;
        std::string title;
    };
    std::optional<NamedNext> named_next_;
};

} // namespace tessaril
