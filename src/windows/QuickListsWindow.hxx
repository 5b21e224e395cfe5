// The QuickLists window ("qlist"): a numbered list of the player's own playlists (M3U, PLS)
// kept at hand, any of which replaces the player's playlist or is added to it with one click.
// The playlists themselves are never read here: their paths go to the player.
//
// Not modal; it opens from the main windows' "Show Quic&kLists" and at startup when it was open
// at the last exit (Qlist "yes" until it is closed). Its place, size and maximized state are
// kept for the next opening. Load and Enqueue do nothing while an insert or a job shows its
// notice line. User-interface thread only; Load's waits process events.
#pragma once

#include "platform/Dialogs.hxx"
#include "platform/EventLoop.hxx"
#include "player/Player.hxx"
#include "store/Store.hxx"
#include "windows/MediaDialogs.hxx"
#include "windows/ResizableWindow.hxx"
#include "windows/WindowPlacement.hxx"
#include "windowstate/MainWindows.hxx"

#include <array>
#include <cstdint>
#include <string>

namespace tessaril
{

// The texts of this window that name the player: "QuickLists [ Winamp Playlist Manager ]",
// "En&queue in Winamp" and "&Load in Winamp" (its file dialogs' "Winamp Playlists (*.m3u,
// *.pls)" is PlaylistFilesText).
std::string QuickListsCaption(const PlayerNames& names);
std::string EnqueueCaption(const PlayerNames& names);
std::string LoadCaption(const PlayerNames& names);

class QuickListsWindow final : public ResizableWindow
{
public:
    // The size it opens at before anything is stored, which is also its smallest size.
    static constexpr double kDesignWidth = 9030;
    static constexpr double kDesignHeight = 4275;
    static constexpr double kMinWidth = 9030;
    static constexpr double kMinHeight = 4275;
    // All five buttons are as wide as "&Load in Winamp" at design.
    static constexpr double kButtonWidth = 1755;
    static constexpr double kButtonHeight = 375;

    QuickListsWindow(Store& store, Dialogs& dialogs, Player& player, EventLoop& loop,
                     MainWindows& windows);

    Field caption;
    // One line per QuickList: "N. path", a path of more than 42 characters cut to its first 3,
    // "..." and its last 36. Line P is QuickList P + 1.
    ListBox List1;
    Button Command5{"&Add playlist"};
    Button Command4{"&Edit playlist file"};
    Button Command3{"&Delete playlist(s)"};
    Button Command2;
    Button Command1;

    // Where the list and the buttons (Command5 to Command1, left to right) stand, in twips
    // inside the window; set by every resize.
    WindowGeometry list_geometry;
    std::array<WindowGeometry, 5> button_geometry;

    // "Show Quic&kLists": opens the window (placed, sized, its list read), or brings it to the
    // front when it is open.
    void Show();
    // Rebuilds the list from the store.
    void RefreshQuickLists();
    // Deletes the QuickList shown at a 0-based position and renumbers the later ones.
    void DeleteQuickLists(std::int16_t position);

    bool Click(Control& control) override;
    bool DoubleClick(Control& control, int line) override;
    bool Close() override;

    // The song and playlist dialogs shared with the other windows; until this is called the
    // window has its own, for the player's playlists.
    void UseMediaDialogs(MediaDialogs& media) { media_ = &media; }

private:
    void Load();
    void Resize() override;
    void AddPlaylist();
    void EditPlaylistFile();
    void DeletePlaylists();
    // Load in Winamp (replace) and Enqueue in Winamp (add).
    void SendToPlayer(bool replace);

    Store& store_;
    Dialogs& dialogs_;
    Player& player_;
    MediaDialogs own_media_{dialogs_, &player_};
    MediaDialogs* media_ = &own_media_;
    EventLoop& loop_;
    MainWindows& windows_;
};

} // namespace tessaril
