// The log viewer ("viewlog") and the "&View log" command of the three main windows, ShowLog: a
// log of up to 64 KiB is shown in the viewer, a larger one is opened in the system's text
// editor. The viewer shows the log as it was when it opened, and can erase it. Its place, size
// and maximized state are kept for the next opening. User-interface thread only.
#pragma once

#include "platform/Dialogs.hxx"
#include "platform/System.hxx"
#include "player/PlayerNames.hxx"
#include "store/Store.hxx"
#include "windows/ResizableWindow.hxx"
#include "windows/WindowPlacement.hxx"
#include "windowstate/MainWindows.hxx"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessaril
{

class LogViewer final : public ResizableWindow
{
public:
    // The largest log the viewer shows, in bytes.
    static constexpr std::uintmax_t kLargestShown = 65536;
    static constexpr double kDesignWidth = 9645;
    static constexpr double kDesignHeight = 6165;
    static constexpr double kMinWidth = 9000;
    static constexpr double kMinHeight = 1500;
    static constexpr double kButtonWidth = 1215;
    static constexpr double kButtonHeight = 375;
    static constexpr std::string_view kNothingSaved = "Nothing saved in the log file";

    // log_path gives the log file's full path; player_folder the player's folder (with its
    // separator), which the large-log message names, as it names the platform's text editor
    // from names.
    LogViewer(Store& store, Dialogs& dialogs, System& system, MainWindows& windows,
              PlayerNames names, std::function<std::string()> log_path,
              std::function<std::string()> player_folder);

    Field caption{"Tessaril Log"};
    // The whole log, read-only, black on light green; its lines end with "\n".
    EntryBox Text1;
    Button Command2{"E&rase Log"};
    Button Command1{"&Close"};
    Button Command3{"&Find Text", false};

    // Where the text box and the buttons (Command3, Command2, Command1, left to right) stand,
    // in twips inside the window; set by every resize.
    WindowGeometry text_geometry;
    std::array<WindowGeometry, 3> button_geometry;

    // "&View log": the viewer for a log of at most 64 KiB (or none), else the text editor, with
    // a message when that cannot be started.
    void ShowLog();

    bool Click(Control& control) override;
    bool Close() override;

private:
    void Open();
    void Resize() override;
    void Erase();

    Store& store_;
    Dialogs& dialogs_;
    System& system_;
    MainWindows& windows_;
    PlayerNames names_;
    std::function<std::string()> log_path_;
    std::function<std::string()> player_folder_;
};

} // namespace tessaril
